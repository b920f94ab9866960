// The start of a multitrack recording: what is armed (the current track is armed on request
// when nothing is), the take files named and opened, the units opened, preloaded and started at
// the record start, with playback when the recording runs with it.
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordPunch.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/program/CurrentProject.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/base/SettingsTable.h"
#include "model/store/seams/ProjectLength.h"
#include "platform/profile/PrivateProfile.h"
#include "osal/LogWriter.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Time.h"
#include "playback/PlayState.h"
#include "playback/Transport.h"

#include <algorithm>
#include <atomic>

namespace
{
constexpr uint32_t kStartFlagsToggle = 0x4;
constexpr uint32_t kStartFlagsPlayWithRecord = 0x4 | 0x8 | 0x200;
constexpr uint32_t kStartFlagsObjects = 0x400;
constexpr uint32_t kStartFlags4NoArmQuestion = 0x80;
constexpr uint32_t kStartFlags8NoTrackPunchPrepare = 1u << 15;
constexpr uint32_t kStartFlags8MarkerMode = 0x40;
constexpr uint64_t kStartSyncPreload = 0x10000;
constexpr uint32_t kStartWithPlayback = 0x100;
constexpr uint32_t kStartRecordsWithPlayback = 0x200;
constexpr uint32_t kStartFromToggle = 0x1000;
constexpr uint32_t kRunFlagStarting = 1u << 16;
constexpr uint32_t kStateCountIn = (1u << 11) | (1u << 13);
constexpr uint32_t kStatePreRollNoCountIn = 1u << 11;
constexpr uint32_t kTrackNoRecording = 1u << 17;
constexpr uint32_t kProjectLinkedWave = 0x4000000;
constexpr uint32_t kProjectRecordsAtRecordRate = 0x40000;
constexpr uint32_t kStartFlagsArmedModes = 0x4 | 0x8;
constexpr uint32_t kStateStartRequested = 0x1;
constexpr uint32_t kStartSyncModes = 0x3;                     // sync word bits 0, 1: external sync
constexpr uint32_t kStartFlags5SyncBypassed = 1u << 14;
constexpr uint32_t kStartFlags8RecordWithoutPlayback = 1u << 5;
constexpr uint32_t kStartExternalSync = 0x800;
constexpr uint32_t kStartSyncOpenFlags = 0x880;
constexpr int32_t kStartSettingSyncRecordOnly = 210;
constexpr uint32_t kStatePunchWriting = 0x2;
constexpr int32_t kStartUndoButtons = 584;

// The rate and flags of the start, for the start after synchronisation.
int32_t g_startRate = 0;
uint32_t g_startFlags = 0;
// The start bypassed synchronisation for the toggle's punch: the bypass ends with the stop.
bool g_syncBypassArmed = false;
// The external start position the synchronisation gives (-1: the range start).
std::atomic<int64_t> g_syncStartPosition{-1};

void StartLog(const char* line) { WriteLogFile(line, 0, "record"); }

// The recording waits for the external start with its units closed.
void StartWaitForSync(ProjektInfo* project, uint32_t flags)
{
    RecordSessionState& session = GetRecordSession();
    if (!CountRecordTracks(project, flags, nullptr, nullptr, nullptr, nullptr))
    {
        session.recordingOpen.store(false);
        session.recordedProject.store(nullptr);
        return;
    }
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        u->ru_Elapsed = u->ru_Recorded = 0;
    }
    session.recordStartTime.store(timeGetTime());
    session.waitingForSync.store(true, std::memory_order_release);
    halmora::seams::App().statusPaneText(0, "Waiting for Sync...", 0);
    if (IsPlaybackDuringRecording() && halmora::GetPlayStateWords().playing)
        halmora::StopOutput(10);
    StopAllAudioInUnits(project);
    CloseAllAudioInUnits(project);
    ValidateRecordUnitProjects(project);
}

// Nothing is armed: with the answer to the question the current track is armed (and recorded).
bool StartArmCurrentTrack(ProjektInfo* project)
{
    if (!halmora::OptionBit(4, kStartFlags4NoArmQuestion) && project->pi_Kind == PI_KIND_ZEZ &&
        !(project->pi_Flags & kProjectLinkedWave))
    {
        int32_t ask = 1;
        const int32_t answer = ShowMessageDialogText(
            "No track is armed for recording !\nPlease select the red record button in the arranger track!\n\nTo "
            "arm the active track for recording click \"Continue\".",
            "C&ontinue", "&Cancel", &ask, 0, halmora::seams::App().mainFrameWindow());
        if (!answer)
            return false;
        if (ask == 0)
            halmora::SetOptionBits(4, kStartFlags4NoArmQuestion, true);
    }
    SampleInfo* track = GetTrackByIndex(project, kTrackIndexCurrent);
    if (!track || (track->si_RecLock & kTrackNoRecording))
        return false;
    track->si_TrackFlags |= (track->si_Flags & SI_MIDI) ? kRecordMidiArmed : kRecordArmed;
    CreateUndoProjekt(project, kStartUndoButtons, 0, 0, nullptr);
    return true;
}

// The end of a start that recorded nothing.
void StartFail(const char* line)
{
    RecordSessionState& session = GetRecordSession();
    if (line)
        StartLog(line);
    session.sessionFlags.fetch_and(~kRunFlagStarting);
    session.recordRunning.store(false, std::memory_order_release);
    session.recordingOpen.store(false);
    session.recordedProject.store(nullptr);
}
} // namespace

void StartMultiRecord(ProjektInfo* project, int32_t rate, uint32_t flags)
{
    RecordSessionState& session = GetRecordSession();
    session.punchIn.store(0);
    session.punchOut.store(-1);
    ResetPunchRecording();
    const HWND frame = halmora::seams::App().mainFrameWindow();
    if (!frame || !project)
        return;
    flags |= kOpenAbortOnFail;
    if ((flags & kStartRecordsWithPlayback) && !halmora::OptionBit(8, kStartFlags8NoTrackPunchPrepare))
    {
        flags |= kOpenPrepareAllTracks;
        if (!AssignRecordInputs(project, flags, nullptr))
            return;
    }
    // Synchronised start: an external synchronisation is on and not bypassed.
    bool syncStart = halmora::OptionBit(halmora::kSyncOptionWord, kStartSyncModes) &&
                     !halmora::OptionBit(5, kStartFlags5SyncBypassed);
    if (halmora::model::Hooks().factorSetting(kStartSettingSyncRecordOnly) == 0 &&
        halmora::OptionBit(8, kStartFlags8RecordWithoutPlayback))
        syncStart = false;
    int32_t audio = 0, midi = 0;
    if (!CountRecordTracks(project, flags, &audio, &midi, nullptr, nullptr))
    {
        if (halmora::OptionBit(1, kStartFlagsToggle) && !(flags & kStartFromToggle))
        {
            // The record toggle of the standard mode plays when nothing is armed.
            if (halmora::PreLoadPlay(project, 0))
                halmora::StartPlayOutput(project, 0);
            return;
        }
        if (!StartArmCurrentTrack(project))
            return;
        audio = 1;
    }
    session.recordTrackCount.store(audio + midi);
    // Take objects: a multitrack recording lays its takes into the project.
    halmora::SetOptionBits(1, kStartFlagsObjects, true);
    // The loop record modes record laps of the loop range; the others none.
    if (halmora::OptionBit(1, kStartFlagsToggle))
        SetLoopRangeForRecord(project);
    const int32_t transferFrames = GetRecordTransferSize(project);
    if (!CountRecordTracks(project, flags, nullptr, nullptr, nullptr, nullptr))
        return;
    session.midiOnly.store(CountRecordTracks(project, flags & ~kOpenPrepareAllTracks, nullptr, nullptr, nullptr, nullptr) == 2);
    session.recordStateWord.fetch_and(~kStateCountIn);
    const bool playWithRec = halmora::OptionBit(1, kStartFlagsPlayWithRecord);
    if (playWithRec && halmora::GetPlayStateWords().playing)
        halmora::StopOutput(10);
    session.recordedProject.store(project);
    session.recordingOpen.store(true);
    g_startRate = rate;
    g_startFlags = flags;

    // A synchronised start arms the recording and waits for the external start: the units stay
    // closed until RestartMultiRecordAfterSync.
    if (syncStart)
    {
        if (halmora::OptionBit(1, kStartFlagsToggle) && (session.recordStateWord.load() & 1) &&
            (flags & kStartRecordsWithPlayback) && !(flags & kStartExternalSync))
        {
            // The toggle punches in later: the start goes on, bypassing synchronisation.
            halmora::SetOptionBits(5, kStartFlags5SyncBypassed, true);
            g_syncBypassArmed = true;
        }
        else
        {
            StartWaitForSync(project, flags);
            return;
        }
    }

    session.sessionFlags.fetch_or(kRunFlagStarting);
    if (project->pi_Kind != PI_KIND_ZEZ)
    {
        StartFail(nullptr);
        return;
    }
    StopAllAudioInUnits(project);
    CloseAllAudioInUnits(project);
    if (!OpenAllAudioInUnits(project, frame, rate, transferFrames, GetRecordBufferCount(), flags))
    {
        CloseAllAudioInUnits(project);
        StartFail("StartMultiRecord: OpenAllAudioInUnits failed");
        return;
    }
    if (!OpenAllAudioInProjects(project, 0))
    {
        CloseAllAudioInUnits(project);
        StartFail("StartMultiRecord: OpenAllAudioInProjects failed");
        if (playWithRec && halmora::OptionBit(1, kStartFlagsToggle) && halmora::PreLoadPlay(project, 1))
            halmora::StartPlayOutput(project, 0);
        return;
    }
    // Punch pre-roll: playback starts at the range start ahead of the punch-in.
    const int64_t rangeStart = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    const bool preRoll = playWithRec && halmora::OptionBit(1, kStartFlagsToggle) && IsInPunchRange(project, rangeStart, 0);
    if (preRoll)
    {
        flags |= kOpenPunchPreRoll;
        const int64_t tenSeconds = int64_t{10} * std::max<int32_t>(rate, 1);
        if (project->pi_Length - tenSeconds < rangeStart)
            halmora::seams::SetProjectLength(project, project->pi_Length + tenSeconds);
    }
    if (!PreLoadAllAudioInUnits(project, 2, flags))
    {
        StopAllAudioInUnits(project);
        CloseAllAudioInUnits(project);
        StartFail("StartMultiRecord: PreLoadAllAudioInUnits failed");
        return;
    }
    const int64_t start = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    if (playWithRec)
    {
        session.recordRunning.store(true, std::memory_order_release);
        // No count-in: the pre-roll runs without one.
        if (preRoll)
            session.recordStateWord.fetch_or(kStatePreRollNoCountIn);
        if (!halmora::PreLoadPlay(project, flags))
        {
            CloseAllAudioInUnits(project);
            StartFail("StartMultiRecord: PreLoadPlay failed");
            return;
        }
    }
    const int32_t units = GetRecordUnitCount(project);
    for (int32_t i = 0; i < units; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        if (!u->ru_hWaveIn)
            continue;
        u->ru_Latency = 0;
        u->ru_StartPos = u->ru_Pos = start;
    }
    session.recordRunning.store(true, std::memory_order_release);
    session.forcedStop.store(false, std::memory_order_release);
    session.sessionFlags.fetch_and(~kRunFlagStarting);
    session.recordStartTime.store(timeGetTime());
    StartAllAudioInUnits(project, playWithRec ? 0 : 1, flags);
    if (playWithRec)
        halmora::StartPlayOutput(project, flags | kStartWithPlayback);
}

bool StartArmedRecording(ProjektInfo* project, uint64_t startFlags, uint32_t modes)
{
    if (!project || project->pi_Kind != PI_KIND_ZEZ || (project->pi_Flags & kProjectLinkedWave) ||
        !halmora::OptionBit(1, modes & kStartFlagsArmedModes))
        return false;
    int32_t rate = project->pi_SampleRate;
    if (project->pi_RecordFlags & kProjectRecordsAtRecordRate)
        rate = static_cast<int32_t>(
            GetPrivateProfileIntA("Record", "RecordSampleRate", rate, halmora::model::SettingsProgramProfile()));
    GetRecordSession().recordStateWord.store(kStateStartRequested);
    StartMultiRecord(project, rate, static_cast<uint32_t>(startFlags) | kStartRecordsWithPlayback);
    return true;
}

void EndSyncBypass()
{
    if (g_syncBypassArmed)
        halmora::SetOptionBits(5, kStartFlags5SyncBypassed, false);
    g_syncBypassArmed = false;
}

void SetSyncStartPosition(int64_t position) { g_syncStartPosition.store(position); }

int32_t RestartMultiRecordAfterSync()
{
    RecordSessionState& session = GetRecordSession();
    ProjektInfo* project = session.recordedProject.load();
    const HWND frame = halmora::seams::App().mainFrameWindow();
    if (!project || !frame)
        return 0;
    StopAllAudioInUnits(project);
    CloseAllAudioInUnits(project);
    ValidateRecordUnitProjects(project);
    const int64_t given = g_syncStartPosition.exchange(-1);
    const int64_t position =
        given >= 0 ? given : std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    const int32_t rate = g_startRate > 0 ? g_startRate : project->pi_SampleRate;
    if (!OpenAllAudioInUnits(project, frame, rate, GetRecordTransferSize(project), GetRecordBufferCount(),
                             kStartSyncOpenFlags) ||
        !OpenAllAudioInProjects(project, kStartExternalSync))
    {
        CloseAllAudioInUnits(project);
        return 0;
    }
    if (!PreLoadAllAudioInUnits(project, 2, 0))
        return 0;
    if (halmora::OptionBit(1, kStartFlagsPlayWithRecord) && !halmora::PreLoadPlay(project, kStartSyncPreload))
    {
        halmora::StopOutput(10);
        CloseAllAudioInUnits(project);
        session.sessionFlags.fetch_and(~kRunFlagStarting);
        return 0;
    }
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
        if (RecordUnit* u = GetRecordUnit(i); u->ru_hWaveIn)
            u->ru_StartPos = u->ru_Pos = position;
    // The standard toggle mode punches in at the external start.
    if (halmora::OptionBit(1, kStartFlagsToggle) && (session.recordStateWord.load() & kStatePunchWriting))
    {
        session.punchIn.store(position);
        if (halmora::OptionBit(8, kStartFlags8MarkerMode) && FindPunchMarkerPosition(project, kPunchInMarker) < 0)
            SetPunchMarker(project, kSetPunchIn, position);
    }
    session.waitingForSync.store(false, std::memory_order_release);
    return 1;
}
