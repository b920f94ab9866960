#include "arranger/OriginalTime.h"

#include "arranger/Markers.h"
#include "arranger/MoveFollowUp.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/SiExtension.h"
#include "osal/ProgramText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include "edit/ViewSections.h"
#include "edit/WaveRangeEdits.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/FileLayer.h"
#include "model/store/SampleRecords.h"
#include "osal/seams/AppServices.h"

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;

namespace
{
constexpr DWORD kOtSelected = 0x1;
constexpr int32_t kOtUndoText = 571;
constexpr int32_t kOtTitleText = 1050;

int64_t OtOffset(const ProjektInfo* p) { return p ? p->pi_DisplayOffset : 0; }

// The CD-track entry of the source project that contains a real source position.
MarkerListEntry* OtCdTrack(ProjektInfo* source, int64_t position)
{
    if (!source)
        return nullptr;
    MarkerListEntry* track = nullptr;
    FindCdTrackAt(source, nullptr, position, &track, nullptr, true, nullptr);
    if (track && track->mle_Position <= position && position < track->mle_End)
        return track;
    return nullptr;
}

// Moves an object to an explicit start (a start before 0 cuts the part before it off).
int32_t OtMoveTo(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, int64_t start);

int32_t OtCdTrackCount(ProjektInfo* source)
{
    int32_t count = 0;
    GetCdTrackStart(source, 0, &count, nullptr, true);
    return count;
}
} // namespace

int64_t GetObjectOriginalPosition(ProjektInfo* p, PlayListEntry* o)
{
    if (!o)
        return -1;
    const int64_t source = GetObjectPoint(o, kPointStart, kCoordRealSource);
    if (MarkerListEntry* cd = OtCdTrack(o->ple_SourceProjekt, source); cd && cd->mle_OriginalTime >= 0)
    {
        const double ratio = o->ple_SourceProjekt->pi_SampleRate > 0 && p && p->pi_SampleRate > 0
                                 ? static_cast<double>(p->pi_SampleRate) / o->ple_SourceProjekt->pi_SampleRate
                                 : 1.0;
        const int64_t time = std::llround(static_cast<double>(cd->mle_OriginalTime) * ratio);
        return std::max<int64_t>(0, time - OtOffset(p));
    }
    if (o->ple_OriginalTime >= 0)
        return std::max<int64_t>(0, o->ple_OriginalTime - OtOffset(p));
    return -1;
}

void SetOriginalTimePositions(ProjektInfo* p, bool ask)
{
    if (!p)
        return;
    bool changed = false, cancelled = false;
    ForEachTrack(p, [&](SampleInfo* t, int32_t index) {
        ForEachObject(t, [&](PlayListEntry* o) {
            if (!(o->ple_Flags & kOtSelected))
                return true;
            int64_t entered = o->ple_StartZeit;
            if (ask)
            {
                char title[160];
                const char* name = o->ple_Name ? o->ple_Name : o->ple_NameBuffer;
                std::snprintf(title, sizeof title, GetProgramText(kOtTitleText, "%s"), name);
                if (!halmora::seams::App().askTimePosition(p, title, &entered))
                {
                    cancelled = true;
                    return false;
                }
            }
            o->ple_OriginalTime = entered + OtOffset(p);
            o->ple_OriginalTrack = index;
            const int64_t s = GetObjectPoint(o, kPointStart, kCoordRealSource);
            ProjektInfo* source = o->ple_SourceProjekt;
            if (MarkerListEntry* cd = OtCdTrack(source, s))
                cd->mle_OriginalTime = cd->mle_Position + o->ple_OriginalTime - s;
            if (source && OtCdTrackCount(source) < 2 && o->ple_SI && o->ple_SI->si_Extension)
            {
                o->ple_SI->si_Extension->ext_TimeReference = o->ple_OriginalTime - s;
                o->ple_SI->si_Extension->ext_WriteState = 0;
                if (source->pi_Flags & 0x10)
                {
                    ReopenSampleFiles(source, kMyOpenReadWrite, 0);
                    source->pi_Flags &= ~0x30u;
                }
            }
            changed = true;
            return true;
        });
        return !cancelled;
    });
    if (!changed)
        return;
    ++p->pi_Changes;
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
    CreateUndoProjekt(p, kOtUndoText, 0, 0, nullptr);
}

int32_t MoveObjectToPosition(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, int64_t start)
{
    if (!p || !track || !o)
        return 0;
    if (start < 0)
    {
        start = GetObjectOriginalPosition(p, o);
        if (start == -1)
            return 0;
    }
    return OtMoveTo(p, track, o, start);
}

namespace
{
int32_t OtMoveTo(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, int64_t start)
{
    const int64_t length = o->ple_EndZeit - o->ple_StartZeit;
    bool cut = false;
    if (start < 0)
    {
        if (start + length > 0)
        {
            // The part before 0 is cut off: the source window advances by the overhang.
            const int64_t overhang = -start;
            o->ple_SourceStart += overhang;
            o->ple_FadeInLen = static_cast<LONG>(std::max<int64_t>(0, o->ple_FadeInLen - overhang));
            RecalcObjectProperty(o, kPropStart | kPropFadeInAnchor, kModePlainChanged, nullptr, p);
            o->ple_EndZeit = o->ple_StartZeit + length - overhang;
            // The fades keep within the shorter object.
            if (o->ple_FadeInLen + static_cast<int64_t>(o->ple_FadeOutLen) > length - overhang)
                o->ple_FadeOutLen = static_cast<LONG>(std::max<int64_t>(0, length - overhang - o->ple_FadeInLen));
            UpdateFadeOutAnchor(o);
            cut = true;
        }
        start = 0;
    }
    if (start == o->ple_StartZeit && !cut)
        return 0;
    {
        LockListAccess lock(true, 0);
        Remove_NoProtection(o, &track->si_ObjectCount, -2);
    }
    const int64_t newLength = o->ple_EndZeit - o->ple_StartZeit;
    o->ple_StartZeit = start;
    o->ple_EndZeit = start + newLength;
    if (o->ple_EndZeit > p->pi_Length)
    {
        halmora::edit::SetProjectLength(p, o->ple_EndZeit + p->pi_SampleRate);
        halmora::edit::CenterViewOnPosition(p, nullptr, start, true, false);
    }
    InsertObjectSorted(o, track);
    return 1;
}
} // namespace

void MoveObjectsToOriginalPosition(ProjektInfo* p)
{
    if (!p)
        return;
    bool moved = false;
    SHORT group = 0;
    PlayListEntry* picked = halmora::seams::Arranger().pickedObject(p);
    int32_t pickedTrack = -1;
    if (picked && LocateObject(p, picked, &pickedTrack) && picked->ple_GroupNumber != 0 && (picked->ple_Flags & kOtSelected))
    {
        const int64_t before = picked->ple_StartZeit;
        if (MoveObjectToPosition(p, TrackAtIndex(p, pickedTrack), picked, -1))
        {
            moved = true;
            group = picked->ple_GroupNumber;
            const int64_t delta = picked->ple_StartZeit - before;
            ForEachTrack(p, [&](SampleInfo* t, int32_t) {
                std::vector<PlayListEntry*> members;
                ForEachObject(t, [&](PlayListEntry* o) {
                    if (o != picked && o->ple_GroupNumber == group && (o->ple_Flags & kOtSelected))
                        members.push_back(o);
                });
                // An explicit target: a member driven before 0 is cut there, where the public
                // call would read a negative start as "the original position".
                for (PlayListEntry* o : members)
                    OtMoveTo(p, t, o, o->ple_StartZeit + delta);
            });
        }
    }
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        // A move re-sorts the list: the scan starts again, at most once per object.
        for (int32_t restarts = 0, limit = t->si_ObjectCount; restarts <= limit; ++restarts)
        {
            bool again = false;
            ForEachObject(t, [&](PlayListEntry* o) {
                if (!(o->ple_Flags & kOtSelected) || (group != 0 && o->ple_GroupNumber == group))
                    return true;
                if (MoveObjectToPosition(p, t, o, -1))
                {
                    moved = again = true;
                    return false;
                }
                return true;
            });
            if (!again)
                break;
        }
    });
    if (!moved)
        return;
    ++p->pi_Changes;
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
    CreateUndoProjekt(p, kOtUndoText, 0, 0, nullptr);
    NotifyPlayListEntryChanged(p, nullptr, NotifyType::Objects);
}

bool MoveObjectsFromPosition(ProjektInfo* p, SampleInfo* track, int64_t delta, int64_t from, bool markers)
{
    if (!p || !track)
        return false;
    bool moved = false;
    int64_t greatest = -1;
    ForEachObject(track, [&](PlayListEntry* o) {
        if (o->ple_StartZeit < from)
            return;
        ShiftObject(o, delta, 0, nullptr);
        greatest = std::max(greatest, o->ple_EndZeit);
        moved = true;
    });
    int32_t index = -1;
    ForEachTrack(p, [&](SampleInfo* t, int32_t i) {
        if (t == track)
            index = i;
    });
    if (markers && IsMarkerRippleTrack(p, index))
    {
        int32_t count = 0;
        for (ListNode* n = GetHead(&p->pi_Markers[0]); n && count < p->pi_MarkerCount[0]; n = GetSucc(n), ++count)
        {
            auto* m = static_cast<MarkerListEntry*>(n);
            if (m->mle_Position < from)
                continue;
            m->mle_Position += delta;
            m->mle_End += delta;
            greatest = std::max(greatest, m->mle_Position);
            NotifyMarkerChanged(p, m, NotifyType::Moved);
            moved = true;
        }
    }
    if (greatest > p->pi_Length)
        halmora::edit::SetProjectLength(p, greatest);
    return moved;
}
