#include "tracks/TrackCurves.h"

#include "arranger/CurveIds.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/tracks/AutomationPreview.h"
#include "playback/MixerChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace halmora::tracks
{
namespace
{
float TrackFaderVolume(const SampleInfo* track)
{
    return track && track->si_MixerChannel ? track->si_MixerChannel->mc_Volume : 32767.0f;
}

float TrackPan(const SampleInfo* track)
{
    return track && track->si_MixerChannel ? track->si_MixerChannel->mc_Pan : 0.0f;
}

float TrackPan2(const SampleInfo* track)
{
    return track && track->si_MixerChannel ? track->si_MixerChannel->mc_Pan2 : 0.0f;
}

int32_t Clamp16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }

int32_t TruncToInt(float v)
{
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
}

bool IsMixerBoundId(int32_t id)
{
    return id == 0 || id == 1 || id == 19 || id == 22 || (id >= 0x104B0001 && id <= 0x104B0004);
}

bool IsMidiControllerId(int32_t id) { return id > 0 && (id & 0x20000000); }

AutomationCurve* TrackCurveOf(SampleInfo* track, int32_t id)
{
    return track ? FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 0) : nullptr;
}

// The removal walk of SetCurveValueOverRange: every point inside [from, to] (to exclusive unless
// inclusive).
void RemovePointsIn(SampleInfo* track, AutomationCurve* curve, int32_t id, int64_t from, int64_t to, bool inclusive)
{
    RubberListEntry* p = FirstPoint(curve);
    while (p)
    {
        RubberListEntry* next = NextPoint(p);
        const int64_t at = p->rle_Position;
        if (at >= from && (inclusive ? at <= to : at < to))
            RemovePointLinked(track, p, id, false, curve);
        else if (at > to)
            break;
        p = next;
    }
}
} // namespace

int32_t GetCurveDefaultValue(ProjektInfo* projekt, SampleInfo* track, int32_t id)
{
    switch (id)
    {
    case 0:
    {
        const float volume = TrackFaderVolume(track);
        const AutomationCurve* curve = TrackCurveOf(track, 0);
        if (!curve || (curve->ac_Flags & kCurveFaderLaw))
            return TruncToInt(GainValueToFaderPos(volume));
        return TruncToInt(volume);
    }
    case 1: return TruncToInt(-TrackPan(track));
    case 2: return -10000;
    case 3: return 10000;
    case 4: return -20000;
    case 5: return 20000;
    case 6: return -30000;
    case 7: return 30000;
    case 8: return -5000;
    case 9: return 5000;
    case 10: return -15000;
    case 11: return 15000;
    case 12:
    case 14: return -25000;
    case 13:
    case 15: return 25000;
    case 16: return -250;
    case 17: return 250;
    case 18: return -750;
    case 19:
    case 22:
    case 24: return SurroundPositionValue(track, id);
    case 0x104B0001:
    case 0x104B0003: return TruncToInt(TrackPan(track));
    case 0x104B0002:
    case 0x104B0004:
    {
        const float half = (TrackPan2(track) + 1.0f) * 0.5f;
        return static_cast<int32_t>(static_cast<double>(half) * 65536.0 - 32768.0);
    }
    default: break;
    }
    if (CurveIdEffectNumber(id) > 0)
        return projekt ? CurrentEffectParameterValue(projekt, track, id) : 0;
    return 0;
}

float CurveStartValue(ProjektInfo* projekt, SampleInfo* track, int32_t id)
{
    const AutomationCurve* curve = TrackCurveOf(track, id);
    if (const RubberListEntry* first = FirstPoint(curve))
        return first->rle_Value;
    if (!IsMixerBoundId(id) && curve && curve->ac_ConstantValue != kCurveConstantUnset)
        return static_cast<float>(curve->ac_ConstantValue);
    return static_cast<float>(GetCurveDefaultValue(projekt, track, id));
}

float CurveEndValue(ProjektInfo* projekt, SampleInfo* track, int32_t id)
{
    const AutomationCurve* curve = TrackCurveOf(track, id);
    const RubberListEntry* last = LastPoint(curve);
    if (IsMixerBoundId(id))
    {
        if (last && GetFactorSetting(kSettingAutomationEndPoint) == 0)
            return last->rle_Value;
        return static_cast<float>(GetCurveDefaultValue(projekt, track, id));
    }
    if (last)
        return last->rle_Value;
    if (curve && curve->ac_ConstantValue != kCurveConstantUnset)
        return static_cast<float>(curve->ac_ConstantValue);
    return static_cast<float>(GetCurveDefaultValue(projekt, track, id));
}

int32_t GetCurveValueAt(ProjektInfo* projekt, SampleInfo* track, int64_t position, int32_t id, CurveSegment* probe,
                        bool lockHeld)
{
    if (probe)
        probe->leftPosition = -1;
    if (!projekt || !track)
        return 0;
    const AutomationCurve* curve = TrackCurveOf(track, id);
    if (!curve)
        return 0;
    if (curve->ac_Flags & kCurveConstant)
    {
        if (probe)
            probe->flags = curve->ac_Flags;
        const int32_t constant = curve->ac_ConstantValue != kCurveConstantUnset
                                     ? curve->ac_ConstantValue
                                     : GetCurveDefaultValue(projekt, track, id);
        return Clamp16(constant);
    }
    const float start = static_cast<float>(TruncToInt(CurveStartValue(projekt, track, id)));
    const float end = static_cast<float>(TruncToInt(CurveEndValue(projekt, track, id)));
    const int32_t value = TruncToInt(EvaluateCurveAt(curve, position, projekt->pi_Length, start, end, probe, lockHeld));
    if (IsGainCurve(id))
        return std::max(value, -32768);
    return Clamp16(value);
}

double TrackRelativeValue(SampleInfo* track, const AutomationCurve* curve, int32_t id, float value)
{
    if (id == kCurveIdVolume)
    {
        const float gain = curve && (curve->ac_Flags & kCurveFaderLaw) ? FaderPosToGainValue(value) : value;
        return (static_cast<double>(gain) + 32768.1) / (static_cast<double>(TrackFaderVolume(track)) + 32768.1);
    }
    return static_cast<double>(value) + TrackPan(track);
}

namespace
{
AutomationCurve* CurveForInsertion(SampleInfo* track, int32_t id, int32_t mode, AutomationCurve* curve)
{
    if (!track)
        return nullptr;
    if (!curve)
        curve = FindTrackCurve(track, id, mode != 0);
    if (curve && mode == 0 && !IsTrackCurveActive(track, id))
        return nullptr;
    return curve;
}
} // namespace

RubberListEntry* InsertCurvePoint(SampleInfo* track, int64_t position, float value, uint32_t flags, int32_t id,
                                  int32_t mode, AutomationCurve* curve, bool replace)
{
    curve = CurveForInsertion(track, id, mode, curve);
    if (!curve)
        return nullptr;
    return InsertPointSorted(curve, position, value, flags, TrackRelativeValue(track, curve, id, value), 0, replace);
}

void InsertCurvePointOnPair(SampleInfo* track, SampleInfo* partner, int64_t position, float value, uint32_t flags,
                            int32_t id)
{
    position = std::max<int64_t>(position, 0);
    InsertCurvePoint(track, position, value, flags, id, 1, nullptr, false);
    if (partner)
        InsertCurvePoint(partner, position, value, flags, id, 1, nullptr, false);
}

RubberListEntry* AppendCurvePoint(SampleInfo* track, int64_t position, float value, uint32_t flags, int32_t id,
                                  int32_t mode, AutomationCurve* curve)
{
    curve = CurveForInsertion(track, id, mode, curve);
    if (!curve)
        return nullptr;
    return AppendPointToCurve(curve, position, value, flags, TrackRelativeValue(track, curve, id, value), 0);
}

void RemovePointLinked(SampleInfo* track, RubberListEntry* point, int32_t id, bool withPartner, AutomationCurve* curve)
{
    if (!track || !point)
        return;
    if (!curve)
        curve = TrackCurveOf(track, id);
    if (withPartner)
    {
        if (SampleInfo* partner = GetLinkedTrack(track))
        {
            AutomationCurve* other = TrackCurveOf(partner, id);
            RubberListEntry* p = FirstPoint(other);
            while (p)
            {
                RubberListEntry* next = NextPoint(p);
                if (p->rle_Position == point->rle_Position && std::fabs(p->rle_Value - point->rle_Value) < 0.5f)
                    RemovePoint(other, p);
                p = next;
            }
        }
    }
    RemovePoint(curve, point);
}

void RemoveRedundantPoint(SampleInfo* track, RubberListEntry* point, int32_t id, AutomationCurve* curve)
{
    if (!track || !point)
        return;
    if (!curve)
        curve = TrackCurveOf(track, id);
    if (!curve)
        return;
    auto* p = reinterpret_cast<RubberListEntry*>(GetPred(&point->rle_Node));
    auto* q = p ? reinterpret_cast<RubberListEntry*>(GetPred(&p->rle_Node)) : nullptr;
    if (!p || !q)
        return; // p is the first point (or there is none)
    if (std::fabs(p->rle_Value - q->rle_Value) < 0.5f && std::fabs(p->rle_Value - point->rle_Value) < 0.5f)
        RemovePoint(curve, p);
}

void SetCurveValueOverRange(ProjektInfo* projekt, SampleInfo* track, int64_t a, int64_t b, int32_t id, uint32_t flags,
                            AutomationCurve* curve)
{
    if (!track)
        return;
    if (!curve)
        curve = TrackCurveOf(track, id);
    if (!curve)
        return;
    if (!(flags & RangeInactiveToo) && !(curve->ac_Flags & kCurveActive))
        return;
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    const int32_t valueAtLo = (flags & RangeKeepStartValue) ? GetCurveValueAt(projekt, track, lo, id, nullptr, false)
                                                            : kNoCapturedValue;
    const bool hadPoints = curve->ac_PointCount > 0;
    RubberListEntry* kept = nullptr;   // the last point inside (lo, hi]
    RubberListEntry* before = nullptr; // the last point at or before lo
    RubberListEntry* after = nullptr;  // the first point after hi
    if (flags & RangeInclusive)
        RemovePointsIn(track, curve, id, lo, hi, true);
    else if (a < b)
        RemovePointsIn(track, curve, id, lo, hi, false);
    else
    {
        RubberListEntry* p = FirstPoint(curve);
        while (p)
        {
            RubberListEntry* next = NextPoint(p);
            if (p->rle_Position <= lo)
                before = p;
            else if (p->rle_Position <= hi)
            {
                if (kept)
                    RemovePointLinked(track, kept, id, false, curve);
                kept = p;
            }
            else
            {
                after = p;
                break;
            }
            p = next;
        }
    }
    if ((flags & RangeKeepStartValue) && valueAtLo > kNoCapturedValue)
        InsertCurvePoint(track, lo, static_cast<float>(valueAtLo), 0, id, 0, curve, false);
    else if ((flags & RangeKeepShape) && !hadPoints && lo > 0)
        InsertCurvePoint(track, lo, static_cast<float>(GetCurveDefaultValue(projekt, track, id)), 0, id, 0, curve,
                         false);
    if ((flags & RangeKeepShape) && after)
    {
        const RubberListEntry* from = kept ? kept : before;
        float value = after->rle_Value;
        if (from && from->rle_Position <= hi && hi <= after->rle_Position && after->rle_Position > from->rle_Position)
        {
            const int64_t difference = TruncToInt(after->rle_Value - from->rle_Value);
            const double line = static_cast<double>(from->rle_Value) +
                                static_cast<double>(hi - from->rle_Position) * static_cast<double>(difference) /
                                    static_cast<double>(after->rle_Position - from->rle_Position);
            value = static_cast<float>(TruncToInt(static_cast<float>(line)));
        }
        if (kept)
        {
            LockListAccess lock(true, 0);
            kept->rle_Position = hi;
            kept->rle_Value = value;
        }
        else
            InsertCurvePoint(track, hi, value, 0, id, 0, curve, false);
    }
    else if (!(flags & RangeKeepShape) && kept)
        RemovePointLinked(track, kept, id, false, curve);
    if (flags & RangeCloseGap)
    {
        LockListAccess lock(true, 0);
        for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
            if (p->rle_Position > hi)
                p->rle_Position -= hi - lo;
    }
}

void SetAllCurvesOverRange(ProjektInfo* projekt, SampleInfo* track, int64_t a, int64_t b, uint32_t flags)
{
    if (!track)
        return;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
    {
        if ((flags & RangeSkipSends) && CurveIdEffectNumber(c->ac_Id) == 73)
            continue;
        SetCurveValueOverRange(projekt, track, a, b, c->ac_Id, flags, c);
    }
}

RubberListEntry* EnsureCurveEndPoints(ProjektInfo* projekt, SampleInfo* track, int32_t id)
{
    if (!projekt || !track || GetFactorSetting(kSettingCreateStartEndPoints) <= 0)
        return nullptr;
    AutomationCurve* curve = FindTrackCurve(track, id, true);
    if (!curve || model::IsEntryEditFlagged(nullptr, curve))
        return nullptr;
    const int64_t last = projekt->pi_Length - 1;
    if (curve->ac_PointCount == 0)
    {
        const float value = static_cast<float>(GetCurveDefaultValue(projekt, track, id));
        InsertCurvePoint(track, 0, value, 0, id, 1, curve, false);
        return InsertCurvePoint(track, last, value, 0, id, 1, curve, false);
    }
    for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
        if (p->rle_Position == last)
            return p;
    return InsertCurvePoint(track, last, CurveEndValue(projekt, track, id), 0, id, 1, curve, false);
}

RubberListEntry* EnsureCurveStartPoint(ProjektInfo* /*projekt*/, SampleInfo* track, int32_t id, float value)
{
    if (!track || GetFactorSetting(kSettingCreateStartEndPoints) < 0)
        return nullptr;
    AutomationCurve* curve = FindTrackCurve(track, id, true);
    if (!curve)
        return nullptr;
    if (curve->ac_PointCount > 0)
        return FirstPoint(curve);
    return InsertCurvePoint(track, 0, value, 0, id, 1, curve, false);
}

void SnapshotTrackCurves(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t length,
                         CurveList* snapshot, CurveList* reuse, bool controllersOnly)
{
    if (!track || !snapshot)
        return;
    const int64_t until = length < 0 ? std::numeric_limits<int64_t>::max() : position + length;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
    {
        const int32_t sourceId = c->ac_Id;
        const bool constant = (c->ac_Flags & kCurveConstant) != 0;
        const bool empty = c->ac_PointCount == 0 && !constant;
        if (empty && !(sourceId == 0 || sourceId == 1 || sourceId == 19 || sourceId == 22 || sourceId == 24 ||
                       CurveIdEffectNumber(sourceId) == 104))
            continue;
        if (controllersOnly &&
            !(IsMidiControllerId(sourceId) || (track->si_InstrumentIndex >= 0 && CurveIdEffectNumber(sourceId) == 1)))
            continue;
        int32_t id = sourceId;
        if (IsMidiControllerId(sourceId) && track->si_MidiChannel != 255)
            id = (sourceId & ~0xFF00) | (((track->si_MidiChannel + 1) & 0xFF) << 8);
        AutomationCurve* pool =
            reuse ? FindCurveInList(&reuse->cl_List, &reuse->cl_Count, kCurveIdTemp, 1) : nullptr;
        AutomationCurve* snap = FindCurveInList(&snapshot->cl_List, &snapshot->cl_Count, id, 0);
        if (snap)
        {
            if (pool)
                PrependList(&pool->ac_Points, &pool->ac_PointCount, &snap->ac_Points, &snap->ac_PointCount);
            else
                ReleaseCurvePoints(snap, 0);
            snap->ac_LeftCursor = snap->ac_RightCursor = nullptr;
        }
        else
        {
            snap = CreateListCurve(&snapshot->cl_List, &snapshot->cl_Count, id, controllersOnly);
            if (!snap)
                return;
        }
        const int32_t defaultValue = GetCurveDefaultValue(projekt, track, sourceId);
        snap->ac_Shared = c;
        snap->ac_Flags = c->ac_Flags | kCurveHoldEnds | (empty ? kCurveConstant : 0u);
        std::memcpy(snap->ac_Name, c->ac_Name, sizeof snap->ac_Name);
        snap->ac_ConstantValue = empty || c->ac_ConstantValue == kCurveConstantUnset ? Clamp16(defaultValue)
                                                                                      : c->ac_ConstantValue;
        snap->ac_Colour = kCurveDefaultColour;
        if (empty)
            continue;
        // The last point before the position, then the points up to and including the first at
        // or after the range's end.
        const RubberListEntry* start = nullptr;
        for (const RubberListEntry* p = FirstPoint(c); p && p->rle_Position < position; p = NextPoint(p))
            start = p;
        const RubberListEntry* p = start ? start : FirstPoint(c);
        for (; p; p = NextPoint(p))
        {
            if (!AppendPointReusing(snap, p->rle_Position, p->rle_Value, p->rle_Flags, p->rle_Relative, pool))
                break;
            if (p->rle_Position >= until)
                break;
        }
    }
}

SampleInfo* GetLinkedTrack(SampleInfo* track)
{
    if (!track)
        return nullptr;
    if (track->si_Flags & kTrackLinkedToPrevious)
        return static_cast<SampleInfo*>(GetPred(track));
    if (track->si_Flags & kTrackLinkedToNext)
        return static_cast<SampleInfo*>(GetSucc(track));
    return nullptr;
}

SampleInfo* FindTempoCurveTrack(ProjektInfo* projekt)
{
    if (!projekt)
        return nullptr;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        if (track->si_CurrentCurveId == kCurveIdTempo || TrackCurveOf(track, kCurveIdTempo))
            return track;
    }
    return nullptr;
}
} // namespace halmora::tracks

namespace halmora::tracks
{
void CopyTrackCurvesInRange(SampleInfo* source, SampleInfo* destination, int64_t from, int64_t to, uint32_t flags,
                            int64_t offset)
{
    if (!source || !destination || source == destination)
        return;
    if (source->si_MixerChannel && destination->si_MixerChannel)
    {
        destination->si_MixerChannel->mc_Volume = source->si_MixerChannel->mc_Volume;
        destination->si_MixerChannel->mc_Volume2 = source->si_MixerChannel->mc_Volume2;
    }
    for (AutomationCurve* s = NextCurveInList(&source->si_CurvePoints, nullptr); s;
         s = NextCurveInList(&source->si_CurvePoints, s))
    {
        AutomationCurve* d = FindTrackCurve(destination, s->ac_Id, true);
        if (!d)
            continue;
        for (const RubberListEntry* p = FirstPoint(s); p; p = NextPoint(p))
        {
            if (p->rle_Position < from || p->rle_Position > to)
                continue;
            const int64_t at = p->rle_Position - from + offset;
            RubberListEntry* q = (flags & 0x3000) ? AppendPointToCurve(d, at, p->rle_Value, p->rle_Flags, 0.0, 0)
                                                  : InsertPointSorted(d, at, p->rle_Value, p->rle_Flags, 0.0, 0, false);
            if (q)
                q->rle_Relative = p->rle_Relative;
        }
        CopyCurveHeader(d, s);
        d->ac_PluginId = s->ac_PluginId;
    }
}

bool PasteCurvesIntoTrack(ProjektInfo* projekt, SampleInfo* destination, SampleInfo* source, int64_t position,
                          bool intoCurrentCurve)
{
    if (!destination || !source)
        return false;
    bool tempo = false;
    for (AutomationCurve* s = NextCurveInList(&source->si_CurvePoints, nullptr); s;
         s = NextCurveInList(&source->si_CurvePoints, s))
    {
        int32_t id = s->ac_Id;
        bool clamp = false;
        if (intoCurrentCurve && destination->si_CurrentCurveId >= 0)
        {
            id = destination->si_CurrentCurveId;
            clamp = !IsGainCurve(id);
        }
        const RubberListEntry* last = LastPoint(s);
        AutomationCurve* target = FindTrackCurve(destination, id, last != nullptr);
        if (!target || !last)
            continue;
        if (position > 0)
            InsertCurvePoint(destination, position - 1,
                             static_cast<float>(GetCurveValueAt(projekt, destination, position - 1, id, nullptr, false)), 0,
                             id, 1, target, false);
        SetCurveValueOverRange(projekt, destination, position, position + last->rle_Position, id, RangeInactiveToo,
                               target);
        for (const RubberListEntry* p = FirstPoint(s); p; p = NextPoint(p))
        {
            const float value = clamp ? std::clamp(p->rle_Value, -32768.0f, 32767.0f) : p->rle_Value;
            InsertCurvePoint(destination, position + p->rle_Position, value, p->rle_Flags, id, 1, target, false);
        }
        tempo = tempo || id == kCurveIdTempo;
        if (intoCurrentCurve)
            break;
    }
    return tempo;
}
} // namespace halmora::tracks
