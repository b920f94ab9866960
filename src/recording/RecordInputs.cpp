#include "recording/RecordInputs.h"
#include "osal/PathUtils.h"
#include "recording/RecordMultiUnits.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "model/tracks/Iterators.h"
#include "model/base/ModelHooks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/projects/ProjektLists.h"
#include "model/records/SampleInfo.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "osal/LogWriter.h"
#include "osal/ProgramPaths.h"
#include "platform/kernel/Time.h"
#include "playback/PlayState.h"
#include "devices/RecordCache.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/RoutingServices.h"
#include "recording/RecordNames.h"
#include "recording/RecordPunch.h"
#include "devices/LowLatencyMonitor.h"
#include "model/tracks/TrackFolderQueries.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
constexpr int32_t kSettingMultiCpuExtension = 135;
constexpr int32_t kSettingFastRecordObjectUpdate = 212;
constexpr int32_t kSettingLoopRangeMode = 126;
constexpr int32_t kMaxInputs = 128;

struct RecordInputTable
{
    int32_t count = 0;
    RecordDeviceRecord records[kMaxInputs] = {};
    int32_t map[kMaxInputs] = {};
};
RecordInputTable g_mmeInputs;
RecordInputTable g_asioInputs;
std::atomic<int32_t> g_asioAllInputs{0};
std::atomic<bool> g_asioListFixed{false};

bool InputsAsio() { return halmora::IsAsioDeviceMode(); }
int32_t InputsSetting(int32_t id) { return halmora::model::Hooks().factorSetting(id); }
bool InputsOption(int32_t word, uint32_t bits) { return halmora::OptionBit(word, bits); }
RecordSessionState& Session() { return GetRecordSession(); }

int32_t InputsMmeCount()
{
    const int32_t devices = g_ProjectStore ? g_ProjectStore->sb_WaveInDevCount + g_ProjectStore->sb_WaveInPairCount : 0;
    return std::clamp(devices, 0, kMaxInputs);
}

// A map entry, the first entry when negative, 0 when that is negative too.
int32_t InputsMapped(const RecordInputTable& t, int32_t index)
{
    const int32_t entry = index >= 0 && index < kMaxInputs ? t.map[index] : -1;
    if (entry >= 0)
        return entry;
    return t.map[0] >= 0 ? t.map[0] : 0;
}

bool InputsPlaying()
{
    const halmora::PlayStateWords w = halmora::GetPlayStateWords();
    return w.playing != 0 || w.preparing != 0;
}

int32_t InputsSideOf(SampleInfo* track) { return IsRightInputTrack(track) ? 1 : 0; }

const RecordPunch* InputsPunchOf(ProjektInfo* project, SampleInfo* track)
{
    RecordUnit* unit = track->si_RecInput >= 256 ? GetRecordUnit(0) : GetTrackRecordUnit(project, track);
    return unit ? &unit->ru_Punch[InputsSideOf(track)] : nullptr;
}
} // namespace

// ---- input tables ------------------------------------------------------------------------------
int32_t MapRecordInput(int32_t logical)
{
    if (logical < 0)
        return logical;
    if (InputsAsio())
    {
        if (g_asioInputs.count == 0)
            RebuildRecordInputMaps();
        if (logical >= kMaxInputs)
            return logical;
        return InputsMapped(g_asioInputs, logical);
    }
    if (g_mmeInputs.count == 0)
        RebuildRecordInputMaps();
    if (g_mmeInputs.count > 0 && logical >= g_mmeInputs.count)
        logical = g_mmeInputs.count - 1;
    if (logical > 127)
        return logical;
    return InputsMapped(g_mmeInputs, logical);
}

RecordDeviceRecord* GetRecordInputRecord(int32_t logical)
{
    if (logical < 0 || logical >= kMaxInputs)
        return nullptr;
    const int32_t device = MapRecordInput(logical);
    if (device < 0 || device > 127)
        return nullptr;
    return InputsAsio() ? &g_asioInputs.records[device] : &g_mmeInputs.records[device];
}

namespace
{
void InputsRebuildAsio()
{
    if (!g_asioListFixed.load())
        g_asioAllInputs.store(std::clamp(halmora::GetAsioEngine().inputChannels, 0, kMaxInputs));
    const int32_t all = g_asioAllInputs.load();
    g_asioInputs.count = halmora::GetAsioDriverName().empty() ? 0 : std::min(all, kMaxInputs);
    for (int32_t i = 0; i < kMaxInputs; ++i)
    {
        g_asioInputs.map[i] = i < all ? i : -1;
        if (i < all && i >= g_asioInputs.count)
            g_asioInputs.records[i].rd_Flags = 1;
    }
}

void InputsRebuildMme()
{
    g_mmeInputs.count = InputsMmeCount();
    for (int32_t i = 0; i < kMaxInputs; ++i)
        g_mmeInputs.map[i] = i;
}
} // namespace

void RebuildRecordInputMaps()
{
    if (InputsAsio())
        InputsRebuildAsio();
    else
        InputsRebuildMme();
}

void RebuildRecordDeviceLists(int32_t skipMme)
{
    // The order maps of the device lists are the playback engine's (not built yet): the
    // records are read, the maps are the identity.
    if (!skipMme)
    {
        ReadRecordDeviceList(1, g_mmeInputs.records, kMaxInputs);
        InputsRebuildMme();
    }
    ReadRecordDeviceList(3, g_asioInputs.records, kMaxInputs);
    InputsRebuildAsio();
    RefreshUnitDevices();
}

void SetAsioInputListFixed(bool fixed) { g_asioListFixed.store(fixed); }

int32_t GetRecordInputCount() { return InputsAsio() ? g_asioInputs.count : g_mmeInputs.count; }

void RefreshUnitDevices()
{
    const int32_t count = std::min(GetRecordInputCount(), kRecordUnits);
    for (int32_t i = 0; i < count; ++i)
        GetRecordUnit(i)->ru_Device.store(MapRecordInput(i));
}

RecordUnit* GetTrackRecordUnit(ProjektInfo* project, SampleInfo* track)
{
    if (!track)
        return nullptr;
    const bool ownUnit = IsBusRecordingTrack(project, track);
    int32_t index = 0;
    if (ownUnit && GetRecordInputCount() + track->si_Number < kRecordUnits)
        index = GetRecordInputCount() + track->si_Number;
    else if (track->si_RecInput >= 0 && track->si_RecInput < kRecordUnits)
        index = track->si_RecInput;
    else if (track->si_RecInput > 255)
        return nullptr;
    return GetRecordUnit(index);
}

RecordUnit* FindUnitByDevice(int32_t device)
{
    for (int32_t i = 0; i < g_mmeInputs.count && i < kMaxInputs; ++i)
        if (g_mmeInputs.map[i] == device)
            return GetRecordUnit(i);
    return nullptr;
}

int32_t GetRecordUnitCount(ProjektInfo* project)
{
    int32_t count = InputsAsio() && g_asioListFixed.load()
                        ? halmora::GetAsioEngine().inputChannels
                        : (g_ProjectStore ? g_ProjectStore->sb_WaveInDevCount + g_ProjectStore->sb_WaveInPairCount : 0);
    if (project)
        count += project->pi_Mode;
    return std::clamp(count, 0, kRecordUnits);
}

// ---- small queries ---------------------------------------------------------------------------------
ProjektInfo* GetUnitProject(RecordUnit* unit)
{
    if (!unit)
        return nullptr;
    if (unit->ru_SideOn[0])
        return unit->ru_PI[0];
    return unit->ru_SideOn[1] ? unit->ru_PI[1] : nullptr;
}

int32_t GetTrackInputDevice(SampleInfo* track) { return track ? track->si_RecInput : -1; }
int32_t IsRightInputTrack(SampleInfo* track) { return track && track->si_RecChannelMode == SI_REC_RIGHT ? 1 : 0; }

int32_t ChannelModeToInputSelection(int32_t mode)
{
    switch (mode)
    {
    case 0: return SI_REC_MONO_MIX;
    case 3: return SI_REC_LEFT;
    case 4: return SI_REC_RIGHT;
    default: return SI_REC_STEREO;
    }
}

int32_t FirstRecordTrackIndex(ProjektInfo* project)
{
    if (!project)
        return -1;
    int32_t index = 0;
    for (SiIterator it(project); it.current; it.Advance(), ++index)
        if ((it.current->si_TrackFlags & SIT_RECORD_ARMED) && it.current->si_RecordExclusion == 0)
            return index;
    return -1;
}

int32_t CountArmedTracks(ProjektInfo* project)
{
    int32_t n = 0;
    if (project)
        for (SiIterator it(project); it.current; it.Advance())
            n += (it.current->si_TrackFlags & SIT_RECORD_ARMED) ? 1 : 0;
    return n;
}

SampleInfo* GetDialogRecordTrack(SampleInfo* currentTrack, bool jamWindow, ProjektInfo* project)
{
    if (jamWindow && project)
    {
        const int32_t first = FirstRecordTrackIndex(project);
        int32_t index = 0;
        for (SiIterator it(project); it.current && first >= 0; it.Advance(), ++index)
            if (index == first)
                return it.current;
    }
    return currentTrack;
}

RecordUnit* GetDialogRecordUnit(SampleInfo* currentTrack, ProjektInfo* project)
{
    RecordUnit* unit = GetTrackRecordUnit(project, currentTrack);
    return unit ? unit : GetRecordUnit(0);
}

ProjektInfo* GetJamProject() { return Session().recordRunning.load() ? GetJamWindowProject() : nullptr; }

int64_t GetFreeRecordSamples(ProjektInfo* project, int64_t* totalFree)
{
    char folder[MAX_PATH] = "";
    GetProgramPath(43, folder, MAX_PATH, project);
    const int64_t free = std::max<int64_t>(FileSystemFreeBytes(folder), 0);
    if (totalFree)
        *totalFree = free;
    int32_t frameBytes = 0;
    GetRecordFrameBytes(project, &frameBytes, nullptr, nullptr);
    if (frameBytes <= 0)
        frameBytes = 2;
    return std::max<int64_t>(free / frameBytes - 1048576, 0);
}

int32_t GetRecordLatency(ProjektInfo* project, SampleInfo* track)
{
    int32_t latency = halmora::model::Settings().recordWhilePlayOffset();
    const bool externalSync = (halmora::GetOptionWord(halmora::kSyncOptionWord) & 0x3) != 0;
    if (!InputsAsio() || (externalSync && !InputsOption(5, 0x4000)))
        return latency;
    latency += halmora::GetAsioBufferSize(externalSync ? 4 : 3);
    if (!project || !halmora::GetLowLatencyMonitorMode(project))
        return latency;
    latency += project->pi_LatencyOffset;
    int32_t bufferLatency = 0;
    if (halmora::IsAsioRunning() && (InputsSetting(kSettingMultiCpuExtension) & 0x20))
    {
        bufferLatency = halmora::GetAsioBufferSize(0);
        latency += bufferLatency;
    }
    if (track)
    {
        RecordUnit* unit = GetTrackRecordUnit(project, track);
        if (unit && GetRecordUnitIndex(unit) >= GetRecordInputCount() && GetRecordInputCount() > 0)
            return 0;
        int32_t unitLatency = 0;
        if (halmora::seams::Routing().trackOutputLatency(project, track, &unitLatency))
            latency = unitLatency + bufferLatency;
    }
    return latency;
}

int32_t GetRecordMode()
{
    return InputsOption(1, 0x4) ? Session().selectedRecordMode.load() : 0;
}

int32_t IsAsioQuickPunchMonitoring()
{
    const int32_t id = FindSettingIdByKey("AsioQuickExclusivePunchinMonitoring");
    return InputsOption(1, 0x4) && InputsAsio() && id >= 0 && GetFactorSetting(id) != 0 ? 1 : 0;
}

uint32_t IsPunchStateActive() { return Session().recordStateWord.load() & 0x88; }
uint32_t UsesResampler() { return Session().deviceSpeedOptions.load() & 0x9; }

int32_t IsPunchRecording(ProjektInfo* project, SampleInfo* track, int32_t mode)
{
    if (track)
    {
        if (!(track->si_TrackFlags & 0x300))
            return 0;
        const RecordPunch* punch = InputsPunchOf(project, track);
        if (!punch)
            return 0;
        if (!(punch->rp_State & RU_PUNCH_RECORDING))
            return mode != 0 && (punch->rp_Flags & RU_PUNCH_SHOW_OUTSIDE) ? 1 : 0;
        return mode == 0 || !(punch->rp_Flags & RU_PUNCH_HIDE_INSIDE) ? 1 : 0;
    }
    if (project && (Session().recordStateWord.load() & 0x80))
        for (SiIterator it(project); it.current; it.Advance())
            if (IsPunchRecording(project, it.current, mode))
                return 1;
    Session().recordStateWord.fetch_and(~0x80u);
    return 0;
}

int32_t IsTrackRecording(SampleInfo* track)
{
    if (!track || !Session().recordRunning.load())
        return 0;
    const bool armed = (track->si_TrackFlags & SIT_RECORD_ARMED) != 0;
    if (GetRecordMode() == 0)
        return armed ? 1 : 0;
    const RecordPunch* punch = InputsPunchOf(track->si_Projekt, track);
    if (!punch)
        return 0;
    if (punch->rp_Flags & RU_PUNCH_ALWAYS)
        return armed ? 1 : 0;
    return armed && punch->rp_State == RU_PUNCH_RECORDING ? 1 : 0;
}

int32_t GetMonitoringState(int32_t mode)
{
    if (!InputsOption(3, 0x2) || InputsOption(5, 0x10000))
        return 0;
    const bool recording = Session().recordRunning.load();
    if (!InputsPlaying() && (!recording || Session().postRecording.load()))
        return 1;
    if (!recording)
        return 0;
    const uint32_t state = Session().recordStateWord.load();
    if (InputsOption(1, 0x4))
    {
        if (state & 0x100)
            return 2;
        if ((state & 0x40) || ((mode == 2 || mode == 3) && (state & 0x3800)) || (mode == 0 && (state & 0x800)))
            return 1;
        return 0;
    }
    if (InputsOption(1, 0x8))
        return 0;
    const bool any = InputsOption(1, 0x200) || !InputsPlaying() || InputsOption(4, 0x80000000u) ||
                     InputsOption(8, 0x1000);
    return any ? 1 : 0;
}

int32_t IsTrackInputMonitored(SampleInfo* track, int32_t mode)
{
    if ((mode < 2 && !(Session().sessionFlags.load() & 0x10000000u)) || !InputsOption(4, 0x80000000u) ||
        InputsOption(1, 0x8) || !InputsOption(3, 0x2))
        return 0;
    if (!track)
        return 1;
    if (Session().monitoringLock.load())
        return 0;
    const bool armed = (track->si_TrackFlags & SIT_RECORD_ARMED) != 0;
    if (mode < 2)
    {
        if (track->si_TrackFlags & SIT_MONITOR)
            return 1;
        if (!armed && !((track->si_TrackFlags & 0x10000000u) && track->si_MidiInputSelection > 0))
            return 0;
    }
    else
    {
        if (track->si_RecordExclusion != 0)
            return 0;
        if (track->si_TrackFlags & SIT_MONITOR)
            return 1;
        if (!armed)
            return 0;
    }
    if (GetMonitoringState(mode) == 0)
        return 0;
    if ((mode >= 2 && (mode == 2 || InputsOption(8, 0x1000))) || mode == 0 || (mode < 0 && !InputsPlaying()))
        return 1;
    return InputsOption(1, 0x4) ||
                   (InputsOption(1, 0x200) && (Session().recordRunning.load() || (Session().sessionFlags.load() & 0x10000)))
               ? 1
               : 0;
}

int32_t IsRecordMonitoringActive(int32_t askMode)
{
    ProjektInfo* recorded = Session().recordedProject.load();
    if (!Session().recordRunning.load() || !InputsPlaying() || !recorded || halmora::GetPlayProjekt(0) != recorded)
        return 0;
    const uint32_t state = Session().recordStateWord.load();
    if (InputsOption(1, 0x8))
        return (state & 0x20) ? 1 : 0;
    if (!InputsOption(1, 0x4))
        return InputsOption(1, 0x8 | 0x200) ? 1 : 0;
    return (state & 0x88) || (askMode && GetRecordMode() > 4) ? 1 : 0;
}

int32_t IsMonitoringPlayProject(ProjektInfo* project)
{
    return IsRecordMonitoringActive(1) && project && project == halmora::GetPlayProjekt(0) ? 1 : 0;
}

int32_t NeedsSoftwareMonitoring()
{
    ProjektInfo* monitored = halmora::GetPlayProjekt(0);
    const bool lowLatency = monitored && halmora::GetLowLatencyMonitorMode(monitored) != 0;
    return !Session().monitoringLock.load() && (InputsOption(3, 0x2) || lowLatency) ? 0 : 1;
}

int32_t IsForcedObjectUpdateDue(ProjektInfo* project)
{
    RecordSessionState& s = Session();
    if (InputsOption(3, 0x10000000u) || InputsOption(1, 0x4) || s.postRecording.load())
        return 0;
    const uint32_t now = timeGetTime();
    const uint32_t since = std::max(s.lastObjectUpdate.load(), s.recordStartTime.load());
    bool qualifies = false;
    const int32_t count = GetRecordUnitCount(project);
    for (int32_t i = 0; i < count; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        if (!u->ru_hWaveIn || !(u->ru_SideOn[0] || u->ru_SideOn[1]))
            continue;
        if (!(u->ru_Flags.load() & RU_F_OVERVIEW_EXTENDED) && now - since < 5001)
            return 0;
        if (!s.forcedUpdateLogged.exchange(true))
            WriteLogFile("Record Object Update - ForceUpdate", 0);
        qualifies = true;
    }
    s.lastObjectUpdate.store(now);
    return qualifies ? 1 : 0;
}

int32_t IsRecordObjectUpdateDue(RecordUnit* unit)
{
    RecordSessionState& s = Session();
    if (!unit || s.midiOnly.load())
        return 0;
    int32_t n = std::max(s.recordTrackCount.load(), 1);
    s.recordTrackCount.store(n);
    int64_t step;
    if (InputsSetting(kSettingFastRecordObjectUpdate))
    {
        if (!unit->ru_Proj || (unit->ru_Proj->pi_Kind == 2 && (unit->ru_Proj->pi_Flags & 0x4000000)) ||
            halmora::GetRecordPending() > 0x7fffff)
            return 0;
        step = n > 15 ? unit->ru_SampleRate : unit->ru_SampleRate / 2;
    }
    else
    {
        if (halmora::GetRecordPending() > 0)
            return 0;
        step = static_cast<int64_t>(n / 16 + 1) * unit->ru_SideLen;
    }
    for (int32_t side = 0; side < 2; ++side)
        if (unit->ru_SideOn[side] && unit->ru_Written[side] - unit->ru_UpdateWritten[side] >= step)
            return 1;
    return 0;
}

RecordRange SetUnitRecordRange(ProjektInfo* project, RecordUnit* unit, const RecordRange* range, int32_t rangeMode)
{
    RecordRange r;
    if (range)
        r = *range;
    else
        halmora::seams::Edit().editRange(project, rangeMode, &r.start, &r.end);
    if (project && InputsSetting(kSettingLoopRangeMode) && InputsOption(8, 0x40) && unit &&
        !((unit->ru_Punch[0].rp_Flags | unit->ru_Punch[1].rp_Flags) & RU_PUNCH_KEEP_START))
    {
        const int64_t cursor = project->pi_Cursor;
        if (cursor > r.start && cursor < r.end)
            r.start = cursor;
    }
    if (r.start == r.end && project)
        r.end = project->pi_Length + project->pi_SampleRate;
    if (unit)
    {
        unit->ru_RangeStart = r.start;
        unit->ru_RangeEnd = r.end;
    }
    return r;
}

RecordRange SetUnitPunchRange(ProjektInfo* project, RecordUnit* unit, RecordPunch* out, int64_t preRoll,
                              int32_t rangeMode)
{
    const RecordRange range = SetUnitRecordRange(project, unit, nullptr, rangeMode);
    RecordRange punch;
    if (!InputsOption(8, 0x40))
    {
        halmora::seams::Playback().playRange(&punch.start, &punch.end);
        if (unit)
            unit->ru_StartPos = punch.start;
    }
    else
    {
        // A missing marker stays -1 (no punch point), whatever the pre-roll.
        const int64_t half = preRoll / 2;
        const int64_t in = FindPunchMarkerPosition(project, 0x2000);
        const int64_t outMarker = FindPunchMarkerPosition(project, 0x4000);
        punch.start = in >= 0 ? std::max<int64_t>(in - half, 0) : -1;
        punch.end = outMarker >= 0 ? outMarker + half : -1;
        if (punch.end >= 0 && project && project->pi_RangeInfo.ri_Right != project->pi_RangeInfo.ri_Left)
            punch.end = std::min(punch.end, std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right) + half);
        if (unit && punch.start >= 0)
            unit->ru_StartPos = punch.start;
    }
    if (out)
    {
        out->rp_In = punch.start;
        out->rp_Out = punch.end;
    }
    return range;
}

int32_t IsOpenProject(ProjektInfo* project, int32_t which)
{
    if (((which & 1) && IsProjekt(project)) || ((which & 2) && IsPLProjekt(project)))
        return 1;
    return 0;
}


int32_t CountSampleReferences(ProjektInfo* project, SampleInfo* sample, int32_t id)
{
    if (!project || project->pi_Kind != 2)
        return 0;
    int32_t count = 0;
    for (SiIterator t(project); t.current; t.Advance())
        for (PleIterator o(t.current); o.current; o.Advance())
            if (sample ? o.current->ple_SI == sample : (id ? o.current->ple_Number == id : true))
                ++count;
    return count;
}
