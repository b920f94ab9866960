#include "model/tempo/TempoObjects.h"
#include "model/base/ProgramState.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ModelHooks.h"
#include "model/effectchains/ObjectStretchReads.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/TracksServices.h"
#include "model/support/SupportServices.h"
#include "model/tempo/MusicalPositions.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "model/tempo/TempoMap.h"
#include "model/tracks/Iterators.h"

#include <cmath>


namespace
{
constexpr DWORD kToSourceAudio = SI_MEM_RAM | SI_FILE | SI_WAVE_FILE; // track flags 0x23
constexpr DWORD kToNoStretch2 = 1u << 18;
constexpr DWORD kToNoStretch1 = 1u << 6;
constexpr DWORD kToAlgorithmBits = 0xF0000;

bool ToAudioSource(const PlayListEntry* o)
{
    return o->ple_SI && (o->ple_SI->si_Flags & kToSourceAudio);
}

int64_t ToRoundHalfUp(double v)
{
    return int64_t(std::floor(v + 0.5));
}

struct ToWalk
{
    ProjektInfo* p;
    PlayListEntry* o;
    double T;       // source tempo
    bool added = false;
    void Point(int64_t position, double ratio, DWORD flags, double tempo)
    {
        halmora::seams::Tracks().addStretchCurvePoint(o, position, StretchRatioToCurveValue(ratio), flags, tempo);
        added = true;
    }
};

DWORD ToPointFlags(const MarkerListEntry* m)
{
    DWORD f = 0x1000;
    const DWORD tf = m->mle_TempoFlags;
    if ((tf & MLE_TEMPO_INTERPOLATE) && (tf & MLE_TEMPO_ONLY_SIGNATURE) && !(tf & MLE_TEMPO_SIGNATURE_PINNED))
        f |= 0x4000;
    if (tf & (MLE_TEMPO_BEAT_POSITION | MLE_TEMPO_SIGNATURE_PINNED))
        f |= 0x8000;
    return f;
}

// The stretch factor of an object under the project's tempo map; adds the curve points.
double ToCurveFactor(ToWalk& w, bool useEnd, bool musicalEnd)
{
    PlayListEntry* o = w.o;
    const int64_t srcStart = o->ple_SourceStart, srcEnd = o->ple_SourceEnd;
    double h = GetTempoAt(w.p, o->ple_StartZeit, nullptr);
    if (h == 0)
        h = w.T;
    int64_t srcPos = srcStart;
    int64_t prevTime = o->ple_StartZeit;
    double outLen = 0, rampRemainder = 0;
    bool ended = false;
    for (MarkerListEntry* m = GetNextTempoMarker(w.p, o->ple_StartZeit + 1, nullptr); m;
         m = GetNextTempoMarker(w.p, m->mle_Position, m))
    {
        m->mle_WorkFlags &= ~MLE_WORK_CURVE_UPDATE;
        const double u = h / w.T;
        const bool ramp = (m->mle_TempoFlags & MLE_TEMPO_INTERPOLATE) && m->mle_Tempo > 1;
        const double endRatio = m->mle_Tempo / w.T;
        const double ratio = ramp ? (endRatio + u) / 2 : u;
        const int64_t dist = m->mle_Position - prevTime;
        const int64_t len = ToRoundHalfUp(double(dist) * ratio);
        if (srcPos + len <= srcEnd)
        {
            if (!w.added && std::fabs(u - 1) > 1e-6 && srcPos > srcStart)
                w.Point(srcPos - srcStart, u, ToPointFlags(m), h);
            w.Point(srcPos + len - srcStart, endRatio, ToPointFlags(m), m->mle_Tempo);
            if (ramp)
            {
                w.Point(srcPos + len - srcStart + 1, endRatio, ToPointFlags(m), m->mle_Tempo);
                rampRemainder += SolveRampTime(u, endRatio, 1, 1) - 1;
            }
            outLen += double(dist);
            srcPos += len;
            prevTime = m->mle_Position;
            h = m->mle_Tempo;
            continue;
        }
        // The segment runs past the source end: cut it there.
        outLen += double(srcEnd - srcPos) / ratio;
        srcPos = srcEnd;
        ended = true;
        break;
    }
    if (std::fabs(h - w.T) > 1e-6 && !w.added)
        w.Point(0, h / w.T, 0x1000, h);
    if (!w.added)
        return 1.0;
    outLen += double(ToRoundHalfUp(rampRemainder));
    if (!ended)
        outLen += double(srcEnd - srcPos) / (h / w.T);
    const int64_t c = GetObjectEndCorrection(w.p, o, o->ple_StartZeit + int64_t(outLen), useEnd, musicalEnd);
    if (c != 0 && outLen + double(c) > 0)
        outLen += double(c);
    w.Point(srcEnd - srcStart, double(srcEnd - srcPos > 0 ? h / w.T : 1.0), 0x1000, h);
    return outLen > 0 ? double(srcEnd - srcStart) / outLen : 1.0;
}
} // namespace

double RatioToSigned(double r)
{
    if (std::fabs(r) < 0.000001)
        return 0.0;
    return r >= 1 ? r - 1 : 1 - 1 / r;
}

double StretchRatioToCurveValue(double r)
{
    const double v = RatioToSigned(r);
    return ((v + 9) / 18 - 0.5) * 32767;
}

double SolveRampTime(double a, double b, double c, double d)
{
    if (std::fabs(b - a) <= 1e-12)
        return std::fabs(a) < 1e-12 ? 0.0 : c / a;
    if (d <= 0)
        return 0.0;
    const double k = (b * b - a * a) / (2 * d);
    const double sign = k > 0 ? 1.0 : -1.0;
    return -a / k + sign * std::sqrt(2 * c / k + (a / k) * (a / k));
}

bool ObjectCanStretch(const PlayListEntry* o)
{
    return o && !(o->ple_Flags & kToNoStretch1) && !(o->ple_Flags2 & kToNoStretch2);
}

bool IsTempoLockedObject(const PlayListEntry* o)
{
    return o && (o->ple_Flags3 & PLE_F3_FOLLOWS_TEMPO) && ObjectCanStretch(o);
}

bool IsTempoFollowingObject(ProjektInfo* p, PlayListEntry* o, bool force)
{
    using namespace halmora::model;
    if (Hooks().factorSetting(kSettingDisableTempoAutomationAdaptions) == 3)
        return false;
    if (!p || !o || !ObjectCanStretch(o) || !(o->ple_Flags3 & PLE_F3_FOLLOWS_TEMPO) || !ToAudioSource(o))
        return false;
    if (!halmora::model::IsFeatureEnabled(kFeatureTempoFollowing))
        return false;
    return force || (o->ple_SourceTempo > 1 && o->ple_SourceTempo <= 2400);
}

bool SetObjectSourceTempo(PlayListEntry* o, float tempo, bool known)
{
    if (!o)
        return false;
    const bool changed = std::fabs(double(o->ple_SourceTempo) - double(tempo)) > 0.000001;
    if (changed)
        o->ple_SourceTempo = tempo;
    if (known)
        o->ple_Flags |= PLE_F_TEMPO_SET;
    else
        o->ple_Flags &= ~PLE_F_TEMPO_SET;
    return changed;
}

int64_t GetObjectEndCorrection(ProjektInfo* p, PlayListEntry* o, int64_t position, bool useEnd, bool musicalEnd)
{
    if (!o)
        return 0;
    int64_t end = 0;
    if (useEnd)
        end = o->ple_EndZeit;
    else if (musicalEnd && o->ple_Extension)
    {
        ProjektTimeView view(p);
        end = int64_t(std::floor(MusicalTimeToSamples(view.Get(), o->ple_Extension->oe_EndQuarter, kMusicalQuarters) + 0.5));
    }
    return end != 0 && position != 0 ? end - position : 0;
}

void ApplyObjectCurveChange(ProjektInfo* p, PlayListEntry* object, DWORD flags)
{
    if (!p)
        return;
    const bool quiet = (flags & OCC_QUIET) || object;
    const DWORD option = (flags & OCC_QUIET) ? 0x80001 : 0x82001;
    if ((flags & OCC_WAIT_CURSOR) && !object)
        halmora::model::Support().waitCursor(true);
    const bool hasMap = GetNextTempoMarker(p, 0, nullptr) != nullptr;
    int32_t changes = 0;
    auto one = [&](PlayListEntry* o) {
        if ((flags & (OCC_MARKED | OCC_MUSICAL_END)) && !object && !(o->ple_Handles & PLE_H_TEMPO_UPDATE))
            return;
        o->ple_Handles &= ~PLE_H_TEMPO_UPDATE;
        if (flags & OCC_BEATS)
            UpdateObjectBeatPositions(p, o, DWORD(halmora::seams::Arranger().beatMode(p)), nullptr, nullptr);
        const double T = o->ple_SourceTempo;
        if (IsTempoFollowingObject(p, o, false) && T > 0)
        {
            double g = 1.0;
            bool curvePoints = false;
            if (!hasMap)
            {
                DeleteObjectCurve(o, kStretchCurveId);
                g = TempoMapHasActiveMarker(p) ? GetTempoAt(p, 0, nullptr) / T : p->pi_Tempo / T;
                if (g > 0)
                {
                    const int64_t n = int64_t(double(o->ple_SourceEnd - o->ple_SourceStart) / g + 0.5);
                    const int64_t c = GetObjectEndCorrection(p, o, n + o->ple_StartZeit, flags & OCC_USE_END,
                                                             flags & OCC_MUSICAL_END);
                    if (c != 0 && c + n > 0)
                        g = double(o->ple_SourceEnd - o->ple_SourceStart) / double(c + n);
                }
            }
            else
            {
                DeleteObjectCurve(o, kStretchCurveId);
                ToWalk w{p, o, T};
                g = ToCurveFactor(w, flags & OCC_USE_END, flags & OCC_MUSICAL_END);
                curvePoints = w.added;
            }
            if (std::fabs(double(GetObjectVolume(o, kObjFxFamily140)) - g) > 0.000001)
            {
                halmora::seams::Effects().setStretchFactor(o, float(g), option);
                ++changes;
            }
            halmora::seams::Effects().setStretchCurveOption(p, o, curvePoints);
            if (o->ple_playbackRegionRef)
                halmora::seams::Plugins().notifyAraObjectChange(p, o, 20);
            if (!(static_cast<DWORD>(GetObjectStretchMode(o, GetStretchModeSearchFlag())) & kToAlgorithmBits))
            {
                const DWORD mode = GetStretchModeSearchFlag();
                if (mode & kToAlgorithmBits)
                    halmora::seams::Effects().setStretchMode(o, mode, 0x201);
                else
                {
                    halmora::seams::Effects().setStretchFactor(o, 1.0f, option);
                    halmora::seams::Effects().setStretchCurveOption(p, o, false);
                }
            }
            if (o->ple_CurrentCurveId == kStretchCurveId)
                o->ple_CurrentCurveId = -1;
            return;
        }
        DeleteObjectCurve(o, kStretchCurveId);
        if (IsObjectEffectFlagSet(o, 256, 0))
            halmora::seams::Effects().setStretchCurveOption(p, o, false);
        if (!((flags & OCC_KEEP_FACTOR) && object) && std::fabs(double(GetObjectVolume(o, kObjFxFamily140)) - 1.0) > 0.000001)
        {
            halmora::seams::Effects().setStretchFactor(o, 1.0f, option);
            ++changes;
            if (o->ple_playbackRegionRef)
                halmora::seams::Plugins().notifyAraObjectChange(p, o, 20);
        }
    };
    if (object)
        one(object);
    else
        for (SiIterator t(p); t.current; t.Advance())
            for (PleIterator o(t.current); o.current; o.Advance())
                one(o.current);
    if ((flags & OCC_WAIT_CURSOR) && !object)
        halmora::model::Support().waitCursor(false);
    if (!quiet && changes > 0)
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
}

bool IsObjectStretched(PlayListEntry* o, StretchCounters* counters)
{
    if (!o)
        return false;
    int32_t total = 0;
    if (!ObjectCanStretch(o))
        ++total;
    if (IsObjectEffectFlagSet(o, 4, 0))
        ++total;
    const float f = o->ple_StretchFactor;
    if (f > 0 && std::fabs(double(f) - 1.0) > 0.000001)
    {
        ++total;
        if (counters && (static_cast<DWORD>(GetObjectStretchMode(o, GetStretchModeSearchFlag())) & 0x181))
            ++counters->modes;
    }
    if (counters)
        counters->sum += total;
    return total != 0;
}

int32_t CountStretchedObjects(ProjektInfo* p, StretchCounters* counters)
{
    if (!p)
        return 0;
    halmora::model::Support().waitCursor(true);
    int32_t examined = 0;
    for (SiIterator t(p); t.current; t.Advance())
        for (PleIterator o(t.current); o.current; o.Advance())
            if (ToAudioSource(o.current) && !IsTempoLockedObject(o.current))
            {
                IsObjectStretched(o.current, counters);
                ++examined;
            }
    halmora::model::Support().waitCursor(false);
    return examined;
}

int32_t AdoptProjectTempo(ProjektInfo* p)
{
    if (!p || p->pi_Tempo < 2)
        return 0;
    halmora::model::Support().waitCursor(true);
    int32_t count = 0;
    for (SiIterator t(p); t.current; t.Advance())
        for (PleIterator it(t.current); it.current; it.Advance())
        {
            PlayListEntry* o = it.current;
            if (!ToAudioSource(o) || IsTempoLockedObject(o))
                continue;
            if (o->ple_playbackRegionRef)
            {
                if (!(o->ple_Flags3 & PLE_F3_FOLLOWS_TEMPO))
                    ++count;
                o->ple_Flags3 |= PLE_F3_FOLLOWS_TEMPO;
                continue;
            }
            if (IsObjectStretched(o, nullptr))
                continue;
            SetObjectSourceTempo(o, float(p->pi_Tempo), (o->ple_Flags & PLE_F_TEMPO_SET) != 0);
            o->ple_Flags3 |= PLE_F3_FOLLOWS_TEMPO;
            if (!(static_cast<DWORD>(GetObjectStretchMode(o, GetStretchModeSearchFlag())) & kToAlgorithmBits))
                halmora::seams::Effects().setStretchMode(o, GetStretchModeSearchFlag(), 0x100201);
            ++count;
        }
    halmora::model::Support().waitCursor(false);
    return count;
}

int32_t StretchObjectsToTempoRatio(ProjektInfo* p, double newTempo, double oldTempo, bool updateBeats)
{
    if (!p || oldTempo <= 0)
        return 0;
    const double ratio = newTempo / oldTempo;
    if (std::fabs(ratio - 1) <= 0.000001)
        return 0;
    halmora::model::Support().waitCursor(true);
    int32_t count = 0;
    for (SiIterator t(p); t.current; t.Advance())
        for (PleIterator it(t.current); it.current; it.Advance())
        {
            PlayListEntry* o = it.current;
            if (!ToAudioSource(o) || !IsTempoLockedObject(o))
                continue;
            ::ShiftObject(o, int64_t(double(o->ple_StartZeit) * (ratio - 1)), 0, p);
            if (updateBeats)
                UpdateObjectBeatPositions(p, o, 0, nullptr, nullptr);
            ++count;
        }
    halmora::model::Support().waitCursor(false);
    return count;
}

void ShiftObject(PlayListEntry* o, int64_t delta, DWORD options, ProjektInfo* projekt)
{
    if (!o)
        return;
    o->ple_StartZeit += delta;
    o->ple_EndZeit += delta;
    if ((options & 0xFF) && projekt && delta != 0 && IsTempoFollowingObject(projekt, o, false))
        ApplyObjectCurveChange(projekt, o, 0);
}
