#include "model/tracks/ObjectCurveTrim.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"

namespace halmora::tracks
{
namespace
{
// Plug-in curve ids with this bit keep their second value, as the time curve does.
constexpr int32_t kAltPluginIdBit = 0x40000000;
} // namespace

RubberListEntry* InsertInterpolatedPoint(AutomationCurve* curve, int64_t position, int64_t endPosition,
                                         float startValue, float endValue, double relative)
{
    if (!curve)
        return nullptr;
    RubberListEntry* following = nullptr;
    for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
    {
        if (p->rle_Position == position)
            return nullptr;
        if (p->rle_Position > position)
        {
            following = p;
            break;
        }
    }
    // The evaluation without hold-ends: before the first point from (0, start), after the last
    // to (end, end value).
    AutomationCurve view = *curve;
    view.ac_Flags &= ~(kCurveHoldEnds | kCurveConstant);
    view.ac_LeftCursor = nullptr;
    const float value = EvaluateCurveAt(&view, position, endPosition, startValue, endValue, nullptr, false);
    return InsertPointSorted(curve, position, value, following ? following->rle_Flags : 0, relative, 0, false);
}

bool ShiftObjectCurvePositions(AutomationCurve* curve, int64_t shift)
{
    if (!curve || shift == 0 || !FirstPoint(curve))
        return false;
    const bool keepSecond = curve->ac_Id == kObjectTimeCurveId || (curve->ac_Id & kAltPluginIdBit);
    for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
    {
        p->rle_Position += shift;
        if (!keepSecond)
            p->rle_Relative += static_cast<double>(shift);
    }
    return true;
}

void MarkPitchSegments(AutomationCurve* curve)
{
    RubberListEntry* first = FirstPoint(curve);
    if (!first)
        return;
    const float constant = curve->ac_ConstantValue != kCurveConstantUnset
                               ? static_cast<float>(curve->ac_ConstantValue)
                               : static_cast<float>(GetObjectCurveKindDefault(curve->ac_Id));
    const int64_t at = first->rle_Position - 1;
    if (at >= 0)
        if (RubberListEntry* lead = InsertPointSorted(curve, at, constant, kPointDashedAfter, 0.0, 0, false))
            lead->rle_Flags |= kPointDashedAfter;
    first->rle_Flags |= kPointPitchRunStart;
    for (RubberListEntry* p = NextPoint(first); p && !(p->rle_Flags & kPointPitchRunEnd); p = NextPoint(p))
        p->rle_Flags &= ~kPointPitchRunStart;
    RubberListEntry* last = LastPoint(curve);
    last->rle_Flags |= kPointPitchRunEnd;
    for (ListNode* n = GetPred(&last->rle_Node); n; n = GetPred(n))
    {
        auto* p = reinterpret_cast<RubberListEntry*>(n);
        if (p->rle_Flags & kPointPitchRunStart)
            break;
        p->rle_Flags &= ~kPointPitchRunEnd;
    }
}

bool TrimCurveToRange(AutomationCurve* curve, int64_t from, int64_t to)
{
    if (!curve || from > to)
        return false;
    const RubberListEntry* first = FirstPoint(curve);
    const RubberListEntry* last = LastPoint(curve);
    const float constant = curve->ac_ConstantValue != kCurveConstantUnset
                               ? static_cast<float>(curve->ac_ConstantValue)
                               : static_cast<float>(GetObjectCurveKindDefault(curve->ac_Id));
    const float startValue = first ? first->rle_Value : constant;
    const float endValue = last ? last->rle_Value : constant;
    bool changed = InsertInterpolatedPoint(curve, from, to, startValue, endValue, 0.0) != nullptr;
    changed = (InsertInterpolatedPoint(curve, to, to, startValue, endValue, 0.0) != nullptr) || changed;
    for (RubberListEntry *p = FirstPoint(curve), *next = nullptr; p; p = next)
    {
        next = NextPoint(p);
        if (p->rle_Position < from || p->rle_Position > to)
        {
            RemovePoint(curve, p);
            changed = true;
        }
    }
    if (changed && IsPitchCurve(curve))
        MarkPitchSegments(curve);
    return changed;
}

bool ShiftObjectCurvesForResize(PlayListEntry* object, int64_t shift, int64_t from, int64_t to)
{
    if (!object)
        return false;
    bool changed = false;
    for (AutomationCurve* c = NextCurveInList(&object->ple_Curves, nullptr); c;
         c = NextCurveInList(&object->ple_Curves, c))
    {
        if (FadePartnerOf(c->ac_Id, nullptr) != 0)
            continue;
        changed = ShiftObjectCurvePositions(c, shift) || changed;
        changed = TrimCurveToRange(c, from, to) || changed;
    }
    if (changed)
        object->ple_PlayState |= kObjectCurvesChanged;
    return changed;
}
} // namespace halmora::tracks
