#include "tracks/TrackInputs.h"
#include "model/projects/UndoGroup.h"

#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/tracks/Iterators.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "tracks/TrackFolders.h"
#include "tracks/TrackPredicates.h"

#include <vector>
#include "model/base/seams/MixerServices.h"
#include "model/seams/MidiServices.h"
#include "recording/RecordTrackSwitches.h"
#include "model/store/seams/RecordingServices.h"

namespace halmora::tracks
{
namespace
{
constexpr NotifyType kTiNotifyState = NotifyType::SwitchState;
constexpr int32_t kTiPositionInputChanged = 17;
constexpr int32_t kTiUndoKeyInputMode = 7;
constexpr DWORD kTiMidiInputQuantize = 0x8;

int32_t TiIndexOf(ProjektInfo* projekt, SampleInfo* track)
{
    int32_t index = -1;
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (t == track)
            index = i;
    });
    return index;
}

// The folder's sub tracks, or else the other tracks of the track's group.
std::vector<SampleInfo*> TiFollowingTracks(ProjektInfo* projekt, SampleInfo* track)
{
    std::vector<SampleInfo*> out;
    if (IsFolderTrack(track, 0))
    {
        SampleInfo* t = track;
        for (int32_t i = GetSubTrackCount(track); i > 0; --i)
        {
            t = static_cast<SampleInfo*>(GetSucc(t));
            if (!t)
                break;
            out.push_back(t);
        }
        return out;
    }
    SiIteratorWithChannelGrouping members(projekt, track, 0);
    for (; members.current && !members.IsAtLimit(); members.Advance())
        if (members.current != track && !members.Skip())
            out.push_back(members.current);
    return out;
}
} // namespace

void SetTrackInputChannelMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode, bool restart, int32_t mono)
{
    if (!track || (track->si_RecChannelMode == mode && mono < 0))
        return;
    track->si_RecChannelMode = mode;
    if (mono == 1)
        track->si_TrackFlags |= kTrackMonoInput;
    else if (mono == 0)
        track->si_TrackFlags &= ~kTrackMonoInput;
    if (restart)
        halmora::seams::Recording().reopenTrackInput(projekt, track);
}

void ChangeTrackInputChannelMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode, int32_t mono, bool recurse)
{
    if (!projekt || !track)
        return;
    const std::vector<SampleInfo*> following = recurse ? TiFollowingTracks(projekt, track) : std::vector<SampleInfo*>{};
    if (!following.empty())
    {
        // One command, one undo step: the followers' steps go into the group's.
        halmora::model::BeginUndoGroup(projekt, kUndoDeviceRouting, 0);
        for (SampleInfo* t : following)
            ChangeTrackInputChannelMode(projekt, t, mode, mono, false);
        ChangeTrackInputChannelMode(projekt, track, mode, mono, false);
        halmora::model::EndUndoGroup(projekt, true);
        return;
    }
    SetTrackInputChannelMode(projekt, track, mode, true, mono);
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewInputLabel, track));
    if (track->si_TrackFlags & SIT_RECORD_ARMED)
        halmora::seams::Recording().disarmSharingInput(projekt, track->si_RecInput, TiIndexOf(projekt, track),
                                                     track->si_RecChannelMode);
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewRoutingLabel, track));
    OpenInputMonitoringUnits(projekt);
    NotifyPositionChanged(projekt, 0, kTiPositionInputChanged, 0);
    NotifyTrackChanged(projekt, track, kTiNotifyState, -1);
    CreateUndoProjekt(projekt, kUndoDeviceRouting, 0, kTiUndoKeyInputMode, nullptr);
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 1));
}

void SetTrackMono(SampleInfo* track, int32_t on)
{
    ProjektInfo* projekt = track ? track->si_Projekt : nullptr;
    if (!projekt)
        return;
    if (on < 0)
    {
        on = IsSampleMono(track) ? 0 : 1;
        const std::vector<SampleInfo*> following = TiFollowingTracks(projekt, track);
        if (!following.empty())
        {
            halmora::model::BeginUndoGroup(projekt, kUndoDeviceRouting, 0);
            for (SampleInfo* t : following)
                SetTrackMono(t, on);
            SetTrackMono(track, on);
            halmora::model::EndUndoGroup(projekt, true);
            return;
        }
    }
    if (IsSampleMono(track))
    {
        if (on == 0)
            ChangeTrackInputChannelMode(projekt, track, SI_REC_STEREO, 0, false);
        return;
    }
    if (on != 1)
        return;
    int32_t mode = track->si_RecChannelMode;
    if (mode == SI_REC_STEREO)
    {
        // Consecutive tracks made mono from one stereo input take its channels in turn.
        const auto* before = static_cast<const SampleInfo*>(GetPred(track));
        const bool leftTaken = before && before->si_RecChannelMode == SI_REC_LEFT &&
                               before->si_RecInput == track->si_RecInput;
        mode = leftTaken ? SI_REC_RIGHT : SI_REC_LEFT;
    }
    ChangeTrackInputChannelMode(projekt, track, mode, 1, false);
}

void MakeMidiTrack(ProjektInfo* projekt, SampleInfo* track)
{
    if (!projekt || !track)
        return;
    track->si_Flags |= SI_MIDI;
    track->si_TrackFlags &= ~SIT_RECORD_ARMED;
    if (halmora::seams::Midi().midiInputQuantize())
        track->si_TrackFlags |= kTiMidiInputQuantize;
    halmora::seams::Midi().setMidiRecordMode(projekt, track, -1);
    // The record button state lives in the curve block: a new block starts released.
    GetTrackCurves(track, 1);
    SetTrackName(track, "MIDI");
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewInputLabel, track));
}
} // namespace halmora::tracks
