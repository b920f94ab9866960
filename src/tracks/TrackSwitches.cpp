#include "tracks/TrackSwitches.h"

#include "arranger/Solo.h"
#include "arranger/SoloRouting.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/Iterators.h"
#include "tracks/RedrawSuspension.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>
#include "model/base/seams/MixerServices.h"

namespace halmora::tracks
{
namespace
{
constexpr int32_t kUndoButtonFader = 584;
constexpr NotifyType kNotifyState = NotifyType::SwitchState;
constexpr NotifyType kNotifyColour = NotifyType::Tracks;
constexpr NotifyType kNotifyObjectColours = NotifyType::ObjectColours;
constexpr DWORD kDefaultObjectColour = 0xFFFFFF;

// The switches a no-track call set aside, by project and kind: the identifiers of the tracks that
// had the switch. They come back the next time the call finds no track switched.
using SwitchSet = std::set<int64_t>;
std::map<std::pair<const ProjektInfo*, int32_t>, SwitchSet>& SetAsideSwitches()
{
    static std::map<std::pair<const ProjektInfo*, int32_t>, SwitchSet> sets;
    return sets;
}

DWORD SwitchBit(int32_t kind)
{
    return kind == SwitchMute ? kTrackMuted : kTrackSoloed;
}

// Clears the kind's switch on every track (the exclusive forms and the all-tracks call).
void ClearAll(ProjektInfo* projekt, int32_t kind)
{
    const DWORD bit = SwitchBit(kind);
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) { t->si_TrackFlags &= ~bit; });
}

void SetAside(ProjektInfo* projekt, int32_t kind)
{
    SwitchSet& set = SetAsideSwitches()[{projekt, kind}];
    set.clear();
    const DWORD bit = SwitchBit(kind);
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (t->si_TrackFlags & bit)
            set.insert(t->si_Identifier);
    });
}

void BringBack(ProjektInfo* projekt, int32_t kind)
{
    auto found = SetAsideSwitches().find({projekt, kind});
    if (found == SetAsideSwitches().end())
        return;
    const DWORD bit = SwitchBit(kind);
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (found->second.count(t->si_Identifier))
            t->si_TrackFlags |= bit;
    });
}
} // namespace

void SetTrackMuteSoloState(ProjektInfo* projekt, SampleInfo* track, int32_t value, int32_t kind, int32_t mode,
                           DWORD flags)
{
    if (!projekt || (kind != SwitchMute && kind != SwitchSolo))
        return;
    const DWORD bit = SwitchBit(kind);
    if (!track)
    {
        bool any = false;
        arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) { any = any || (t->si_TrackFlags & bit); });
        if (!any)
            BringBack(projekt, kind);
        else if (kind == SwitchMute && mode == -3)
            arranger::ForEachTrack(projekt, [](SampleInfo* t, int32_t) { t->si_TrackFlags |= SIT_ECONOMY; });
        else
        {
            SetAside(projekt, kind);
            ClearAll(projekt, kind);
        }
    }
    else
    {
        if (mode > 0)
            ClearAll(projekt, kind);
        if (kind == SwitchSolo && (mode == -4 || mode == -2))
        {
            const DWORD safe = mode == -4 ? kTrackSoloVariant : kTrackSoloSafe;
            track->si_TrackFlags = value ? (track->si_TrackFlags | safe) : (track->si_TrackFlags & ~safe);
        }
        else if (kind == SwitchSolo)
            SetTrackSoloFollowRouting(projekt, track, value != 0, true, true);
        else if (value == 0)
            track->si_TrackFlags &= ~kTrackMuted;
        else
        {
            if (value == 2)
                track->si_TrackFlags |= SIT_ECONOMY;
            track->si_TrackFlags |= kTrackMuted;
        }
    }
    UpdateSoloState(projekt, false, !(flags & SwitchNoRefresh));
    if (!(flags & SwitchLeaveMaster))
        halmora::model::PostChange(
            halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerMasterControls));
    if (projekt->pi_Flags & kProjectMixerSetUp)
        return;
    if (flags & SwitchMakeUndo)
    {
        int32_t index = -1;
        arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
            if (t == track)
                index = i;
        });
        CreateUndoProjekt(projekt, kUndoButtonFader, UNDO_TIMED_MERGE, track ? index * 1000 + 1001 : 1, nullptr);
    }
    NotifyTrackChanged(projekt, track, kNotifyState, -1);
}

DWORD ObjectBackgroundColour(DWORD colour)
{
    DWORD out = colour & 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8)
    {
        const double c = static_cast<double>((colour >> shift) & 0xFF);
        const double v = std::clamp(((c - 128.0) * 0.7 + 128.0) * 1.4, 0.0, 255.0);
        out |= static_cast<DWORD>(v) << shift;
    }
    return out;
}

void SetTrackColor(ProjektInfo* projekt, SampleInfo* track, DWORD colour, int32_t mode)
{
    if (!projekt || !track)
        return;
    if (mode == 2)
    {
        RedrawSuspensionGuard quiet(projekt);
        SiIteratorWithChannelGrouping members(projekt, track, 0);
        for (; members.current && !members.IsAtLimit(); members.Advance())
            if (members.current != track && !members.Skip())
                SetTrackColor(projekt, members.current, colour, 1);
    }
    if (colour == track->si_Colour && mode <= 0)
        return;
    track->si_Colour = colour;
    ++projekt->pi_Changes;
    const DWORD objectColour = colour == 0xFFFFFFFFu ? kDefaultObjectColour : colour;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
    {
        auto* object = static_cast<PlayListEntry*>(n);
        object->ple_Colour = objectColour;
        object->ple_BackColour = ObjectBackgroundColour(objectColour);
    }
    if (mode > 0)
    {
        NotifyTrackChanged(projekt, track, kNotifyColour, -1);
        NotifyTrackChanged(projekt, track, kNotifyState, -1);
        NotifyTrackChanged(projekt, track, kNotifyObjectColours, -1);
    }
}

bool IsMidiTrack(const SampleInfo* track)
{
    return track && (track->si_Flags & SI_MIDI) != 0;
}
} // namespace halmora::tracks
