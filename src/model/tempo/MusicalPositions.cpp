#include "model/tempo/MusicalPositions.h"
#include "model/tempo/ObjectGeometry.h"
#include "model/base/OptionWords.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "model/tempo/TempoMap.h"
#include "model/tempo/TempoObjects.h"
#include "model/seams/MidiServices.h"
#include "model/tracks/Iterators.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/ObjectOrder.h"

#include <cmath>
#include <cstring>


namespace
{
constexpr int32_t kMpExtensionMemType = 1;

double MpRound960(double q) { return std::floor(q * 960 + 0.5) / 960; }
double MpRound64(double q) { return std::floor(q * 64 + 0.5) / 64; }

struct MpConvert
{
    explicit MpConvert(ProjektInfo* p) : view(p) {}
    double Q(double samples) const { return SamplesToMusicalTime(view.Get(), samples, kMusicalQuarters, 0); }
    double S(double quarters) const { return MusicalTimeToSamples(view.Get(), quarters, kMusicalQuarters); }
    ProjektTimeView view;
};

// The stored value of an end-like position: rounded to 1/960 when the rounding moves it by
// less than one sample's worth of quarters.
double MpStoreEnd(const MpConvert& c, int64_t position, DWORD flags)
{
    const double q = c.Q(double(position));
    const double r = MpRound960(q);
    if (flags & OBP_ROUNDED)
        return r;
    return std::fabs(r - q) < std::fabs(c.Q(double(position) + 1) - q) ? r : q;
}

double MpStoreStart(const MpConvert& c, int64_t start, DWORD flags)
{
    const double r = MpRound960(c.Q(double(start)));
    if ((flags & OBP_ROUNDED) || (c.Q(double(start - 1)) <= r && r <= c.Q(double(start + 1))))
        return r;
    return c.Q(double(start));
}

void MpUpdateOne(const MpConvert& c, PlayListEntry* o, DWORD flags, double* originOut)
{
    ObjectExtension* e = GetObjectExtension(o, 1);
    if (!e)
        return;
    e->oe_StartQuarter = MpStoreStart(c, o->ple_StartZeit, flags);
    e->oe_EndQuarter = MpStoreEnd(c, o->ple_EndZeit, flags);
    const int64_t originSamples = o->ple_StartZeit - o->ple_SourceStart;
    const double origin = MpStoreEnd(c, originSamples, flags);
    const double rounded = MpRound960(c.Q(double(originSamples)));
    e->oe_OriginCorrection = c.S(rounded) - double(originSamples);
    if (originOut)
        *originOut = rounded;
    double fromStart = e->oe_StartQuarter - origin;
    double fromEnd = e->oe_EndQuarter - origin;
    if (flags & OBP_ROUNDED)
    {
        fromStart = MpRound960(fromStart);
        fromEnd = MpRound960(fromEnd);
    }
    e->oe_StartFromOrigin = fromStart;
    e->oe_EndFromOrigin = fromEnd;
}

void MpUpdateMarkers(ProjektInfo* markersOf, const MpConvert& c)
{
    for (MleIterator it(markersOf); it.current; it.Advance())
    {
        MarkerListEntry* m = it.current;
        if (m->mle_Flags & MLE_FLAG_TEMPO)
            continue;
        const double pos = double(m->mle_Position);
        const double q = c.Q(pos);
        const double half = std::fabs(c.Q(pos + 0.5) - q);
        if (std::fabs(m->mle_QuarterPosition - q) <= half)
            continue;
        const double r = MpRound64(q);
        m->mle_QuarterPosition = std::fabs(r - q) < half ? r : q;
    }
}

bool MpFollows(ProjektInfo* p, PlayListEntry* o, SampleInfo* track, DWORD flags, DWORD options, bool* lockedOnly)
{
    bool follows;
    *lockedOnly = false;
    if (IsMidiObject(o))
        follows = !(options & FLAGS6_MIDI_KEEP_TIME) || (flags & ADJ_MIDI_FOLLOWS);
    else
    {
        const bool locked = IsTempoLockedObject(o);
        follows = (options & FLAGS6_AUDIO_KEEP_MUSICAL) || locked;
        *lockedOnly = locked;
    }
    (void)p;
    if (track && (track->si_TrackFlags & SIT_LOCKED) && !(flags & ADJ_LOCKED_TRACKS) &&
        !(options & FLAGS6_LOCKED_TRACKS_FOLLOW))
        follows = false;
    return follows;
}

void MpAdjustOne(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, DWORD flags, double shift)
{
    if ((flags & ADJ_SELECTED_ONLY) && !(o->ple_Flags & PLE_F_SELECTED))
        return;
    const bool midi = IsMidiObject(o);
    if ((flags & ADJ_MIDI_ONLY) && !midi)
        return;
    const DWORD options = halmora::model::OptionWord(6);
    bool tempoLocked = false;
    const bool follows = MpFollows(p, o, track, flags, options, &tempoLocked);
    ObjectExtension* e = GetObjectExtension(o, 1);
    if (!e)
        return;
    MpConvert c(p);
    bool moved = false;
    if (flags & ADJ_CALLER_MOVED)
    {
        const double before = e->oe_StartQuarter;
        e->oe_StartQuarter = MpStoreStart(c, o->ple_StartZeit, 0);
        const double delta = MpRound960(e->oe_StartQuarter - before);
        if (follows)
        {
            e->oe_EndQuarter += delta;
            if (midi)
                SetObjectEnd(o, int64_t(std::trunc(c.S(e->oe_EndQuarter) + 0.5)), p);
            else if (tempoLocked && std::fabs(delta) >= 1e-6)
                o->ple_Handles |= PLE_H_TEMPO_UPDATE;
        }
        else
            e->oe_EndQuarter = MpStoreEnd(c, o->ple_EndZeit, 0);
        return;
    }
    if (follows)
    {
        moved = true;
        e->oe_StartQuarter += shift;
        const int64_t target = int64_t(std::trunc(c.S(e->oe_StartQuarter) + 0.5));
        if (target >= 1 && target != o->ple_StartZeit)
            ShiftObject(o, target - o->ple_StartZeit, 0, p);
        e->oe_EndQuarter += shift;
        if (midi)
        {
            const int64_t end = int64_t(std::trunc(c.S(e->oe_EndQuarter) + 0.5));
            if (end > o->ple_StartZeit && end != o->ple_EndZeit)
                SetObjectEnd(o, end, p);
        }
        else if (tempoLocked)
        {
            if (std::fabs(shift) >= 1e-6)
                o->ple_Handles |= PLE_H_TEMPO_UPDATE;
        }
        else
            e->oe_EndQuarter = MpStoreEnd(c, o->ple_EndZeit, 0);
    }
    if (!moved)
        MpUpdateOne(c, o, OBP_REFRESH_MIDI, nullptr);
    if (!midi)
        return;
    if (!follows && !(flags & ADJ_NO_MIDI_COPY))
        halmora::seams::Midi().privateMidiCopy(p, o);
    // The source window follows the stored origin.
    const double origin = e->oe_StartQuarter - e->oe_StartFromOrigin;
    const double originSamples = c.S(origin);
    e->oe_OriginCorrection = c.S(MpRound960(origin)) - std::trunc(originSamples + 0.5);
    int64_t offset = int64_t(std::trunc(double(o->ple_StartZeit) - originSamples + 0.5));
    if (offset > -3 && offset < 3)
        offset = 0;
    const int64_t sourceEnd = int64_t(std::trunc(double(o->ple_EndZeit) - originSamples + 0.5));
    o->ple_SourceStart = offset;
    o->ple_SourceEnd = sourceEnd;
    if (follows)
        halmora::seams::Midi().moveMidiNotesToBeats(p, o);
}
} // namespace

ObjectExtension* GetObjectExtension(PlayListEntry* object, int32_t create)
{
    if (!object)
        return nullptr;
    if (object->ple_Extension || !create)
        return object->ple_Extension;
    auto* e = static_cast<ObjectExtension*>(MyGlobalAllocMemPtr(sizeof(ObjectExtension), kMpExtensionMemType));
    if (!e)
        return nullptr;
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->oe_Word = -1;
    InitList(&e->oe_List, nullptr);
    // Stored only once complete: the engines read it without a lock.
    __atomic_store_n(&object->ple_Extension, e, __ATOMIC_RELEASE);
    return e;
}

bool HasTempoLockedObjects(ProjektInfo* p, PlayListEntry* object)
{
    if (halmora::model::OptionWord(6) & FLAGS6_AUDIO_KEEP_MUSICAL)
        return true;
    if (object)
        return IsTempoLockedObject(object);
    if (!p)
        return false;
    for (SiIterator t(p); t.current; t.Advance())
        for (PleIterator o(t.current); o.current; o.Advance())
            if (IsTempoLockedObject(o.current))
                return true;
    return false;
}

void UpdateObjectBeatPositions(ProjektInfo* p, PlayListEntry* object, DWORD flags, double* originOut,
                               ProjektInfo* reference)
{
    if (!p)
        return;
    if (object)
    {
        MpConvert c(p);
        MpUpdateOne(c, object, flags, originOut);
        return;
    }
    if (p->pi_Kind == PI_KIND_ZEZ)
    {
        MpConvert c(p);
        for (SiIterator t(p); t.current; t.Advance())
            for (PleIterator o(t.current); o.current; o.Advance())
                MpUpdateOne(c, o.current, flags | OBP_INNER, nullptr);
    }
    ProjektInfo* markersOf = reference ? reference : p;
    MpUpdateMarkers(markersOf, MpConvert(markersOf));
}

void AdjustObjectsToTempo(ProjektInfo* p, SampleInfo* track, PlayListEntry* object, DWORD flags, double shift)
{
    (void)track;
    if (!p)
        return;
    if (object)
    {
        // The record does not name the track that holds it: a single object ignores the time lock.
        MpAdjustOne(p, nullptr, object, flags, shift);
        return;
    }
    if (p->pi_Kind != PI_KIND_ZEZ)
        return;
    for (SiIterator t(p); t.current; t.Advance())
    {
        for (PleIteratorRobust o(t.current); o.current; o.Advance())
            MpAdjustOne(p, t.current, o.current, flags, shift);
        SortTrackObjects(t.current);
    }
}
