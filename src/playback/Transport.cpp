#include "playback/Transport.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektLists.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/seams/MeteringServices.h"
#include "model/store/seams/RecordingServices.h"
#include "platform/base/Pending.h"
#include "platform/kernel/Threads.h"
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/EffectChains.h"
#include "playback/MixerChannel.h"
#include "playback/OutputDeviceChoice.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/PlaybackDialogs.h"
#include "playback/ProjectPlayback.h"
#include "devices/DeviceOptions.h"
#include "devices/LowLatencyMonitor.h"
#include "devices/WaveOut.h"
#include "playback/UnitDevice.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace halmora
{
namespace
{
// The "Factors" "Flags" bits under which the play command records: the toggle record mode and
// live input.
constexpr uint32_t kRecordToggleMode = 0x4;
constexpr uint32_t kRecordArmedModes = 0x4 | 0x8;

std::unique_ptr<PlaybackProject>& Session()
{
    static std::unique_ptr<PlaybackProject> session;
    return session;
}

int32_t TransportSetting(const char* key, int32_t fallback)
{
    return model::ReadSettingsInt(nullptr, "Factors", key, fallback);
}

bool TransportProjectAlive(const ProjektInfo* p) { return p && (IsProjekt(p) || IsPLProjekt(p)); }

// The units opened for a project, in index order.
std::vector<AudioOutUnit*> TransportUnitsOf(const ProjektInfo* project)
{
    std::vector<AudioOutUnit*> units;
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        if (AudioOutUnit* u = GetAudioOutUnit(i); u->aou_State != UnitClosed && u->aou_Projekt == project)
            units.push_back(u);
    return units;
}

UnitOpenSettings TransportUnitSettings(const ProjektInfo* project, uint32_t playMode, uint64_t flags)
{
    UnitOpenSettings s;
    s.block.studioBuffer = model::Settings().studioBuffer();
    s.block.ramBuffer = model::Settings().ramBuffer();
    s.block.testBuffer = model::Settings().testBuffer();
    s.block.virtualProject = project->pi_Kind == PI_KIND_ZEZ;
    s.block.sampleRate = project->pi_SampleRate;
    s.bufferNumber = model::Settings().bufferNumber();
    s.playMode = playMode;
    s.format.floatEngine = EngineIsFloat();
    s.format.asio = IsAsioDeviceMode();
    s.format.queriesAllowed = !model::Settings().noWaveFormatQuery();
    s.format.flags2 = static_cast<uint32_t>(TransportSetting("Flags2", 0));
    s.format.flags6 = static_cast<uint32_t>(TransportSetting("Flags6", 0));
    s.showStatus = (flags & kStartNoStatus) == 0;
    s.waveMidiSync = model::Settings().waveMidiSynchOn();
    s.waveMidiSyncVelocity = model::Settings().waveMidiSynchVelocity();
    return s;
}

// What the unit copy of PlayMode needs: a play that does not loop stops at the range end
// (loop play without a loop range plays to the end once).
uint32_t TransportUnitPlayMode(const ProjektInfo* p, uint32_t playMode)
{
    const bool loops = (playMode & kPlayModeLoop) && p->pi_LoopRange.ri_Left != p->pi_LoopRange.ri_Right;
    return loops ? playMode : (playMode | kPlayModeRange);
}

void PendingStopCommand() { HALMORA_PENDING("PostStopCommand"); }

// The project's outputs as the port choice sees them: the tracks' main outputs (the routing's
// output route slots, the click and time code are not known here yet).
UnitUseProject TransportOutputs(const ProjektInfo* p)
{
    UnitUseProject u;
    u.outputMode = p->pi_OutputMode;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
    {
        const auto* t = static_cast<const SampleInfo*>(n);
        UnitUseTrack track;
        track.routedToBus = (t->si_TypeFlags & SITY_OUTPUT_TO_BUS) != 0;
        track.outputPort = t->si_MixerChannel ? t->si_MixerChannel->mc_Output : 0;
        u.tracks.push_back(track);
    }
    return u;
}

// The cursor of the project: the range collapses onto the position.
void TransportPlaceCursor(ProjektInfo* p, int64_t position)
{
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = std::clamp<int64_t>(position, 0, p->pi_Length);
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewRangeViews));
}
} // namespace

PlaybackProject* CurrentPlaybackSession() { return Session().get(); }

void ReleasePlaybackSession()
{
    if (!Session())
        return;
    // The units of the session (a bounce's units are its own).
    EngineProject* engine = &Session()->Engine();
    bool any = false;
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        any = any || GetAudioOutUnit(i)->aou_Engine == engine;
    if (any)
    {
        for (int32_t attempt = 0; attempt < 20 && !NoUnitHasQueuedBlocks(); ++attempt)
            Sleep(50);
        for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
            if (AudioOutUnit* u = GetAudioOutUnit(i); u->aou_Engine == engine)
                CloseAudioOutUnit(u);
    }
    ReleasePlaybackProject(*Session());
    Session().reset();
}

bool PlaybackEndPending()
{
    const PlayStateWords w = GetPlayStateWords();
    ProjektInfo* p = GetPlayProjekt(0);
    return p && w.stopPending && !TransportUnitsOf(p).empty() && AllProjectUnitsFinished(p);
}

void ApplyTrackPlayStates(ProjektInfo* project, uint32_t objectBits, uint32_t lowerBits, uint32_t upperBits,
                          PlayListEntry* object)
{
    if (!project || project->pi_Kind != PI_KIND_ZEZ)
        return;
    const bool markTracks = (objectBits & 0x8u) != 0;
    objectBits &= ~0x8u;
    const bool clearAll = objectBits == 0 && lowerBits == 0 && upperBits == 0 && !markTracks;
    constexpr DWORD kPlayBits = 0x4000 | 0x8000 | 0x10000;
    constexpr DWORD kTrackMark = 0x8000000;
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    for (SampleInfo* t : tracks)
    {
        if (clearAll)
            t->si_PlayState &= ~kTrackMark;
        for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
        {
            auto* o = static_cast<PlayListEntry*>(n);
            o->ple_Handles &= ~kPlayBits;
            const bool selected = (o->ple_Flags & 0x1) != 0;
            if (markTracks && (object ? o == object : selected))
                t->si_PlayState |= kTrackMark;
            if (object)
            {
                if (o != object)
                    o->ple_Handles |= objectBits;
            }
            else
            {
                if (!selected)
                    o->ple_Handles |= objectBits;
                if (o->ple_Handles & PLE_H_RIGHT)
                    o->ple_Handles |= upperBits;
                if (o->ple_Handles & PLE_H_LEFT)
                    o->ple_Handles |= lowerBits;
            }
        }
    }
    // A marked track that feeds a bus marks the bus too.
    if (markTracks)
        for (SampleInfo* t : tracks)
            if ((t->si_PlayState & kTrackMark) && (t->si_TypeFlags & SITY_OUTPUT_TO_BUS) && t->si_MixerChannel)
            {
                const int32_t bus = t->si_MixerChannel->mc_Output;
                if (bus >= 0 && bus < static_cast<int32_t>(tracks.size()))
                    tracks[static_cast<size_t>(bus)]->si_PlayState |= kTrackMark;
            }
}

int32_t ChooseSingleOutputPort(ProjektInfo* project, const UnitUseProject& outputs, uint32_t options,
                               int32_t lowLatencyMode)
{
    bool click = outputs.clickActive;
    bool timecode = outputs.sendsTimeCode;
    int32_t count = 0, port = -1;
    for (const UnitUseTrack& t : outputs.tracks)
    {
        if (count > 1)
            break;
        if (!t.routedToBus)
        {
            const int32_t p = t.outputPort;
            if (p == outputs.clickDevice)
                click = false;
            if (p == outputs.timeCodeDevice / 2)
                timecode = false;
            if (p != port)
            {
                ++count;
                port = p;
            }
            if (t.extraChannels > 0)
                count += 2;
        }
        count += static_cast<int32_t>(t.routeUnits.size());
    }
    count += (click ? 1 : 0) + (timecode ? 1 : 0);
    if (count > 1 && ((options & 0x40000u) || lowLatencyMode == 0))
    {
        if (project)
            project->pi_OutputMode = 2;
        return -1;
    }
    if (project)
        project->pi_OutputMode = 1;
    return port;
}

uint32_t ApplyLoopRangeMode(const ProjektInfo* project, uint32_t mode)
{
    if (!project || (mode & ~(kPlayModeReverse | kPlayModeLoop | kPlayModeRecordExtend)))
        return mode;
    const int64_t l0 = std::min(project->pi_LoopRange.ri_Left, project->pi_LoopRange.ri_Right);
    const int64_t l1 = std::max(project->pi_LoopRange.ri_Left, project->pi_LoopRange.ri_Right);
    const int64_t r0 = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    const int64_t r1 = std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    const bool loopEmpty = l0 == l1, rangeEmpty = r0 == r1;
    if (loopEmpty && rangeEmpty)
        return mode | kPlayModeLoop;
    if (loopEmpty)
        return mode;
    if (mode & kPlayModeReverse)
        return r1 > l0 ? (mode | kPlayModeLoop) : (mode | kPlayModeAfterLoop);
    if (r0 == l0)
        return mode;
    return r0 < l1 ? (mode | kPlayModeLoop) : (mode | kPlayModeAfterLoop);
}

int32_t PreLoadAllAudioOutUnits(ProjektInfo* project, uint64_t flags)
{
    EngineProject& e = Session()->Engine();
    const UnitOpenSettings settings =
        TransportUnitSettings(project, TransportUnitPlayMode(project, static_cast<uint32_t>(project->pi_PlayFlags)), flags);
    std::vector<AudioOutUnit*> units;
    for (int32_t j = 0; j < e.unitCount && j < kAudioOutUnitCount; ++j)
    {
        if (e.unitSums[static_cast<size_t>(j)].empty() && e.unitDirect[static_cast<size_t>(j)].empty())
            continue;
        AudioOutUnit* u = GetAudioOutUnit(j);
        u->aou_Master = units.empty() ? 1 : 0;
        if (!OpenAudioOutUnit(u, &e, project, j, nullptr, flags, settings))
            return 0;
        units.push_back(u);
    }
    if (units.empty())
        return 0;
    // The ports of one multichannel device play through its driver's merged blocks.
    LinkDeviceGroups();
    // Block by block across the units, so that all start with equally filled queues.
    const int32_t m = units.front()->aou_BufferCount;
    for (int32_t b = 0; b < m; ++b)
        for (AudioOutUnit* u : units)
            if (!PreLoadAudioOutUnit(u, b, flags))
                return 0;
    return StartLinkedDevices();
}

int32_t PreLoadPlay(ProjektInfo* project, uint64_t flags)
{
    SetBounceStateWord(0);
    if (!project)
        return 0;
    SetPlayProjekt(project);
    SetPreparing(0);
    // The playback meters show this project's source from now on.
    seams::Metering().bindMeteringProject(project);
    // The units of an earlier playback go, and with them the prepared project.
    ResetAllAudioOutUnits(project);
    ReleasePlaybackSession();
    uint32_t mode = static_cast<uint32_t>(project->pi_PlayFlags);
    if (model::ReadSettingsInt(nullptr, "Factors", "LoopRangeMode", 1) != 0)
        mode = ApplyLoopRangeMode(project, mode);
    project->pi_PlayFlags = mode;

    // The play window: the loop range while looping, the marked range in range play, else from
    // the cursor to the end.
    const RangeInfo& r = project->pi_RangeInfo;
    const RangeInfo& loop = project->pi_LoopRange;
    PlaybackSetupSettings setup;
    setup.maxFrames = std::max(model::Settings().studioBuffer(), model::Settings().testBuffer());
    if ((mode & kPlayModeLoop) && loop.ri_Left != loop.ri_Right)
    {
        setup.rangeStart = std::min(loop.ri_Left, loop.ri_Right);
        setup.rangeEnd = std::max(loop.ri_Left, loop.ri_Right);
    }
    else if ((mode & kPlayModeRange) && r.ri_Left != r.ri_Right)
    {
        setup.rangeStart = std::min(r.ri_Left, r.ri_Right);
        setup.rangeEnd = std::max(r.ri_Left, r.ri_Right);
    }
    else
    {
        setup.rangeStart = std::clamp<int64_t>(r.ri_Left, 0, project->pi_Length);
        setup.rangeEnd = project->pi_Length;
    }
    if ((flags & kStartRestartAtRange) && !(flags & kStartComputedWindow))
        setup.rangeStart = std::min(r.ri_Left, r.ri_Right);
    if (setup.rangeEnd <= setup.rangeStart)
        return 0;
    SetPreparing(1);
    Session() = std::make_unique<PlaybackProject>();
    if (PreparePlaybackProject(project, setup, *Session()) != 1)
    {
        Session().reset();
        SetPreparing(0);
        return 0;
    }
    StartPlaybackWorkers(*Session(), false);
    EngineProject& e = Session()->Engine();
    int32_t result = 0;
    const int32_t single = ChooseSingleOutputPort(project, TransportOutputs(project), 0, GetLowLatencyMonitorMode(project));
    if (single >= 0 || e.unitCount < 2)
    {
        SetMultiUnitWord(0);
        AudioOutUnit* u = GetAudioOutUnit(0);
        u->aou_Master = 1;
        // One port for all outputs replaces the selected device for this start.
        const int32_t port = single >= 0 ? single : GetSelectedOutputDevice();
        const UnitOpenSettings settings = TransportUnitSettings(project, TransportUnitPlayMode(project, mode), flags);
        if (OpenAudioOutUnit(u, &e, project, port, nullptr, flags, settings))
        {
            LinkDeviceGroups();
            result = PreLoadAudioOutUnit(u, -1, flags);
            // Whatever the preload gave: what it queued on a linked group is written now.
            if (!StartLinkedDevices())
                result = 0;
        }
    }
    else
    {
        SetMultiUnitWord(1);
        result = PreLoadAllAudioOutUnits(project, flags);
    }
    if (!result)
    {
        SetPreparing(0);
        ReleasePlaybackSession();
    }
    return result;
}

void StartAllAudioOutUnits(ProjektInfo* project, uint64_t flags)
{
    for (AudioOutUnit* u : TransportUnitsOf(project))
        StartAOU(u);
    StartAudioOutput(project, flags);
}

void StartPlayOutput(ProjektInfo* project, uint64_t flags)
{
    if (project)
    {
        seams::Metering().armMeteringPlaybackStart();
        // Views, meters and sync followers learn that playback started.
        NotifyProjectEvent(project, NotifyType::PlaybackStarted);
        if (GetPlayStateWords().multiUnit == 0)
        {
            StartAOU(GetAudioOutUnit(0));
            StartAudioOutput(project, flags);
        }
        else
            StartAllAudioOutUnits(project, flags);
    }
    SetPreparing(0);
}

int32_t StartPlayback(ProjektInfo* project, uint64_t flags)
{
    if (!project)
        return 0;
    // An armed recording starts instead (not for starts that forbid recording).
    if (!(flags & kStartNoRecording) &&
        seams::Recording().startArmedRecording(project, flags & kStartRestartAtRange, kRecordArmedModes))
        return 1;
    project->pi_PlayFlags &= ~kPlayModeRecordExtend;
    if (!PreLoadPlay(project, flags))
        return 0;
    StartPlayOutput(project, flags);
    return 1;
}

void MySpace(ProjektInfo* project, uint64_t flags)
{
    const PlayStateWords w = GetPlayStateWords();
    if (w.firstBuffers == 1)
    {
        StopOutput(17);
        return;
    }
    if (w.playing)
    {
        StopOutput(16);
        return;
    }
    if (!project)
    {
        StopOutput(16);
        return;
    }
    // Keys of the window layer (qualifiers, the crossfade editor, object play with Ctrl) are not
    // seen here.
    project->pi_PlayFlags &= 0xE5C0003Fu;
    // Unless varispeed is active ("Flags" bit 22) the speed starts at 1.
    if (!(model::ReadSettingsInt(nullptr, "Factors", "Flags", 0) & 0x400000))
        SetPlayFactor(1.0, 8);
    const uint64_t startFlags = flags & ~static_cast<uint64_t>(1);
    // An armed recording (toggle record mode or live input) starts the multitrack recording.
    if (seams::Recording().startArmedRecording(project, startFlags, kRecordArmedModes))
        return;
    project->pi_PlayFlags &= ~kPlayModeRecordExtend;
    if (PreLoadPlay(project, startFlags))
    {
        if (flags & 1)
            RunPreloadDialog();
        StartPlayOutput(project, startFlags);
    }
}

void TogglePlayback(ProjektInfo* project, int32_t /*refreshRange*/, int32_t loopFlag)
{
    if (GetPlayStateWords().firstBuffers == 1)
    {
        StopOutput(17);
        return;
    }
    if (GetPlayStateWords().playing || !project)
    {
        StopOutput(16);
        return;
    }
    project->pi_PlayFlags = loopFlag ? 0x800008u : 0x8u;
    SetPlayProjekt(project);
    // The toggle record mode records instead.
    if (seams::Recording().startArmedRecording(project, 0, kRecordToggleMode))
        return;
    if (PreLoadPlay(project, kStartClearSyncChase))
        StartPlayOutput(project, 0);
}

void PlaySelectedObject(ProjektInfo* project, PlayListEntry* object, int32_t rangeMode, uint64_t flags)
{
    if (!project || GetPlayStateWords().playing || !object)
        return;
    // The selection walk of the arranger is not reached from here: an object must be given.
    if (rangeMode < 0)
        rangeMode = (project->pi_PlayFlags & kPlayModeRange) ? 0 : 1;
    ApplyTrackPlayStates(project, 0x4008, 0, 0, object);
    project->pi_SavedPlayFlags = static_cast<LONG>(project->pi_PlayFlags);
    const int64_t half = project->pi_SampleRate / 2;
    const int64_t start = object->ple_StartZeit, end = object->ple_EndZeit;
    RangeInfo& r = project->pi_RangeInfo;
    if (rangeMode == 1)
    {
        project->pi_PlayFlags = 0;
        if (r.ri_Left < start || r.ri_Left > end - half || r.ri_Left == r.ri_Right)
        {
            r.ri_Left = start;
            r.ri_Right = end;
        }
        project->pi_PlayFlags = kPlayModeRange;
    }
    else
    {
        if (r.ri_Left < start || r.ri_Left > end - half)
            r.ri_Left = r.ri_Right = start;
        project->pi_PlayFlags = kPlayModeRange;
    }
    StartPlayback(project, flags | kStartClearSyncChase);
}

void MarkRunningUnitsForStop(int32_t onlyIdle)
{
    LockPlayBuffer lock(true);
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        if (AudioOutUnit* u = GetAudioOutUnit(i); u->aou_State == UnitStarted && (!onlyIdle || u->aou_LoopCarry == 0))
            u->aou_FadeFlags |= 0x10u;
}

void StopAudioOutUnit(AudioOutUnit* unit, int32_t mode)
{
    if (!unit)
        return;
    if (unit->aou_Projekt && !TransportProjectAlive(unit->aou_Projekt))
        unit->aou_Projekt = nullptr;
    const PlayStateWords w = GetPlayStateWords();
    if (w.playing || w.recordClockUnit || unit->aou_State == UnitStarted)
    {
        SetPlaybackStopPending(1);
        unit->aou_PlayPosition = -1;
        if (unit->aou_Handle)
        {
            if (!IsPlayThread())
                WaitForPlayThreadIdle(10000);
            unit->aou_State = UnitStopped; // the blocks the stop returns are not refilled
            StopUnitDevice(unit);
        }
        unit->aou_State = UnitStopped;
        if (ProjektInfo* p = unit->aou_Projekt)
        {
            p->pi_PlayFlags &= ~(kPlayModeObjectLoop | kPlayModeAfterLoop);
            if (p->pi_SavedPlayFlags != -1 && !(mode & kStopKeepPlayMode))
            {
                p->pi_PlayFlags = static_cast<DWORD>(p->pi_SavedPlayFlags);
                p->pi_SavedPlayFlags = -1;
            }
        }
    }
}

void StopUsedAudioOutUnits(ProjektInfo* project, int32_t mode)
{
    if (project)
        for (AudioOutUnit* u : TransportUnitsOf(project))
            if (u->aou_State == UnitStarted || u->aou_State == UnitPreloaded)
                StopAudioOutUnit(u, mode);
    if (!IsPlayThread())
        WaitForPlayThreadIdle(10000);
}

void StopPlayUnits(ProjektInfo* project, int32_t mode)
{
    if (GetPlayStateWords().multiUnit == 0)
        StopAudioOutUnit(GetAudioOutUnit(0), mode);
    else
        StopUsedAudioOutUnits(project, mode);
    if (!IsPlayThread())
        WaitForPlayThreadIdle(10000);
    SetPlaying(0);
    SetPreparing(0);
    ApplyTrackPlayStates(project, 0, 0, 0, nullptr);
}

void StopOutput(int32_t mode)
{
    if (mode & kStopClearFirstBuffersAtStart)
        SetFirstBuffersState(0);
    ProjektInfo* p = GetPlayProjekt(0);
    const PlayStateWords w = GetPlayStateWords();
    if (w.playing || w.recordClockUnit || w.firstBuffers || w.preparing)
    {
        // The audible position before the units forget it.
        const int64_t pos = p ? GetPlayPosition(p, 0) : -1;
        if (p)
            p->pi_LastPlayPosition = pos;
        SetPlaybackStopPending(1);
        if (w.multiUnit == 0)
            GetAudioOutUnit(0)->aou_PlayPosition = -1;
        else
            StopUsedAudioOutUnits(p, 0);
        StopPlayUnits(p, mode);
        if (p)
        {
            bool moveCursor = (mode & kStopMoveCursor) != 0;
            // The stop key with "Flags5" bit 0 returns the cursor to where playback stopped
            // (outside the crossfade editor).
            if ((mode & kStopKey) && (model::ReadSettingsInt(nullptr, "Factors", "Flags5", 0) & 1) &&
                !(p->pi_Flags & 0x20000))
                moveCursor = true;
            if (moveCursor && p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right && !(mode & kStopCursorOverRange))
                moveCursor = false;
            if (moveCursor && pos >= 0 && !(mode & kStopKeepCursor))
            {
                TransportPlaceCursor(p, pos);
                p->pi_LastPlayPosition = pos;
            }
        }
    }
    // The units and the prepared project are not needed any more.
    if (!GetPlayStateWords().playing)
        ReleasePlaybackSession();
    if (mode & kStopClearFirstBuffersAtEnd)
        SetFirstBuffersState(0);
    // The pending neighbours the block thread reached only noted their names, and its log
    // lines wait too.
    pending::ReportRealTimeReached();
    ReportPlayThreadLogs();
}

void AbortPlayback(int32_t mode)
{
    if (mode & 0x2)
        SetFirstBuffersState(0);
    if (GetPlayStateWords().playing)
    {
        GetAudioOutUnit(0)->aou_PlayPosition = -1;
        StopAudioOutUnit(GetAudioOutUnit(0), 0);
        SetPlaying(0);
        SetPreparing(0);
        if (!IsPlayThread())
            WaitForPlayThreadIdle(10000);
        ReleasePlaybackSession();
    }
    if (mode & 0x1)
        SetFirstBuffersState(0);
}

namespace
{
// The stop command of the end of playback, until the main frame takes it.
struct TransportStopPosterInstall
{
    TransportStopPosterInstall() { SetPlayStopPoster(&PendingStopCommand); }
};
const TransportStopPosterInstall g_transportStopPosterInstall;
} // namespace
} // namespace halmora
