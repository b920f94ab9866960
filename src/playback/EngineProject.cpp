#include "playback/EngineProject.h"

#include "model/records/SampleInfo.h"
#include "platform/kernel/Time.h"
#include "playback/ChannelInsert.h"
#include "playback/MixerChannel.h"
#include "playback/RenderWorkers.h"
#include "playback/UnitBlockEntry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halmora
{
namespace
{
int32_t EngineChannelLatency(const EngineTrackSetup& s)
{
    if (s.pluginLatency >= 0)
        return s.pluginLatency;
    const MixerChannel* ch = s.track ? s.track->channel : nullptr;
    if (ch && (ch->mc_Flags & MC_F_INSERTS_ON) && ch->mc_Plugins)
        return std::max(ch->mc_Plugins->Latency(), 0);
    return 0;
}

// The graph the latency walk and the feedback check run on.
void BuildLatencyGraph(EngineProject& p, const std::vector<EngineTrackSetup>& setup)
{
    p.graph = LatencyProject{};
    p.graph.tracks.resize(setup.size());
    for (size_t i = 0; i < setup.size(); ++i)
    {
        const EngineTrackSetup& s = setup[i];
        LatencyTrack& t = p.graph.tracks[i];
        t.busState = s.bus ? (SITY_SUBMIX_BUS | SITY_AUX_BUS) : 0u;
        t.outputBus = s.outputBus;
        t.outputUnit = s.outputUnit;
        // Sends are taken from the track's processed block, so the walk sees them as post-chain
        // sends (send point ROUTE_POINT_J): they carry the whole chain's latency.
        for (const EngineTrackSetup::Send& send : s.sends)
            t.routes.push_back(LatencyRoute{send.bus, ROUTE_POINT_J | (send.off ? ROUTE_OFF : 0u), send.gain});
        LatencyPlugin plugin;
        plugin.latency = EngineChannelLatency(s);
        t.plugins.push_back(plugin);
    }
    p.graph.unitOutputLatency.assign(static_cast<size_t>(p.unitCount), -1);
    ComputeLatencyCompensation(p.graph);
    p.message = p.graph.message;
}

bool IsEngineBus(const std::vector<EngineTrackSetup>& setup, int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(setup.size()) && setup[static_cast<size_t>(index)].bus;
}

// The routes that survived the feedback check, as source -> target pairs.
void CollectRoutes(EngineProject& p, const std::vector<EngineTrackSetup>& setup,
                   std::vector<EngineRoute>& busRoutes, std::vector<EngineRoute>& unitRoutes)
{
    const int32_t n = static_cast<int32_t>(setup.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const EngineTrackSetup& s = setup[static_cast<size_t>(i)];
        const LatencyTrack& t = p.graph.tracks[static_cast<size_t>(i)];
        const PlaybackTrack& pt = *s.track;
        const float mainGain = pt.routeMuted ? 0.0f : pt.routeGain;
        if (s.outputBus >= 0)
        {
            if (s.outputBus != i && IsEngineBus(setup, s.outputBus) && !(t.stateWord & TRACK_OUTPUT_FEEDBACK))
                busRoutes.push_back(EngineRoute{i, s.outputBus, false, mainGain, 0});
        }
        else if (s.outputUnit >= 0 && s.outputUnit < p.unitCount && pt.output != -1)
            unitRoutes.push_back(EngineRoute{i, s.outputUnit, true, mainGain, 0});
        // The graph's routes are the sends in their order (the check may have cut some).
        for (size_t k = 0; k < t.routes.size() && k < s.sends.size(); ++k)
        {
            const LatencyRoute& r = t.routes[k];
            if ((r.flags & ROUTE_OFF) || r.target == i || !IsEngineBus(setup, r.target) ||
                static_cast<int32_t>(r.gain * 32767.0f) == 0)
                continue;
            busRoutes.push_back(EngineRoute{i, r.target, false, r.gain, 0, s.sends[k].point});
        }
    }
}

// Levels: a bus renders after everything that feeds it. The feedback check has cut every loop;
// should one remain, the route that closes it is dropped here as well.
bool OrderEngineTracks(EngineProject& p, std::vector<EngineRoute>& busRoutes, std::vector<int32_t>& level)
{
    const int32_t n = static_cast<int32_t>(p.tracks.size());
    level.assign(static_cast<size_t>(n), 0);
    for (int32_t pass = 0; pass <= n; ++pass)
    {
        bool changed = false;
        for (const EngineRoute& r : busRoutes)
        {
            const int32_t want = level[static_cast<size_t>(r.source)] + 1;
            if (level[static_cast<size_t>(r.target)] < want)
            {
                level[static_cast<size_t>(r.target)] = want;
                changed = true;
            }
        }
        if (!changed)
            return true;
        if (pass == n)
            break;
    }
    // Still growing after n passes: a loop. Drop routes into targets at or below their source.
    busRoutes.erase(std::remove_if(busRoutes.begin(), busRoutes.end(),
                                   [&](const EngineRoute& r) {
                                       return level[static_cast<size_t>(r.target)] <=
                                              level[static_cast<size_t>(r.source)];
                                   }),
                    busRoutes.end());
    if (p.message.empty())
        p.message = kFeedbackRoutingMessage;
    return false;
}
// Groups, partial sums, the inputs of buses and units, and the claim order.
bool BuildEngineGroups(EngineProject& p, int32_t maxFrames)
{
    const int32_t n = static_cast<int32_t>(p.tracks.size());
    std::vector<int32_t> groupOf(static_cast<size_t>(n), -1);
    int32_t plain = 0;
    for (const auto& t : p.tracks)
        plain += t->bus ? 0 : 1;
    const int32_t size = std::clamp(plain / 32, 4, 16);
    for (int32_t i = 0; i < n; ++i)
    {
        if (p.tracks[static_cast<size_t>(i)]->bus)
            continue;
        if (p.groups.empty() || static_cast<int32_t>(p.groups.back()->tracks.size()) >= size)
            p.groups.push_back(std::make_unique<EngineGroup>());
        p.groups.back()->tracks.push_back(i);
        groupOf[static_cast<size_t>(i)] = static_cast<int32_t>(p.groups.size()) - 1;
    }
    // Partials: per group and target, in group order; routes of bus sources stay direct.
    auto addRoutes = [&](const std::vector<EngineRoute>& routes, bool toUnit) {
        for (size_t k = 0; k < routes.size(); ++k)
        {
            const EngineRoute& r = routes[k];
            const int32_t g = groupOf[static_cast<size_t>(r.source)];
            if (g < 0)
                continue;
            EnginePartial* part = nullptr;
            for (int32_t idx : p.groups[static_cast<size_t>(g)]->partials)
                if (p.partials[static_cast<size_t>(idx)].target == r.target && p.partials[static_cast<size_t>(idx)].toUnit == toUnit)
                    part = &p.partials[static_cast<size_t>(idx)];
            if (!part)
            {
                p.groups[static_cast<size_t>(g)]->partials.push_back(static_cast<int32_t>(p.partials.size()));
                p.partials.emplace_back();
                part = &p.partials.back();
                part->group = g;
                part->target = r.target;
                part->toUnit = toUnit;
            }
            part->routes.push_back(static_cast<int32_t>(k));
        }
    };
    addRoutes(p.routes, false);
    addRoutes(p.outputs, true);
    for (EnginePartial& part : p.partials)
    {
        part.buffer.reset(new (std::nothrow) float[2 * static_cast<size_t>(maxFrames)]());
        if (!part.buffer)
            return false;
    }
    p.unitSums.assign(static_cast<size_t>(p.unitCount), {});
    p.unitDirect.assign(static_cast<size_t>(p.unitCount), {});
    // Routes come sorted by target and source, so each target's partials come in group order.
    for (size_t k = 0; k < p.partials.size(); ++k)
    {
        EnginePartial& part = p.partials[k];
        std::vector<int32_t>& inputs = part.toUnit ? p.unitSums[static_cast<size_t>(part.target)]
                                                   : p.tracks[static_cast<size_t>(part.target)]->sumInputs;
        EngineSum* last = inputs.empty() ? nullptr : p.sums[static_cast<size_t>(inputs.back())].get();
        if (!last || p.partials[static_cast<size_t>(last->partials.front())].group / kGroupsPerSum !=
                         part.group / kGroupsPerSum)
        {
            inputs.push_back(static_cast<int32_t>(p.sums.size()));
            p.sums.push_back(std::make_unique<EngineSum>());
            last = p.sums.back().get();
        }
        last->partials.push_back(static_cast<int32_t>(k));
        part.sum = inputs.back();
    }
    for (size_t k = 0; k < p.routes.size(); ++k)
        if (groupOf[static_cast<size_t>(p.routes[k].source)] < 0)
            p.tracks[static_cast<size_t>(p.routes[k].target)]->directInputs.push_back(static_cast<int32_t>(k));
    for (size_t k = 0; k < p.outputs.size(); ++k)
        if (groupOf[static_cast<size_t>(p.outputs[k].source)] < 0)
            p.unitDirect[static_cast<size_t>(p.outputs[k].target)].push_back(static_cast<int32_t>(k));

    // Claim order: the groups (all at level 0), then the buses by level with their input parts,
    // then the parts of the unit sums.
    for (size_t g = 0; g < p.groups.size(); ++g)
        p.items.push_back(EngineItem{ItemGroup, static_cast<int32_t>(g), 0});
    for (int32_t idx : p.order)
    {
        EngineTrack& t = *p.tracks[static_cast<size_t>(idx)];
        if (!t.bus)
            continue;
        t.chunkedInputs = static_cast<int32_t>(t.sumInputs.size() + t.directInputs.size()) >= kChunkedBusInputs;
        if (t.chunkedInputs)
        {
            p.chunkedBuses.push_back(idx);
            for (int32_t c = 0; c < kSumParts; ++c)
                p.items.push_back(EngineItem{ItemBusPart, idx, c});
        }
        p.items.push_back(EngineItem{ItemTrack, idx, 0});
    }
    for (int32_t c = 0; c < kSumParts; ++c)
        p.items.push_back(EngineItem{ItemUnitPart, 0, c});
    return true;
}
} // namespace

EngineProject::~EngineProject() { WaitForPlayWorkersToLeave(this); }

void FreeEngineProject(EngineProject& project)
{
    WaitForPlayWorkersToLeave(&project);
    for (auto& t : project.tracks)
    {
        t->historyMemory.reset();
        t->history = nullptr;
        if (t->track && t->preTapMemory)
            t->track->preTap = nullptr;
        t->preMemory.reset();
        t->preTapMemory.reset();
        t->preHistory = nullptr;
    }
    project.tracks.clear();
    project.routes.clear();
    project.outputs.clear();
    project.order.clear();
    project.items.clear();
    project.groups.clear();
    project.chunkedBuses.clear();
    project.partials.clear();
    project.sums.clear();
    project.unitSums.clear();
    project.unitDirect.clear();
}

void ResetEngineHistories(EngineProject& project)
{
    project.positionStamp = 0;
    project.peakHolds = PeakHolds{};
    for (auto& t : project.tracks)
    {
        t->lastFrames = 0;
        if (t->historyMemory)
            std::memset(t->historyMemory.get(), 0,
                        sizeof(float) * 2 * static_cast<size_t>(t->historyFrames + project.maxFrames));
        if (t->preMemory)
            std::memset(t->preMemory.get(), 0,
                        sizeof(float) * 2 * static_cast<size_t>(t->historyFrames + project.maxFrames));
    }
}

int32_t PrepareEngineProject(EngineProject& p, const std::vector<EngineTrackSetup>& setup, int32_t maxFrames)
{
    FreeEngineProject(p);
    if (maxFrames < 1 || p.unitCount < 1 || p.unitCount > kMaxEngineUnits)
        return 0;
    for (const EngineTrackSetup& s : setup)
        if (!s.track || !s.track->trackBuffer || !s.track->objectBuffer || s.track->capacityFrames < maxFrames)
            return 0;
    p.maxFrames = maxFrames;
    const int32_t n = static_cast<int32_t>(setup.size());
    for (int32_t i = 0; i < n; ++i)
    {
        auto t = std::make_unique<EngineTrack>();
        t->track = setup[static_cast<size_t>(i)].track;
        t->bus = setup[static_cast<size_t>(i)].bus;
        p.tracks.push_back(std::move(t));
    }
    BuildLatencyGraph(p, setup);

    std::vector<EngineRoute> busRoutes, unitRoutes;
    CollectRoutes(p, setup, busRoutes, unitRoutes);
    std::vector<int32_t> level;
    OrderEngineTracks(p, busRoutes, level);

    // Latencies in level order: a bus's input is as late as its latest source.
    p.order.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        p.order[static_cast<size_t>(i)] = i;
    std::stable_sort(p.order.begin(), p.order.end(), [&](int32_t a, int32_t b) {
        return level[static_cast<size_t>(a)] < level[static_cast<size_t>(b)];
    });
    p.highestLevel = n ? level[static_cast<size_t>(p.order.back())] : 0;
    std::sort(busRoutes.begin(), busRoutes.end(), [](const EngineRoute& a, const EngineRoute& b) {
        return a.target != b.target ? a.target < b.target : a.source < b.source;
    });
    for (int32_t idx : p.order)
    {
        EngineTrack& t = *p.tracks[static_cast<size_t>(idx)];
        int32_t in = 0;
        for (const EngineRoute& r : busRoutes)
            if (r.target == idx)
                in = std::max(in, p.tracks[static_cast<size_t>(r.source)]->outputLatency);
        t.inputLatency = in;
        t.outputLatency = in + EngineChannelLatency(setup[static_cast<size_t>(idx)]);
    }
    p.projectLatency = 0;
    for (const EngineRoute& r : unitRoutes)
        p.projectLatency = std::max(p.projectLatency, p.tracks[static_cast<size_t>(r.source)]->outputLatency);
    SetLatencyStatus(p.projectLatency, p.sampleRate, timeGetTime());
    // Every unit plays as late as the latest signal of the project, so outputs stay aligned.
    p.unitOutputLatency.assign(static_cast<size_t>(p.unitCount), p.projectLatency);

    // The meters show a track when the units play it.
    for (auto& t : p.tracks)
        t->track->displayDelay = std::max(p.projectLatency - t->outputLatency, 0);
    for (EngineRoute& r : busRoutes)
        r.delay = p.tracks[static_cast<size_t>(r.target)]->inputLatency -
                  p.tracks[static_cast<size_t>(r.source)]->outputLatency;
    for (EngineRoute& r : unitRoutes)
        r.delay = p.projectLatency - p.tracks[static_cast<size_t>(r.source)]->outputLatency;
    std::stable_sort(unitRoutes.begin(), unitRoutes.end(), [](const EngineRoute& a, const EngineRoute& b) {
        return a.target != b.target ? a.target < b.target : a.source < b.source;
    });
    p.routes = std::move(busRoutes);
    p.outputs = std::move(unitRoutes);

    if (!BuildEngineGroups(p, maxFrames))
    {
        FreeEngineProject(p);
        return 0;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        EngineTrack& t = *p.tracks[static_cast<size_t>(i)];
        int32_t d = 0;
        for (const EngineRoute& r : p.routes)
            if (r.source == i)
                d = std::max(d, r.delay);
        for (const EngineRoute& r : p.outputs)
            if (r.source == i)
                d = std::max(d, r.delay);
        t.historyFrames = d;
        if (d == 0)
            t.history = t.track->trackBuffer;
        else
        {
            const size_t values = 2 * static_cast<size_t>(d + maxFrames);
            t.historyMemory.reset(new (std::nothrow) float[values]());
            if (!t.historyMemory)
            {
                FreeEngineProject(p);
                return 0;
            }
            t.history = t.historyMemory.get();
        }
        // A source of pre-fader sends keeps its block as the send point saw it.
        bool pre = false;
        for (const EngineRoute& r : p.routes)
            pre = pre || (r.source == i && r.sendPoint == SendPointPre);
        if (!pre)
            continue;
        t.preTapMemory.reset(new (std::nothrow) float[2 * static_cast<size_t>(maxFrames)]());
        if (d > 0)
            t.preMemory.reset(new (std::nothrow) float[2 * static_cast<size_t>(d + maxFrames)]());
        if (!t.preTapMemory || (d > 0 && !t.preMemory))
        {
            FreeEngineProject(p);
            return 0;
        }
        t.track->preTap = t.preTapMemory.get();
        t.preHistory = d > 0 ? t.preMemory.get() : t.preTapMemory.get();
    }
    return 1;
}
} // namespace halmora
