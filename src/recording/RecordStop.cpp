// The stop of a multitrack recording: playback with it ends, the units stop and their last
// blocks are taken, the record cache is written out, the takes go to the project, the units
// close, and the undo step and the cursor follow.
#include "model/tracks/ObjectGroupNumbers.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordPunch.h"

#include "devices/DeviceOptions.h"
#include "devices/RecordCache.h"
#include "model/base/ExecListOps.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/support/PumpMessages.h"
#include "platform/profile/PrivateProfile.h"
#include "playback/PlayState.h"
#include "playback/Transport.h"
#include "platform/kernel/Sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr uint32_t kStopFlagsPlayWithRecord = 0x4 | 0x8 | 0x200;
constexpr uint32_t kStopFlagsToggle = 0x4;
constexpr uint32_t kStopFlags5CursorToEnd = 1u << 28;
constexpr uint32_t kStopNoMonitoringAfter = 1u << 16;
constexpr uint32_t kStopCursorToEnd = 1u << 17;
constexpr uint32_t kStopNoQuestion = 1u << 19;
constexpr uint32_t kRunFlagCursorToEnd = 1u << 23;
constexpr int32_t kStopUndoRecord = 563;
constexpr int32_t kStopWaitAsioMs = 200;
constexpr int32_t kStopWaitMmeMs = 2000;

constexpr uint32_t kStopWaitPunchRange = 0x2 | 0x400;
constexpr uint32_t kStopFlags10PostRecord = 1u << 15;
constexpr uint32_t kStopFlags10PreRecord = 0x1;

std::atomic<bool> g_stopping{false};

int64_t StopPostRecordFrames(const RecordUnit* unit)
{
    const int32_t ms = halmora::model::Settings().postRecordingLen();
    return int64_t{unit->ru_SampleRate} * std::max(ms, 0) / 1000;
}

// One step of a wait of the stop: the messages are let through and the buffers the running
// units filled are handled (a notification of one already handled is ignored), then 100 ms.
void StopWaitStep(ProjektInfo* project)
{
    PumpMessages(true);
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        for (int32_t b = 0; u->ru_hWaveIn && b < u->ru_BufCount; ++b)
            if (WAVEHDR* h = u->ru_WaveHdr[b]; h && (h->dwFlags & WHDR_DONE))
                OnRecordBufferDone(u->ru_hWaveIn, h);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The record-block time of the units: the buffers a stopped unit still holds come back within it.
int32_t StopWaitMilliseconds() { return halmora::IsAsioDeviceMode() ? kStopWaitAsioMs : kStopWaitMmeMs; }

template <class Visit> void StopEachOwningTrack(ProjektInfo* project, Visit visit)
{
    for (ListNode* n = project ? GetHead(&project->pi_Tracks) : nullptr; n; n = GetSucc(n))
    {
        auto* t = static_cast<SampleInfo*>(n);
        if (OwnsRecordUnit(project, t))
            if (RecordUnit* u = GetTrackRecordUnit(project, t))
                visit(t, u);
    }
}

int32_t CountActiveRecordChannels(ProjektInfo* project)
{
    int32_t n = 0;
    const int32_t units = GetRecordUnitCount(project);
    for (int32_t i = 0; i < units; ++i)
    {
        const RecordUnit* u = GetRecordUnit(i);
        if (!(u->ru_Flags.load() & RU_F_BOUND))
            continue;
        for (int32_t side = 0; side < 2; ++side)
            if (u->ru_SideOn[side] && u->ru_PI[side])
                ++n;
    }
    return n;
}
} // namespace

void TakeLastRecordedBlocks(ProjektInfo* project, int32_t milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const int32_t n = GetRecordUnitCount(project);
    for (;;)
    {
        // The buffers the device gave back are handled here in their fill order; the
        // notifications still on their way find them handled and are ignored. The units are
        // stopped and reset (under the device lock): only this thread fills their buffers now,
        // as it gives them back.
        bool handled = false;
        for (int32_t i = 0; i < n; ++i)
        {
            RecordUnit* u = GetRecordUnit(i);
            if (!u->ru_hWaveIn)
                continue;
            for (int32_t b = 0; b < u->ru_BufCount; ++b)
            {
                WAVEHDR* h = u->ru_WaveHdr[b];
                if (h && (h->dwFlags & WHDR_DONE))
                {
                    OnRecordBufferDone(u->ru_hWaveIn, h);
                    handled = true;
                }
            }
        }
        if (std::chrono::steady_clock::now() >= until || (!handled && AreUnitsIdle(project)))
            return;
        if (!handled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int32_t FinishMultiRecord(ProjektInfo* project, uint32_t stopFlags, int32_t* takeCount)
{
    const int32_t channels = CountActiveRecordChannels(project);
    if (takeCount)
        *takeCount = channels;
    RecordSessionState& session = GetRecordSession();
    int32_t result = 0;
    int32_t keep = 0;
    if (channels >= 1)
    {
        result = keep = 1;
        if (!(stopFlags & kStopNoQuestion) && !(session.sessionFlags.load() & kRunFlagCursorToEnd) && GetRecordMode() == 0)
        {
            result = AskKeepRecording(0);
            keep = result & 1;
        }
    }
    // The shortest take sets the objects' length when the takes differ by less than a second
    // (units that started a block apart).
    int64_t cut = -1;
    StopEachOwningTrack(project, [&](SampleInfo* track, RecordUnit* u) {
        int64_t latency = u->ru_Latency;
        if (halmora::OptionBit(1, kStopFlagsPlayWithRecord))
            latency += GetRecordLatency(project, track);
        for (int32_t side = 0; side < u->ru_SideCount && side < 2; ++side)
        {
            if (!u->ru_SideOn[side] || !u->ru_PI[side])
                continue;
            const int64_t candidate = u->ru_RecLen[side] - u->ru_ProjLenAtStart[side] - latency;
            if (cut < 0)
                cut = candidate;
            else if (candidate < cut && cut - candidate < u->ru_PI[side]->pi_SampleRate)
                cut = candidate;
        }
    });
    int32_t records = 0;
    for (ListNode* n = project ? GetHead(&project->pi_Tracks) : nullptr; n; n = GetSucc(n))
    {
        const auto* t = static_cast<const SampleInfo*>(n);
        if (t->si_TrackFlags & (kRecordArmed | kRecordMidiArmed))
            ++records;
    }
    const bool grouping = !(project && (project->pi_Flags & 0x2000000)) && records > 1;
    PlayListEntry* firstNew = nullptr;
    int16_t group = 0;
    RecordUnit* kept = nullptr;
    bool punched = false;
    StopEachOwningTrack(project, [&](SampleInfo* track, RecordUnit* u) {
        if (!(track->si_TrackFlags & kRecordArmed))
            return;
        PlayListEntry* objects[2] = {nullptr, nullptr};
        ImportRecordedTakes(u, keep, 0, 0, &objects[0], &objects[1], cut, 1);
        if (keep)
            kept = u;
        if (halmora::OptionBit(1, kStopFlagsToggle) && u->ru_PunchCount > 0)
            punched = true;
        if (!grouping)
            return;
        // Takes recorded together form one group.
        for (PlayListEntry* o : objects)
        {
            if (!o)
                continue;
            if (!firstNew)
            {
                firstNew = o;
                continue;
            }
            if (group == 0)
            {
                group = static_cast<SHORT>(halmora::model::FindFreeGroupNumber());
                firstNew->ple_GroupNumber = group;
            }
            o->ple_GroupNumber = group;
        }
    });
    if (punched && !keep)
        DiscardRecordUndo(project);
    if (!session.midiOnly.load())
        ClearRecordUndoMarks(project);
    if (kept && project)
        SetTakeNumber(project, project->pi_TakeNumber + 1);
    if (channels > 0 && project) NotifyPlayListEntryChanged(project, nullptr, NotifyType::Contents);
    return result;
}

int32_t StopMultiRecord(ProjektInfo* project, uint32_t stopFlags, uint32_t toggleFlags)
{
    RecordSessionState& session = GetRecordSession();
    session.waitingForSync.store(false);
    if (!project || !(session.recordRunning.load() || session.recordingOpen.load()) || g_stopping.load() ||
        session.recordedProject.load() != project)
        return 0;
    g_stopping.store(true);
    session.recordStateWord.fetch_and(~1u);
    const bool wasPlaying = halmora::GetPlayStateWords().playing && halmora::GetPlayProjekt(0) == project;
    if (IsPlaybackDuringRecording() && halmora::GetPlayStateWords().playing)
        halmora::StopPlayUnits(project, 10);
    RecordUnit* active = GetActiveRecordUnit(project);
    const auto activeSide = [&] { return active && active->ru_SideOn[0] ? 0 : 1; };

    // A punch range still being recorded is waited for (at most a second).
    const int64_t rangeLength = std::abs(project->pi_RangeInfo.ri_Right - project->pi_RangeInfo.ri_Left);
    if (rangeLength > 0 && halmora::OptionBit(1, kStopFlagsToggle) && CountActiveRecordChannels(project) > 0 &&
        (toggleFlags & kStopWaitPunchRange) == kStopWaitPunchRange && active && wasPlaying)
        for (int32_t i = 0; i < 10; ++i)
        {
            const int32_t side = activeSide();
            if (active->ru_RecLen[side] - active->ru_ProjLenAtStart[side] >= rangeLength)
                break;
            StopWaitStep(project);
        }

    // Post-recording: the units record on for the post-record time; the takes' objects end here.
    const bool post = halmora::OptionBit(10, kStopFlags10PostRecord);
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        if (!u->ru_hWaveIn)
            continue;
        for (int32_t side = 0; side < 2; ++side)
        {
            u->ru_StopLen[side] = u->ru_RecLen[side];
            if (post && u->ru_Punch[side].rp_Countdown == 0)
                u->ru_Punch[side].rp_Countdown = StopPostRecordFrames(u);
        }
        if (u->ru_PreFill.load() >= 1 && halmora::OptionBit(10, kStopFlags10PreRecord) && halmora::IsAsioDeviceMode())
            for (int32_t k = 0; k < 1000 && FlushPreRecord(u); ++k)
            {
            }
    }
    if (post)
    {
        session.postRecording.store(true, std::memory_order_release);
        // The keep question that gave the post-record its time asks nothing yet: the stop waits.
        for (int32_t i = 0; i < 20 && active && active->ru_Punch[activeSide()].rp_Countdown > 0; ++i)
            StopWaitStep(project);
    }

    // The units stop; what they recorded up to now reaches the takes and the take files.
    StopAllAudioInUnits(project);
    TakeLastRecordedBlocks(project, StopWaitMilliseconds());
    if (!post)
        for (int32_t i = 0; i < n; ++i)
        {
            RecordUnit* u = GetRecordUnit(i);
            if (u->ru_hWaveIn)
                for (int32_t side = 0; side < 2; ++side)
                    u->ru_StopLen[side] = u->ru_RecLen[side];
        }
    halmora::FlushRecordCache();
    // Nothing more is recorded: the takes are finished as files that no recording writes (the
    // sample store saves no wave header while a recording runs).
    session.recordRunning.store(false, std::memory_order_release);
    session.recordPaused.store(false, std::memory_order_release);

    int32_t takeCount = 0;
    const int32_t kept = FinishMultiRecord(project, stopFlags, &takeCount) & 1;
    session.postRecording.store(false, std::memory_order_release);
    StopAllAudioInUnits(project);
    CloseAllAudioInUnits(project);
    halmora::FlushRecordCache();
    session.recordedProject.store(nullptr);

    if (kept && project->pi_Kind == PI_KIND_ZEZ && project->pi_RangeInfo.ri_Left == project->pi_RangeInfo.ri_Right)
    {
        CreateUndoProjekt(project, kStopUndoRecord, 0, 0, nullptr);
        const RecordUnit* active = GetActiveRecordUnit(project);
        const int64_t position = active ? active->ru_TakeEnd : -1;
        if (position >= 0 && ((stopFlags & kStopCursorToEnd) || (session.sessionFlags.load() & kRunFlagCursorToEnd) ||
                              halmora::OptionBit(5, kStopFlags5CursorToEnd)))
        {
            project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = position;
            NotifyCursorMoved(project, position, 0);
        }
    }
    session.midiOnly.store(false);
    (void)kStopNoMonitoringAfter; // input monitoring restarts with the input monitoring itself
    session.recordingOpen.store(false);
    EndSyncBypass();
    g_stopping.store(false);
    return 1;
}
