#include "routing/CurveAutomationState.h"

#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <atomic>

namespace halmora::routing
{
namespace
{
std::atomic<bool> g_automationPreview{false};
}

bool IsAutomationPreviewOn() { return g_automationPreview.load(std::memory_order_acquire); }

void SetAutomationPreview(bool on) { g_automationPreview.store(on, std::memory_order_release); }

void ClearTrackCurveEditFlags(SampleInfo* track)
{
    if (!track)
        return;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
        c->ac_Flags &= ~kCurveEditFlagged;
}

void ClearAllCurveEditFlags(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        ClearTrackCurveEditFlags(static_cast<SampleInfo*>(n));
}

bool IsEntryEditFlagged(const SampleInfo*, const AutomationCurve* curve)
{
    return curve && (curve->ac_Flags & kCurveEditFlagged) && IsAutomationPreviewOn();
}

bool IsTrackCurveEditFlagged(SampleInfo* track, int32_t id)
{
    return track && IsEntryEditFlagged(track, FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 0));
}

bool TrackHasEditFlaggedCurve(SampleInfo* track)
{
    if (!track || !IsAutomationPreviewOn())
        return false;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
        if (c->ac_Flags & kCurveEditFlagged)
            return true;
    return false;
}

bool FlagCurveEdited(SampleInfo* track, int32_t id)
{
    if (!track || !IsAutomationPreviewOn())
        return false;
    AutomationCurve* c = FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 2);
    if (!c)
        return false;
    c->ac_Flags |= kCurveEditFlagged;
    return true;
}

int32_t CycleTrackAutomationMode(SampleInfo* track, int32_t mode)
{
    if (!track)
        return -1;
    const int32_t old = static_cast<int32_t>(track->si_AutomationMode);
    int32_t next = mode;
    if (mode == kCycleAutomationMode)
    {
        if (old < 0)
            next = 256;
        else if (old == 0)
            next = 1;
        else if (old == 256)
            next = -1;
        else
            next = old ^ 0x100;
    }
    if (next != old)
    {
        track->si_AutomationMode = static_cast<DWORD>(next);
        ClearTrackCurveEditFlags(track);
    }
    return next;
}

void SetCurveLogarithmic(AutomationCurve* curve, bool on, bool convert)
{
    if (!curve || ((curve->ac_Flags & kCurveFaderLaw) != 0) == on)
        return;
    if (convert)
        for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
            p->rle_Value = on ? GainValueToFaderPos(p->rle_Value) : FaderPosToGainValue(p->rle_Value);
    curve->ac_Flags = on ? (curve->ac_Flags | kCurveFaderLaw) : (curve->ac_Flags & ~kCurveFaderLaw);
}
} // namespace halmora::routing
