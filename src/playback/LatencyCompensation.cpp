#include "model/records/SampleInfo.h"
#include "playback/LatencyCompensation.h"

#include <algorithm>

namespace halmora
{
const char* const kFeedbackRoutingMessage =
    "Feedback routing detected. Corresponding AUX or submix bus sends were deactivated.";

namespace
{
constexpr int32_t kVisitedMark = 0x10000;
constexpr int32_t kLevelMask = 0xFFFF;

bool IsBusTrack(const LatencyTrack& t)
{
    return (t.busState & (SITY_SUBMIX_BUS | SITY_AUX_BUS)) && !(t.busState & SITY_RECEIVES_NOTHING);
}

bool IsSubmixTarget(const LatencyTrack& t)
{
    return (t.busState & SITY_SUBMIX_BUS) && !(t.busState & SITY_RECEIVES_NOTHING);
}

bool IsRouteActive(const LatencyTrack& t, const LatencyRoute& r)
{
    if (r.flags & ROUTE_OFF)
        return false;
    return !(t.routeTableFlags & 1) || (r.flags & (ROUTE_OUTPUT | ROUTE_BUS));
}

int32_t Level(const LatencyTrack& t) { return t.orderWork & kLevelMask; }

// One walk over the tracks; `pass` is -1 (levels and feedback), 1 (forward delays) or 2
// (aligning the buses to the largest latency).
class LatencyWalk
{
public:
    explicit LatencyWalk(LatencyProject& p) : p_(p) {}

    void Run()
    {
        const int32_t count = static_cast<int32_t>(p_.tracks.size());
        for (int32_t i = count - 1; i >= 0; --i)
            Track(-1, i);
        for (int32_t pass = 1; pass <= 2; ++pass)
        {
            for (int32_t level = 0; level <= p_.highestOrderLevel; ++level)
            {
                for (int32_t k = 0; k < count; ++k)
                {
                    const int32_t i = pass == 1 ? k : count - 1 - k;
                    if (p_.highestOrderLevel == 0 || Level(p_.tracks[i]) == level)
                        Track(pass, i);
                }
            }
        }
    }

    int32_t largest = 0;

private:
    void Track(int32_t pass, int32_t index)
    {
        LatencyTrack& t = p_.tracks[index];
        int32_t* bank = t.bank;
        if (pass == 2 && IsBusTrack(t) && !(t.stateWord & TRACK_FEEDS_EXTERNAL))
            bank[InputDelay] = largest - bank[PluginLatency];
        int32_t running = bank[InputDelay];

        if (!t.skip)
        {
            // Every pass sums the chain afresh, so repeated passes never count a plug-in twice.
            bank[StageLatency0] = bank[StageLatency1] = bank[StageLatency2] = 0;
            bank[PluginLatency] = bank[FlaggedPluginLatency] = bank[10] = 0;
            bool flaggedSeen = false;
            int32_t stage = StageLatency0;
            for (const LatencyPlugin& plugin : t.plugins)
            {
                if (plugin.bypassed)
                    continue;
                if (plugin.stage == 'I' || plugin.stage == 'J' || plugin.stage == 'i')
                {
                    const uint32_t kind = plugin.stage == 'I' ? 0u : plugin.stage == 'J' ? 2u : 0x400u;
                    Sends(pass, index, kind, running);
                    if (plugin.stage != 'i')
                        stage = std::min(stage + 1, static_cast<int32_t>(StageLatency2));
                    continue;
                }
                if (pass == 1 && plugin.stage == 2)
                    bank[LatencyAtStage2] = running - bank[InputDelay];
                if (pass == 1 && plugin.stage == 'G')
                    bank[LatencyAtStageG] = running - bank[InputDelay];
                if (pass == 1 && plugin.stage == 'K')
                    bank[LatencyAtStageK] = running - bank[InputDelay];
                if (!flaggedSeen && (plugin.flags & (0x08000000u | 0x10000000u)))
                {
                    bank[FlaggedPluginLatency] = bank[PluginLatency];
                    flaggedSeen = true;
                }
                const int32_t l = std::max(plugin.latency, 0);
                bank[stage] += l;
                bank[PluginLatency] += l;
                running += l;
            }
        }
        // Post-chain sends carry the whole chain's latency; they are walked like the stage
        // sends so that their targets are aligned and a loop through them is cut too.
        Sends(pass, index, 0x200u, running);

        const int32_t bus = t.outputBus;
        if (bus >= 0 && bus != index && bus < static_cast<int32_t>(p_.tracks.size()))
            MainOutputToBus(pass, index, bus, running);
        else if (bus < 0)
            MainOutputToUnit(pass, t, running);

        largest = std::max(largest, running);
        if (pass == 1)
            bank[InputDelayPass1] = bank[InputDelay];
    }

    void Sends(int32_t pass, int32_t index, uint32_t kind, int32_t running)
    {
        LatencyTrack& t = p_.tracks[index];
        for (LatencyRoute& r : t.routes)
        {
            if ((r.flags & ROUTE_SEND_POINT_MASK) != kind || (r.flags & ROUTE_OUTPUT))
                continue;
            if (r.target == index)
            {
                r.flags |= ROUTE_OFF;
                continue;
            }
            if (!IsRouteActive(t, r) || r.gain <= kRouteGainFloor || r.target < 0 ||
                r.target >= static_cast<int32_t>(p_.tracks.size()) || !IsBusTrack(p_.tracks[r.target]))
                continue;
            LatencyTrack& target = p_.tracks[r.target];
            if (pass == -1)
            {
                t.stateWord |= target.stateWord & TRACK_FEEDS_EXTERNAL;
                if (r.target < index && !LevelTowards(index, r.target))
                {
                    r.flags |= ROUTE_OFF;
                    p_.feedbackFound = true;
                }
            }
            else if (pass == 1)
                target.bank[InputDelay] = std::max(target.bank[InputDelay], running);
            else
            {
                int32_t slack = target.bank[InputDelay];
                if (kind == 0 || kind == 2)
                    slack -= t.bank[StageLatency0];
                if (kind == 0)
                    slack -= t.bank[StageLatency1];
                if (kind == 0x200)
                    slack -= t.bank[PluginLatency];
                LowerBusDelay(t, slack);
            }
        }
    }

    void MainOutputToBus(int32_t pass, int32_t index, int32_t bus, int32_t running)
    {
        LatencyTrack& t = p_.tracks[index];
        LatencyTrack& target = p_.tracks[bus];
        if (!IsSubmixTarget(target) || (t.stateWord & TRACK_OUTPUT_FEEDBACK))
            return;
        if (pass == -1)
        {
            t.stateWord |= target.stateWord & TRACK_FEEDS_EXTERNAL;
            if (bus < index && !LevelTowards(index, bus))
            {
                t.stateWord |= TRACK_OUTPUT_FEEDBACK;
                p_.feedbackFound = true;
            }
        }
        else if (pass == 1)
            target.bank[InputDelay] = std::max(target.bank[InputDelay], running);
        else
            LowerBusDelay(t, target.bank[InputDelay] - t.bank[PluginLatency]);
    }

    void MainOutputToUnit(int32_t pass, LatencyTrack& t, int32_t running)
    {
        const int32_t unit = t.outputUnit;
        if (unit < 0 || unit >= static_cast<int32_t>(p_.unitOutputLatency.size()))
            return;
        int32_t& out = p_.unitOutputLatency[unit];
        if (pass == 1)
            out = std::max(out, running);
        else if (pass == 2)
        {
            out = std::max(out, largest);
            LowerBusDelay(t, out - t.bank[PluginLatency]);
        }
    }

    // A bus is fed as late as its target allows, never earlier than its inputs arrive.
    static void LowerBusDelay(LatencyTrack& t, int32_t slack)
    {
        if (IsBusTrack(t) && slack >= t.bank[InputDelayPass1])
            t.bank[InputDelay] = std::min(t.bank[InputDelay], slack);
    }

    // A route from `from` back to a lower-numbered bus: the bus and everything below it render
    // one level later. False when that closes a loop.
    bool LevelTowards(int32_t from, int32_t target)
    {
        const int32_t level = Level(p_.tracks[from]) + 1;
        if (level > kMaxOrderLevel || !PropagateOrderLevel(p_, target, level, true))
            return false;
        p_.highestOrderLevel = std::max(p_.highestOrderLevel, level);
        return true;
    }

    LatencyProject& p_;
};

void RaiseLevel(LatencyTrack& t, int32_t level)
{
    if (level > Level(t))
        t.orderWork = (t.orderWork & ~kLevelMask) | (level & kLevelMask);
}

bool VisitTarget(LatencyProject& project, int32_t target, int32_t level, bool top)
{
    LatencyTrack& t = project.tracks[target];
    if ((t.orderWork & kVisitedMark) && !top)
        return true;
    t.orderWork |= kVisitedMark;
    return PropagateOrderLevel(project, target, level, false) != 0;
}
} // namespace

int32_t PropagateOrderLevel(LatencyProject& project, int32_t track, int32_t level, bool top)
{
    const int32_t count = static_cast<int32_t>(project.tracks.size());
    if (track < 0 || track >= count)
        return 1;
    if (top)
        for (LatencyTrack& t : project.tracks)
            t.orderWork &= ~kVisitedMark;
    LatencyTrack& self = project.tracks[track];
    for (const LatencyRoute& r : self.routes)
    {
        if (r.target == track || (r.flags & ROUTE_OUTPUT) || !IsRouteActive(self, r) ||
            r.gain <= kRouteGainFloor || r.target < 0 || r.target >= count ||
            !IsBusTrack(project.tracks[r.target]))
            continue;
        if (!VisitTarget(project, r.target, level, top))
            return 0;
    }
    const int32_t bus = self.outputBus;
    if (bus >= 0 && bus < count && bus != track && !(self.stateWord & TRACK_OUTPUT_FEEDBACK) &&
        IsSubmixTarget(project.tracks[bus]))
    {
        if (!VisitTarget(project, bus, level, top))
            return 0;
    }
    if (self.orderWork & kVisitedMark)
    {
        if (top)
            return 0;
        RaiseLevel(self, level);
    }
    else
    {
        RaiseLevel(self, level);
        self.orderWork |= kVisitedMark;
    }
    return 1;
}

void ComputeLatencyCompensation(LatencyProject& project)
{
    for (LatencyTrack& t : project.tracks)
    {
        std::fill(std::begin(t.bank), std::end(t.bank), 0);
        t.stateWord &= ~(TRACK_FEEDS_EXTERNAL | 0x8000u);
        t.orderWork = 0;
    }
    project.feedbackFound = false;
    project.message.clear();
    project.highestOrderLevel = 0;
    if (project.compensationDisabled)
    {
        project.projectLatency = 0;
        for (LatencyTrack& t : project.tracks)
            t.orderLevel = 0;
        return;
    }
    std::fill(project.unitOutputLatency.begin(), project.unitOutputLatency.end(), -1);

    LatencyWalk walk(project);
    walk.Run();
    if (project.feedbackFound)
        project.message = kFeedbackRoutingMessage;

    for (LatencyTrack& t : project.tracks)
        t.orderLevel = Level(t);
    project.projectLatency = walk.largest;
    for (int32_t& out : project.unitOutputLatency)
        if (out < 0)
            out = project.projectLatency;
}

} // namespace halmora
