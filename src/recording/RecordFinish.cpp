// Finishing a unit's takes: the take projects get their final size, overview and header; in a
// multitrack project with object recording each take becomes an object on its track at the
// record start, the material under it cut away. Discarding shrinks the takes back (a new take
// file goes altogether). Also the room a take makes on its tracks, take colours and groups.
#include "recording/RecordFinish.h"
#include "model/base/ChangeChannel.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordNames.h"

#include "devices/DeviceOptions.h"
#include "edit/ObjectOps.h"
#include "devices/DeviceServices.h"
#include "devices/DiskCache.h"
#include "devices/OverviewBuilder.h"
#include "formats/MarkerRecords.h"
#include "devices/RecordCache.h"
#include "model/base/ExecListOps.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/neighbours/ContentLevelParts.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/EditServices.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/store/WaveHeader.h"
#include "projectio/ProjectLookup.h"
#include "model/program/Notifications.h"
#include "model/waveviews/WaveView.h"
#include "platform/profile/PrivateProfile.h"
#include "model/projects/WaveProjektCommit.h"
#include "model/seams/ManagerServices.h"
#include "model/tracks/ObjectOrder.h"
#include "model/tempo/ObjectGeometry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kFinishFlagsToggle = 0x4;
constexpr uint32_t kFinishFlagsObjects = 0x400;
constexpr uint32_t kFinishFlagsPlayWithRecord = 0x4 | 0x8 | 0x200;
constexpr uint32_t kFinishProjectObjectFlag = 0x80;      // project flag bit 7: into object flag bit 2
constexpr uint32_t kFinishProjectLinkedWave = 0x4000000; // project flag bit 26
constexpr uint32_t kFinishProjectOverviewPending = 0x20000000;
constexpr uint32_t kFinishRecordInUse = 0x1000000;
constexpr uint32_t kFinishMarkerRecorded = 0x40;
constexpr uint32_t kFinishTakeRangeFlag = 0x200;
constexpr uint32_t kFinishFlags7TakeMarker = 1u << 21;
constexpr NotifyType kFinishNotifyMarkers = NotifyType::Contents;
constexpr int32_t kFinishSettingSelectRecorded = 243;
constexpr int32_t kFinishUndoRecord = 563;
constexpr uint32_t kFinishDefaultColour = 0x804000;
constexpr uint32_t kFinishDefaultBackColour = 0xC0C0C0;

// The shade counter of each track slot: it lives for the program's run.
std::array<int32_t, 16> g_shades{};
// The group renumbering prepared for splits at one position.
struct FinishRegroup
{
    bool prepared = false;
    int64_t position = -1;
    int32_t oldGroup = 0;
    int32_t newGroup = 0;
} g_regroup;
// The position the placed take objects start at.
int64_t g_placedPosition = -1;
// Recordings whose takes were kept since the program started.
int32_t g_finishedRecordings = 0;

bool FinishObjectRecording() { return halmora::OptionBit(1, kFinishFlagsObjects); }
bool FinishToggleMode() { return halmora::OptionBit(1, kFinishFlagsToggle); }
bool FinishPlayWithRecord() { return halmora::OptionBit(1, kFinishFlagsPlayWithRecord); }

int32_t FinishGlobalSetting(int32_t id) { return halmora::model::Hooks().factorSetting(id); }

// The project's automatic crossfade in frames (0 when it is off).
int64_t FinishCrossfade(const ProjektInfo* project)
{
    if (!project || !project->pi_AutoCrossfade)
        return 0;
    return static_cast<int64_t>(static_cast<double>(project->pi_SampleRate) * project->pi_AutoCrossfadeLength / 1000.0);
}

int32_t FinishChannels(const SampleInfo* sample) { return sample && (sample->si_Flags & SI_STEREO) ? 2 : 1; }

bool FinishPunchedOutOrIdle(const RecordUnit* unit, int32_t side)
{
    const int32_t state = unit->ru_Punch[side].rp_State;
    return state == 4 || state == 1;
}

// The track whose object list holds the object, with its index.
SampleInfo* FinishTrackOf(ProjektInfo* project, const PlayListEntry* object, int32_t* index)
{
    int32_t i = 0;
    for (ListNode* t = project ? GetHead(&project->pi_Tracks) : nullptr; t; t = GetSucc(t), ++i)
    {
        auto* track = static_cast<SampleInfo*>(t);
        for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
            if (o == object)
            {
                if (index)
                    *index = i;
                return track;
            }
    }
    return nullptr;
}

PlayListEntry* FinishFindObject(ProjektInfo* project, int32_t number)
{
    if (!project || number == 0)
        return nullptr;
    return FindObjectByNumber(project, number);
}

// The frames of a source track that lie beyond the object's source window.
int64_t FinishSourceRoomAfter(const PlayListEntry* object)
{
    const SampleInfo* source = object->ple_SI;
    if (!source)
        return 0;
    const int64_t frames = source->si_Length / FinishChannels(source);
    return std::max<int64_t>(frames - object->ple_SourceEnd, 0);
}

void FinishFadeOutCheck(PlayListEntry* object)
{
    const int64_t length = object->ple_EndZeit - object->ple_StartZeit;
    if (length - object->ple_FadeOutLen < object->ple_FadeInLen)
        object->ple_FadeOutLen = static_cast<LONG>(std::max<int64_t>(0, length - object->ple_FadeInLen));
}

// Cuts the object's head by up to `delta` frames (its take time position moves with it); the
// frames cut.
int64_t FinishCutHead(PlayListEntry* object, int64_t delta)
{
    delta = std::min(delta, object->ple_EndZeit - object->ple_StartZeit - 1);
    if (delta <= 0)
        return 0;
    // The slip answers whether it recomputed the object, not the frames: a head cut moves the
    // source by the whole delta, and the take time position moves with it.
    SlipObjectSource(object, delta);
    if (object->ple_RecordPos >= 0)
        object->ple_RecordPos = std::max<int64_t>(object->ple_RecordPos + delta, 0);
    return delta;
}

// The head of an object that starts inside the cut (or the right part of a split one) moves
// to the cut's end; with a crossfade it overlaps the take by half of it and fades in over it.
void FinishCutHeadTo(PlayListEntry* object, int64_t cutEnd, int64_t x)
{
    int64_t delta = cutEnd - object->ple_StartZeit;
    if (x <= 0)
    {
        if (delta > 0)
            FinishCutHead(object, delta);
    }
    else
    {
        delta -= x / 2;
        FinishCutHead(object, delta);
        object->ple_FadeInLen = static_cast<LONG>(x);
        object->ple_Flags |= PLE_F_CROSSFADE;
    }
    FinishFadeOutCheck(object);
}

void FinishPrepareRegroup(int64_t position, int32_t oldGroup)
{
    if (g_regroup.prepared && g_regroup.position == position)
        return;
    g_regroup.prepared = true;
    g_regroup.position = position;
    g_regroup.oldGroup = oldGroup;
    g_regroup.newGroup = static_cast<SHORT>(halmora::model::FindFreeGroupNumber());
}

// ---- markers, take ranges and the take list (the arranger's and the manager's) ------------------
struct FinishTemplate
{
    int64_t start = 0;
    int64_t end = 0;
    std::string name;
};

void FinishCopyTakeName(ProjektInfo* project, std::string* name)
{
    *name = GetTakeNameBuffer(project);
}

// ---- the take projects -----------------------------------------------------------------------
// A RAM take's overview, built whole from its values (a disk take's grew while recording).
void FinishRamOverview(SampleInfo* take)
{
    SampleInfo* level = take ? take->si_Linked : nullptr;
    if (!level || take->si_Length <= 0 || (take->si_ValueSize != 2 && take->si_ValueSize != 4))
        return;
    const int64_t group = kOverviewBucket * FinishChannels(take);
    constexpr int64_t kChunkGroups = 256;
    std::vector<uint8_t> values(static_cast<size_t>(group * kChunkGroups * take->si_ValueSize));
    VPointer* r = CreateVPointer(take, 0, VP_READ, take->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
    if (!r)
        return;
    const int64_t whole = take->si_Length / group * group;
    for (int64_t first = 0; first < whole; first += group * kChunkGroups)
    {
        const int64_t count = std::min(group * kChunkGroups, whole - first);
        for (int64_t i = 0; i < count; ++i)
        {
            std::memcpy(values.data() + i * take->si_ValueSize, r->vp_Current, static_cast<size_t>(take->si_ValueSize));
            if (first + i + 1 < take->si_Length)
                AdvanceVPointer(r);
        }
        BuildSubSampleForData(take, first, count, values.data());
    }
    FreeVPointer(r, __FILE__, __LINE__);
    BuildSecondOverviewLevel(take, 0, 0);
}

// Length, overview and header of a side's take project once the recording ended.
void FinishTakeProject(RecordUnit* unit, int32_t side)
{
    ProjektInfo* take = unit->ru_PI[side];
    SampleInfo* sample = unit->ru_SI[side];
    if (!take || !sample)
        return;
    // The overview levels follow the take's final size.
    SetSampleSize(sample, unit->ru_Written[side], 0, 0, 0);
    take->pi_Length = unit->ru_RecLen[side];
    if (sample->si_Flags & SI_MEM_RAM)
    {
        if (take->pi_Length > 0)
        {
            FinishRamOverview(sample);
            ++take->pi_Changes;
        }
    }
    else
    {
        // The first level followed the file while recording; the second is made over it now.
        const bool late = halmora::model::Settings().oldSubSampleUpdateAfterRecord();
        if (late && (unit->ru_Flags.load() & RU_F_UPDATE_PENDING) && take->pi_Length > 0)
            halmora::BuildSampleOverview(take, sample, sample->si_Length);
        else
            BuildSecondOverviewLevel(sample, 0, 0);
        take->pi_Flags &= ~kFinishProjectOverviewPending;
        // The record cache kept the header's sizes current; this makes them final.
        SaveWaveHeader(sample, take, 0, 0);
    }
    CommitWaveProjektEdit(take);
}

// Discarding a side: back to its size at the start; a new take file goes altogether.
void FinishDiscardSide(RecordUnit* unit, int32_t side)
{
    ProjektInfo* take = unit->ru_PI[side];
    SampleInfo* sample = unit->ru_SI[side];
    if (!take || !sample)
        return;
    SetSampleSize(sample, unit->ru_SizeAtStart[side], 1, 0, 0);
    take->pi_Length = sample->si_Length / FinishChannels(sample);
    if (unit->ru_Proj)
        if (PlayListEntry* object = FinishFindObject(unit->ru_Proj, unit->ru_ObjNo[side]))
            if (SampleInfo* track = FinishTrackOf(unit->ru_Proj, object, nullptr))
                halmora::edit::DeleteObject(unit->ru_Proj, track, object);
    unit->ru_ObjNo[side] = 0;
    for (int32_t list = 0; list < 2; ++list)
        for (ListNode* n = GetHead(&take->pi_Markers[list]); n;)
        {
            ListNode* next = GetSucc(n);
            auto* m = static_cast<MarkerListEntry*>(n);
            if (list == 0 && ((m->mle_Flags & kFinishMarkerRecorded) || m->mle_Position >= take->pi_Length))
                halmora::formats::RemoveMarker(take, m);
            n = next;
        }
    if (take->pi_Length > 0)
    {
        if (!(sample->si_Flags & SI_MEM_RAM))
            SaveWaveHeader(sample, take, 0, 0);
        return;
    }
    const std::string path = sample->si_Extension ? sample->si_Extension->ext_FileName : "";
    // The caches let go of the take (its queued data, its write handle) before it closes.
    halmora::ReleaseSampleCache(sample);
    take->pi_RecordInUse &= ~kFinishRecordInUse;
    CloseProjekt(take, 1);
    unit->ru_PI[side] = nullptr;
    unit->ru_SI[side] = unit->ru_PeakSI[side] = nullptr;
    unit->ru_SideOn[side] = 0;
    if (!path.empty())
        DeleteSampleFileWithCompanions(path.c_str(), 0, 0);
}

// The object a side's take becomes in the multitrack project (1a.3); null when none.
PlayListEntry* FinishInsertSide(RecordUnit* unit, int32_t side, const FinishTemplate& t, int64_t zezPos,
                                uint32_t colour, uint32_t objectFlags, int64_t maxLength, int32_t groupGiven,
                                int64_t* projectLength)
{
    ProjektInfo* project = unit->ru_Proj;
    ProjektInfo* take = unit->ru_PI[side];
    const int64_t x = FinishCrossfade(project);
    int64_t length = t.end - t.start;
    if (maxLength > 0 && !FinishToggleMode())
        length = std::min(length, maxLength);
    int64_t inProject = length;
    if (take->pi_SampleRate != project->pi_SampleRate && take->pi_SampleRate > 0)
        inProject = static_cast<int64_t>(static_cast<float>(project->pi_SampleRate) / take->pi_SampleRate * length);
    *projectLength = inProject;
    if (inProject <= 0)
        return nullptr;

    PlayListEntry* object = FinishFindObject(project, unit->ru_ObjNo[side]);
    if (FinishToggleMode())
    {
        const bool skip = (FinishPunchedOutOrIdle(unit, side) && !(object && (object->ple_PlayState & kTakeObjectProtected))) ||
                          (unit->ru_Punch[side].rp_Flags & RU_PUNCH_KEEP_START);
        if (!skip)
            MakePassTake(unit, side, (unit->ru_Punch[side].rp_Flags & RU_PUNCH_ALWAYS) ? 1 : 0, 1, groupGiven);
        return nullptr;
    }
    if (object)
    {
        int32_t trackIndex = 0;
        SampleInfo* track = FinishTrackOf(project, object, &trackIndex);
        if (object->ple_PlayState & kTakeObjectGrown)
            UpdateTakeObjects(project, unit, inProject, 1);
        else if (object->ple_StartZeit != zezPos && unit->ru_FailStartPos == -1)
        {
            const int64_t oldStart = object->ple_StartZeit;
            const int64_t from = object->ple_SourceStart, to = object->ple_SourceEnd;
            object->ple_PlayState &= ~kTakeObjectProtected;
            if (track)
                halmora::edit::DeleteObject(project, track, object);
            ClearRecordRange(project, unit->ru_Track[side], take->pi_Mode, oldStart, from, to, 0);
            object = nullptr;
        }
        else if (object->ple_EndZeit - object->ple_StartZeit != inProject)
            SetObjectEnd(object, object->ple_StartZeit + inProject, project);
    }
    if (!object)
    {
        ClearRecordRange(project, unit->ru_Track[side], take->pi_Mode, zezPos + x / 2, t.start + x / 2, t.start + length - x / 2, 0);
        // The take becomes the insert source with the recorded range.
        ProjektInfo* previous = GetInsertSourceProjekt();
        const RangeInfo savedRange = take->pi_RangeInfo;
        void* savedTemplate = take->pi_InsertTemplate;
        take->pi_InsertTemplate = nullptr;
        take->pi_RangeInfo.ri_Left = t.start;
        take->pi_RangeInfo.ri_Right = t.start + length;
        SetInsertSourceProjekt(take);
        object = InsertObjectFromWaveProjekt(project, zezPos, unit->ru_Track[side], kFinishDefaultBackColour, colour,
                                             objectFlags, t.name.c_str(), 1, nullptr, 1, 1, 0);
        SetInsertSourceProjekt(previous);
        take->pi_RangeInfo = savedRange;
        take->pi_InsertTemplate = savedTemplate;
        if (!object)
            return nullptr;
    }
    if (project->pi_AutoCrossfade)
    {
        auto* before = static_cast<PlayListEntry*>(GetPred(object));
        if (before && before->ple_EndZeit > object->ple_StartZeit)
            object->ple_Flags |= PLE_F_CROSSFADE;
    }
    object->ple_RecordTrack = unit->ru_Track[side];
    object->ple_RecordPos = -1;
    object->ple_PlayState &= ~kTakeObjectProtected;
    object->ple_Flags = (object->ple_Flags & ~PLE_F_LOCKED) | ((project->pi_Flags & kFinishProjectObjectFlag) ? PLE_F_LOCKED : 0);
    if (FinishGlobalSetting(kFinishSettingSelectRecorded))
        object->ple_Flags |= PLE_F_SELECTED;
    unit->ru_ObjNo[side] = object->ple_Number;
    return object;
}
} // namespace

// ---- colours and groups ------------------------------------------------------------------------------
uint32_t GetTakeColour(int32_t group, int32_t shade)
{
    const int32_t index = (group * 16 + 20 + shade) & 0xFF;
    const uint8_t* palette = ProgramColourPalette();
    if (!palette)
        return kFinishDefaultColour;
    const uint8_t* e = palette + 4 * index;
    return static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 | static_cast<uint32_t>(e[2]) << 16;
}

void RegroupSplitObjects(ProjektInfo*, PlayListEntry* object)
{
    if (!object || !g_regroup.prepared)
        return;
    object->ple_GroupNumber = static_cast<SHORT>(g_regroup.newGroup);
    for (auto* o = static_cast<PlayListEntry*>(GetSucc(object)); o; o = static_cast<PlayListEntry*>(GetSucc(o)))
    {
        if (o->ple_GroupNumber != g_regroup.oldGroup)
            break;
        o->ple_GroupNumber = static_cast<SHORT>(g_regroup.newGroup + 1);
    }
}

// ---- room for a take ------------------------------------------------------------------------------
void ClearRecordRange(ProjektInfo* project, int32_t firstTrack, int32_t trackCount, int64_t position, int64_t from,
                      int64_t to, int32_t noCrossfade)
{
    if (!project || firstTrack < 0 || trackCount < 1 || firstTrack + trackCount > project->pi_Mode)
        return;
    if (to <= from)
        to = from + 1;
    const int64_t cutEnd = position + (to - from);
    const int64_t x = noCrossfade ? 0 : FinishCrossfade(project);
    for (int32_t i = firstTrack; i < firstTrack + trackCount; ++i)
    {
        SampleInfo* track = GetTrackByIndex(project, i);
        if (!track)
            continue;
        for (ListNode* n = GetHead(&track->si_Objects); n;)
        {
            ListNode* next = GetSucc(n);
            auto* o = static_cast<PlayListEntry*>(n);
            if (o->ple_PlayState & kTakeObjectProtected)
            {
                n = next;
                continue;
            }
            if (o->ple_StartZeit < position - x && o->ple_EndZeit > position)
            {
                // Reaches into the cut from the left.
                PlayListEntry* right = nullptr;
                if (o->ple_EndZeit > cutEnd)
                {
                    const int32_t group = o->ple_GroupNumber;
                    right = halmora::seams::Edit().splitObjectAtPosition(project, track, o, position);
                    if (right && group != 0)
                    {
                        FinishPrepareRegroup(position, group);
                        RegroupSplitObjects(project, right);
                    }
                    if (right)
                        next = GetSucc(right);
                }
                else
                {
                    SetObjectEnd(o, position, project);
                    o->ple_FadeOutLen = 0;
                }
                if (x > 0)
                {
                    const int64_t d = std::min(x / 2, FinishSourceRoomAfter(o));
                    if (d > 0)
                    {
                        SetObjectEnd(o, o->ple_EndZeit + d, project);
                        o->ple_FadeOutLen = static_cast<LONG>(2 * d);
                    }
                }
                if (right)
                    FinishCutHeadTo(right, cutEnd, x);
            }
            else if (o->ple_StartZeit >= position - x && o->ple_StartZeit < cutEnd + x)
            {
                // Starts inside the cut.
                if (o->ple_EndZeit > cutEnd + x)
                    FinishCutHeadTo(o, cutEnd, x);
                else
                    halmora::edit::DeleteObject(project, track, o);
            }
            n = next;
        }
    }
}

// ---- the take objects at the start ------------------------------------------------------------------
void PlaceTakeObjects(RecordUnit* unit, PlayListEntry** out0, PlayListEntry** out1)
{
    if (out0)
        *out0 = nullptr;
    if (out1)
        *out1 = nullptr;
    ProjektInfo* project = unit ? unit->ru_Proj : nullptr;
    if (!project || !FinishObjectRecording() || (unit->ru_Mode & RU_MODE_EXPORT_WRITER))
        return;
    const int64_t x = FinishCrossfade(project);
    unit->ru_TakeNo = std::max(unit->ru_TakeNo, GetHighestTakeNumber(project, 0));
    int64_t offset = unit->ru_Latency;
    if (FinishPlayWithRecord())
        offset += GetRecordLatency(project, nullptr);
    std::string takeName;
    FinishCopyTakeName(project, &takeName);
    std::snprintf(GetTakeNameBuffer(nullptr), 256, "%s", takeName.c_str());
    RecordUnit* lead = GetActiveRecordUnit(project);
    if (!lead)
        lead = unit;
    const int64_t zezPos = lead->ru_StartPos;
    auto windowOf = [&](int32_t side) {
        FinishTemplate t;
        t.name = takeName;
        if (FinishToggleMode())
        {
            t.start = unit->ru_PunchSrc[side] + offset;
            t.end = std::min(unit->ru_PunchDst[side] + offset, unit->ru_RecLen[side]);
        }
        else
        {
            t.start = unit->ru_ProjLenAtStart[side] + offset;
            t.end = unit->ru_RecLen[side];
        }
        return t;
    };
    int32_t shadeSlot = 0;
    for (int32_t side = 0; side < 2; ++side)
    {
        if (!unit->ru_SideOn[side] || !unit->ru_PI[side] || (FinishToggleMode() && FinishPunchedOutOrIdle(unit, side)))
            continue;
        const FinishTemplate t = windowOf(side);
        ClearRecordRange(project, unit->ru_Track[side], unit->ru_PI[side]->pi_Mode, zezPos + x / 2, t.start + x / 2,
                         t.end - x / 2, 0);
        shadeSlot = unit->ru_Track[side];
    }
    const bool stereo = (unit->ru_Mode & RU_MODE_STEREO_TAKE) != 0;
    const int32_t group = stereo ? shadeSlot % 4 : (shadeSlot / 2) % 4;
    const uint32_t colour = GetTakeColour(group, g_shades[static_cast<size_t>(shadeSlot & 15)]);
    const int64_t stamp = std::time(nullptr);
    for (int32_t side = 0; side < 2; ++side)
    {
        ProjektInfo* take = unit->ru_PI[side];
        if (!unit->ru_SideOn[side] || !take)
            continue;
        const FinishTemplate t = windowOf(side);
        if (t.start >= t.end)
            continue;
        if (FinishToggleMode() && FinishPunchedOutOrIdle(unit, side))
        {
            halmora::model::PostChange(halmora::model::Change::OfView(
                project, halmora::model::kViewTracks, GetTrackByIndex(project, unit->ru_Track[side])));
            continue;
        }
        g_placedPosition = zezPos;
        ProjektInfo* previous = GetInsertSourceProjekt();
        const RangeInfo savedRange = take->pi_RangeInfo;
        take->pi_RangeInfo.ri_Left = t.start;
        take->pi_RangeInfo.ri_Right = t.end;
        SetInsertSourceProjekt(take);
        PlayListEntry* object = InsertObjectFromWaveProjekt(project, zezPos, unit->ru_Track[side], kFinishDefaultBackColour,
                                                            colour, 0, takeName.c_str(), 0, nullptr, 1, 0, 0);
        SetInsertSourceProjekt(previous);
        take->pi_RangeInfo = savedRange;
        if (!object)
            continue;
        object->ple_RecordTrack = unit->ru_Track[side];
        object->ple_RecordPos = -1;
        object->ple_RecordTime = stamp;
        unit->ru_ObjNo[side] = object->ple_Number;
        if (project->pi_AutoCrossfade)
            if (auto* before = static_cast<PlayListEntry*>(GetPred(object));
                before && before->ple_EndZeit > object->ple_StartZeit)
                object->ple_Flags |= PLE_F_CROSSFADE;
        (side == 0 ? out0 : out1) ? void(*(side == 0 ? out0 : out1) = object) : void();
    }
}

int64_t GetPlacedTakePosition() { return g_placedPosition; }

// ---- forgotten take objects ---------------------------------------------------------------------
void ReleaseTakeObject(ProjektInfo* project, PlayListEntry* object)
{
    if (!object)
        return;
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* unit = GetRecordUnit(i);
        for (int32_t side = 0; side < 2; ++side)
            if (unit->ru_SideOn[side] && unit->ru_ObjNo[side] == object->ple_Number)
            {
                object->ple_PlayState |= kTakeObjectGrown;
                unit->ru_ObjNo[side] = 0;
                return;
            }
    }
}

// ---- the import ----------------------------------------------------------------------------------
PlayListEntry* ImportRecordedTakes(RecordUnit* unit, int32_t keep, int32_t undo, int32_t nextTake,
                                   PlayListEntry** out0, PlayListEntry** out1, int64_t maxLength, int32_t groupGiven)
{
    if (out0)
        *out0 = nullptr;
    if (out1)
        *out1 = nullptr;
    if (!unit || GetRecordUnitIndex(unit) < 0 || !GetUnitProject(unit) || !(unit->ru_Flags.load() & RU_F_BOUND))
        return nullptr;
    unit->ru_Flags.fetch_and(~RU_F_BOUND);
    const int64_t stamp = std::time(nullptr);
    ProjektInfo* project = unit->ru_Proj;
    const bool objects = FinishObjectRecording() && project;
    // Takes written through a codec writer wait for the format writers; none is made meanwhile.
    if (!keep)
    {
        for (int32_t side = 0; side < 2; ++side)
            if (unit->ru_SideOn[side])
                FinishDiscardSide(unit, side);
        if (objects)
        {
            for (ListNode* n = GetHead(&project->pi_Markers[0]); n;)
            {
                ListNode* next = GetSucc(n);
                if (static_cast<MarkerListEntry*>(n)->mle_Flags & kFinishMarkerRecorded)
                    halmora::formats::RemoveMarker(project, static_cast<MarkerListEntry*>(n));
                n = next;
            }
            ClearObjectMarks(project);
        }
        return nullptr;
    }

    ++g_finishedRecordings;
    int32_t takeNo = 0;
    for (int32_t side = 0; side < 2; ++side)
        if (unit->ru_SideOn[side] && unit->ru_PI[side])
            takeNo = std::max(takeNo, GetHighestTakeNumber(unit->ru_PI[side], 0));
    if (objects)
        takeNo = std::max(takeNo, GetHighestTakeNumber(project, 0));
    unit->ru_TakeNo = takeNo + (nextTake ? 1 : 0);
    if (objects)
        unit->ru_TakeNo = std::max<int32_t>(unit->ru_TakeNo, project->pi_TakeNumber);
    std::string takeName;
    FinishCopyTakeName(project, &takeName);

    // The take projects.
    FinishTemplate templates[2];
    for (int32_t side = 0; side < 2; ++side)
    {
        if (!unit->ru_SideOn[side] || !unit->ru_PI[side])
            continue;
        int64_t offset = unit->ru_Latency;
        if (FinishPlayWithRecord() && project)
            offset += GetRecordLatency(project, GetTrackByIndex(project, unit->ru_Track[side]));
        FinishTemplate& t = templates[side];
        t.name = takeName;
        t.start = unit->ru_ProjLenAtStart[side] + offset;
        t.end = unit->ru_RecLen[side] + offset;
        if (GetRecordSession().postRecording.load())
            t.end = unit->ru_StopLen[side] + offset;
        if (FinishToggleMode())
        {
            t.start = unit->ru_PunchSrc[side] + offset;
            t.end = std::min(unit->ru_PunchDst[side] + offset, unit->ru_RecLen[side] + offset);
        }
        // The take's own marker at the record start.
        if (!(FinishToggleMode() && (FinishPunchedOutOrIdle(unit, side) || unit->ru_Latency > 0)))
            halmora::formats::AddImportedMarker(unit->ru_PI[side], unit->ru_ProjLenAtStart[side] + offset,
                                                takeName.c_str());
        FinishTakeProject(unit, side);
        t.end = std::min(t.end, unit->ru_PI[side]->pi_Length + offset);
        t.start = std::min(t.start, t.end);
    }

    PlayListEntry* made[2] = {nullptr, nullptr};
    PlayListEntry* last = nullptr;
    int64_t zezPos = -1;
    const bool linkedWave = project && project->pi_Kind == PI_KIND_ZEZ && (project->pi_Flags & kFinishProjectLinkedWave);
    if (objects || linkedWave)
    {
        // 1a: the takes into the multitrack project.
        zezPos = halmora::model::ContentEndOfTracks(project, 0);
        int32_t shadeSlot = 0;
        if (project->pi_Kind == PI_KIND_ZEZ && !(project->pi_Flags & kFinishProjectLinkedWave))
            if (RecordUnit* active = GetActiveRecordUnit(project))
                zezPos = active->ru_StartPos;
        int32_t& shade = g_shades[static_cast<size_t>(shadeSlot & 15)];
        const int32_t shadeNow = shade % 16;
        shade = (shade + 1) % 16;
        const bool stereo = (unit->ru_Mode & RU_MODE_STEREO_TAKE) != 0;
        const int32_t group = stereo ? shadeSlot % 4 : (shadeSlot / 2) % 4;
        const uint32_t colour = linkedWave ? kFinishDefaultColour : GetTakeColour(group, shadeNow);
        uint32_t objectFlags = (project->pi_Flags & kFinishProjectObjectFlag) ? PLE_F_LOCKED : 0;
        if (FinishGlobalSetting(kFinishSettingSelectRecorded))
            objectFlags |= PLE_F_SELECTED;
        int64_t projectLength = 0;
        for (int32_t side = 0; side < 2; ++side)
        {
            if (!unit->ru_SideOn[side] || !unit->ru_PI[side])
                continue;
            int64_t length = 0;
            made[side] = FinishInsertSide(unit, side, templates[side], zezPos, colour, objectFlags, maxLength, groupGiven,
                                          &length);
            projectLength = length;
            if (made[side])
            {
                made[side]->ple_RecordTime = stamp;
                last = made[side];
            }
        }
        int64_t end = zezPos + projectLength;
        if (!halmora::OptionBit(1, 0x4 | 0x200) && unit->ru_FailStartPos > 0 && halmora::OptionBit(7, 1u << 20))
            end = unit->ru_Pos;
        if (end > 0)
            unit->ru_TakeEnd = end;
        // The take's marker and range in the multitrack project: asked for, or when the take
        // fills the project's tracks (a take recorded alone).
        ProjektInfo* take0 = unit->ru_PI[0];
        if (halmora::OptionBit(7, kFinishFlags7TakeMarker) ||
            (!halmora::OptionBit(1, 0x4 | 0x200) && take0 && (!unit->ru_SideOn[0] || project->pi_Mode <= take0->pi_Mode)))
        {
            const int64_t at = unit->ru_FailStartPos > 0 ? unit->ru_FailStartPos : zezPos;
            halmora::formats::AddImportedMarker(project, at, takeName.c_str());
            if (MarkerListEntry* range = halmora::formats::AddImportedRange(
                    project, at, halmora::model::ContentEndOfTracks(project, 0), takeName.c_str()))
                range->mle_Flags |= kFinishTakeRangeFlag;
            NotifyMarkerChanged(project, nullptr, kFinishNotifyMarkers);
        }
        ++project->pi_Changes;
        if (undo)
            CreateUndoProjekt(project, kFinishUndoRecord, 0, 0, nullptr);
        ShowRecordedProject(project);
    }
    else
    {
        for (int32_t side = 0; side < 2; ++side)
            if (unit->ru_SideOn[side] && unit->ru_PI[side])
                ShowRecordedProject(unit->ru_PI[side]);
    }

    // Take ranges and the take list.
    for (int32_t side = 0; side < 2; ++side)
    {
        ProjektInfo* take = unit->ru_PI[side];
        if (!unit->ru_SideOn[side] || !take || (FinishToggleMode() && FinishPunchedOutOrIdle(unit, side)) ||
            (unit->ru_Punch[side].rp_Flags & RU_PUNCH_KEEP_START))
            continue;
        const double ratio = objects ? static_cast<double>(static_cast<float>(take->pi_SampleRate) /
                                                           static_cast<float>(std::max<LONG>(project->pi_SampleRate, 1)))
                                     : 1.0;
        RecordTakeEntry entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", templates[side].name.c_str());
        if (unit->ru_SI[side] && unit->ru_SI[side]->si_Extension)
            std::snprintf(entry.file, sizeof entry.file, "%s", unit->ru_SI[side]->si_Extension->ext_FileName);
        entry.takePosition = zezPos < 0 ? -1 : static_cast<int64_t>(static_cast<float>(zezPos * ratio)) +
                                                   SyncOffsetSamples(take->pi_SampleRate);
        if (MarkerListEntry* range = halmora::formats::AddImportedRange(take, templates[side].start, templates[side].end,
                                                                        templates[side].name.c_str()))
        {
            range->mle_Flags |= kFinishTakeRangeFlag;
            if (objects)
            {
                range->mle_RangeKind = MLE_RANGE_TAKE;
                range->mle_TakeValue = entry.takePosition;
                range->mle_TakeReference = stamp;
                range->mle_ChannelPair = unit->ru_Track[side];
            }
        }
        entry.timeStamp = static_cast<int32_t>(stamp & 0xFFFFFFFF);
        entry.track = unit->ru_Track[side];
        entry.sampleRate = take->pi_SampleRate;
        entry.length = templates[side].end - templates[side].start;
        entry.start = templates[side].start;
        NotifyMarkerChanged(take, nullptr, kFinishNotifyMarkers);
        // A wave recording has no take list.
        if (objects)
            halmora::seams::Manager().addTakeEntry(project, &entry);
    }
    if (objects)
        ClearObjectMarks(project);
    if (out0)
        *out0 = made[0];
    if (out1)
        *out1 = made[1];
    return last;
}

int32_t GetFinishedRecordingCount() { return g_finishedRecordings; }

void ClearObjectMarks(ProjektInfo* project)
{
    for (ListNode* t = project ? GetHead(&project->pi_Tracks) : nullptr; t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            static_cast<PlayListEntry*>(o)->ple_PlayState &= ~kTakeObjectRecording;
}
