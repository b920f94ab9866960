#include "model/SampleInfo.h"
#include "playback/LatencyCompensation.h"
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
#include <algorithm>
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
namespace halmora
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
const char* const kFeedbackRoutingMessage =
#include "model/SampleInfo.h"
    "Feedback routing detected. Corresponding AUX or submix bus sends were deactivated.";
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
namespace
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
constexpr int32_t kVisitedMark = 0x10000;
#include "model/SampleInfo.h"
constexpr int32_t kLevelMask = 0xFFFF;
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
bool IsBusTrack(const LatencyTrack& t)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    return (t.busState & (SITY_SUBMIX_BUS | SITY_AUX_BUS)) && !(t.busState & SITY_RECEIVES_NOTHING);
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
bool IsSubmixTarget(const LatencyTrack& t)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    return (t.busState & SITY_SUBMIX_BUS) && !(t.busState & SITY_RECEIVES_NOTHING);
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
bool IsRouteActive(const LatencyTrack& t, const LatencyRoute& r)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    if (r.flags & ROUTE_OFF)
#include "model/SampleInfo.h"
        return false;
#include "model/SampleInfo.h"
    return !(t.routeTableFlags & 1) || (r.flags & (ROUTE_OUTPUT | ROUTE_BUS));
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
int32_t Level(const LatencyTrack& t) { return t.orderWork & kLevelMask; }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
// One walk over the tracks; `pass` is -1 (levels and feedback), 1 (forward delays) or 2
#include "model/SampleInfo.h"
// (aligning the buses to the largest latency).
#include "model/SampleInfo.h"
class LatencyWalk
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
public:
#include "model/SampleInfo.h"
    explicit LatencyWalk(LatencyProject& p) : p_(p) {}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    void Run()
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        const int32_t count = static_cast<int32_t>(p_.tracks.size());
#include "model/SampleInfo.h"
        for (int32_t i = count - 1; i >= 0; --i)
#include "model/SampleInfo.h"
            Track(-1, i);
#include "model/SampleInfo.h"
        for (int32_t pass = 1; pass <= 2; ++pass)
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            for (int32_t level = 0; level <= p_.highestOrderLevel; ++level)
#include "model/SampleInfo.h"
            {
#include "model/SampleInfo.h"
                for (int32_t k = 0; k < count; ++k)
#include "model/SampleInfo.h"
                {
#include "model/SampleInfo.h"
                    const int32_t i = pass == 1 ? k : count - 1 - k;
#include "model/SampleInfo.h"
                    if (p_.highestOrderLevel == 0 || Level(p_.tracks[i]) == level)
#include "model/SampleInfo.h"
                        Track(pass, i);
#include "model/SampleInfo.h"
                }
#include "model/SampleInfo.h"
            }
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    int32_t largest = 0;
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
private:
#include "model/SampleInfo.h"
    void Track(int32_t pass, int32_t index)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        LatencyTrack& t = p_.tracks[index];
#include "model/SampleInfo.h"
        int32_t* bank = t.bank;
#include "model/SampleInfo.h"
        if (pass == 2 && IsBusTrack(t) && !(t.stateWord & TRACK_FEEDS_EXTERNAL))
#include "model/SampleInfo.h"
            bank[InputDelay] = largest - bank[PluginLatency];
#include "model/SampleInfo.h"
        int32_t running = bank[InputDelay];
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
        if (!t.skip)
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            // Every pass sums the chain afresh, so repeated passes never count a plug-in twice.
#include "model/SampleInfo.h"
            bank[StageLatency0] = bank[StageLatency1] = bank[StageLatency2] = 0;
#include "model/SampleInfo.h"
            bank[PluginLatency] = bank[FlaggedPluginLatency] = bank[10] = 0;
#include "model/SampleInfo.h"
            bool flaggedSeen = false;
#include "model/SampleInfo.h"
            int32_t stage = StageLatency0;
#include "model/SampleInfo.h"
            for (const LatencyPlugin& plugin : t.plugins)
#include "model/SampleInfo.h"
            {
#include "model/SampleInfo.h"
                if (plugin.bypassed)
#include "model/SampleInfo.h"
                    continue;
#include "model/SampleInfo.h"
                if (plugin.stage == 'I' || plugin.stage == 'J' || plugin.stage == 'i')
#include "model/SampleInfo.h"
                {
#include "model/SampleInfo.h"
                    const uint32_t kind = plugin.stage == 'I' ? 0u : plugin.stage == 'J' ? 2u : 0x400u;
#include "model/SampleInfo.h"
                    Sends(pass, index, kind, running);
#include "model/SampleInfo.h"
                    if (plugin.stage != 'i')
#include "model/SampleInfo.h"
                        stage = std::min(stage + 1, static_cast<int32_t>(StageLatency2));
#include "model/SampleInfo.h"
                    continue;
#include "model/SampleInfo.h"
                }
#include "model/SampleInfo.h"
                if (pass == 1 && plugin.stage == 2)
#include "model/SampleInfo.h"
                    bank[LatencyAtStage2] = running - bank[InputDelay];
#include "model/SampleInfo.h"
                if (pass == 1 && plugin.stage == 'G')
#include "model/SampleInfo.h"
                    bank[LatencyAtStageG] = running - bank[InputDelay];
#include "model/SampleInfo.h"
                if (pass == 1 && plugin.stage == 'K')
#include "model/SampleInfo.h"
                    bank[LatencyAtStageK] = running - bank[InputDelay];
#include "model/SampleInfo.h"
                if (!flaggedSeen && (plugin.flags & (0x08000000u | 0x10000000u)))
#include "model/SampleInfo.h"
                {
#include "model/SampleInfo.h"
                    bank[FlaggedPluginLatency] = bank[PluginLatency];
#include "model/SampleInfo.h"
                    flaggedSeen = true;
#include "model/SampleInfo.h"
                }
#include "model/SampleInfo.h"
                const int32_t l = std::max(plugin.latency, 0);
#include "model/SampleInfo.h"
                bank[stage] += l;
#include "model/SampleInfo.h"
                bank[PluginLatency] += l;
#include "model/SampleInfo.h"
                running += l;
#include "model/SampleInfo.h"
            }
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
        // Post-chain sends carry the whole chain's latency; they are walked like the stage
#include "model/SampleInfo.h"
        // sends so that their targets are aligned and a loop through them is cut too.
#include "model/SampleInfo.h"
        Sends(pass, index, 0x200u, running);
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
        const int32_t bus = t.outputBus;
#include "model/SampleInfo.h"
        if (bus >= 0 && bus != index && bus < static_cast<int32_t>(p_.tracks.size()))
#include "model/SampleInfo.h"
            MainOutputToBus(pass, index, bus, running);
#include "model/SampleInfo.h"
        else if (bus < 0)
#include "model/SampleInfo.h"
            MainOutputToUnit(pass, t, running);
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
        largest = std::max(largest, running);
#include "model/SampleInfo.h"
        if (pass == 1)
#include "model/SampleInfo.h"
            bank[InputDelayPass1] = bank[InputDelay];
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    void Sends(int32_t pass, int32_t index, uint32_t kind, int32_t running)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        LatencyTrack& t = p_.tracks[index];
#include "model/SampleInfo.h"
        for (LatencyRoute& r : t.routes)
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            if ((r.flags & ROUTE_SEND_POINT_MASK) != kind || (r.flags & ROUTE_OUTPUT))
#include "model/SampleInfo.h"
                continue;
#include "model/SampleInfo.h"
            if (r.target == index)
#include "model/SampleInfo.h"
            {
#include "model/SampleInfo.h"
                r.flags |= ROUTE_OFF;
#include "model/SampleInfo.h"
                continue;
#include "model/SampleInfo.h"
            }
#include "model/SampleInfo.h"
            if (!IsRouteActive(t, r) || r.gain <= kRouteGainFloor || r.target < 0 ||
#include "model/SampleInfo.h"
                r.target >= static_cast<int32_t>(p_.tracks.size()) || !IsBusTrack(p_.tracks[r.target]))
#include "model/SampleInfo.h"
                continue;
#include "model/SampleInfo.h"
            LatencyTrack& target = p_.tracks[r.target];
#include "model/SampleInfo.h"
            if (pass == -1)
#include "model/SampleInfo.h"
            {
#include "model/SampleInfo.h"
                t.stateWord |= target.stateWord & TRACK_FEEDS_EXTERNAL;
#include "model/SampleInfo.h"
                if (r.target < index && !LevelTowards(index, r.target))
#include "model/SampleInfo.h"
                {
#include "model/SampleInfo.h"
                    r.flags |= ROUTE_OFF;
#include "model/SampleInfo.h"
                    p_.feedbackFound = true;
#include "model/SampleInfo.h"
                }
#include "model/SampleInfo.h"
            }
#include "model/SampleInfo.h"
            else if (pass == 1)
#include "model/SampleInfo.h"
                target.bank[InputDelay] = std::max(target.bank[InputDelay], running);
#include "model/SampleInfo.h"
            else
#include "model/SampleInfo.h"
            {
#include "model/SampleInfo.h"
                int32_t slack = target.bank[InputDelay];
#include "model/SampleInfo.h"
                if (kind == 0 || kind == 2)
#include "model/SampleInfo.h"
                    slack -= t.bank[StageLatency0];
#include "model/SampleInfo.h"
                if (kind == 0)
#include "model/SampleInfo.h"
                    slack -= t.bank[StageLatency1];
#include "model/SampleInfo.h"
                if (kind == 0x200)
#include "model/SampleInfo.h"
                    slack -= t.bank[PluginLatency];
#include "model/SampleInfo.h"
                LowerBusDelay(t, slack);
#include "model/SampleInfo.h"
            }
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    void MainOutputToBus(int32_t pass, int32_t index, int32_t bus, int32_t running)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        LatencyTrack& t = p_.tracks[index];
#include "model/SampleInfo.h"
        LatencyTrack& target = p_.tracks[bus];
#include "model/SampleInfo.h"
        if (!IsSubmixTarget(target) || (t.stateWord & TRACK_OUTPUT_FEEDBACK))
#include "model/SampleInfo.h"
            return;
#include "model/SampleInfo.h"
        if (pass == -1)
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            t.stateWord |= target.stateWord & TRACK_FEEDS_EXTERNAL;
#include "model/SampleInfo.h"
            if (bus < index && !LevelTowards(index, bus))
#include "model/SampleInfo.h"
            {
#include "model/SampleInfo.h"
                t.stateWord |= TRACK_OUTPUT_FEEDBACK;
#include "model/SampleInfo.h"
                p_.feedbackFound = true;
#include "model/SampleInfo.h"
            }
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
        else if (pass == 1)
#include "model/SampleInfo.h"
            target.bank[InputDelay] = std::max(target.bank[InputDelay], running);
#include "model/SampleInfo.h"
        else
#include "model/SampleInfo.h"
            LowerBusDelay(t, target.bank[InputDelay] - t.bank[PluginLatency]);
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    void MainOutputToUnit(int32_t pass, LatencyTrack& t, int32_t running)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        const int32_t unit = t.outputUnit;
#include "model/SampleInfo.h"
        if (unit < 0 || unit >= static_cast<int32_t>(p_.unitOutputLatency.size()))
#include "model/SampleInfo.h"
            return;
#include "model/SampleInfo.h"
        int32_t& out = p_.unitOutputLatency[unit];
#include "model/SampleInfo.h"
        if (pass == 1)
#include "model/SampleInfo.h"
            out = std::max(out, running);
#include "model/SampleInfo.h"
        else if (pass == 2)
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            out = std::max(out, largest);
#include "model/SampleInfo.h"
            LowerBusDelay(t, out - t.bank[PluginLatency]);
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    // A bus is fed as late as its target allows, never earlier than its inputs arrive.
#include "model/SampleInfo.h"
    static void LowerBusDelay(LatencyTrack& t, int32_t slack)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        if (IsBusTrack(t) && slack >= t.bank[InputDelayPass1])
#include "model/SampleInfo.h"
            t.bank[InputDelay] = std::min(t.bank[InputDelay], slack);
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    // A route from `from` back to a lower-numbered bus: the bus and everything below it render
#include "model/SampleInfo.h"
    // one level later. False when that closes a loop.
#include "model/SampleInfo.h"
    bool LevelTowards(int32_t from, int32_t target)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        const int32_t level = Level(p_.tracks[from]) + 1;
#include "model/SampleInfo.h"
        if (level > kMaxOrderLevel || !PropagateOrderLevel(p_, target, level, true))
#include "model/SampleInfo.h"
            return false;
#include "model/SampleInfo.h"
        p_.highestOrderLevel = std::max(p_.highestOrderLevel, level);
#include "model/SampleInfo.h"
        return true;
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    LatencyProject& p_;
#include "model/SampleInfo.h"
};
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
void RaiseLevel(LatencyTrack& t, int32_t level)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    if (level > Level(t))
#include "model/SampleInfo.h"
        t.orderWork = (t.orderWork & ~kLevelMask) | (level & kLevelMask);
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
bool VisitTarget(LatencyProject& project, int32_t target, int32_t level, bool top)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    LatencyTrack& t = project.tracks[target];
#include "model/SampleInfo.h"
    if ((t.orderWork & kVisitedMark) && !top)
#include "model/SampleInfo.h"
        return true;
#include "model/SampleInfo.h"
    t.orderWork |= kVisitedMark;
#include "model/SampleInfo.h"
    return PropagateOrderLevel(project, target, level, false) != 0;
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"
} // namespace
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
int32_t PropagateOrderLevel(LatencyProject& project, int32_t track, int32_t level, bool top)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    const int32_t count = static_cast<int32_t>(project.tracks.size());
#include "model/SampleInfo.h"
    if (track < 0 || track >= count)
#include "model/SampleInfo.h"
        return 1;
#include "model/SampleInfo.h"
    if (top)
#include "model/SampleInfo.h"
        for (LatencyTrack& t : project.tracks)
#include "model/SampleInfo.h"
            t.orderWork &= ~kVisitedMark;
#include "model/SampleInfo.h"
    LatencyTrack& self = project.tracks[track];
#include "model/SampleInfo.h"
    for (const LatencyRoute& r : self.routes)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        if (r.target == track || (r.flags & ROUTE_OUTPUT) || !IsRouteActive(self, r) ||
#include "model/SampleInfo.h"
            r.gain <= kRouteGainFloor || r.target < 0 || r.target >= count ||
#include "model/SampleInfo.h"
            !IsBusTrack(project.tracks[r.target]))
#include "model/SampleInfo.h"
            continue;
#include "model/SampleInfo.h"
        if (!VisitTarget(project, r.target, level, top))
#include "model/SampleInfo.h"
            return 0;
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
    const int32_t bus = self.outputBus;
#include "model/SampleInfo.h"
    if (bus >= 0 && bus < count && bus != track && !(self.stateWord & TRACK_OUTPUT_FEEDBACK) &&
#include "model/SampleInfo.h"
        IsSubmixTarget(project.tracks[bus]))
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        if (!VisitTarget(project, bus, level, top))
#include "model/SampleInfo.h"
            return 0;
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
    if (self.orderWork & kVisitedMark)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        if (top)
#include "model/SampleInfo.h"
            return 0;
#include "model/SampleInfo.h"
        RaiseLevel(self, level);
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
    else
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        RaiseLevel(self, level);
#include "model/SampleInfo.h"
        self.orderWork |= kVisitedMark;
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
    return 1;
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
void ComputeLatencyCompensation(LatencyProject& project)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    for (LatencyTrack& t : project.tracks)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        std::fill(std::begin(t.bank), std::end(t.bank), 0);
#include "model/SampleInfo.h"
        t.stateWord &= ~(TRACK_FEEDS_EXTERNAL | 0x8000u);
#include "model/SampleInfo.h"
        t.orderWork = 0;
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
    project.feedbackFound = false;
#include "model/SampleInfo.h"
    project.message.clear();
#include "model/SampleInfo.h"
    project.highestOrderLevel = 0;
#include "model/SampleInfo.h"
    if (project.compensationDisabled)
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        project.projectLatency = 0;
#include "model/SampleInfo.h"
        for (LatencyTrack& t : project.tracks)
#include "model/SampleInfo.h"
            t.orderLevel = 0;
#include "model/SampleInfo.h"
        return;
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
    std::fill(project.unitOutputLatency.begin(), project.unitOutputLatency.end(), -1);
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    LatencyWalk walk(project);
#include "model/SampleInfo.h"
    walk.Run();
#include "model/SampleInfo.h"
    if (project.feedbackFound)
#include "model/SampleInfo.h"
        project.message = kFeedbackRoutingMessage;
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    for (LatencyTrack& t : project.tracks)
#include "model/SampleInfo.h"
        t.orderLevel = Level(t);
#include "model/SampleInfo.h"
    project.projectLatency = walk.largest;
#include "model/SampleInfo.h"
    for (int32_t& out : project.unitOutputLatency)
#include "model/SampleInfo.h"
        if (out < 0)
#include "model/SampleInfo.h"
            out = project.projectLatency;
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
} // namespace halmora
