// The per-block punch decision of a record unit's side and the passes it ends: in the toggle
// record mode every block of the input reaches the unit, but only the blocks between a punch-in
// and a punch-out (or one lap of the loop) belong to a take; each pass ends as a take range in
// the take project and an object in the multitrack project. After a punch-out a side writes on
// for the post-record time.
#include "recording/RecordPunch.h"
#include "model/base/ChangeChannel.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordNames.h"

#include "devices/DeviceOptions.h"
#include "osal/seams/AppServices.h"
#include "devices/DeviceServices.h"
#include "formats/MarkerRecords.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/store/SampleRecords.h"
#include "model/waveviews/WaveView.h"
#include "platform/kernel/Time.h"
#include "playback/PlayState.h"
#include "platform/profile/PrivateProfile.h"
#include "model/seams/ManagerServices.h"
#include "devices/LowLatencyMonitor.h"
#include "model/tracks/ObjectOrder.h"
#include "model/tempo/ObjectGeometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace
{
constexpr uint32_t kPunchFlagsToggle = 0x4;
constexpr uint32_t kPunchFlagsLiveInput = 0x8;
constexpr uint32_t kPunchFlagsObjects = 0x400;
constexpr uint32_t kPunchFlagsLatency = 0x4 | 0x200;
constexpr uint32_t kPunchFlags3NoObjectUpdate = 1u << 28;
constexpr uint32_t kPunchFlags7FailStartNoObject = 1u << 20;
constexpr uint32_t kPunchFlags7TakeMarker = 1u << 21;
constexpr uint32_t kPunchFlags8MarkerMode = 0x40;
constexpr uint32_t kPunchFlags10PreRecord = 0x1;
constexpr uint32_t kPunchProjectNoGroups = 0x2000000;
constexpr uint32_t kPunchProjectObjectFlag = 0x80;
constexpr uint32_t kPunchTakeRangeFlag = 0x200;
constexpr uint32_t kPunchLoopPassRange = 0x10000;
constexpr uint32_t kPunchObjectMuted = 0x200080;
constexpr int32_t kPunchSettingSelectRecorded = 243;
constexpr int32_t kPunchUndoRecord = 563;
constexpr int32_t kPunchUndoPunchObject = 578;
constexpr NotifyType kPunchNotifyTakeName = NotifyType::Takes;
constexpr uint32_t kPunchBackColour = 0xC0C0C0;
constexpr uint32_t kPunchDisplayNoPunchRange = 0x8;

// The punch phase: 2 after a punch-in, 4 after a punch ended.
std::atomic<int32_t> g_punchPhase{0};
// How many tracks finished the current pass (the tracks of one pass share a take number).
int32_t g_takePassCounter = 0;
// The "Record" undo step of this recording was taken.
bool g_recordUndoTaken = false;
// The shade counters of the take colours' track slots.
std::array<int32_t, 16> g_passShades{};

bool PunchObjects() { return halmora::OptionBit(1, kPunchFlagsObjects); }
bool PunchToggle() { return halmora::OptionBit(1, kPunchFlagsToggle); }
bool PunchMarkerMode() { return halmora::OptionBit(8, kPunchFlags8MarkerMode); }

int64_t PunchCrossfade(const ProjektInfo* project)
{
    if (!project || !project->pi_AutoCrossfade)
        return 0;
    return static_cast<int64_t>(static_cast<double>(project->pi_SampleRate) * project->pi_AutoCrossfadeLength / 1000.0);
}

int64_t PunchPostRecordFrames(const RecordUnit* unit)
{
    const int32_t ms = halmora::model::Settings().postRecordingLen();
    return int64_t{unit->ru_SampleRate} * std::max(ms, 0) / 1000;
}

int32_t PunchArmedAudioTracks(ProjektInfo* project)
{
    int32_t audio = 0;
    CountRecordTracks(project, 0, &audio, nullptr, nullptr, nullptr);
    return std::max(audio, 1);
}

bool PunchGrouping(ProjektInfo* project)
{
    int32_t audio = 0, midi = 0;
    CountRecordTracks(project, 0, &audio, &midi, nullptr, nullptr);
    return !(project->pi_Flags & kPunchProjectNoGroups) && audio + midi > 1;
}

// Another unit whose side records a pass (with a punch count at most `maxCount` when >= 0).
bool PunchOtherUnitRecords(const RecordUnit* self, int32_t maxCount)
{
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        const RecordUnit* u = GetRecordUnit(i);
        if (u == self || !u->ru_hWaveIn)
            continue;
        if (maxCount >= 0 && u->ru_PunchCount > maxCount)
            continue;
        for (int32_t side = 0; side < 2; ++side)
            if (u->ru_SideOn[side] && u->ru_Punch[side].rp_State == RU_PUNCH_RECORDING)
                return true;
    }
    return false;
}

// Any unit at all whose side records a pass.
bool PunchAnyUnitRecords() { return PunchOtherUnitRecords(nullptr, -1); }

void PunchShowBits(const RecordUnit* unit)
{
    int32_t bits = unit->ru_Bits;
    if (bits == 32 && halmora::IsAsioDeviceMode() && (GetRecordFormatFlags() & kRecordFormat24))
        bits = 24;
    char text[48];
    std::snprintf(text, sizeof text, "%d Bit Recording", bits);
    halmora::seams::App().statusPaneText(2, text, 0x60002);
}

// The take name of a pass: the tracks of one pass share one name and number.
std::string PunchPassName(RecordUnit* unit, bool counts)
{
    ProjektInfo* project = unit->ru_Proj;
    if (!PunchObjects() || !project)
    {
        char text[32];
        std::snprintf(text, sizeof text, "Take%d", unit->ru_TakeNo);
        return text;
    }
    if (GetTakeNameBuffer(project)[0] == 0)
    {
        g_takePassCounter = 0;
        SetTakeNumber(project, 0);
    }
    else if (g_takePassCounter >= PunchArmedAudioTracks(project))
    {
        if (!counts)
            unit->ru_Recorded = 0;
        SetTakeNumber(project, project->pi_TakeNumber + 1);
        g_takePassCounter = 0;
    }
    if (counts)
        ++g_takePassCounter;
    return GetTakeNameBuffer(project);
}

int32_t PunchTrackIndexOf(ProjektInfo* project, const PlayListEntry* object)
{
    int32_t i = 0;
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t), ++i)
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            if (o == object)
                return i;
    return -1;
}

// The take of a side laid as a new object at `start` on `track` with the source window [first, second).
PlayListEntry* PunchInsertObject(RecordUnit* unit, int32_t side, int32_t track, int64_t start, int64_t first,
                                 int64_t second, const char* name, int32_t fadeMode)
{
    ProjektInfo* project = unit->ru_Proj;
    ProjektInfo* take = unit->ru_PI[side];
    const bool stereo = (unit->ru_Mode & RU_MODE_STEREO_TAKE) != 0;
    const int32_t group = stereo ? track % 4 : (track / 2) % 4;
    const uint32_t colour = GetTakeColour(group, g_passShades[static_cast<size_t>(track & 15)]);
    uint32_t flags = (project->pi_Flags & kPunchProjectObjectFlag) ? PLE_F_LOCKED : 0;
    if (halmora::model::Hooks().factorSetting(kPunchSettingSelectRecorded))
        flags |= PLE_F_SELECTED;
    ProjektInfo* previous = GetInsertSourceProjekt();
    const RangeInfo savedRange = take->pi_RangeInfo;
    void* savedTemplate = take->pi_InsertTemplate;
    take->pi_InsertTemplate = nullptr;
    take->pi_RangeInfo.ri_Left = std::max<int64_t>(first, 0);
    take->pi_RangeInfo.ri_Right = second;
    SetInsertSourceProjekt(take);
    PlayListEntry* object = InsertObjectFromWaveProjekt(project, start, track, kPunchBackColour, colour, flags, name, 1,
                                                        nullptr, fadeMode, 0, 0);
    SetInsertSourceProjekt(previous);
    take->pi_RangeInfo = savedRange;
    take->pi_InsertTemplate = savedTemplate;
    return object;
}
} // namespace

int32_t GetPunchPhase() { return g_punchPhase.load(); }

void ResetPunchRecording()
{
    g_punchPhase.store(0);
    g_takePassCounter = 0;
    g_recordUndoTaken = false;
}

void FinishPunchUndo(RecordUnit* unit, int32_t)
{
    if (!unit || !unit->ru_Proj)
        return;
    // MIDI recording (its punch time and event) is not built; the audio passes take their step.
    CreateUndoProjekt(unit->ru_Proj, kPunchUndoPunchObject, 0, 0, nullptr);
    NotifyProjectChanged(unit->ru_Proj, nullptr, kPunchNotifyTakeName, static_cast<NotifySource>(-1));
}

// ---- take objects of a pass ---------------------------------------------------------------------
void CreateTakeObject(RecordUnit* unit, int32_t side, int32_t noGroup, int32_t keepEnd)
{
    if (!unit || side < 0 || side > 1 || (unit->ru_Punch[side].rp_Flags & RU_PUNCH_KEEP_START) || !unit->ru_SI[side])
        return;
    const int64_t stamp = std::time(nullptr);
    unit->ru_TakeNo = std::max(0, GetHighestTakeNumber(unit->ru_PI[side], 0));
    ProjektInfo* project = unit->ru_Proj;
    if (!PunchObjects() || !project)
        return;
    unit->ru_TakeNo = std::max<int32_t>(unit->ru_TakeNo, project->pi_TakeNumber) + 1;
    const int64_t x = PunchCrossfade(project);
    const int64_t latency = halmora::OptionBit(1, kPunchFlagsLatency)
                                ? GetRecordLatency(project, GetTrackByIndex(project, unit->ru_Track[side]))
                                : 0;
    PlayListEntry* object =
        unit->ru_ObjNo[side] ? FindObjectByNumber(project, unit->ru_ObjNo[side]) : nullptr;
    const std::string name = PunchPassName(unit, false);
    int64_t first = unit->ru_ProjLenAtStart[side] + latency;
    int64_t second = unit->ru_RecLen[side];
    if (PunchToggle())
    {
        first = unit->ru_PunchSrc[side] + latency;
        second = unit->ru_PunchDst[side] + latency;
        if (!keepEnd)
            second = std::min(second, unit->ru_RecLen[side] - 8192);
    }
    // While the project plays the object reaches no further than the play position (the pass's
    // whole punch range once the position is well inside it).
    if (halmora::GetPlayStateWords().playing && halmora::GetPlayProjekt(0) == project)
    {
        int64_t play = halmora::GetPlayPosition(project, 0);
        if (halmora::GetLowLatencyMonitorMode(project))
            play -= project->pi_MonitorLatency;
        const RecordPunch& punch = unit->ru_Punch[side];
        const int64_t start = unit->ru_StartPos;
        const bool ranged = project->pi_RangeInfo.ri_Left != project->pi_RangeInfo.ri_Right;
        if (object && play < object->ple_EndZeit - project->pi_SampleRate / 2 && ranged &&
            !(project->pi_DisplayFlags & kPunchDisplayNoPunchRange))
        {
            second = first + (punch.rp_Out - punch.rp_In);
            unit->ru_Punch[side].rp_Flags |= RU_PUNCH_IN_CALL;
        }
        else if (start + (second - first) >= play && start + (second - first) != punch.rp_Out)
            second = std::min(first - 1 + (play - start), unit->ru_RecLen[side]);
    }
    RecordMarkerTemplate& t = unit->ru_PreMarker[side];
    t.rmt_Position = first;
    t.rmt_Flags = 0;
    std::snprintf(t.rmt_Name, sizeof t.rmt_Name, "%s", name.c_str());
    if (second - first <= 0)
        return;
    if (object)
    {
        const int64_t delta = second - object->ple_SourceEnd;
        if (delta > 0)
        {
            const int32_t track = PunchTrackIndexOf(project, object);
            if (track >= 0)
                ClearRecordRange(project, track, unit->ru_PI[side]->pi_Mode, object->ple_EndZeit, object->ple_SourceEnd,
                                 second - x / 2, 0);
            SetObjectEnd(object, object->ple_EndZeit + delta, project);
            halmora::model::PostChange(halmora::model::Change::OfView(
                project, halmora::model::kViewTracks, GetTrackByIndex(project, std::max(track, 0))));
        }
        return;
    }
    int32_t track = unit->ru_Track[side];
    const int64_t start = unit->ru_StartPos;
    const int32_t mode = GetRecordMode();
    if (mode >= 2)
    {
        GetLoopLengthAndTrack(project, start, &track, nullptr, nullptr, mode == 5 ? -1 : start);
        if (track < 0)
            return;
    }
    ClearRecordRange(project, track, unit->ru_PI[side]->pi_Mode, start + x / 2, first + x / 2, second - x / 2, 0);
    object = PunchInsertObject(unit, side, track, start, first, second, name.c_str(), 1);
    if (!object)
        return;
    object->ple_RecordTrack = track;
    object->ple_RecordTime = stamp;
    object->ple_PlayState |= kTakeObjectProtected | kTakeObjectRecording;
    object->ple_RecordPos = start;
    unit->ru_ObjNo[side] = object->ple_Number;
    if (project->pi_AutoCrossfade)
        object->ple_Flags |= PLE_F_CROSSFADE;
    if (!noGroup && PunchGrouping(project))
        object->ple_GroupNumber = GetRecordingGroup(project, start);
}

void MakePassTake(RecordUnit* unit, int32_t s, int32_t noGroup, int32_t final, int32_t groupGiven)
{
    if (!unit || s < 0 || s > 1)
        return;
    ProjektInfo* take = unit->ru_PI[s];
    ProjektInfo* project = unit->ru_Proj;
    if (SampleInfo* sample = unit->ru_SI[s]; sample && unit->ru_Written[s] > sample->si_Length)
        SetSampleSizeAdd(sample, unit->ru_Written[s], 0, 0);
    CreateTakeObject(unit, s, noGroup, 1);
    const int64_t stamp = std::time(nullptr);
    const bool objects = PunchObjects() && project;
    int32_t takeNo = take ? GetHighestTakeNumber(take, 0) : 0;
    if (objects)
        takeNo = std::max(takeNo, GetHighestTakeNumber(project, 0));
    unit->ru_TakeNo = takeNo + 1;
    const int64_t x = objects ? PunchCrossfade(project) : 0;
    const int64_t offset = project && halmora::OptionBit(1, kPunchFlagsLatency)
                               ? GetRecordLatency(project, GetTrackByIndex(project, unit->ru_Track[s]))
                               : 0;
    const int64_t zezPos = unit->ru_StartPos;
    int64_t markerAt = unit->ru_ProjLenAtStart[s] + offset;
    if (PunchToggle())
        markerAt = std::max(markerAt, unit->ru_PunchSrc[s] + offset);
    std::string name = PunchPassName(unit, objects);
    if (halmora::OptionBit(7, kPunchFlags7FailStartNoObject) && unit->ru_FailStartPos > 0)
        name += "FS";
    if (take)
    {
        halmora::formats::AddImportedMarker(take, markerAt, name.c_str());
        NotifyMarkerChanged(take, nullptr, NotifyType::Contents);
    }
    if (halmora::OptionBit(7, kPunchFlags7TakeMarker) && project)
        halmora::formats::AddImportedMarker(project, unit->ru_FailStartPos > 0 ? unit->ru_FailStartPos : zezPos,
                                            name.c_str());

    int64_t start = unit->ru_ProjLenAtStart[s] + offset;
    int64_t end = unit->ru_RecLen[s];
    if (PunchToggle())
    {
        start = unit->ru_PunchSrc[s] + offset;
        end = unit->ru_PunchDst[s] + offset;
    }
    // At a punch-out the block holding the punch point is written right after this.
    const int64_t length = end - start;
    MarkerListEntry* range = nullptr;
    if (take && length > 0)
    {
        range = halmora::formats::AddImportedRange(take, start, end, name.c_str());
        if (range)
        {
            range->mle_Flags |= kPunchTakeRangeFlag;
            NotifyMarkerChanged(take, nullptr, NotifyType::Contents);
        }
    }
    if (!objects || length < 1 || !take)
        return;

    PlayListEntry* object =
        unit->ru_ObjNo[s] ? FindObjectByNumber(project, unit->ru_ObjNo[s]) : nullptr;
    int32_t track = unit->ru_Track[s];
    const int32_t mode = GetRecordMode();
    int64_t loopLength = 0;
    if (object)
    {
        // The pass's object chose its track when it was made: the take list and range follow it.
        track = std::max(PunchTrackIndexOf(project, object), 0);
    }
    else if (mode > 1)
    {
        loopLength = GetLoopLengthAndTrack(project, zezPos + length, &track, nullptr, nullptr, mode == 5 ? -1 : zezPos);
        if (mode != 5)
            loopLength = 0;
        if (track < 0)
            return;
    }
    (void)loopLength; // the loop fill of jam passes waits for loop jamming
    const int64_t timePos = SyncOffsetSamples(take->pi_SampleRate) + zezPos;
    if (range)
    {
        range->mle_RangeKind = MLE_RANGE_TAKE;
        range->mle_TakeValue = timePos;
        range->mle_ChannelPair = track;
        range->mle_TakeReference = stamp;
        range->mle_Flags |= kPunchLoopPassRange;
        if (!object)
            ClearRecordRange(project, track, take->pi_Mode, zezPos + x / 2, start + x / 2, end - x / 2, 0);
    }
    RecordTakeEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    if (unit->ru_SI[s] && unit->ru_SI[s]->si_Extension)
        std::snprintf(entry.file, sizeof entry.file, "%s", unit->ru_SI[s]->si_Extension->ext_FileName);
    entry.takePosition = timePos;
    entry.timeStamp = static_cast<int32_t>(stamp & 0xFFFFFFFF);
    entry.track = track;
    entry.length = length;
    entry.start = start;
    entry.sampleRate = take->pi_SampleRate;
    halmora::seams::Manager().addTakeEntry(project, &entry);
    if (unit->ru_Elapsed == 0)
        unit->ru_Elapsed = length;

    if (!object)
        object = PunchInsertObject(unit, s, track, zezPos, start, end, GetTakeNameBuffer(project), 2);
    else
    {
        object->ple_PlayState &= ~kTakeObjectProtected;
        if (final && object->ple_SI)
        {
            const int64_t frames = take->pi_Length;
            if (frames < object->ple_SourceEnd)
            {
                const int64_t over = object->ple_SourceEnd - frames;
                SetObjectEnd(object, object->ple_EndZeit - over, project);
            }
        }
        const int64_t objectLength = object->ple_EndZeit - object->ple_StartZeit;
        if (object->ple_FadeInLen < x)
            object->ple_FadeInLen = static_cast<LONG>(std::min(x, objectLength / 2));
        if (object->ple_FadeOutLen < x)
            object->ple_FadeOutLen = static_cast<LONG>(std::min(x, objectLength - object->ple_FadeInLen));
        halmora::model::PostChange(halmora::model::Change::OfView(project, halmora::model::kViewTracks,
                                                                  GetTrackByIndex(project, track)));
    }
    if (object)
    {
        object->ple_RecordTrack = track;
        object->ple_RecordTime = stamp;
        object->ple_PlayState &= ~kTakeObjectProtected;
        object->ple_RecordPos = timePos;
        if (mode > 0)
        {
            object->ple_PlayState &= ~kTakeObjectRecording;
            if (mode == 3)
                object->ple_Flags |= kPunchObjectMuted;
        }
        if (project->pi_AutoCrossfade)
            object->ple_Flags |= PLE_F_CROSSFADE;
        if (PunchGrouping(project) && !noGroup && !groupGiven)
            object->ple_GroupNumber = GetRecordingGroup(project, zezPos);
        if (!noGroup)
        {
            RecordPunch& p = unit->ru_Punch[s];
            RecordRange r;
            halmora::seams::Edit().editRange(project, GetRecordRangeMode(), &r.start, &r.end);
            if (r.end > r.start)
            {
                if (!PunchMarkerMode() && r.start < p.rp_In)
                {
                    if (unit->ru_Lead)
                    {
                        RecordSessionState& session = GetRecordSession();
                        session.punchIn.store(std::min(session.punchIn.load(), unit->ru_RangeStart));
                    }
                    if (unit->ru_RangeStart < p.rp_In)
                        p.rp_In = unit->ru_StartPos = unit->ru_RangeStart;
                }
                else
                    p.rp_Flags |= RU_PUNCH_KEEP_START;
            }
        }
    }
    unit->ru_ObjNo[s] = 0;
}

// ---- the per-block decision -------------------------------------------------------------------------
namespace
{
// A step that leaves the block's decision to the steps after it.
constexpr int32_t kPunchGoOn = -1;

// What one call of the per-block decision knows; the steps below share it. The results of the
// steps are the decision's own: 0 writes the block, 1 skips it.
struct PunchBlock
{
    PunchBlock(RecordUnit* unit_, RecordSessionState& session_, int32_t side_, int64_t frames, int32_t advance_,
               int64_t pos_)
        : unit(unit_), p(unit_->ru_Punch[side_]), session(session_), side(side_), n(frames), advance(advance_),
          pos(pos_)
    {
    }
    RecordUnit* unit;
    RecordPunch& p;
    RecordSessionState& session;
    int32_t side;
    int64_t n;
    int32_t advance;
    int64_t pos;
    RecordRange editRange{};
    bool markerMode = false;
    bool loops = false;
    bool forceIn = false;
    bool forceOut = false;
    bool pending = false;
    bool wrapped = false;
    bool passEnded = false;

    bool CrossesLoopEnd() const
    {
        return pos <= unit->ru_RangeEnd && unit->ru_RangeEnd < pos + n && loops && !pending;
    }
    void LoopWrap()
    {
        if (CrossesLoopEnd() && advance)
            unit->ru_Pos = unit->ru_RangeStart - (unit->ru_RangeEnd - pos);
    }
    // Outside a pass only the post-record time after a punch-out is written.
    int32_t PostRecordTime()
    {
        if (p.rp_Countdown > 0)
        {
            p.rp_Countdown -= n;
            return 0;
        }
        return 1;
    }
};

// Live input mode: every block goes into the copy ring; nothing is written until the live
// recording runs.
int32_t PunchLiveInput(RecordUnit* unit, const WAVEHDR* block, int32_t copyBlock, const RecordSessionState& session)
{
    if (!unit->ru_Proj || !halmora::OptionBit(1, kPunchFlagsLiveInput))
        return kPunchGoOn;
    if (copyBlock)
    {
        const int32_t ring = std::min(GetRecordBufferCount(), 9);
        if (unit->ru_CopyIdx >= ring || unit->ru_CopyIdx < 0)
            unit->ru_CopyIdx = 0;
        if (uint8_t* copy = unit->ru_CopyBuf[unit->ru_CopyIdx]; copy && block && block->lpData)
            std::memcpy(copy, block->lpData,
                        std::min<size_t>(static_cast<size_t>(unit->ru_BufLen), block->dwBufferLength));
        if (++unit->ru_CopyIdx >= ring)
            unit->ru_CopyIdx = 0;
    }
    return session.recordStateWord.load() != 32 ? 1 : kPunchGoOn;
}

// The punch commands' requests of the previous block.
void TakePunchRequests(PunchBlock& b)
{
    if (b.p.rp_Flags & RU_PUNCH_IN_REQUEST)
    {
        b.p.rp_Flags &= ~RU_PUNCH_IN_REQUEST;
        b.forceIn = true;
    }
    else if (b.p.rp_Flags & RU_PUNCH_OUT_REQUEST)
    {
        b.p.rp_Flags &= ~RU_PUNCH_OUT_REQUEST;
        b.forceOut = true;
    }
}

// Pending points of the punch commands replace the markers' for this call.
int32_t ApplyPendingPunchPoints(PunchBlock& b)
{
    RecordPunch& p = b.p;
    if (p.rp_PendingIn == -1 && p.rp_PendingOut == -1)
        return (p.rp_Flags & RU_PUNCH_PREPARED) ? 0 : kPunchGoOn;
    if (p.rp_PendingIn != -1)
        p.rp_In = p.rp_PendingIn;
    if (b.markerMode || p.rp_PendingOut != -1)
        p.rp_Out = p.rp_PendingOut;
    if (p.rp_In == -1)
        p.rp_In = b.unit->ru_StartPos;
    else
        b.unit->ru_StartPos = p.rp_In;
    b.pending = true;
    if (p.rp_Flags & RU_PUNCH_SHOW_OUTSIDE)
        b.forceIn = true;
    if (!(p.rp_Flags & RU_PUNCH_ALWAYS))
    {
        p.rp_PendingIn = p.rp_PendingOut = -1;
        b.forceOut = true;
    }
    return kPunchGoOn;
}

// Before a punch-in point exists: marker mode without an in-marker, or the record toggle
// waiting for its punch-in (only the post-record time is written).
int32_t WaitForPunchIn(PunchBlock& b)
{
    RecordUnit* unit = b.unit;
    RecordPunch& p = b.p;
    const uint32_t state = b.session.recordStateWord.load();
    if (b.markerMode && p.rp_In == -1)
    {
        b.LoopWrap();
        if (GetRecordMode() != 0 && (state & 0x88) && unit->ru_Pos > p.rp_Out && p.rp_Out != -1 &&
            p.rp_State != RU_PUNCH_OUT)
            b.forceOut = true;
        else if (!b.forceOut)
            return 1;
    }
    if (b.session.recordRunning.load(std::memory_order_acquire) && (state & 1) && p.rp_State != RU_PUNCH_RECORDING &&
        !b.pending)
    {
        b.LoopWrap();
        return b.PostRecordTime();
    }
    return kPunchGoOn;
}

// Points missing or before the record range take the range's.
void SettlePunchRange(PunchBlock& b)
{
    RecordUnit* unit = b.unit;
    RecordPunch& p = b.p;
    if (p.rp_Out == -1)
        p.rp_Out = unit->ru_RangeEnd;
    if (p.rp_In < unit->ru_RangeStart && unit->ru_RangeStart <= p.rp_Out &&
        (b.markerMode || b.editRange.end > b.editRange.start))
        p.rp_In = unit->ru_StartPos = unit->ru_RangeStart;
}

// The loop end lies in this block: the pass becomes a take, the position goes back a lap.
void EndPassAtLoopEnd(PunchBlock& b)
{
    if (!b.CrossesLoopEnd())
        return;
    RecordUnit* unit = b.unit;
    RecordPunch& p = b.p;
    const int32_t s = b.side;
    if (p.rp_State == RU_PUNCH_RECORDING)
    {
        unit->ru_PunchDst[s] = unit->ru_PunchSrc[s] - p.rp_In + p.rp_Out;
        MakePassTake(unit, s, 0, 0, 0);
        p.rp_State = RU_PUNCH_OUT;
        b.passEnded = true;
        const uint32_t before = b.session.recordStateWord.fetch_and(~(0x4000u | 0x848u));
        SetUnitMonitoring(unit, 0, 0, (before & (0x40u | 0x4000u)) ? 1 : 0);
        if (!PunchOtherUnitRecords(unit, unit->ru_PunchCount))
        {
            FinishPunchUndo(unit, 40);
            b.session.recordStateWord.fetch_or(0x200);
            b.session.recordStateWord.fetch_and(~(0x8000u | 0x10000u));
        }
    }
    const int64_t over = unit->ru_RangeEnd - b.pos;
    if (b.markerMode)
        SetUnitRecordRange(unit->ru_Proj, unit, nullptr, -1);
    if (b.advance)
        unit->ru_Pos = unit->ru_RangeStart - over;
    b.pos = unit->ru_RangeStart - over;
    b.wrapped = true;
}

// The position passed a point while another unit's state asks for the punch.
void ForcePunchFromState(PunchBlock& b)
{
    RecordUnit* unit = b.unit;
    RecordPunch& p = b.p;
    const uint32_t state = b.session.recordStateWord.load();
    if (p.rp_Out == unit->ru_RangeEnd && p.rp_In != -1 && p.rp_In < b.pos)
    {
        if (!(state & 0x88))
        {
            b.forceIn = true;
            b.session.recordStateWord.fetch_or(0x8000);
        }
        else if ((state & 0x8000) && p.rp_State != RU_PUNCH_RECORDING)
            b.forceIn = true;
    }
    else if (p.rp_Out != -1 && p.rp_Out < unit->ru_Pos)
    {
        if (!(state & 0x88))
        {
            if ((state & 0x10000) && p.rp_State == RU_PUNCH_RECORDING)
                b.forceOut = true;
        }
        else
        {
            b.forceOut = true;
            b.session.recordStateWord.fetch_or(0x10000);
        }
    }
}

// Outside the punch range: only the post-record time after a punch-out is written.
int32_t OutsidePunchRange(PunchBlock& b)
{
    RecordUnit* unit = b.unit;
    const RecordPunch& p = b.p;
    if (!((unit->ru_Pos + b.n < p.rp_In || p.rp_Out < unit->ru_Pos) && !b.forceIn && !b.forceOut && !b.wrapped))
        return kPunchGoOn;
    if (!b.pending)
    {
        if (p.rp_Out < unit->ru_Pos)
            b.session.recordStateWord.fetch_and(~0x858u);
        else
            b.session.recordStateWord.fetch_or(0x10);
    }
    return b.PostRecordTime();
}

// Punch-in: the pass starts at the punch point's frame of the take; the whole block is written.
void PunchInStep(PunchBlock& b)
{
    RecordUnit* unit = b.unit;
    RecordPunch& p = b.p;
    const int32_t s = b.side;
    if (!(((b.pos <= p.rp_In && p.rp_In < b.pos + b.n) || b.forceIn) && IsSideTrackArmed(unit, s)))
        return;
    if (halmora::OptionBit(10, kPunchFlags10PreRecord) && halmora::IsAsioDeviceMode() &&
        !(unit->ru_Mode & RU_MODE_EXPORT_WRITER))
        InsertPreRecordData(unit, s);
    unit->ru_PreMarker[s].rmt_Position = 0;
    unit->ru_PunchSrc[s] = std::max<int64_t>(0, p.rp_In - b.pos + unit->ru_RecLen[s]);
    unit->ru_PunchDst[s] = unit->ru_RecLen[s];
    p.rp_State = RU_PUNCH_RECORDING;
    g_punchPhase.store(2);
    const uint32_t before = b.session.recordStateWord.fetch_and(~0x4000u);
    bool force;
    if (!b.pending)
    {
        uint32_t now = b.session.recordStateWord.load();
        while (!b.session.recordStateWord.compare_exchange_weak(now, ((now & ~0x10u) | 0x48u) & ~0x2000u))
        {
        }
        force = !(before & 0x40) || (before & 0x4000);
    }
    else
    {
        b.session.recordStateWord.fetch_or(0x80);
        force = (before & 0x4000) != 0;
    }
    if (b.advance)
    {
        ++unit->ru_PunchCount;
        if (!g_recordUndoTaken)
        {
            CreateUndoProjekt(unit->ru_Proj, kPunchUndoRecord, 0, 0, nullptr);
            g_recordUndoTaken = true;
        }
        PunchShowBits(unit);
    }
    SetUnitMonitoring(unit, 1, 0, force ? 1 : 0);
}

// Punch-out (or a take object update of the pass every 300 ms).
void PunchOutStep(PunchBlock& b)
{
    RecordUnit* unit = b.unit;
    RecordPunch& p = b.p;
    const int32_t s = b.side;
    const int64_t out = p.rp_Out;
    const bool reachesOut =
        unit->ru_Pos <= out && out < unit->ru_Pos + b.n && p.rp_State == RU_PUNCH_RECORDING && !b.passEnded;
    if (b.forceOut || reachesOut)
    {
        // A side that never punched in ends no pass.
        if (p.rp_State == RU_PUNCH_RECORDING)
        {
            unit->ru_PunchDst[s] = out + unit->ru_PunchSrc[s] - p.rp_In;
            if (unit->ru_PunchDst[s] > unit->ru_RecLen[s] && out == unit->ru_Proj->pi_Length)
                unit->ru_PunchDst[s] = unit->ru_RecLen[s];
            MakePassTake(unit, s, b.pending ? 1 : 0, 0, 0);
        }
        p.rp_State = RU_PUNCH_OUT;
        p.rp_Flags &= ~RU_PUNCH_ALWAYS;
        p.rp_Countdown = PunchPostRecordFrames(unit);
        if (!b.pending)
            b.session.recordStateWord.fetch_and(~0x848u);
        SetUnitMonitoring(unit, 0, 0, 0);
        if (!PunchAnyUnitRecords())
        {
            FinishPunchUndo(unit, 96);
            b.session.recordStateWord.fetch_or(0x200);
            PlaceQuickPunchMarkers(unit->ru_Proj, unit->ru_Pos + b.n);
            if (b.session.recordStateWord.load() & 0x4)
            {
                b.session.recordStateWord.fetch_and(~0x4u);
                b.session.recordStateWord.fetch_or(0x1);
            }
            b.session.recordStateWord.fetch_and(~(0x8000u | 0x10000u));
            g_punchPhase.store(4);
        }
    }
    else if (p.rp_State == RU_PUNCH_RECORDING && unit->ru_OverflowCount == 0 &&
             !halmora::OptionBit(3, kPunchFlags3NoObjectUpdate))
    {
        const uint32_t now = timeGetTime();
        if (now - p.rp_UpdateTime > 300)
        {
            if (GetRecordMode() < 2)
                CreateTakeObject(unit, s, b.pending ? 1 : 0, 0);
            p.rp_UpdateTime = now;
        }
    }
}
} // namespace

int32_t PunchStateMachine(RecordUnit* unit, const WAVEHDR* block, int32_t frames, int32_t s, int32_t copyBlock,
                          int32_t advance)
{
    RecordPunch& p = unit->ru_Punch[s];
    RecordSessionState& session = GetRecordSession();
    const int64_t startPos = unit->ru_Pos;
    p.rp_Flags &= ~RU_PUNCH_IN_CALL;

    if (const int32_t r = PunchLiveInput(unit, block, copyBlock, session); r != kPunchGoOn)
        return r;
    if (!unit->ru_Proj || !PunchToggle())
        return 0;
    if (copyBlock)
        ++unit->ru_BlockCount;
    PunchBlock b(unit, session, s, frames, advance, startPos);
    b.editRange = SetUnitPunchRange(unit->ru_Proj, unit, &p, PunchCrossfade(unit->ru_Proj), -1);
    TakePunchRequests(b);
    b.markerMode = PunchMarkerMode();
    if (const int32_t r = ApplyPendingPunchPoints(b); r != kPunchGoOn)
        return r;
    b.loops = !(GetRecordRangeMode() & 8);
    if (const int32_t r = WaitForPunchIn(b); r != kPunchGoOn)
        return r;
    SettlePunchRange(b);
    EndPassAtLoopEnd(b);
    ForcePunchFromState(b);
    if (const int32_t r = OutsidePunchRange(b); r != kPunchGoOn)
        return r;
    PunchInStep(b);
    unit->ru_PunchDst[s] += frames;
    PunchOutStep(b);
    p.rp_Flags &= ~RU_PUNCH_IN_CALL;
    if (unit->ru_Elapsed == 0)
        unit->ru_Elapsed = 1;
    return 0;
}
