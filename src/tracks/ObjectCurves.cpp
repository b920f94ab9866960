#include "tracks/ObjectCurves.h"

#include "effects/ObjectEffectSettings.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "tracks/TrackCurves.h"

#include <algorithm>
#include <cmath>

namespace halmora::tracks
{
namespace
{
constexpr int32_t kAuxSendEffect = 73;
constexpr float kIntegerValueThreshold = 1000000.0f;

void MarkCurvesChanged(PlayListEntry* object)
{
    object->ple_PlayState |= kObjectCurvesChanged;
}

float ObjectCurveDefault(int32_t id)
{
    return static_cast<float>(GetObjectCurveKindDefault(id));
}

const RubberListEntry* PreviousPoint(const RubberListEntry* point)
{
    return reinterpret_cast<const RubberListEntry*>(GetPred(&point->rle_Node));
}

AutomationCurve* CurrentObjectCurve(PlayListEntry* object)
{
    return object && object->ple_CurrentCurveId >= 0 ? ::FindObjectCurve(object, object->ple_CurrentCurveId)
                                                      : nullptr;
}
} // namespace

float ObjectTimeFactor(PlayListEntry* object)
{
    return object ? GetObjectVolume(object, kObjFxContainer150) : 1.0f;
}

bool IsObjectOnlyKind(int32_t id)
{
    return (id >= 2 && id <= 5) || (id >= 14 && id <= 18) || id == kObjectTimeCurveId || id == kObjectTempoCurveId;
}

int32_t IsTimeOrTempoKind(int32_t id, int32_t* partner)
{
    if (partner)
        *partner = -1;
    return id == kObjectTimeCurveId || id == kObjectTempoCurveId ? 0 : -1;
}

AutomationCurve* FindObjectCurve(PlayListEntry* object, int32_t id, int32_t mode)
{
    if (!object || id < 0)
        return nullptr;
    AutomationCurve* curve = ::FindObjectCurve(object, id);
    if (curve)
    {
        if (mode >= 2 && (curve->ac_Flags & (kCurveShown | kCurveActive)) != (kCurveShown | kCurveActive))
        {
            curve->ac_Flags |= kCurveShown | kCurveActive;
            MarkCurvesChanged(object);
        }
        return curve;
    }
    if (mode == 0)
        return nullptr;
    curve = CreateObjectCurve(object, id);
    if (!curve)
        return nullptr;
    if (mode >= 2)
        curve->ac_Flags |= kCurveShown | kCurveActive;
    MarkCurvesChanged(object);
    return curve;
}

void SetObjectCurveActive(PlayListEntry* object, int32_t id, int32_t level)
{
    if (!object || id < 0)
        return;
    if (level <= 0)
    {
        if (AutomationCurve* curve = ::FindObjectCurve(object, id); curve && (curve->ac_Flags & kCurveActive))
        {
            curve->ac_Flags &= ~kCurveActive;
            MarkCurvesChanged(object);
        }
        return;
    }
    AutomationCurve* curve = FindObjectCurve(object, id, 1);
    if (!curve)
        return;
    curve->ac_Flags |= kCurveActive | (level >= 2 ? kCurveShown : 0u);
    if (level >= 4)
        object->ple_CurrentCurveId = id;
    MarkCurvesChanged(object);
}

void DisableObjectCurve(PlayListEntry* object, int32_t id)
{
    SetObjectCurveActive(object, id, 0);
}

bool ObjectHasActiveCurve(PlayListEntry* object, int32_t id)
{
    if (!object || object->ple_CurveCount <= 0)
        return false;
    if (id == kCurveIdPan && (object->ple_PanMode & kObjectPanLeftRight))
        id = kCurveIdPanLeft;
    else if (id == kCurveIdPan && (object->ple_PanMode & kObjectVolumeLeftRight))
        id = kCurveIdPanLeftVolume;
    const AutomationCurve* curve = ::FindObjectCurve(object, id);
    return curve && (curve->ac_Flags & kCurveActive);
}

RubberListEntry* FirstSelectedObjectPoint(PlayListEntry* object, int32_t id)
{
    for (RubberListEntry* p = FirstPoint(object ? ::FindObjectCurve(object, id) : nullptr); p; p = NextPoint(p))
        if (p->rle_Flags & kPointSelected)
            return p;
    return nullptr;
}

float ObjectCurveStartValue(PlayListEntry* object, int32_t id, int64_t position)
{
    const AutomationCurve* curve = object ? ::FindObjectCurve(object, id) : nullptr;
    const RubberListEntry* first = FirstPoint(curve);
    if (!first)
        return ObjectCurveDefault(id);
    if (position == 0)
        return first->rle_Value;
    const RubberListEntry* before = nullptr;
    for (const RubberListEntry* p = first; p; p = NextPoint(p))
    {
        if (p->rle_Position >= position)
            return before && p->rle_Position > position ? before->rle_Value : p->rle_Value;
        before = p;
    }
    return before->rle_Value;
}

float ObjectCurveEndValue(PlayListEntry* object, int32_t id, int64_t position)
{
    const AutomationCurve* curve = object ? ::FindObjectCurve(object, id) : nullptr;
    const RubberListEntry* last = LastPoint(curve);
    if (!last)
        return ObjectCurveDefault(id);
    if (position == 0)
        return last->rle_Value;
    const RubberListEntry* after = nullptr;
    for (const RubberListEntry* p = last; p; p = PreviousPoint(p))
    {
        if (p->rle_Position <= position)
            return after && p->rle_Position < position ? after->rle_Value : p->rle_Value;
        after = p;
    }
    return after->rle_Value;
}

float ObjectCurveValueAt(PlayListEntry* object, int64_t projectPosition, int32_t id, bool* hit)
{
    if (hit)
        *hit = false;
    if (!object || projectPosition < object->ple_StartZeit || projectPosition > object->ple_EndZeit)
        return 0.0f;
    const AutomationCurve* curve = ::FindObjectCurve(object, id);
    if (!curve)
        return 0.0f;
    const int64_t c = ProjectToObjectPos(*object, projectPosition);
    const float factor = ObjectTimeFactor(object);
    int64_t prevTime = 0;
    float prevValue = ObjectCurveStartValue(object, id, 0);
    auto step = [&](int64_t time, float value, float* out) {
        if (time >= c && time != prevTime)
        {
            const double d = static_cast<double>(value) - prevValue;
            *out = d > -0.5 && d < 0.5 ? prevValue
                                       : static_cast<float>(prevValue + static_cast<double>(c - prevTime) * d /
                                                                            static_cast<double>(time - prevTime));
            if (hit)
                *hit = true;
            return true;
        }
        prevTime = time;
        prevValue = value;
        return false;
    };
    float result = 0.0f;
    for (const RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
        if (step(ObjectPointTime(p->rle_Position, factor), p->rle_Value, &result))
            return result;
    if (step(ObjectCurveWindowEnd(*object), ObjectCurveEndValue(object, id, 0), &result))
        return result;
    return prevValue;
}

RubberListEntry* InsertObjectCurvePoint(PlayListEntry* object, int32_t id, int64_t position, int32_t intValue,
                                        uint32_t pointFlags, double secondValue, int64_t passed, bool scale,
                                        float floatValue, bool replace)
{
    AutomationCurve* curve = FindObjectCurve(object, id, 1);
    if (!curve)
        return nullptr;
    if (scale)
        position = ScaleObjectTime(position, ObjectTimeFactor(object));
    const float value = floatValue < kIntegerValueThreshold ? floatValue : static_cast<float>(intValue);
    RubberListEntry* point = InsertPointSorted(curve, position, value, pointFlags, secondValue, passed, replace);
    if (point)
        MarkCurvesChanged(object);
    return point;
}

AutomationCurve* ClearObjectCurveRange(PlayListEntry* object, int32_t id, int64_t a, int64_t b)
{
    AutomationCurve* curve = FindObjectCurve(object, id, 1);
    if (!curve)
        return nullptr;
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    const float factor = ObjectTimeFactor(object);
    bool removed = false;
    for (RubberListEntry *p = FirstPoint(curve), *next = nullptr; p; p = next)
    {
        next = NextPoint(p);
        const int64_t t = ObjectPointTime(p->rle_Position, factor);
        if (a < b ? (t >= lo && t < hi) : (t > lo && t <= hi))
        {
            RemovePoint(curve, p);
            removed = true;
        }
    }
    if (removed)
        MarkCurvesChanged(object);
    return curve;
}

void DeselectObjectPoints(PlayListEntry* object)
{
    for (RubberListEntry* p = FirstPoint(CurrentObjectCurve(object)); p; p = NextPoint(p))
        p->rle_Flags &= ~kPointSelected;
}

bool DeleteSelectedObjectPoints(PlayListEntry* object)
{
    AutomationCurve* curve = CurrentObjectCurve(object);
    bool removed = false;
    for (RubberListEntry *p = FirstPoint(curve), *next = nullptr; p; p = next)
    {
        next = NextPoint(p);
        if (p->rle_Flags & kPointSelected)
        {
            RemovePoint(curve, p);
            removed = true;
        }
    }
    if (removed)
        MarkCurvesChanged(object);
    return removed;
}

void InvertObjectCurve(PlayListEntry* object, int32_t id)
{
    AutomationCurve* curve = object ? ::FindObjectCurve(object, id) : nullptr;
    if (!curve)
        return;
    for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
        p->rle_Value = -p->rle_Value;
    MarkCurvesChanged(object);
}

bool CopyObjectCurves(PlayListEntry* destination, PlayListEntry* source, DWORD flags, double factor)
{
    if (!destination || !source || destination == source)
        return false;
    if (!(flags & CopyCurvesKeepExisting))
        FreeObjectCurves(destination);
    const int64_t offset =
        (flags & CopyCurvesShiftBySource) ? destination->ple_SourceStart - source->ple_SourceStart : 0;
    bool all = true;
    for (AutomationCurve* c = NextCurveInList(&source->ple_Curves, nullptr); c;
         c = NextCurveInList(&source->ple_Curves, c))
    {
        if ((flags & CopyCurvesSendsOnly) && CurveIdEffectNumber(c->ac_Id) != kAuxSendEffect)
            continue;
        const bool active = (c->ac_Flags & kCurveActive) != 0;
        if ((flags & CopyCurvesActiveOnly) && !active)
        {
            SetObjectCurveActive(destination, c->ac_Id, 0);
            continue;
        }
        AutomationCurve* copy = CreateObjectCurve(destination, c->ac_Id);
        if (!copy || !CopyCurvePoints(copy, c, offset))
        {
            all = false;
            continue;
        }
        copy->ac_Minimum = c->ac_Minimum;
        copy->ac_Maximum = c->ac_Maximum;
        copy->ac_PluginId = c->ac_PluginId;
        copy->ac_Reserved2 = c->ac_Reserved2;
        if ((flags & CopyCurvesDivideByFactor) && factor > 0.0)
            for (RubberListEntry* p = FirstPoint(copy); p; p = NextPoint(p))
                p->rle_Position = static_cast<int64_t>(static_cast<double>(p->rle_Position) / factor);
        if (active)
            copy->ac_Flags |= kCurveActive;
        else
            copy->ac_Flags &= ~kCurveActive;
    }
    MarkCurvesChanged(destination);
    return all;
}

} // namespace halmora::tracks
