#include "model/tempo/ObjectGeometry.h"

#include "model/base/EngineLocks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tempo/TempoObjects.h"
#include "model/seams/EffectsServices.h"

#include <algorithm>
#include <cmath>
#include "model/effectchains/ObjectStretchEffects.h"
#include "model/effectchains/ObjectStretchReads.h"
#include "model/seams/OfflineFxServices.h"
#include "model/store/seams/ProjectLength.h"


namespace
{
double GeoFactor(const PlayListEntry* o) { return static_cast<double>(o->ple_StretchFactor); }

int64_t GeoTrunc(double value) { return static_cast<int64_t>(value); }

// The snap offset follows a moved start edge while it is set; it never goes below 0.
void GeoReduceSnap(PlayListEntry* o, int64_t delta)
{
    if (o->ple_SnapOffset > 0)
        o->ple_SnapOffset = static_cast<LONG>(std::max<int64_t>(0, o->ple_SnapOffset - delta));
}

double GeoRatio(double stored, DWORD anchorMode)
{
    if (anchorMode & kAnchorAtEdge)
        return 0.0;
    if (anchorMode & kAnchorAtInner)
        return 1.0;
    return std::clamp(stored, 0.0, 1.0);
}

// The new fade length and the outward edge shift of a fade change around its anchor. inward is
// +1 for the fade-in (the delta lengthens it) and -1 for the fade-out (the delta shortens it).
int64_t GeoFadeChange(int64_t length, double r, int64_t delta, DWORD anchorMode, int32_t inward,
                      int64_t* edgeShift)
{
    // The split of a fade around its anchor and the split back do not invert each other
    // exactly: without this a change of 0 could move an edge by a sample.
    if (delta == 0)
    {
        *edgeShift = 0;
        return length;
    }
    const int64_t pre = GeoTrunc(static_cast<double>(length) * r);
    const int64_t post = length - pre;
    const int64_t d = delta * inward;
    int64_t newPre, newPost;
    if (anchorMode & kAnchorHeld)
    {
        const int64_t total = std::max<int64_t>(0, length + d);
        newPost = GeoTrunc((1.0 - r) * static_cast<double>(total));
        newPre = total - newPost;
    }
    else if (r > 0.5)
    {
        newPre = pre + d;
        newPost = post + GeoTrunc(static_cast<double>(d) * (1.0 - r) / r);
    }
    else
    {
        newPost = post + d;
        newPre = GeoTrunc(r / (1.0 - r) * static_cast<double>(newPost));
    }
    if (newPre < 0)
        newPre = 0;
    if (newPost < 0)
        newPost = 0;
    *edgeShift = newPre - pre;
    return newPre + newPost;
}

int32_t GeoNarrow(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

// Fades that would overlap after an edit that changes the length: the fade-out gives way
// first, then the fade-in.
void GeoFitFades(PlayListEntry* o)
{
    const int64_t length = o->ple_EndZeit - o->ple_StartZeit;
    if (o->ple_FadeInLen + static_cast<int64_t>(o->ple_FadeOutLen) <= length)
        return;
    o->ple_FadeOutLen = GeoNarrow(length - o->ple_FadeInLen);
    if (o->ple_FadeInLen + static_cast<int64_t>(o->ple_FadeOutLen) > length)
        o->ple_FadeInLen = GeoNarrow(length);
    UpdateFadeInAnchor(o);
    UpdateFadeOutAnchor(o);
}

// round(target / e) corrected by one so that it maps back onto the reference when a
// neighbour does.
int64_t GeoRescaledPlain(int64_t stretched, int64_t reference, double e)
{
    int64_t h = RoundPosition(static_cast<double>(stretched) / e);
    const int64_t back = RoundPosition(static_cast<double>(h) * e);
    if (back > reference && RoundPosition(static_cast<double>(h - 1) * e) == reference)
        --h;
    else if (back < reference && RoundPosition(static_cast<double>(h + 1) * e) == reference)
        ++h;
    return h;
}

// The stretched start of a stretch-mapped object, kept as stretch information.
double GeoMappedTarget(PlayListEntry* o, int64_t sourcePosition)
{
    if (!halmora::ObjectUsesStretchMap(o, 2))
        return -1.0;
    return halmora::MapObjectSourcePosition(o, sourcePosition);
}
} // namespace

int64_t RoundPosition(double value) { return static_cast<int64_t>(std::floor(value + 0.5)); }

bool IsSequenceSource(const PlayListEntry* object)
{
    return object && object->ple_SI && (object->ple_SI->si_Flags & kSourceSequence);
}

int64_t GetObjectPoint(const PlayListEntry* o, int32_t point, int32_t kind)
{
    if (!o)
        return -1;
    const bool sounding = (point & kPointSoundingSet) != 0;
    const bool soundingEnd = sounding || (point & kPointSoundingEnd);
    const int64_t fin = sounding ? o->ple_SavedFadeInLen : o->ple_FadeInLen;
    const int64_t fout = sounding ? o->ple_SavedFadeOutLen : o->ple_FadeOutLen;
    int64_t end = o->ple_EndZeit;
    if (sounding)
        end = o->ple_SavedEnd;
    else if ((point & kPointSoundingEnd) && o->ple_SavedEnd > o->ple_StartZeit)
        end = o->ple_SavedEnd;
    const double x = GeoFactor(o);
    auto real = [x](int64_t v) { return GeoTrunc(x * static_cast<double>(v)); };
    const int32_t code = point & 0x1FF;
    const bool project = kind == kCoordProject || kind == kCoordProjectAlt;
    const bool source = kind == kCoordSource;
    const bool realKind = kind == kCoordRealSource || kind == kCoordRealSourceLoopEnd;
    if (!project && !source && !realKind)
        return 0;
    switch (code)
    {
    case kPointStart:
        return project ? o->ple_StartZeit : source ? o->ple_SourceStart : o->ple_StretchedSourceStart;
    case kPointEnd:
        if (project)
            return end;
        if (source)
            return soundingEnd ? o->ple_SourceStart + end - o->ple_StartZeit : o->ple_SourceEnd;
        if (kind == kCoordRealSourceLoopEnd && (o->ple_Flags & kObjectLoops))
            return o->ple_StretchedLoopEnd;
        return soundingEnd ? real(o->ple_SourceStart + end - o->ple_StartZeit) : o->ple_StretchedSourceEnd;
    case kPointFadeInLength:
        return realKind ? real(fin) : fin;
    case kPointFadeOutLength:
        return realKind ? real(fout) : fout;
    case kPointFadeInAnchor:
        return project ? o->ple_FadeInAnchor + o->ple_StartZeit - o->ple_SourceStart
                       : source ? o->ple_FadeInAnchor : real(o->ple_FadeInAnchor);
    case kPointFadeOutAnchor:
        return project ? o->ple_FadeOutAnchor + o->ple_StartZeit - o->ple_SourceStart
                       : source ? o->ple_FadeOutAnchor : real(o->ple_FadeOutAnchor);
    case kPointFadeInEnd:
        return project ? o->ple_StartZeit + fin
                       : source ? o->ple_SourceStart + fin : real(fin) + o->ple_StretchedSourceStart;
    case kPointFadeOutStart:
        if (sounding)
        {
            const int64_t s = o->ple_SourceStart + o->ple_SavedEnd - fout - o->ple_StartZeit;
            return project ? o->ple_SavedEnd - fout : source ? s : real(s);
        }
        return project ? o->ple_EndZeit - fout
                       : source ? o->ple_SourceEnd - fout : o->ple_StretchedSourceEnd - real(fout);
    default:
        return 0;
    }
}

int64_t SourceToProjectPosition(const PlayListEntry* o, int64_t sourceSample)
{
    if (!o)
        return sourceSample;
    const double x = GeoFactor(o) > 0.0 ? GeoFactor(o) : 1.0;
    return GeoTrunc(static_cast<double>(sourceSample - o->ple_StretchedSourceStart) * (1.0 / x)) + o->ple_StartZeit;
}

int64_t GetObjectSourceLimit(const PlayListEntry* o)
{
    if (!o || !o->ple_SourceProjekt)
        return o ? o->ple_SourceEnd : 0;
    const double x = GeoFactor(o) > 0.0 ? GeoFactor(o) : 1.0;
    return RoundPosition(static_cast<double>(o->ple_SourceProjekt->pi_Length) / x);
}

void SyncStretchedSourceStart(PlayListEntry* o)
{
    const double x = GeoFactor(o);
    if (x > 0.001 && RoundPosition(static_cast<double>(o->ple_StretchedSourceStart) / x) != o->ple_SourceStart)
        o->ple_StretchedSourceStart = RoundPosition(static_cast<double>(o->ple_SourceStart) * x);
}

void SyncStretchedSourceEnd(PlayListEntry* o)
{
    const double x = GeoFactor(o);
    if (x > 0.001 && RoundPosition(static_cast<double>(o->ple_StretchedSourceEnd) / x) != o->ple_SourceEnd)
        o->ple_StretchedSourceEnd = RoundPosition(static_cast<double>(o->ple_SourceEnd) * x);
}

void SyncStretchedLoopRange(PlayListEntry* o)
{
    const double x = GeoFactor(o);
    o->ple_StretchedLoopStart = RoundPosition(static_cast<double>(o->ple_LoopStart) * x);
    o->ple_StretchedLoopEnd = RoundPosition(static_cast<double>(o->ple_LoopEnd) * x);
}

int64_t UpdateFadeInAnchor(PlayListEntry* o)
{
    o->ple_FadeInAnchor = GeoTrunc(static_cast<double>(o->ple_FadeInLen) * o->ple_FadeInAnchorRatio +
                                   static_cast<double>(o->ple_SourceStart));
    return o->ple_FadeInAnchor;
}

int64_t UpdateFadeOutAnchor(PlayListEntry* o)
{
    o->ple_FadeOutAnchor = GeoTrunc(static_cast<double>(o->ple_SourceEnd) -
                                    static_cast<double>(o->ple_FadeOutLen) * o->ple_FadeOutAnchorRatio);
    return o->ple_FadeOutAnchor;
}

int64_t RecalcObjectProperty(PlayListEntry* o, DWORD properties, DWORD mode, double* stretchInfo,
                             ProjektInfo* projekt)
{
    if (!o)
        return 0;
    int64_t result = 0;
    if (mode & kModePlainChanged)
    {
        if (properties & kPropStart)
            SyncStretchedSourceStart(o);
        if (properties & kPropEnd)
            SyncStretchedSourceEnd(o);
    }
    else if (mode & kModeStretchMap)
    {
        if ((properties & (kPropStart | kPropEnd)) == (kPropStart | kPropEnd))
            return 1;
        const double given = stretchInfo ? *stretchInfo : -1.0;
        auto apply = [&](double target) {
            RecalcObjectProperty(o, kPropStretchFactor | kPropStart | kPropEnd, kModeStretchedChanged, nullptr, projekt);
            halmora::seams::OfflineFx().applyObjectStretchFactor(o, projekt);
            if (stretchInfo)
                *stretchInfo = target;
        };
        if (properties & kPropEnd)
        {
            double target = given;
            if (target <= 0.0 && halmora::ObjectUsesStretchMap(o, 2))
                target = halmora::MapObjectSourcePosition(o, o->ple_SourceEnd);
            if (target > static_cast<double>(o->ple_StretchedSourceStart))
            {
                o->ple_StretchedSourceEnd = RoundPosition(target);
                apply(target);
            }
        }
        else if (properties & kPropStart)
        {
            if (given <= 0.0)
            {
                if (halmora::ObjectUsesStretchMap(o, 2))
                    return 1;
            }
            else if (given < static_cast<double>(o->ple_StretchedSourceEnd))
            {
                o->ple_StretchedSourceStart = RoundPosition(given);
                apply(given);
            }
        }
    }
    else if (mode & kModeStretchedChanged)
    {
        const int64_t plain = o->ple_SourceEnd - o->ple_SourceStart;
        const int64_t stretched = o->ple_StretchedSourceEnd - o->ple_StretchedSourceStart;
        if ((properties & kPropStretchFactor) && plain > 0 && stretched > 0)
            o->ple_StretchFactor = static_cast<float>(static_cast<double>(stretched) / static_cast<double>(plain));
        const double x = GeoFactor(o);
        if (x > 0.0)
        {
            if ((properties & kPropStart) &&
                RoundPosition(static_cast<double>(o->ple_SourceStart) * x) != o->ple_StretchedSourceStart)
                o->ple_SourceStart = RoundPosition(static_cast<double>(o->ple_StretchedSourceStart) / x);
            if ((properties & kPropEnd) &&
                RoundPosition(static_cast<double>(o->ple_SourceEnd) * x) != o->ple_StretchedSourceEnd)
                o->ple_SourceEnd = RoundPosition(static_cast<double>(o->ple_StretchedSourceEnd) / x);
        }
    }
    if (properties & kPropFadeInAnchor)
        UpdateFadeInAnchor(o);
    if (properties & kPropFadeOutAnchor)
        UpdateFadeOutAnchor(o);
    if ((mode & kModeSavedEnd) && (properties & kPropSoundingEnd) && (properties & kPropEnd))
        o->ple_SavedEnd = o->ple_EndZeit;
    return result;
}

int64_t SlipObjectSource(PlayListEntry* o, int64_t d)
{
    if (!o)
        return 0;
    const bool sequence = IsSequenceSource(o);
    if (!sequence)
    {
        d = std::max(d, -o->ple_StartZeit);
        d = std::max(d, -o->ple_SourceStart);
    }
    double info = GeoMappedTarget(o, o->ple_SourceStart + d);
    const int64_t oldSourceStart = o->ple_SourceStart;
    int64_t b = d;
    bool extended = false;
    o->ple_SourceStart += d;
    if (o->ple_SourceStart < 0)
    {
        // Only a sequence source gets here. A source start above 0 stops at 0; only from 0 on
        // does the source grow at its front (moving its events later), so that the source window
        // keeps the object's length.
        if (oldSourceStart >= 1)
            b = -oldSourceStart;
        else
            extended = true;
        o->ple_SourceStart = 0;
    }
    GeoReduceSnap(o, b);
    o->ple_FadeInAnchor += b;
    o->ple_StartZeit += b;
    // The anchors are derived again rather than moved: a moved anchor can differ by the
    // truncation of its ratio from the one its length and ratio give.
    RecalcObjectProperty(o, kPropStart | kPropFadeInAnchor, kModePlainChanged, nullptr, nullptr);
    const int64_t result = RecalcObjectProperty(o, kPropStart, kModeStretchMap, &info, nullptr);
    if (!extended)
        return result;
    o->ple_SourceEnd -= b;
    o->ple_FadeOutAnchor -= b;
    RecalcObjectProperty(o, kPropEnd | kPropFadeOutAnchor, kModePlainChanged, nullptr, nullptr);
    const LONG rate = o->ple_SourceProjekt && o->ple_SourceProjekt->pi_SampleRate > 0 ? o->ple_SourceProjekt->pi_SampleRate : 44100;
    ShiftSequenceEvents(o->ple_SourceProjekt, static_cast<double>(-b) / rate);
    return result;
}

void ChangeObjectEnd(PlayListEntry* o, int64_t d, DWORD options, const TempoRatio* ratio, ProjektInfo* projekt)
{
    if (!o)
        return;
    if (!(options & kEndRescale))
    {
        o->ple_SourceEnd += d;
        o->ple_EndZeit += d;
        o->ple_FadeOutAnchor += d;
        RecalcObjectProperty(o, kPropEnd, kModeStretchMap, nullptr, projekt);
        RecalcObjectProperty(o, kPropEnd | kPropFadeOutAnchor, kModePlainChanged, nullptr, projekt);
        if (!(o->ple_Flags & kObjectLoops) && IsSequenceSource(o) && o->ple_SourceProjekt &&
            o->ple_SourceEnd > GetObjectSourceLimit(o))
            halmora::seams::SetProjectLength(o->ple_SourceProjekt, o->ple_SourceEnd);
        return;
    }
    static const TempoRatio kNeutral{};
    const TempoRatio& r = ratio ? *ratio : kNeutral;
    const double n = r.numerator, m = r.denominator;
    if (n <= 0.0 || m <= 0.0)
        return;
    const double c = GeoFactor(o);
    const bool ownStretch = o->ple_SI && (o->ple_SI->si_Flags & kSourceOwnStretch) && (options & kEndRescaleKeepOwnStretch);
    if (options & kEndRescaleMoveStart)
    {
        // The start is scaled around the pivot in double precision: a position of the project
        // length limit keeps every sample.
        const int64_t old = o->ple_StartZeit;
        const int64_t start = r.pivot + GeoTrunc(static_cast<double>(old - r.pivot) * n / m);
        ShiftObject(o, start - old, 0, nullptr);
        if (projekt && IsTempoFollowingObject(projekt, o, false))
        {
            if (start == old)
                return;
            ApplyObjectCurveChange(projekt, o, OCC_QUIET);
            o->ple_Handles |= kHandleTempoRescaled;
            return;
        }
    }
    const double e = m * c / n;
    if (!(e > 0.0))
        return;
    if (!ownStretch)
    {
        halmora::seams::Effects().setObjectVolume(o, static_cast<float>(m), 0x4001, nullptr);
        o->ple_StretchFactor = static_cast<float>(e);
    }
    const double x = GeoFactor(o);
    if (ownStretch)
        SyncStretchedLoopRange(o);
    else
    {
        o->ple_LoopStart = GeoTrunc(static_cast<double>(o->ple_StretchedLoopStart) / x);
        o->ple_LoopEnd = GeoTrunc(static_cast<double>(o->ple_StretchedLoopEnd) / x);
    }
    const int64_t referenceEnd = RoundPosition(static_cast<double>(o->ple_SourceEnd) * x);
    const int64_t h = GeoRescaledPlain(o->ple_StretchedSourceStart, o->ple_StretchedSourceStart, x);
    const int64_t u = GeoRescaledPlain(o->ple_StretchedSourceEnd, referenceEnd, x);
    o->ple_SourceEnd = u;
    o->ple_SourceStart = h;
    o->ple_EndZeit = o->ple_StartZeit + u - h;
    UpdateFadeInAnchor(o);
    UpdateFadeOutAnchor(o);
    // A shorter object keeps its fades from overlapping.
    GeoFitFades(o);
    if (c == 1.0 && m != 1.0 && GetObjectStretchMode(o, GetStretchModeSearchFlag()) == 0)
    {
        LockPlay lock(true);
        halmora::seams::OfflineFx().applyObjectStretchFactor(o, projekt);
    }
}

void SetObjectEnd(PlayListEntry* o, int64_t end, ProjektInfo* projekt)
{
    if (o)
        ChangeObjectEnd(o, end - o->ple_EndZeit, 0, nullptr, projekt);
}

void SlipObjectContent(PlayListEntry* o, int64_t d)
{
    if (!o)
        return;
    o->ple_SourceStart += d;
    o->ple_SourceEnd += d;
    GeoReduceSnap(o, d);
    if (o->ple_Flags & kObjectLoops)
    {
        o->ple_LoopStart += d;
        o->ple_LoopEnd += d;
        SyncStretchedLoopRange(o);
    }
    if (o->ple_OriginalTime >= 0)
        o->ple_OriginalTime += d;
    o->ple_FadeInAnchor += d;
    o->ple_FadeOutAnchor += d;
    RecalcObjectProperty(o, kPropStart | kPropEnd | kPropFadeInAnchor | kPropFadeOutAnchor, kModePlainChanged, nullptr,
                         nullptr);
}

void PullObjectContent(PlayListEntry* o, int64_t d)
{
    if (!o)
        return;
    o->ple_SourceStart += d;
    GeoReduceSnap(o, d);
    o->ple_EndZeit -= d;
    o->ple_FadeInAnchor += d;
    RecalcObjectProperty(o, kPropStart | kPropFadeInAnchor, kModePlainChanged, nullptr, nullptr);
}

void PushObjectStart(PlayListEntry* o, int64_t d)
{
    if (!o)
        return;
    o->ple_StartZeit += d;
    GeoReduceSnap(o, d);
    o->ple_SourceEnd -= d;
    o->ple_FadeOutAnchor -= d;
    RecalcObjectProperty(o, kPropStart | kPropEnd | kPropFadeInAnchor | kPropFadeOutAnchor, kModePlainChanged, nullptr,
                         nullptr);
}

int32_t ComputeFadeInChange(const PlayListEntry* o, int64_t delta, DWORD anchorMode, int64_t* edgeShift)
{
    int64_t shift = 0;
    const double r = GeoRatio(o->ple_FadeInAnchorRatio, anchorMode);
    const int64_t length = GeoFadeChange(o->ple_FadeInLen, r, delta, anchorMode, 1, &shift);
    if (length == 0)
        shift = o->ple_SourceStart - o->ple_FadeInAnchor; // the edge lands on the anchor
    if (edgeShift)
        *edgeShift = shift;
    return GeoNarrow(length);
}

int32_t ComputeFadeOutChange(const PlayListEntry* o, int64_t delta, DWORD anchorMode, int64_t* edgeShift)
{
    int64_t shift = 0;
    const double r = GeoRatio(o->ple_FadeOutAnchorRatio, anchorMode);
    const int64_t length = GeoFadeChange(o->ple_FadeOutLen, r, delta, anchorMode, -1, &shift);
    if (length == 0)
        shift = o->ple_FadeOutAnchor - o->ple_SourceEnd;
    if (edgeShift)
        *edgeShift = shift;
    return GeoNarrow(length);
}

void ChangeObjectFadeIn(PlayListEntry* o, int64_t delta, DWORD anchorMode, bool keepAnchor)
{
    if (!o)
        return;
    const int64_t oldAnchor = o->ple_FadeInAnchor;
    int64_t shift = 0;
    o->ple_FadeInLen = ComputeFadeInChange(o, delta, anchorMode, &shift);
    o->ple_SourceStart -= shift;
    o->ple_StartZeit -= shift;
    if (o->ple_SnapOffset > 0)
        o->ple_SnapOffset = static_cast<LONG>(std::max<int64_t>(0, o->ple_SnapOffset + shift));
    if (keepAnchor && !(anchorMode & (kAnchorAtEdge | kAnchorAtInner)) && o->ple_FadeInLen > 0)
    {
        const int64_t anchor = GeoTrunc(static_cast<double>(o->ple_FadeInLen) * o->ple_FadeInAnchorRatio +
                                        static_cast<double>(o->ple_SourceStart));
        const int64_t c = oldAnchor - anchor;
        o->ple_SourceStart += c;
        o->ple_StartZeit += c;
    }
    RecalcObjectProperty(o, kPropStart, kModePlainChanged, nullptr, nullptr);
    double info = GeoMappedTarget(o, o->ple_SourceStart);
    RecalcObjectProperty(o, kPropStart | kPropFadeInAnchor, kModeStretchMap, &info, nullptr);
    UpdateFadeInAnchor(o);
}

void ChangeObjectFadeOut(PlayListEntry* o, int64_t delta, DWORD anchorMode, bool keepAnchor)
{
    if (!o)
        return;
    const int64_t oldAnchor = o->ple_FadeOutAnchor;
    int64_t shift = 0;
    o->ple_FadeOutLen = ComputeFadeOutChange(o, delta, anchorMode, &shift);
    o->ple_SourceEnd += shift;
    o->ple_EndZeit += shift;
    if (keepAnchor && !(anchorMode & (kAnchorAtEdge | kAnchorAtInner)) && o->ple_FadeOutLen > 0)
    {
        const int64_t anchor = GeoTrunc(static_cast<double>(o->ple_SourceEnd) -
                                        static_cast<double>(o->ple_FadeOutLen) * o->ple_FadeOutAnchorRatio);
        const int64_t c = oldAnchor - anchor;
        o->ple_SourceEnd += c;
        o->ple_EndZeit += c;
    }
    RecalcObjectProperty(o, kPropEnd | kPropFadeOutAnchor, kModePlainChanged, nullptr, nullptr);
}

namespace
{
// The first candidate ratio that reproduces the anchor (the last one regardless).
double GeoChooseRatio(double given, int64_t fade, int64_t distance, bool fromEnd, int64_t edge, int64_t anchor)
{
    const double f = static_cast<double>(fade);
    const double sign = fromEnd ? -1.0 : 1.0;
    const double dist = static_cast<double>(distance);
    const double candidates[4] = {given, dist / f, (dist + sign * 0.001) / f,
                                  (dist + sign * 0.5 - 0.000001) / f};
    double chosen = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        if (i == 0 && given < 0.0)
            continue;
        chosen = std::clamp(candidates[i], 0.0, 1.0);
        const double at = fromEnd ? static_cast<double>(edge) - f * chosen : f * chosen + static_cast<double>(edge);
        if (GeoTrunc(at) == anchor)
            return chosen;
    }
    return chosen;
}
} // namespace

void MoveObjectStartKeepAnchor(PlayListEntry* o, int64_t d, double ratio)
{
    if (!o)
        return;
    if (o->ple_FadeInLen <= 0)
    {
        if (ratio >= 0.0)
            o->ple_FadeInAnchorRatio = std::min(ratio, 1.0);
        return;
    }
    const int64_t anchor = o->ple_FadeInAnchor;
    o->ple_StartZeit += d;
    o->ple_SourceStart += d;
    GeoReduceSnap(o, d);
    RecalcObjectProperty(o, kPropStart, kModePlainChanged, nullptr, nullptr);
    o->ple_FadeInAnchorRatio =
        GeoChooseRatio(ratio, o->ple_FadeInLen, anchor - o->ple_SourceStart, false, o->ple_SourceStart, anchor);
    UpdateFadeInAnchor(o);
}

void MoveObjectEndKeepAnchor(PlayListEntry* o, int64_t d, double ratio)
{
    if (!o)
        return;
    if (o->ple_FadeOutLen <= 0)
    {
        if (ratio >= 0.0)
            o->ple_FadeOutAnchorRatio = std::min(ratio, 1.0);
        return;
    }
    const int64_t anchor = o->ple_FadeOutAnchor;
    o->ple_EndZeit += d;
    o->ple_SourceEnd += d;
    RecalcObjectProperty(o, kPropEnd, kModePlainChanged, nullptr, nullptr);
    o->ple_FadeOutAnchorRatio =
        GeoChooseRatio(ratio, o->ple_FadeOutLen, o->ple_SourceEnd - anchor, true, o->ple_SourceEnd, anchor);
    UpdateFadeOutAnchor(o);
}

void ShiftOriginalTimePosition(PlayListEntry* o, int64_t delta)
{
    if (o && o->ple_OriginalTime >= 0)
        o->ple_OriginalTime = std::max<int64_t>(0, o->ple_OriginalTime + delta);
}
