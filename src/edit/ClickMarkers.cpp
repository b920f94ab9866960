// Click markers (the markers named "C" that click-working effects keep), markers of the sources
// under a position, and the time left of the object under a position for the time displays.
#include "edit/MarkerSearch.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "model/base/EngineLocks.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/effectchains/ObjectStretchReads.h"
#include "model/program/Notifications.h"
#include "model/projects/MarkerOrder.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/store/seams/DiscServices.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/tempo/TempoMap.h"
#include "osal/TimeUnits.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace halmora::edit
{
namespace
{
constexpr const char* kClickName = "C";
constexpr DWORD kTrackExcluded = 0x400;
constexpr int32_t kKindLocked = 0;
constexpr int32_t kSettingBorderOnCrossfades = 172;
constexpr int32_t kUndoLabelCommand = 0x100000; // an undo label taken from a command's text

bool IsClickMarker(const MarkerListEntry* m)
{
    return !(m->mle_Flags & kMarkerSpecialKinds) && m->mle_Name && std::strcmp(m->mle_Name, kClickName) == 0;
}

struct Part
{
    int64_t start = INT64_MIN;
    int64_t end = INT64_MAX;
    bool Holds(int64_t p) const { return start <= p && p <= end; }
};

Part PartOf(const PlayListEntry* object)
{
    Part part;
    if (object)
        GetObjectSourceRangePart(object, &part.start, &part.end);
    return part;
}

// A change of a virtual project's markers counts, except in the wave view of a project.
void CountMarkerChange(ProjektInfo* projekt)
{
    if (IsVirtualProject(projekt) && !(projekt->pi_Flags & PI_F_WAVE_VIEW))
        ++projekt->pi_Changes;
}

void RemoveMarker(ProjektInfo* projekt, MarkerListEntry* m)
{
    RemoveLocked(m, &projekt->pi_MarkerCount[0], 0);
    FreeMarkerListEntry(m);
}

// Markers of list 0 of from in [start, end] into to, at + (position - start) x factor. Tempo and
// time-signature markers stay with their own project's tempo map.
void CopyScaledMarkers(ProjektInfo* from, ProjektInfo* to, int64_t start, int64_t end, int64_t at, double factor)
{
    std::vector<MarkerListEntry*> picked;
    for (MarkerListEntry* m = GetFirstMarker(from, 0); m; m = static_cast<MarkerListEntry*>(GetSucc(m)))
        if (m->mle_Position >= start && m->mle_Position <= end && !(m->mle_Flags & MLE_FLAG_TEMPO))
            picked.push_back(m);
    for (MarkerListEntry* m : picked)
    {
        const int64_t position =
            at + static_cast<int64_t>(std::floor(static_cast<double>(m->mle_Position - start) * factor + 0.5));
        bool present = false;
        for (MarkerListEntry* t = GetFirstMarker(to, 0); t && !present; t = static_cast<MarkerListEntry*>(GetSucc(t)))
            present = t->mle_Position == position && std::strcmp(t->mle_Name ? t->mle_Name : "",
                                                                  m->mle_Name ? m->mle_Name : "") == 0;
        if (present)
            continue;
        MarkerListEntry* copy = CreateMarkerListEntry();
        if (!copy)
            return;
        SetMarkerName(copy, m->mle_Name ? m->mle_Name : "");
        copy->mle_Flags = m->mle_Flags;
        copy->mle_Colour = m->mle_Colour;
        copy->mle_Number = m->mle_Number;
        copy->mle_OriginalTime = -1;
        copy->mle_Position = copy->mle_End = position;
        ::InsertMarkerSorted(to, copy, 0);
    }
}

bool CrossfadeBetween(const PlayListEntry* first, const PlayListEntry* second)
{
    return first && second && first->ple_EndZeit > second->ple_StartZeit && first->ple_FadeOutLen > 0 &&
           second->ple_FadeInLen > 0;
}
} // namespace

double ObjectSpeedFactor(PlayListEntry* object)
{
    const double f = object ? GetObjectVolume(object, kObjFxFamily140) : 1.0;
    return std::fabs(f) < 0.000001 ? 1.0 : f;
}

int32_t GetObjectSourceRangePart(const PlayListEntry* object, int64_t* start, int64_t* end)
{
    if (!object || !start || !end)
        return 0;
    *start = object->ple_StartZeit;
    *end = object->ple_EndZeit;
    const ProjektInfo* source = object->ple_SourceProjekt;
    if (source && source->pi_Kind == PI_KIND_WAVE)
    {
        const int64_t left = source->pi_RangeInfo.ri_Left;
        const int64_t right = source->pi_RangeInfo.ri_Right;
        if (object->ple_SourceStart < left || right < object->ple_SourceEnd)
        {
            const double s = 1.0 / ObjectSpeedFactor(const_cast<PlayListEntry*>(object));
            *start = object->ple_StartZeit +
                     static_cast<int64_t>(std::floor(static_cast<double>(left - object->ple_SourceStart) * s + 0.5));
            *end = object->ple_StartZeit +
                   static_cast<int64_t>(std::floor(static_cast<double>(right - object->ple_SourceStart) * s + 0.5));
        }
    }
    return *start >= 0 && *start < *end ? 1 : 0;
}

int32_t CountClickMarkers(ProjektInfo* projekt, PlayListEntry* object, int32_t limit)
{
    const Part part = PartOf(object);
    int32_t count = 0;
    for (MarkerListEntry* m = GetFirstMarker(projekt, 0); m; m = static_cast<MarkerListEntry*>(GetSucc(m)))
        if (IsClickMarker(m) && part.Holds(m->mle_Position) && ++count == limit)
            break;
    return count;
}

MarkerListEntry* AddClickMarker(ProjektInfo* projekt, PlayListEntry* object, int64_t position, bool repaint)
{
    if (!projekt)
        return nullptr;
    if (position < 0)
        position = PlayPositionOr(projekt, projekt->pi_RangeInfo.ri_Left);
    if (object && (position < object->ple_StartZeit || position > object->ple_EndZeit))
        return nullptr;
    MarkerListEntry* m = CreateMarkerListEntry();
    if (!m)
        return nullptr;
    SetMarkerName(m, kClickName);
    m->mle_Position = m->mle_End = position;
    m->mle_OriginalTime = -1;
    m->mle_Number = -1;
    ::InsertMarkerSorted(projekt, m, 0);
    CountMarkerChange(projekt);
    if (repaint)
        RepaintProject(projekt);
    return m;
}

int32_t DeleteClickMarkers(ProjektInfo* projekt, PlayListEntry* object, bool repaint)
{
    const Part part = PartOf(object);
    int32_t deleted = 0;
    for (MarkerListEntry* m = GetFirstMarker(projekt, 0); m;)
    {
        auto* next = static_cast<MarkerListEntry*>(GetSucc(m));
        if (IsClickMarker(m) && part.Holds(m->mle_Position))
        {
            RemoveMarker(projekt, m);
            ++deleted;
        }
        m = next;
    }
    if (deleted)
    {
        CountMarkerChange(projekt);
        if (repaint)
        {
            RepaintProject(projekt);
            NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Removed);
        }
    }
    return CountClickMarkers(projekt, object, 0);
}

int32_t DeleteClickMarkerAt(ProjektInfo* projekt, PlayListEntry* object, int64_t position, bool repaint)
{
    if (object && (position < object->ple_StartZeit || position > object->ple_EndZeit))
        return CountClickMarkers(projekt, object, 0);
    for (MarkerListEntry* m = GetFirstMarker(projekt, 0); m; m = static_cast<MarkerListEntry*>(GetSucc(m)))
    {
        if (m->mle_Position != position || !IsClickMarker(m))
            continue;
        RemoveMarker(projekt, m);
        CountMarkerChange(projekt);
        if (repaint)
            RepaintProject(projekt);
        break;
    }
    return CountClickMarkers(projekt, object, 0);
}

MarkerListEntry* FindSourceMarkerAtPosition(ProjektInfo* projekt, int64_t position)
{
    MarkerListEntry* found = nullptr;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            if (!o->ple_SourceProjekt || position < o->ple_StartZeit || position >= o->ple_EndZeit)
                continue;
            const double source =
                static_cast<double>(position - o->ple_StartZeit) * ObjectSpeedFactor(o) + static_cast<double>(o->ple_SourceStart);
            for (MarkerListEntry* m = GetFirstMarker(o->ple_SourceProjekt, 0); m;
                 m = static_cast<MarkerListEntry*>(GetSucc(m)))
            {
                if (std::fabs(static_cast<double>(m->mle_Position) - source) > 1.0)
                    continue;
                if (o->ple_Flags & kObjSelected)
                    return m;
                found = m;
                break;
            }
        }
    return found;
}

int32_t CopyMarkersBetweenObjectAndSource(ProjektInfo* projekt, bool toSource)
{
    if (!IsVirtualProject(projekt) || (projekt->pi_Flags & PI_F_WAVE_VIEW))
        return 0;
    int32_t handled = 0;
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        if (!(o->ple_Flags & kObjSelected) || !o->ple_SourceProjekt)
            return;
        const double x = ObjectSpeedFactor(o);
        if (toSource)
            CopyScaledMarkers(projekt, o->ple_SourceProjekt, o->ple_StartZeit, o->ple_EndZeit, o->ple_SourceStart, x);
        else
            CopyScaledMarkers(o->ple_SourceProjekt, projekt, o->ple_SourceStart, o->ple_SourceEnd, o->ple_StartZeit,
                              1.0 / x);
        ++handled;
    });
    if (!handled)
        return 0;
    if (!toSource)
    {
        ++projekt->pi_Changes;
        seams::Disc().sortMarkersAndNumberCdTracks(projekt);
        UpdateTempoMap(projekt, 0, nullptr);
        CreateUndoProjekt(projekt, kUndoLabelCommand + kCmdCopyAudioMarkersToProject, 0, 0, nullptr);
    }
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Contents);
    RepaintProject(projekt);
    return handled;
}

int32_t FirstUsableTrackIndex(ProjektInfo* projekt)
{
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
        if (!(t->si_TrackFlags & kTrackExcluded) && !tracks::IsTrackExcluded(t, kKindLocked))
            return index;
    return 0;
}

int64_t GetObjectTimeLeft(ProjektInfo* projekt, int64_t position, int64_t* borderStart)
{
    SampleInfo* track = TrackAt(projekt, FirstUsableTrackIndex(projekt));
    const bool eachObject = GetFactorSetting(kSettingBorderOnCrossfades) != 0;
    int64_t border = -1;
    bool first = true;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
    {
        if (o->ple_EndZeit <= position)
            continue;
        if (first && o->ple_StartZeit <= position)
            border = position;
        first = false;
        if (!eachObject)
        {
            // A crossfaded chain counts as one object: its first start is the border, its last
            // object is measured.
            if (CrossfadeBetween(o, NextObject(o)))
            {
                if (border < 0)
                    border = o->ple_StartZeit;
                continue;
            }
            if (border < 0 && position < o->ple_StartZeit && CrossfadeBetween(PrevObject(o), o))
                continue;
        }
        const int32_t preRollMs = model::Settings().oTonPreRollMillis();
        int64_t b = (border >= 0 ? border : o->ple_StartZeit) - MsToSamplesAtRateI(projekt->pi_SampleRate, preRollMs);
        b = std::max<int64_t>(b, 0);
        if (borderStart)
            *borderStart = std::min(b, o->ple_StartZeit);
        return EffectiveEnd(o) - b;
    }
    return -1;
}
} // namespace halmora::edit
