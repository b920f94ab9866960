#include "arranger/ObjectServices.h"

#include "arranger/model/ArrangerState.h"
#include "arranger/model/Crossfades.h"
#include "arranger/Ripple.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/SettingsTable.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektNames.h"
#include "model/records/MarkerListEntry.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <algorithm>
#include "edit/ObjectOps.h"
#include "edit/ViewSections.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/seams/GuiServices.h"
#include "playback/EffectChains.h"

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;

namespace
{
constexpr DWORD kOsSelected = 0x1;
constexpr int32_t kOsBackgroundCommand = 65577;
constexpr int32_t kOsNoDerivedCommand = 65578;
constexpr int32_t kOsRangeRuleSetting = 165;
constexpr DWORD kOsMouseModeBits = 0x7;

// The marked range becomes start .. end on the first track's channel pair; the view installs it
// and redraws what changed (mode 4 object range, 5 range entry).
void OsApplyRange(ProjektInfo* target, int64_t start, int64_t end, int32_t mode)
{
    RangeInfo range = target->pi_RangeInfo;
    range.ri_Left = start;
    range.ri_Right = end;
    range.ri_StartChannel = 0;
    range.ri_EndChannel = std::min<LONG>(1, std::max<LONG>(0, target->pi_Mode - 1));
    halmora::seams::Arranger().updateRangeDisplay(target, &target->pi_RangeInfo, &range, mode);
}
} // namespace

int32_t RedrawObject(ProjektInfo* projekt, bool keepTitle, DWORD)
{
    int32_t painted = 0;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        TrackCurves* block = GetTrackCurves(t, 0);
        if (!block || (block->tc_ChangeMarks[0] == 0 && block->tc_ChangeMarks[1] == 0))
            return;
        halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, t));
        ++painted;
    });
    if (!keepTitle && projekt)
        halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTitle));
    return painted;
}

void MarkSelectedTrackSpan(ProjektInfo* projekt, bool)
{
    SelectedTrackSpan& span = GetSelectedTrackSpan();
    span = SelectedTrackSpan{};
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        UpdateTrackCrossfades(projekt, t);
        bool any = false;
        ForEachObject(t, [&](PlayListEntry* o) {
            any = (o->ple_Flags & kObjectSelectedOrLinked) != 0;
            return !any;
        });
        if (!any)
            return;
        if (span.first < 0)
            span.first = index;
        span.last = index;
    });
}

void MarkTracksWithSelectedObjects(ProjektInfo* projekt)
{
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        bool any = false;
        ForEachObject(t, [&](PlayListEntry* o) {
            any = (o->ple_Flags & kOsSelected) != 0;
            return !any;
        });
        if (any)
            if (TrackCurves* block = RippleTrackBlock(t))
                block->tc_ChangeMarks[0] = 1;
    });
}

SourceRange ObjectSourceRange(const PlayListEntry* o)
{
    SourceRange r;
    if (!o)
        return r;
    int64_t start = o->ple_SourceStart, end = o->ple_SourceEnd;
    const int64_t loopLength = o->ple_LoopEnd - o->ple_LoopStart;
    if ((o->ple_Flags & PLE_F_LOOPED) && loopLength > 0)
    {
        if (start > o->ple_LoopStart)
            start = o->ple_LoopStart + (start - o->ple_LoopStart) % loopLength;
        if (end - o->ple_LoopStart >= loopLength)
            end = o->ple_LoopEnd;
        else
        {
            const int64_t lo = std::min(start, end), hi = std::max(start, end);
            start = lo;
            end = hi;
        }
    }
    const double x = o->ple_StretchFactor;
    r.start = static_cast<int64_t>(static_cast<double>(start) * x);
    r.end = static_cast<int64_t>(static_cast<double>(end) * x);
    if ((o->ple_Flags2 & PLE_F2_REVERSED) && o->ple_ReverseOrigin >= r.end)
    {
        const int64_t s = o->ple_ReverseOrigin - r.end, e = o->ple_ReverseOrigin - r.start;
        r.start = s;
        r.end = e;
    }
    return r;
}

void ShowObjectRangeInSource(ProjektInfo* source, PlayListEntry* object)
{
    ProjektInfo* target = source;
    if (target && target->pi_Kind == PI_KIND_WAVE && (target->pi_Flags & PI_F_WAVE_VIEW))
        target = FindProjektByLinked(target);
    if (!target || !object)
        return;
    SourceRange r;
    if (object->ple_Kind != PLE_KIND_OBJECT)
    {
        const auto* entry = reinterpret_cast<const MarkerListEntry*>(object);
        r = {entry->mle_Position, entry->mle_End};
    }
    else
        r = ObjectSourceRange(object);
    OsApplyRange(target, r.start, r.end, 4);
    if (halmora::EngineRuns())
        halmora::seams::Playback().relocatePlayback(target, r.start);
    SetCurrentProject(target);
    NotifyRangeChanged(target, 0);
}

void ShowMarkerRangeInProject(ProjektInfo* projekt, MarkerListEntry* entry, DWORD options)
{
    if (!projekt || !entry || halmora::EngineRuns())
        return;
    OsApplyRange(projekt, entry->mle_Position, entry->mle_End, 5);
    SetCurrentProject(projekt);
    projekt->pi_CurrentRange = entry;
    NotifyMarkerChanged(projekt, entry, NotifyType::Positions);
    if (!(options & 0x1))
        NotifyCursorMoved(projekt, entry->mle_Position, 0);
    if (options & 0x2)
        halmora::edit::CenterViewOnPosition(projekt, nullptr, entry->mle_Position, true, false);
}

int32_t SelectAndSplitAtPosition(ProjektInfo* projekt, SampleInfo* track, int64_t position)
{
    bool deselected = false;
    ForEachObject(track, [&](PlayListEntry* o) {
        if (o->ple_StartZeit > position || position >= o->ple_SavedEnd)
            return;
        if ((o->ple_SI && (o->ple_SI->si_Flags & SI_MIDI)) && (o->ple_Handles & PLE_H_END_FIXED))
        {
            o->ple_Flags &= ~kOsSelected;
            return;
        }
        if (o->ple_Flags & kOsSelected)
            return;
        if (!deselected)
        {
            halmora::edit::DeselectObjectsInRange(projekt, INT64_MIN, INT64_MAX, true);
            deselected = true;
        }
        halmora::edit::SelectObject(projekt, o, true, true);
    });
    halmora::edit::SplitSelectedObjectsAtCursor(projekt, position, position, 1, 0);
    return 1;
}

bool SetObjectColoursInRange(ProjektInfo* projekt, SampleInfo* track, int64_t from, int64_t to, int32_t command)
{
    int32_t rule = GetFactorSetting(kOsRangeRuleSetting);
    if (rule >= 0)
        rule &= 0xF0;
    bool any = false;
    ForEachObject(track, [&](PlayListEntry* o) {
        const int64_t end = o->ple_SavedEnd;
        bool match;
        if (rule == 0)
            match = o->ple_StartZeit >= from && end <= to;
        else if (rule == 16)
        {
            const double middle = static_cast<double>(o->ple_StartZeit) / 2 + static_cast<double>(end) / 2;
            match = middle >= static_cast<double>(from) && middle <= static_cast<double>(to);
        }
        else
            match = o->ple_StartZeit < to && end > from;
        if (!match)
            return;
        any = true;
        SetObjectColour(o, command);
        if (o->ple_GroupNumber != 0 && !IsAltKeyDown())
            ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
                ForEachObject(t, [&](PlayListEntry* g) {
                    if (g != o && g->ple_GroupNumber == o->ple_GroupNumber)
                        SetObjectColour(g, command);
                });
            });
    });
    return any;
}

void SetObjectColour(PlayListEntry* o, int32_t command)
{
    if (!o)
        return;
    const int32_t choice = halmora::seams::Tracks().chooserColour();
    if (command == kOsBackgroundCommand)
    {
        o->ple_BackColour = choice == -1 ? 0xFFFFFFFF : static_cast<DWORD>(choice);
        return;
    }
    o->ple_Colour = choice == -1 ? 0xFFFFFF : static_cast<DWORD>(choice);
    if (command != kOsNoDerivedCommand)
        if (const int32_t derived = halmora::seams::Gui().derivedBackground(o->ple_Colour); derived != -1)
            o->ple_BackColour = static_cast<DWORD>(derived);
}

bool IsRangeMouseAction(ProjektInfo* projekt, DWORD keys)
{
    const DWORD mode = GetProjektFlags(projekt) & kOsMouseModeBits;
    return mode == 0 || (keys & 0x2);
}

bool IsObjectMouseAction(ProjektInfo* projekt, DWORD keys)
{
    if (IsLassoActive())
        return false;
    const DWORD flags = GetProjektFlags(projekt);
    if (flags == 0)
        return true; // the left/right mouse mode
    return (keys & 0x2) || (flags & kMouseObjects);
}

bool IsAlternateModifierDown(ProjektInfo* projekt, DWORD keys)
{
    if (GetProjektFlags(projekt) == 0)
        return (keys & 0x4) != 0;
    return (keys & 0x8) && !(keys & 0x2);
}

bool IsRangeZoneHit(ProjektInfo* projekt, SampleInfo* track, int32_t pane, PlayListEntry* object, int32_t y)
{
    const DWORD mode = GetProjektFlags(projekt);
    if (mode & kMouseRanges)
        return true;
    if (!(mode & kMouseUniversal) || !track || pane < 0 || pane >= PANE_COUNT)
        return false;
    const PaneViewState& lane = track->si_Panes[pane];
    const int32_t offset = y - lane.y;
    const int32_t h = lane.height;
    if (object)
        return offset < h / 2;
    if (offset < h / 2)
        return true;
    return track->si_Channels == 2 && (offset < h / 4 || (offset >= h / 2 && offset < 3 * h / 4));
}

const PaneVisibleWindow& GetPaneVisibleWindow(ProjektInfo* projekt, SampleInfo* track)
{
    static PaneVisibleWindow window;
    window = PaneVisibleWindow{};
    if (!projekt)
        return window;
    if (!track)
        track = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    if (track)
    {
        window.firstSample = track->si_Panes[0].firstSample;
        window.lastSample = track->si_Panes[0].lastSample;
    }
    window.firstTrack = projekt->pi_VisibleStartChannels[0];
    window.lastTrack = projekt->pi_VisibleEndChannels[0] - 1;
    return window;
}

bool IsObjectEditingAllowed(ProjektInfo* projekt)
{
    if (halmora::EngineRuns() && !IsCrossfadeEditorProject(projekt))
        return false;
    return !halmora::seams::Arranger().drawModeLocksEditing(projekt);
}
