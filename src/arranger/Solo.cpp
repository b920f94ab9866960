#include "arranger/Solo.h"
#include "arranger/SoloRouting.h"
#include "model/projects/UndoGroup.h"

#include "arranger/model/ObjectLookup.h"
#include "arranger/model/TrackWalk.h"
#include "devices/MonitoringMatrix.h"
#include "devices/RecordUnit.h"
#include "model/base/ChangeChannel.h"
#include "mixer/model/VcaGroups.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"
#include "recording/RecordInputs.h"
#include "recording/RecordTrackSwitches.h"

#include <vector>
#include "model/base/seams/MixerServices.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/VideoServices.h"
#include "model/store/seams/RecordingServices.h"
#include "model/tracks/Iterators.h"
#include "osal/seams/AppServices.h"
#include "playback/PlayState.h"
#include "playback/Transport.h"
#include "model/tracks/TrackFolderQueries.h"

using halmora::arranger::ForEachTrack;

namespace
{
constexpr DWORD kSoGroupMaster = 0x200000;          // si_TypeFlags
constexpr DWORD kSoFolderKeeps = 0x2 | 0x40000;     // si_TypeFlags: the folder passes nothing on
constexpr DWORD kSoBusKind = 0x800;                 // si_TrackKind
constexpr DWORD kSoCutMode = 0x100000;              // pi_Flags
constexpr DWORD kSoVolumeMidiCc7 = 0x400000;
constexpr DWORD kSoVolumeVelocity = 0x2000000;
constexpr DWORD kSoVolumeAudio = 0x800000;
constexpr int32_t kSoUndoText = 584;
// A track's mute or solo state was written.
constexpr NotifyType kSoNotifyTrackSwitch = NotifyType::SwitchState;
constexpr int32_t kSoSkinMute = 301;
constexpr int32_t kSoSkinSolo = 302;
constexpr int32_t kSoMaxGroup = 256;
// Record arm: track flags, the video track's arm bit (si_RecFlags2), the mixer channel of a
// track that cannot record, the punch words of the track's record unit, the record state word.
constexpr DWORD kSoMidiArmed = 0x10000000;
constexpr DWORD kSoPunchedOut = 0x200;
constexpr DWORD kSoArmed = SIT_RECORD_ARMED | kSoPunchedOut;
constexpr DWORD kSoVideoArmed = 0x2;
constexpr uint32_t kSoChannelCannotRecord = 0x20000;
constexpr uint32_t kSoPunchTaking = 0x4000;
constexpr uint32_t kSoPunchDone = 0x10000;
constexpr uint32_t kSoPunchWaiting = 0x200000;
constexpr uint32_t kSoPunchIn = 0xC000;
constexpr uint32_t kSoStateArmedWord = 0x100;
constexpr int32_t kSoStopReason = 17;
constexpr NotifyType kSoNotifyTrack = NotifyType::SwitchState;
constexpr int32_t kSoNotifyPosition = 17;

bool SoPassingFolder(const SampleInfo* t)
{
    return (t->si_TrackFlags & SIT_FOLDER) && t->si_FolderSpan > 1 && !(t->si_TypeFlags & kSoFolderKeeps);
}

// The master's stand-in in the track list carries every track's signal: a solo never mutes it.
bool SoIsMasterTrack(const SampleInfo* t)
{
    return t->si_MixerChannel && (t->si_MixerChannel->mc_Flags & halmora::MC_F_MASTER_TRACK);
}

bool SoIsBus(const SampleInfo* t)
{
    return (t->si_TrackFlags2 & kStoredBus) || (t->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS)) ||
           (t->si_TrackKind & kSoBusKind);
}

// The bit a solo mode writes.
DWORD SoSoloBit(int32_t mode)
{
    if (mode == -4)
        return kTrackSoloVariant;
    if (mode == -2)
        return kTrackSoloSafe;
    return kTrackSoloed;
}

// Writes one track's switch and tells the track code (mixer strips, surfaces).
void SoWrite(ProjektInfo* p, SampleInfo* t, DWORD bit, bool on, bool release)
{
    const bool was = (t->si_TrackFlags & bit) != 0;
    if (on)
        t->si_TrackFlags |= bit;
    else
        t->si_TrackFlags &= ~bit;
    if (release)
        t->si_TrackFlags &= ~kTrackMuteRelease;
    NotifyTrackChanged(p, t, kSoNotifyTrackSwitch, -1);
    if (bit == kTrackSoloed && was != on)
        FollowSoloRouting(p, t, on);
}

// The new state of a toggle: a passing folder whose own bit is clear turns on unless every
// member already carries the bit.
bool SoResolve(ProjektInfo* p, SampleInfo* t, int32_t index, DWORD bit, int32_t state)
{
    if (state != -1)
        return state > 0;
    if (!SoPassingFolder(t) || (t->si_TrackFlags & bit))
        return !(t->si_TrackFlags & bit);
    bool all = true;
    ForEachTrack(p, [&](SampleInfo* m, int32_t i) {
        if (i > index && i < index + t->si_FolderSpan && !(m->si_TrackFlags & bit))
            all = false;
    });
    return !all;
}

// Group masters and passing folders hand the state to their members, with the others off in
// the exclusive forms. Returns true when the track was such a leader.
bool SoLeaders(ProjektInfo* p, SampleInfo* t, int32_t index, DWORD bit, bool on, bool exclusive, bool release)
{
    if (t->si_TypeFlags & kSoGroupMaster)
    {
        ForEachTrack(p, [&](SampleInfo* m, int32_t) {
            if (halmora::mixer::IsTrackInVcaGroup(t, m))
                SoWrite(p, m, bit, on, release);
            else if (exclusive)
                SoWrite(p, m, bit, false, release);
        });
        return true;
    }
    if (SoPassingFolder(t))
    {
        ForEachTrack(p, [&](SampleInfo* m, int32_t i) {
            if (i >= index && i < index + t->si_FolderSpan)
                SoWrite(p, m, bit, on, release);
            else if (exclusive)
                SoWrite(p, m, bit, false, release);
        });
        return true;
    }
    return false;
}

// The tracks of a track's linked channel group for a mixer parameter (skin id 301 mute, 302
// solo), the track first; how many were written.
int32_t SoChannelGroupMembers(ProjektInfo* p, SampleInfo* t, int32_t skin, SampleInfo** out, int32_t max)
{
    if (!t || !out || max < 1)
        return 0;
    int32_t n = 0;
    out[n++] = t;
    SiIteratorWithChannelGrouping members(p, t, skin);
    for (; members.current && !members.IsAtLimit() && n < max; members.Advance())
        if (members.current != t && !members.Skip())
            out[n++] = members.current;
    return n;
}

void SoExclusive(ProjektInfo* p, SampleInfo* t, DWORD bit, bool on, int32_t skin, bool release)
{
    SampleInfo* group[kSoMaxGroup];
    const int32_t n = SoChannelGroupMembers(p, t, skin, group, kSoMaxGroup);
    ForEachTrack(p, [&](SampleInfo* m, int32_t) {
        bool member = false;
        for (int32_t i = 0; i < n && !member; ++i)
            member = group[i] == m;
        SoWrite(p, m, bit, member ? on : false, release);
    });
}

void SoChannelGroup(ProjektInfo* p, SampleInfo* t, DWORD bit, bool on, int32_t skin, bool invertDiffering,
                    bool release)
{
    SampleInfo* group[kSoMaxGroup];
    const int32_t n = SoChannelGroupMembers(p, t, skin, group, kSoMaxGroup);
    const bool first = n > 0 && (group[0]->si_TrackFlags & bit);
    for (int32_t i = 0; i < n; ++i)
    {
        const bool differs = ((group[i]->si_TrackFlags & bit) != 0) != first;
        SoWrite(p, group[i], bit, invertDiffering && differs ? !on : on, release);
    }
}

// The track a switch acts on; without one the switch's undo group is dropped.
SampleInfo* SoOpenTrack(ProjektInfo* p, int32_t index)
{
    SampleInfo* t = TrackAtIndex(p, index);
    if (!t)
        halmora::model::EndUndoGroup(p, false);
    return t;
}

void SoFinish(ProjektInfo* p)
{
    UpdateSoloState(p, false, true);
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(p, nullptr, 0, -1, halmora::model::kMixerMasterControls));
    if (p->pi_Changes == 0)
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTitle));
    ++p->pi_Changes;
    halmora::model::EndUndoGroup(p, true);
}
} // namespace

void SetTrackSolo(ProjektInfo* p, int32_t trackIndex, int32_t mode, int32_t state)
{
    if (!p)
        return;
    halmora::model::BeginUndoGroup(p, kSoUndoText, trackIndex < 0 ? 1 : trackIndex * 1000 + 1001);
    if (trackIndex < 0)
    {
        if (mode < 0)
        {
            halmora::model::EndUndoGroup(p, false);
            return;
        }
        if (state == -1)
            ForEachTrack(p, [&](SampleInfo* t, int32_t) { SoWrite(p, t, kTrackSoloed, false, false); });
        SoFinish(p);
        return;
    }
    SampleInfo* t = SoOpenTrack(p, trackIndex);
    if (!t)
        return;
    const DWORD bit = SoSoloBit(mode);
    const bool on = SoResolve(p, t, trackIndex, bit, state);
    if (!SoLeaders(p, t, trackIndex, bit, on, mode != 0, false))
    {
        if (mode < 1)
            SoChannelGroup(p, t, bit, on, kSoSkinSolo, mode >= 0, false);
        else
            SoExclusive(p, t, bit, on, kSoSkinSolo, false);
    }
    SoFinish(p);
}

void SetTrackMute(ProjektInfo* p, int32_t trackIndex, int32_t mode, int32_t state)
{
    if (!p)
        return;
    halmora::model::BeginUndoGroup(p, kSoUndoText, trackIndex < 0 ? 1 : trackIndex * 1000 + 1001);
    if (trackIndex < 0)
    {
        ForEachTrack(p, [&](SampleInfo* t, int32_t) { SoWrite(p, t, kTrackMuted, false, false); });
        SoFinish(p);
        return;
    }
    SampleInfo* t = SoOpenTrack(p, trackIndex);
    if (!t)
        return;
    const bool release = state == -2;
    const bool on = release ? false : SoResolve(p, t, trackIndex, kTrackMuted, state);
    if (!SoLeaders(p, t, trackIndex, kTrackMuted, on, mode != 0, release))
    {
        if (mode != 0)
            SoExclusive(p, t, kTrackMuted, on, kSoSkinMute, release);
        else
            SoChannelGroup(p, t, kTrackMuted, on, kSoSkinMute, true, release);
    }
    SoFinish(p);
}

namespace
{
bool SoCannotRecord(const SampleInfo* t)
{
    return SoPassingFolder(t) || (t->si_MixerChannel && (t->si_MixerChannel->mc_Flags & kSoChannelCannotRecord));
}

// A punch-on-the-fly recording runs: an armed track punches out (or stops everything when the
// user confirms so) or, while its unit does not take, punches back in at the play position.
void SoTogglePunch(ProjektInfo* p, SampleInfo* t, bool openInputs)
{
    RecordUnit* unit = GetTrackRecordUnit(p, t);
    if (!unit)
        return;
    RecordPunch& punch = unit->ru_Punch[IsRightInputTrack(t) ? 1 : 0];
    const int64_t position = halmora::GetPlayPosition(p, 0);
    if ((punch.rp_Flags & kSoPunchTaking) || (punch.rp_State & RU_PUNCH_RECORDING))
    {
        if (const int32_t answer = ConfirmPunchStop(p); answer >= 0)
        {
            if (answer > 0)
                halmora::StopOutput(kSoStopReason);
            return;
        }
        t->si_TrackFlags = (t->si_TrackFlags & ~SIT_RECORD_ARMED) | kSoPunchedOut;
        punch.rp_Flags = (punch.rp_Flags & ~kSoPunchTaking) | kSoPunchDone;
        punch.rp_Out = position;
    }
    else
    {
        t->si_TrackFlags |= SIT_RECORD_ARMED;
        punch.rp_In = position;
        punch.rp_Flags = (punch.rp_Flags & ~kSoPunchWaiting) | kSoPunchIn;
        GetRecordSession().recordStateWord.fetch_or(kSoStateArmedWord);
    }
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTrackHead, t));
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewRoutingLabel, t));
    SendMmcRecordState(p);
    if (openInputs)
        OpenInputMonitoringUnits(p);
    NotifyTrackChanged(p, t, kSoNotifyTrack, 0);
}

bool SoSwitch(DWORD* word, DWORD bit, int32_t state)
{
    const bool on = state == 1 || (state != 0 && !(*word & bit));
    if (on)
        *word |= bit;
    else
        *word &= ~bit;
    return on;
}
} // namespace

void SetTrackRecordArm(ProjektInfo* p, int32_t trackIndex, int32_t state, bool openInputs)
{
    if (!p || trackIndex < 0 || trackIndex >= p->pi_Mode)
        return;
    SampleInfo* t = TrackAtIndex(p, trackIndex);
    if (!t)
        return;
    if (SoCannotRecord(t))
    {
        t->si_TrackFlags &= ~(kSoMidiArmed | SIT_RECORD_ARMED);
        t->si_RecFlags2 &= ~kSoVideoArmed;
        halmora::seams::Recording().refreshRecordInput(p, t);
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewRoutingLabel, t));
        return;
    }
    if (GetRecordSession().recordRunning.load() && IsPunchStateActive() && (t->si_TrackFlags & kSoArmed))
    {
        SoTogglePunch(p, t, openInputs);
        return;
    }
    if (t->si_TrackFlags & SIT_VIDEO)
    {
        if (SoSwitch(&t->si_RecFlags2, kSoVideoArmed, state))
            halmora::seams::Video().prepareVideoCapture(p, t);
        halmora::seams::Recording().refreshRecordInput(p, t);
    }
    else
    {
        const bool midi = (t->si_Flags & SI_MIDI) != 0;
        const DWORD bit = midi ? kSoMidiArmed : SIT_RECORD_ARMED;
        // The other kind's arm flag goes; a toggle reads this kind's own.
        t->si_TrackFlags &= ~((kSoMidiArmed | SIT_RECORD_ARMED) & ~bit);
        const bool on = SoSwitch(&t->si_TrackFlags, bit, state);
        halmora::seams::Recording().refreshRecordInput(p, t);
        if (on)
            halmora::seams::Recording().disarmSharingInput(p, t->si_RecInput, trackIndex, t->si_RecChannelMode);
        if (on && !midi)
            if (RecordUnit* unit = GetTrackRecordUnit(p, t))
            {
                const int32_t side = IsRightInputTrack(t) ? 1 : 0;
                unit->ru_Track[side] = trackIndex;
                unit->ru_Punch[side].rp_Flags &= ~kSoPunchWaiting;
            }
    }
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTrackHead, t));
    halmora::seams::Midi().updateMidiOutputs(p);
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewRoutingLabel, t));
    if (SampleInfo* parent = halmora::tracks::FindParentFolderTrack(t, false))
    {
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTrackHead, parent));
        halmora::model::PostChange(
            halmora::model::Change::OfView(p, halmora::model::kViewRoutingLabel, parent));
    }
    SendMmcRecordState(p);
    if (openInputs)
        OpenInputMonitoringUnits(p);
    NotifyPositionChanged(p, halmora::GetPlayPosition(p, 0), kSoNotifyPosition, 0);
    NotifyTrackChanged(p, t, kSoNotifyTrack, 0);
}

int32_t UpdateSoloState(ProjektInfo* p, bool fromStored, bool redraw)
{
    if (!p)
        return 0;
    int32_t trackSolos = 0, busSolos = 0, muted = 0;
    DWORD sectionMask = 0;
    const bool cut = (p->pi_Flags & kSoCutMode) != 0;
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        const bool soloed = fromStored ? (t->si_TrackFlags2 & kStoredSolo) != 0 : (t->si_TrackFlags & kTrackSoloed) != 0;
        if (soloed)
        {
            (SoIsBus(t) ? busSolos : trackSolos)++;
            if (cut)
                sectionMask |= t->si_MarkWord & 0x3;
            if (fromStored)
                t->si_TrackFlags |= kTrackSoloed;
        }
        else if (fromStored)
            t->si_TrackFlags &= ~kTrackSoloed;
        if (fromStored)
            t->si_TrackFlags = (t->si_TrackFlags & ~kTrackMuted) | ((t->si_TrackFlags2 & kStoredMute) ? kTrackMuted : 0);
    });
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        if (t->si_TrackFlags & kTrackMuted)
            ++muted;
        else
        {
            t->si_TrackFlags &= ~(kTrackMuted | kTrackTransient);
            halmora::seams::Mixer().setChannelSoloed(t, false);
        }
        if (t->si_TrackFlags & kTrackSoloed)
        {
            t->si_TrackFlags &= ~(kTrackImplicitMute | kTrackTransient);
            halmora::seams::Mixer().setChannelSoloed(t, true);
        }
        else
        {
            bool shouldMute = SoIsBus(t) ? busSolos > 0 : trackSolos > 0;
            if (cut && !SoIsBus(t))
            {
                if (t->si_MarkWord & 0x1)
                    shouldMute = (sectionMask & 0x1) && trackSolos > 0;
                else if (t->si_MarkWord & 0x2)
                    shouldMute = shouldMute && !(sectionMask & 0x1);
            }
            if (shouldMute && !(t->si_TrackFlags & kTrackSoloSafe) && !SoIsMasterTrack(t))
                t->si_TrackFlags |= kTrackImplicitMute;
            else
                t->si_TrackFlags &= ~kTrackImplicitMute;
        }
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTrackHead, t));
    });
    if (trackSolos > 0)
        halmora::seams::Mixer().refreshSoloRouting(p);
    halmora::UpdateMonitoringMatrixGains(p, true);
    if (p->pi_Kind == PI_KIND_ZEZ && !(p->pi_Flags & PI_F_WAVE_VIEW))
    {
        halmora::seams::App().setGlobalIndicator(p, 6, trackSolos + busSolos >= 1);
        halmora::seams::App().setGlobalIndicator(p, 5, muted >= 1);
    }
    if (redraw)
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
    return trackSolos + busSolos;
}

void UpdateGlobalSoloMuteIndicators(ProjektInfo* p)
{
    int32_t solos = 0, mutes = 0;
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        solos += (t->si_TrackFlags & kTrackSoloed) ? 1 : 0;
        mutes += (t->si_TrackFlags & kTrackMuted) ? 1 : 0;
    });
    halmora::seams::App().setGlobalIndicator(p, 6, solos > 0);
    halmora::seams::App().setGlobalIndicator(p, 5, mutes > 0);
}

int32_t GetVolumeFaderMode(const SampleInfo* t)
{
    if (!t)
        return 2;
    if (t->si_TrackFlags & kSoVolumeMidiCc7)
        return 3;
    if (t->si_TrackFlags & kSoVolumeVelocity)
        return 1;
    if (t->si_TrackFlags & kSoVolumeAudio)
        return 0;
    return 2;
}

void SetTrackVolumeMode(ProjektInfo*, SampleInfo* t, int32_t mode)
{
    if (!t)
        return;
    if (mode == -1)
    {
        const bool midi = (t->si_Flags & SI_MIDI) && !(t->si_Flags & SI_INSTRUMENT);
        if (!midi)
            mode = 0;
        else
        {
            const int32_t fallback = halmora::model::Settings().midiTrackDefaultVolumeMode();
            if (fallback == 0)
                mode = 3;
            else if (fallback == 1)
                mode = 1;
            else
                return;
        }
    }
    const DWORD all = kSoVolumeMidiCc7 | kSoVolumeVelocity | kSoVolumeAudio;
    static const DWORD kBits[4] = {kSoVolumeAudio, kSoVolumeVelocity, 0, kSoVolumeMidiCc7};
    if (mode < 0 || mode > 3)
        return;
    t->si_TrackFlags = (t->si_TrackFlags & ~all) | kBits[mode];
}

void ToggleTrackLock(ProjektInfo* p, SampleInfo* t, int32_t mode)
{
    if (!p)
        return;
    halmora::model::BeginUndoGroup(p, kSoUndoText, 1);
    int32_t index = -1;
    ForEachTrack(p, [&](SampleInfo* s, int32_t i) {
        if (s == t)
            index = i;
    });
    const bool on = mode == 1 || mode == -2 || (t && !(t->si_TrackFlags & SIT_LOCKED));
    ForEachTrack(p, [&](SampleInfo* s, int32_t i) {
        bool target;
        if (mode == 1)
            target = true;
        else if (mode == -2)
            target = s != t;
        else
            target = s == t || (t && SoPassingFolder(t) && i > index && i < index + t->si_FolderSpan) ||
                     (t && (t->si_TypeFlags & kSoGroupMaster) && halmora::mixer::IsTrackInVcaGroup(t, s));
        if (!target)
            return;
        if (on)
            s->si_TrackFlags |= SIT_LOCKED;
        else
            s->si_TrackFlags &= ~SIT_LOCKED;
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTrackHead, s));
        NotifyTrackChanged(p, s, NotifyType::SwitchState, 0);
    });
    if (p->pi_Flags & PI_F_XFADE_EDITOR)
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
    halmora::model::EndUndoGroup(p, true);
}
