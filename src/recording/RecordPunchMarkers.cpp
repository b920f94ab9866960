// The punch markers of a project and the punch queries: setting, ordering and finding the "PI" /
// "PO" markers and the quick "Punch In+" / "Punch Out+" pairs, the punch range, driver
// monitoring at the punch points, the loop length and track of the record modes, and the
// pre-record ring placed at the head of a take.
#include "model/base/ChangeChannel.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordNames.h"
#include "recording/RecordPunch.h"

#include "devices/DeviceOptions.h"
#include "devices/WaveOut.h"
#include "model/base/EngineLocks.h"
#include "formats/MarkerRecords.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/seams/ArrangerServices.h"
#include "playback/PlayState.h"
#include "platform/kernel/Time.h"
#include "platform/profile/PrivateProfile.h"
#include "model/projects/MarkerOrder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace
{
constexpr uint32_t kMarkersFlagsToggle = 0x4;
constexpr uint32_t kMarkersFlags8MarkerMode = 0x40;
constexpr uint32_t kMarkersFlags8NoTrackPunchPrepare = 1u << 15;
constexpr uint32_t kMarkersProjectLinkedWave = 0x4000000;
constexpr uint32_t kMarkersLoopObject = 0x40; // object flag bit 6
constexpr int32_t kMarkersUndoPunchMarker = 577;
constexpr int32_t kMarkersSettingNoPunchOnRange = 73;
constexpr int32_t kMarkersSettingLoopRangeMode = 126;
constexpr NotifyType kMarkersNotifyMarkers = NotifyType::Contents;
constexpr NotifyType kMarkersNotifyPunch = NotifyType::Moved;

// The record engine's range mode: 8 outside the loop record modes (no loop passes).
std::atomic<int32_t> g_recordRangeMode{8};
std::atomic<uint32_t> g_jamLoopDeleteTime{0};
std::atomic<double> g_jamAccompanimentTempo{-1.0};

bool MarkersToggle() { return halmora::OptionBit(1, kMarkersFlagsToggle); }
bool MarkersMarkerMode() { return halmora::OptionBit(8, kMarkersFlags8MarkerMode); }
int32_t MarkersSetting(int32_t id) { return halmora::model::Hooks().factorSetting(id); }

bool MarkersPlaying(const ProjektInfo* project)
{
    return halmora::GetPlayStateWords().playing && halmora::GetPlayProjekt(0) == project;
}

int64_t MarkersRangeStart(const ProjektInfo* p) { return std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right); }
int64_t MarkersRangeEnd(const ProjektInfo* p) { return std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right); }
bool MarkersRangeEmpty(const ProjektInfo* p) { return p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right; }

// A marker moved to a new position takes its place in the list again.
void MarkersMove(ProjektInfo* project, MarkerListEntry* marker, int64_t position)
{
    marker->mle_Position = position;
    marker->mle_End = position;
    RemoveLocked(marker, &project->pi_MarkerCount[0], 0);
    InsertMarkerSorted(project, marker, 0);
}

void MarkersRepaint(ProjektInfo* project, NotifyType kind)
{
    NotifyMarkerChanged(project, nullptr, kind);
    halmora::model::PostChange(
        halmora::model::Change::OfView(project, halmora::model::kViewWindow, nullptr, 0, 0));
}

bool MarkersRecording() { return GetRecordSession().recordRunning.load(std::memory_order_acquire); }

// The objects of a track overlapping [from, to), first one.
PlayListEntry* MarkersObjectIn(SampleInfo* track, int64_t from, int64_t to)
{
    for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
    {
        auto* object = static_cast<PlayListEntry*>(o);
        if (object->ple_StartZeit <= to && object->ple_EndZeit > from)
            return object;
    }
    return nullptr;
}
} // namespace

// ---- finding markers ------------------------------------------------------------------------------
MarkerListEntry* FindMarkerByType(ProjektInfo* project, uint32_t typeBits)
{
    for (ListNode* n = project ? GetHead(&project->pi_Markers[0]) : nullptr; n; n = GetSucc(n))
        if (static_cast<MarkerListEntry*>(n)->mle_Flags & typeBits)
            return static_cast<MarkerListEntry*>(n);
    return nullptr;
}

MarkerListEntry* FindMarkerBeforeByType(ProjektInfo* project, uint32_t typeBits, int64_t position)
{
    for (ListNode* n = project ? GetTail(&project->pi_Markers[0]) : nullptr; n; n = GetPred(n))
    {
        auto* m = static_cast<MarkerListEntry*>(n);
        if ((m->mle_Flags & typeBits) && m->mle_Position <= position)
            return m;
    }
    return nullptr;
}

int64_t FindPunchMarkerPosition(ProjektInfo* project, uint32_t typeBits)
{
    const MarkerListEntry* m = FindMarkerByType(project, typeBits);
    return m ? m->mle_Position : -1;
}

// ---- setting markers -------------------------------------------------------------------------------
MarkerListEntry* SetPunchMarker(ProjektInfo* project, int32_t which, int64_t position)
{
    if (!project)
        return nullptr;
    const bool playing = MarkersPlaying(project);
    if (which & (kSetQuickPunchIn | kSetQuickPunchOut))
    {
        const bool out = (which & kSetQuickPunchOut) != 0;
        if (position < 0)
        {
            if (playing)
                position = halmora::GetPlayPosition(project, 0);
            else if (out && !MarkersRangeEmpty(project))
                position = MarkersRangeEnd(project);
            else
                position = MarkersRangeStart(project);
        }
        MarkerListEntry* marker = halmora::formats::AddImportedMarker(project, position, out ? "Punch Out+" : "Punch In+");
        if (marker)
            marker->mle_Flags2 &= ~MLE_F2_IMPORTED;
        MarkersRepaint(project, kMarkersNotifyMarkers);
        if (!MarkersRecording())
            CreateUndoProjekt(project, kMarkersUndoPunchMarker, 0, 0, nullptr);
        return marker;
    }
    const bool setIn = (which & kSetPunchIn) != 0;
    const bool setOut = (which & kSetPunchOut) != 0;
    if (setIn && setOut)
        return nullptr;
    if (!setIn && !setOut)
        return nullptr;
    if (position < 0)
    {
        if (playing)
        {
            int64_t offset = 0;
            if (project->pi_AutoCrossfade)
                offset = int64_t{project->pi_AutoCrossfadeLength} * project->pi_SampleRate / 1000 / 2;
            position = halmora::GetPlayPosition(project, 0) + (setIn ? offset : -offset);
        }
        else
            position = setIn ? MarkersRangeStart(project) : MarkersRangeEnd(project);
    }
    // A punch-in after the punch-out (or a punch-out before the punch-in) takes the other's place.
    if (setIn)
    {
        if (MarkerListEntry* out = FindMarkerByType(project, kPunchOutMarker); out && out->mle_Position <= position)
            halmora::formats::RemoveMarker(project, out);
    }
    else if (MarkerListEntry* in = FindMarkerByType(project, kPunchInMarker); in && in->mle_Position >= position)
        halmora::formats::RemoveMarker(project, in);
    const uint32_t kind = setIn ? kPunchInMarker : kPunchOutMarker;
    MarkerListEntry* marker = FindMarkerByType(project, kind);
    if (marker)
        MarkersMove(project, marker, position);
    else
    {
        marker = halmora::formats::AddImportedMarker(project, position, setIn ? "PI" : "PO");
        if (marker)
        {
            marker->mle_Flags2 &= ~MLE_F2_IMPORTED;
            marker->mle_Flags |= kind;
            NotifyMarkerChanged(project, marker, kMarkersNotifyMarkers);
        }
    }
    FixPunchMarkerOrder(project);
    MarkersRepaint(project, kMarkersNotifyPunch);
    RecordSessionState& session = GetRecordSession();
    if (MarkersToggle() && MarkersRecording() && playing && !(session.recordStateWord.load() & 1))
    {
        if (setIn)
            session.recordStateWord.fetch_or(0x40);
        else
            session.recordStateWord.fetch_and(~(0x40u | 0x800u));
        SetAllUnitsMonitoring(setIn ? 1 : 0, 0);
    }
    if (!MarkersRecording())
        CreateUndoProjekt(project, kMarkersUndoPunchMarker, 0, 0, nullptr);
    return marker;
}

void FixPunchMarkerOrder(ProjektInfo* project)
{
    if (!project || project->pi_Kind != PI_KIND_ZEZ)
        return;
    MarkerListEntry* in = FindMarkerByType(project, kPunchInMarker);
    MarkerListEntry* out = FindMarkerByType(project, kPunchOutMarker);
    if (!in || !out || out->mle_Position >= in->mle_Position)
        return;
    out->mle_Flags = (out->mle_Flags & ~kPunchOutMarker) | kPunchInMarker;
    SetMarkerName(out, "PI");
    in->mle_Flags = (in->mle_Flags & ~kPunchInMarker) | kPunchOutMarker;
    SetMarkerName(in, "PO");
}

void UpdatePunchMonitoring(ProjektInfo* project)
{
    if (!project || !MarkersToggle() || !MarkersMarkerMode() || !MarkersRecording() || !MarkersPlaying(project))
        return;
    RecordSessionState& session = GetRecordSession();
    const bool monitoring = session.driverMonitoring.load();
    const int64_t position = halmora::GetPlayPosition(project, 0);
    const int64_t in = FindPunchMarkerPosition(project, kPunchInMarker);
    const int64_t out = FindPunchMarkerPosition(project, kPunchOutMarker);
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        RecordUnit* unit = GetRecordUnit(i);
        if (!unit->ru_hWaveIn)
            continue;
        const uint32_t state = session.recordStateWord.load();
        if (in >= 0 && out >= 0 && position >= in && position < out && state != 0 && !(state & 1) && !monitoring)
        {
            session.recordStateWord.fetch_or(0x40);
            session.recordStateWord.fetch_and(~0x4000u);
            SetUnitMonitoring(unit, 1, 0, 0);
        }
        else if (out >= 0 && position >= out && position > in && monitoring)
        {
            session.recordStateWord.fetch_and(~(0x40u | 0x800u | 0x4000u));
            SetUnitMonitoring(unit, 0, 0, 0);
        }
    }
}

void PlaceQuickPunchMarkers(ProjektInfo* project, int64_t position)
{
    if (!project)
        return;
    const bool rangeAllowed = !MarkersRangeEmpty(project) && !MarkersSetting(kMarkersSettingNoPunchOnRange);
    if (!MarkersMarkerMode())
    {
        if (rangeAllowed)
        {
            GetRecordSession().punchIn.store(MarkersRangeStart(project));
            GetRecordSession().punchOut.store(MarkersRangeEnd(project));
        }
        return;
    }
    MarkerListEntry* a = nullptr;
    MarkerListEntry* b = nullptr;
    for (ListNode* n = GetHead(&project->pi_Markers[0]); n; n = GetSucc(n))
    {
        auto* m = static_cast<MarkerListEntry*>(n);
        if (m->mle_Position < position)
            continue;
        if (m->mle_Flags & kPunchInMarker)
            return;
        if (!m->mle_Name)
            continue;
        if (!a && strcasecmp(m->mle_Name, "Punch In+") == 0)
            a = m;
        else if (a && strcasecmp(m->mle_Name, "Punch Out+") == 0)
        {
            b = m;
            break;
        }
    }
    const int64_t aAt = a ? a->mle_Position : -1;
    const int64_t bAt = b ? b->mle_Position : -1;
    if (a)
        SetPunchMarker(project, kSetPunchIn, aAt);
    if (b)
        SetPunchMarker(project, kSetPunchOut, bAt);
    if (!rangeAllowed)
        return;
    const int64_t start = MarkersRangeStart(project), end = MarkersRangeEnd(project);
    const int64_t p = FindPunchMarkerPosition(project, kPunchInMarker);
    const int64_t q = FindPunchMarkerPosition(project, kPunchOutMarker);
    if (p >= 0)
    {
        if ((q < 0 && end >= p) || (end >= p && q >= start))
            return;
    }
    else if (q >= 0 && q >= start)
        return;
    SetPunchMarker(project, kSetPunchIn, start);
    SetPunchMarker(project, kSetPunchOut, end);
}

int32_t GetPunchRangeForDisplay(ProjektInfo* project, int64_t* outIn, int64_t* outOut)
{
    const uint32_t state = GetRecordSession().recordStateWord.load();
    if (state == 0 || (state & 1))
        return 0;
    if (outIn)
        *outIn = -1;
    if (outOut)
        *outOut = -1;
    if (MarkersMarkerMode())
    {
        if (outIn)
            *outIn = FindPunchMarkerPosition(project, kPunchInMarker);
        if (outOut)
            *outOut = FindPunchMarkerPosition(project, kPunchOutMarker);
    }
    else if (MarkersPlaying(project))
    {
        if (outIn)
            *outIn = GetRecordSession().punchIn.load();
        if (outOut)
            *outOut = GetRecordSession().punchOut.load();
    }
    return 1;
}

// ---- queries ---------------------------------------------------------------------------------------
int32_t IsInPunchRange(ProjektInfo* project, int64_t position, int32_t useLoopRangeMode)
{
    if (!project)
        return 0;
    RecordUnit scratch{};
    RecordPunch punch;
    int32_t mode = -1;
    if (useLoopRangeMode && MarkersSetting(kMarkersSettingLoopRangeMode))
        mode = GetRecordRangeMode();
    SetUnitPunchRange(project, &scratch, &punch, 0, mode);
    const int64_t out = punch.rp_Out == -1 ? scratch.ru_RangeEnd : punch.rp_Out;
    int64_t in = punch.rp_In;
    if (in < scratch.ru_RangeStart && scratch.ru_RangeStart <= out)
        in = scratch.ru_RangeStart;
    const uint32_t state = GetRecordSession().recordStateWord.load();
    return state != 0 && !(state & 1) && in >= 0 && in <= position && position + 1024 < out ? 1 : 0;
}

int32_t IsPunchRecordingProject(ProjektInfo* project)
{
    if (!project || project->pi_Kind != PI_KIND_ZEZ || (project->pi_Flags & kMarkersProjectLinkedWave) || !MarkersToggle())
        return 0;
    const RecordSessionState& session = GetRecordSession();
    if (!session.recordRunning.load() && !session.waitingForSync.load())
        return 0;
    if (session.recordStateWord.load() & 0x6)
        return 1;
    return IsPunchRecording(project, nullptr, 0) ? 1 : 0;
}

int32_t IsPrepareAllTracksForPunch() { return halmora::OptionBit(8, kMarkersFlags8NoTrackPunchPrepare) ? 0 : 1; }

int32_t IsPlainRecordMode() { return GetRecordMode() == 0 ? 1 : 0; }

int32_t IsQuickPunchMonitoringOff() { return IsAsioQuickPunchMonitoring() ? 0 : 1; }

void SetLoopRangeForRecord(ProjektInfo* project)
{
    const int32_t mode = GetRecordMode();
    if (mode != 3 && mode != 4)
    {
        g_recordRangeMode.store(8);
        return;
    }
    g_recordRangeMode.store(0);
    if (project && project->pi_LoopRange.ri_Left != project->pi_LoopRange.ri_Right &&
        MarkersSetting(kMarkersSettingLoopRangeMode))
    {
        project->pi_RangeInfo.ri_Left = std::min(project->pi_LoopRange.ri_Left, project->pi_LoopRange.ri_Right);
        project->pi_RangeInfo.ri_Right = std::max(project->pi_LoopRange.ri_Left, project->pi_LoopRange.ri_Right);
        NotifyCursorMoved(project, project->pi_RangeInfo.ri_Left, 0);
    }
}

int32_t GetRecordRangeMode() { return g_recordRangeMode.load(); }

int32_t GetJamQuantizeMode()
{
    if (GetRecordMode() != 5)
        return 5;
    return static_cast<int32_t>(
        GetPrivateProfileIntA("Brevanta", "JamQuantizeMode", 3, halmora::model::SettingsProgramProfile()));
}

void SetJamLoopDeleteTime(uint32_t milliseconds) { g_jamLoopDeleteTime.store(milliseconds); }
void SetJamAccompanimentTempo(double tempo) { g_jamAccompanimentTempo.store(tempo); }

int64_t GetLoopLengthAndTrack(ProjektInfo* project, int64_t position, int32_t* outTrack, PlayListEntry** outLoopObject,
                              double* outTempo, int64_t searchFrom)
{
    int32_t trackOut = -1;
    if (outLoopObject)
        *outLoopObject = nullptr;
    const uint32_t deleted = g_jamLoopDeleteTime.load();
    if (!project || (deleted != 0 && timeGetTime() - deleted < 500))
    {
        if (outTrack)
            *outTrack = -1;
        return 0;
    }
    const int32_t rate = std::max<int32_t>(project->pi_SampleRate, 1);
    const int32_t rec = FirstRecordTrackIndex(project);
    int64_t loopLength = 0;
    int32_t free1 = -1, free2 = -1, index = 0;
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t), ++index)
    {
        if (index == rec)
            continue;
        auto* track = static_cast<SampleInfo*>(t);
        const int64_t from = searchFrom >= 0 && searchFrom < position ? searchFrom : position;
        PlayListEntry* object = MarkersObjectIn(track, from, position);
        if (!object)
        {
            if (free1 < 0)
                free1 = index;
            if (free2 < 0 && index > rec)
                free2 = index;
            continue;
        }
        // The first loop object on a track that is heard gives the loop length.
        if (loopLength == 0 && (object->ple_Flags & kMarkersLoopObject) && !(track->si_TrackFlags & SIT_MUTE))
        {
            loopLength = object->ple_LoopEnd - object->ple_LoopStart;
            if (outLoopObject)
                *outLoopObject = object;
        }
    }
    if (free2 >= 0)
        trackOut = free2;
    else if (free1 >= 0)
        trackOut = free1;
    else
        trackOut = project->pi_Mode == rec + 2 ? -1 : project->pi_Mode - 2;
    char text[32] = "";
    GetPrivateProfileStringA("Brevanta", "JamBPM", "0", text, sizeof text, halmora::model::SettingsProgramProfile());
    double tempo = std::atof(text);
    if (loopLength == 0 && tempo > 1.0)
        loopLength = static_cast<int64_t>(rate * 60.0 / tempo);
    if (g_jamAccompanimentTempo.load() > 1.0)
        tempo = g_jamAccompanimentTempo.load();
    double loopTempo = 0.0;
    if (loopLength > 0)
    {
        loopTempo = rate * 60.0 / static_cast<double>(loopLength);
        while (loopTempo < 80.0)
            loopTempo *= 2.0;
        while (loopTempo > 160.0)
            loopTempo /= 2.0;
    }
    switch (GetJamQuantizeMode())
    {
    case 3:
        if (tempo > 1.0 || loopTempo > 1.0)
            loopLength = static_cast<int64_t>(rate * 60.0 / (tempo > 1.0 ? tempo : loopTempo) * 4.0);
        break;
    case 4:
        if (tempo > 1.0 || loopTempo > 1.0)
            loopLength = static_cast<int64_t>(rate * 60.0 / (tempo > 1.0 ? tempo : loopTempo));
        break;
    case 5:
        loopLength = 0;
        break;
    default:
        break;
    }
    if (outTempo)
        *outTempo = tempo < 1.0 && loopTempo > 1.0 ? -loopTempo : tempo;
    if (outTrack)
        *outTrack = trackOut;
    return loopLength;
}

// ---- pre-recording ---------------------------------------------------------------------------------
namespace
{
// The ring's bytes as bytes of the take's format (halved for a unit that splits its input).
int64_t PreRecordTakeBytes(const RecordUnit* unit, const SampleInfo* take, int64_t bytes, bool split)
{
    int64_t converted = bytes;
    if (take->si_Bits > 16)
    {
        if (unit->ru_Format == 4)
            converted = bytes / 3 * 4;
        else if (unit->ru_Format == 0)
            converted = bytes * 2;
    }
    else if (unit->ru_Format == 4)
        converted = bytes / 3 * 2;
    else if (unit->ru_Format == 5)
        converted = bytes / 2;
    return split ? converted / 2 : converted;
}
} // namespace

void InsertPreRecordData(RecordUnit* unit, int32_t side)
{
    if (!unit || side < 0 || side > 1 || !unit->ru_PreBuf || unit->ru_PreFill.load() <= 0)
        return;
    if (unit->ru_PreStart[side] != -1 || !unit->ru_PI[side] || !unit->ru_SI[side] || !(unit->ru_Mode & RU_MODE_DISK) ||
        unit->ru_RecLen[side] != unit->ru_ProjLenAtStart[side])
        return;
    if (unit->ru_PreMark >= 0 && unit->ru_PreMark == unit->ru_PreWrite.load())
    {
        // The writer's skipped block is passed over (under the device lock the writer takes too).
        LockListAccess lock(true, halmora::kDeviceLock);
        int32_t next = unit->ru_PreMark + unit->ru_PreMarkLen;
        if (next >= unit->ru_PreSize)
            next = 0;
        unit->ru_PreWrite.store(next);
        unit->ru_PreMark = -1;
    }
    SampleInfo* take = unit->ru_SI[side];
    const int64_t bytes = PreRecordTakeBytes(unit, take, unit->ru_PreFill.load(), unit->ru_Sides > 1);
    unit->ru_PrePos[side] = unit->ru_ProjLenAtStart[side];
    unit->ru_PreStart[side] = unit->ru_FilePos[side];
    unit->ru_FilePos[side] += bytes;
    unit->ru_Written[side] += bytes / (take->si_Bits > 16 ? 4 : 2);
    if (unit->ru_Written[side] > take->si_Length)
    {
        const int32_t channels = (unit->ru_Mode & RU_MODE_STEREO_TAKE) ? 2 : 1;
        SetSampleSizeAdd(take, unit->ru_Written[side], 0, 0);
        const int64_t frames = unit->ru_Written[side] / channels;
        unit->ru_PI[side]->pi_Length = frames;
        unit->ru_RecLen[side] = unit->ru_ProjLenAtStart[side] = frames;
        char name[300];
        std::snprintf(name, sizeof name, "%s PreRecord", GetTakeNameBuffer(unit->ru_Proj));
        name[256] = 0;
        halmora::formats::AddImportedMarker(unit->ru_PI[side], unit->ru_PrePos[side], name);
    }
}

int32_t FlushPreRecord(RecordUnit* unit)
{
    if (!unit || !unit->ru_PreBuf)
        return 0;
    const bool pending[2] = {unit->ru_SideOn[0] && unit->ru_PreStart[0] != -1,
                             unit->ru_SideOn[1] && unit->ru_PreStart[1] != -1};
    const int32_t fill = unit->ru_PreFill.load();
    if ((!pending[0] && !pending[1]) || fill <= 0)
        return 0;
    int32_t oldest = unit->ru_PreWrite.load() - fill;
    if (oldest < 0)
        oldest += unit->ru_PreSize;
    const int32_t piece = std::min({unit->ru_BufLen, fill, unit->ru_PreSize - oldest});
    const int32_t lead = pending[0] ? 0 : 1;
    const int64_t converted = unit->ru_SI[lead] ? PreRecordTakeBytes(unit, unit->ru_SI[lead], piece, false) : piece;
    WAVEHDR substitute{};
    substitute.lpData = reinterpret_cast<LPSTR>(unit->ru_PreBuf + oldest);
    substitute.dwBufferLength = static_cast<DWORD>(piece);
    substitute.dwBytesRecorded = static_cast<DWORD>(piece);
    int64_t filePos[2], written[2], recLen[2];
    const int64_t pos = unit->ru_Pos;
    for (int32_t s = 0; s < 2; ++s)
    {
        filePos[s] = unit->ru_FilePos[s];
        written[s] = unit->ru_Written[s];
        recLen[s] = unit->ru_RecLen[s];
        if (pending[s])
        {
            unit->ru_FilePos[s] = unit->ru_PreStart[s];
            unit->ru_Written[s] = 0;
        }
    }
    // A write failure is not passed on: the piece counts as moved.
    if (unit->ru_Sides == 1)
        WriteRecordBlockSingle(unit, &substitute, 1);
    else
        WriteRecordBlockSplit(unit, &substitute, pending[0] ? 1 : 0, pending[1] ? 1 : 0, 1);
    unit->ru_PreFill.fetch_sub(piece);
    const bool empty = unit->ru_PreFill.load() <= 0;
    for (int32_t s = 0; s < 2; ++s)
    {
        unit->ru_FilePos[s] = filePos[s];
        unit->ru_Written[s] = written[s];
        unit->ru_RecLen[s] = recLen[s];
        if (pending[s])
            unit->ru_PreStart[s] = empty ? -1 : unit->ru_PreStart[s] + (unit->ru_Sides > 1 ? converted / 2 : converted);
    }
    unit->ru_Pos = pos;
    return 1;
}
