#include "tracks/AutomationWriter.h"

#include "arranger/CurveIds.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackLanes.h"
#include "tracks/TrackCurves.h"

#include <algorithm>
#include <atomic>

namespace halmora::tracks
{
namespace
{
struct AutomationWriterEntry
{
    const AutomationCurve* curve;
    int64_t previous;
    int64_t current;
    int32_t value;
};

// One producer (the control path), one consumer (the main thread).
constexpr uint32_t kAutomationQueueSize = 4096;
AutomationWriterEntry g_automationQueue[kAutomationQueueSize];
std::atomic<uint32_t> g_automationHead{0}; // next slot the producer writes
std::atomic<uint32_t> g_automationTail{0}; // next slot the consumer reads
std::atomic<int64_t> g_automationDropped{0};

SampleInfo* AutomationWriterTrackOf(ProjektInfo* projekt, const AutomationCurve* curve)
{
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
             c = NextCurveInList(&track->si_CurvePoints, c))
            if (c == curve)
                return track;
    }
    return nullptr;
}
} // namespace

RubberListEntry* WriteAutomationValue(const AutomationWriterUnit& unit, ProjektInfo* projekt, SampleInfo* track,
                                      int32_t value, int64_t previous, int64_t current, int32_t id)
{
    if (!projekt || !track)
        return nullptr;
    const int64_t rate = projekt->pi_SampleRate > 0 ? projekt->pi_SampleRate : 44100;
    const int64_t d = std::min<int64_t>(rate / 50, unit.blockLength / 2);
    const int32_t eventInterval = GetFactorSetting(kSettingAutomationEventInterval);
    const int64_t interval = static_cast<int64_t>(static_cast<double>(rate) / 1000.0 * eventInterval);
    AutomationCurve* curve = FindTrackCurve(track, id, true);
    if (!curve)
        return nullptr;
    const int64_t span = (curve->ac_Flags & kCurveTouchedThisPass) ? 10 * rate : 2LL * unit.blockLength;
    if (current > previous + d && current < previous + span)
    {
        const int64_t clearEnd = current + static_cast<int64_t>(static_cast<double>(rate) * kControlHoldMilliseconds * 0.001);
        uint32_t flags = RangeKeepShape;
        if (!(curve->ac_Flags & kCurveTouchedThisPass))
        {
            curve->ac_Flags |= kCurveTouchedThisPass;
            EnsureCurveEndPoints(projekt, track, id);
            flags |= RangeKeepStartValue;
        }
        SetCurveValueOverRange(projekt, track, clearEnd, previous, id, flags, curve);
        if (eventInterval != -1 && curve->ac_LastWrittenValue != kNoCapturedValue &&
            curve->ac_LastWrittenValue == value && curve->ac_LastWrittenPosition + interval >= current)
            return nullptr;
        curve->ac_LastWrittenPosition = current;
        curve->ac_LastWrittenValue = value;
    }
    else if (current < previous)
    {
        const bool loops = unit.playFactor > 0.5 && unit.loopStart >= 0 && current >= unit.loopStart &&
                           current < unit.loopStart + rate && current <= unit.loopEnd &&
                           previous - unit.blockLength >= unit.loopStart && previous - unit.blockLength <= unit.loopEnd;
        if (!loops)
            return nullptr;
        SetCurveValueOverRange(projekt, track, unit.loopStart, current, id, 0, curve);
        if (RubberListEntry* p = InsertCurvePoint(track, unit.loopStart, static_cast<float>(value), 0, id, 0, curve, false))
            RemoveRedundantPoint(track, p, id, curve);
    }
    else
        return nullptr;
    RubberListEntry* point = InsertCurvePoint(track, current, static_cast<float>(value), 0, id, 0, curve, false);
    if (point)
        RemoveRedundantPoint(track, point, id, curve);
    if (!(curve->ac_Flags & kCurveWrittenThisTake))
    {
        ++projekt->pi_Changes;
        curve->ac_Flags |= kCurveWrittenThisTake;
        ShowCurveInTrackLane(projekt, track, id, false, false);
    }
    return point;
}

bool PostAutomationValue(const AutomationCurve* curve, int64_t previous, int64_t current, int32_t value)
{
    const uint32_t head = g_automationHead.load(std::memory_order_relaxed);
    const uint32_t tail = g_automationTail.load(std::memory_order_acquire);
    if (head - tail >= kAutomationQueueSize)
    {
        g_automationDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    g_automationQueue[head % kAutomationQueueSize] = AutomationWriterEntry{curve, previous, current, value};
    g_automationHead.store(head + 1, std::memory_order_release);
    return true;
}

int32_t DrainAutomationValues(ProjektInfo* projekt, const AutomationWriterUnit& unit)
{
    int32_t written = 0;
    uint32_t tail = g_automationTail.load(std::memory_order_relaxed);
    const uint32_t head = g_automationHead.load(std::memory_order_acquire);
    for (; tail != head; ++tail)
    {
        const AutomationWriterEntry e = g_automationQueue[tail % kAutomationQueueSize];
        // The curve is only compared until it is found in the project: a curve deleted since
        // the value was posted is never touched.
        SampleInfo* track = projekt ? AutomationWriterTrackOf(projekt, e.curve) : nullptr;
        if (track && WriteAutomationValue(unit, projekt, track, e.value, e.previous, e.current, e.curve->ac_Id))
            ++written;
    }
    g_automationTail.store(tail, std::memory_order_release);
    return written;
}

int64_t DroppedAutomationValues() { return g_automationDropped.load(std::memory_order_relaxed); }
} // namespace halmora::tracks
