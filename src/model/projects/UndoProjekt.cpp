#include "model/projects/UndoProjekt.h"
#include "model/projects/UndoGroup.h"
#include "model/base/ChangeChannel.h"
#include "model/projects/WaveUndo.h"
#include "model/tracks/SampleLife.h"
#include "model/tracks/TrackRecordNames.h"
#include "model/tracks/TrackLike.h"

#include "model/projects/ProjektClose.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/CurveRecords.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DockingServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/ManagerServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/SampleRecords.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/DiscServices.h"
#include "formats/Broadcast.h"
#include "model/store/seams/RecordingServices.h"
#include "model/tempo/TempoMap.h"
#include "model/tracks/ObjectOrder.h"
#include "model/tracks/ObjectRecords.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace undo_detail
{
constexpr int32_t kTargetTextSize = 4096;
constexpr int32_t kSettingClipstoreUndo = 132;
constexpr DWORD kCurveMask = 0x11006F9E;
constexpr DWORD kChannelKeepsData = 1u << 17;
constexpr NotifyType kNotifyUndoStart = NotifyType::UndoStart;
constexpr NotifyType kNotifyUndoTracks = NotifyType::Tracks;
constexpr NotifyType kNotifyUndoDone = NotifyType::Tempo;
constexpr int32_t kCommandUngroup = 32813;
constexpr LONG kNewTrackSerial = -2;
constexpr UINT kUndoBoxOk = 0; // a box with the OK button alone

// Program-wide: what the last step was made for, so the next one can merge with it.
struct MergeMemory
{
    int32_t label;
    int32_t key;
    uint32_t time;
    const void* target;
    char text[kTargetTextSize];
};
MergeMemory g_merge{};

// "HH:MM:SS" of the local time (9 bytes with the terminator).
void UndoTimeOfDay(char* buffer)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(buffer, 9, "%02d:%02d:%02d", local.tm_hour % 100, local.tm_min % 100, local.tm_sec % 100);
}

// What other subsystems keep of a project and undo copies into a step and back: the
// broadcast-wave data, the take table, the clip-store table and the effect managers.
void CopyStepExtras(ProjektInfo* target, ProjektInfo* source, DWORD what)
{
    if (what & halmora::model::UNDO_EXTRA_BEXT)
        FillBextChunk(source, target);
    if (what & halmora::model::UNDO_EXTRA_TAKES)
        halmora::seams::Manager().copyTakeTable(target, source);
    if (what & halmora::model::UNDO_EXTRA_CLIPSTORE)
        halmora::seams::Manager().copyClipStoreTable(target, source);
    if (what & halmora::model::UNDO_EXTRA_MANAGERS)
        CopyEffectFileManagers(target, source);
}

// The monitoring matrix is rebuilt after a restore with this reason.
constexpr int32_t kMonitoringAfterUndo = 5;

// Markers and range entries: each entry copied with its own name and file path; the extension
// belongs to the marker code, which copies it through its own service.
MarkerListEntry* CopyMarkerEntry(const MarkerListEntry* source)
{
    MarkerListEntry* copy = CreateMarkerListEntry();
    if (!copy)
        return nullptr;
    const ListNode links = *copy;
    std::memcpy(static_cast<void*>(copy), source, sizeof(MarkerListEntry));
    static_cast<ListNode&>(*copy) = links;
    copy->mle_Name = copy->mle_NameBuffer;
    copy->mle_NameBuffer[0] = '\0';
    halmora::model::StoreRecordName(&copy->mle_Name, copy->mle_NameBuffer, source->mle_Name);
    copy->mle_Extension = nullptr;
    copy->mle_FilePath = nullptr;
    if (source->mle_FilePath)
    {
        copy->mle_FilePath = static_cast<char*>(MyGlobalAllocMemPtr(PROJEKT_PATH_SIZE, 1));
        if (copy->mle_FilePath)
            std::memcpy(copy->mle_FilePath, source->mle_FilePath, PROJEKT_PATH_SIZE);
    }
    copy->mle_TakeText = nullptr;
    if (source->mle_TakeText)
    {
        copy->mle_TakeText = static_cast<char*>(MyGlobalAllocMemPtr(MLE_TAKE_TEXT_SIZE, 1));
        if (copy->mle_TakeText)
            std::memcpy(copy->mle_TakeText, source->mle_TakeText, MLE_TAKE_TEXT_SIZE);
    }
    return copy;
}

bool UndoSwitchedOn() { return (halmora::model::Settings().undoFlags() & 1) != 0; }
int32_t UndoLevels() { return halmora::model::Settings().undoLevels(); }
bool CrossfadeUndoOff()
{
    return (halmora::model::Settings().crossFadePrefFlags() & 0x100) != 0;
}

bool IsUndoStep(const ListNode* node)
{
    return node && (static_cast<const ProjektInfo*>(node)->pi_DrawLock & PI_DL_UNDO_STEP) != 0;
}

SampleInfo* UndoFirstTrack(ProjektInfo* projekt) { return static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)); }
SampleInfo* UndoNextTrack(SampleInfo* track) { return static_cast<SampleInfo*>(GetSucc(track)); }

void UndoSetTrackName(SampleInfo* track, const char* name)
{
    if (!name)
        name = "";
    if (track->si_Name && std::strcmp(track->si_Name, name) == 0)
        return;
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    auto* buffer = static_cast<char*>(MyGlobalAllocMemPtr(length + 4, SAMPLE_RECORD_MEM_TYPE));
    if (!buffer)
        return;
    std::memcpy(buffer, name, static_cast<size_t>(length) + 1);
    if (track->si_Name)
        MyGlobalFreeMemPtr(track->si_Name, static_cast<int32_t>(std::strlen(track->si_Name)) + 4,
                           SAMPLE_RECORD_MEM_TYPE);
    track->si_Name = buffer;
}

bool SameIdentity(const SampleInfo* a, const SampleInfo* b)
{
    return a->si_CreationTime == b->si_CreationTime && a->si_Identifier == b->si_Identifier;
}

// Identity, the two words after it, folder data and the further word.
void CopyTrackIdentity(SampleInfo* target, const SampleInfo* source)
{
    target->si_CreationTime = source->si_CreationTime;
    target->si_Identifier = source->si_Identifier;
    target->si_Colour = source->si_Colour;
    target->si_TrackFlags = source->si_TrackFlags;
    target->si_FolderSpan = source->si_FolderSpan;
    target->si_FolderDepth = source->si_FolderDepth;
    target->si_TrackFlags2 = source->si_TrackFlags2;
}

void CarryCrossfadeFlag(SampleInfo* target, const SampleInfo* source)
{
    target->si_TrackFlags = (target->si_TrackFlags & ~0x800u) | (source->si_TrackFlags & 0x800u);
}

// ---- making a step ---------------------------------------------------------------------------
// Merge test and merge memory; returns the key as stored.
int32_t MergeWithPrevious(ProjektInfo* projekt, int32_t listIndex, int32_t label, DWORD flags, int32_t key,
                          const void* target)
{
    const uint32_t now = halmora::model::Hooks().clockMs();
    int32_t d = key;
    if ((flags & UNDO_TIMED_MERGE) && d != 0)
    {
        bool sameTarget = true;
        if (target)
            sameTarget = (flags & UNDO_TARGET_TEXT)
                             ? std::strncmp(static_cast<const char*>(target), g_merge.text, kTargetTextSize) == 0
                             : target == g_merge.target;
        const uint64_t last = g_merge.time;
        const bool inTime = last < now && static_cast<uint64_t>(now) < last + UNDO_MERGE_WINDOW_MS;
        if (!(inTime && label != 0 && label == g_merge.label && sameTarget))
            d = -d;
    }
    if (d > 0 && d == std::abs(g_merge.key) && !IsListEmpty(&projekt->pi_Undo[listIndex]))
        halmora::model::FreeUndoStepPlain(static_cast<ProjektInfo*>(GetHead(&projekt->pi_Undo[listIndex])), projekt, listIndex);

    g_merge.label = label;
    g_merge.key = d;
    g_merge.time = now;
    if (flags & UNDO_TARGET_TEXT)
    {
        g_merge.target = nullptr;
        g_merge.text[0] = '\0';
        if (target)
            halmora::model::CopyNameBounded(g_merge.text, kTargetTextSize, static_cast<const char*>(target));
    }
    else
    {
        g_merge.target = target;
        const int32_t magnitude = std::abs(d);
        if (magnitude > 1000)
        {
            if (SampleInfo* track = GetTrackByIndex(projekt, magnitude / 1000 - 1))
                std::snprintf(g_merge.text, kTargetTextSize, "(%s)",
                              GetTrackDisplayName(projekt, track).c_str());
        }
        else
            g_merge.text[0] = '\0';
    }
    return d;
}

// Trimming: at most one step goes, never one with the kept mark when its neighbour can go.
void TrimUndoList(ProjektInfo* projekt, int32_t listIndex)
{
    if (projekt->pi_UndoCount[listIndex] < UndoLevels() + 2)
        return;
    auto* tail = static_cast<ProjektInfo*>(GetTail(&projekt->pi_Undo[listIndex]));
    if (!IsUndoStep(tail))
        return;
    ProjektInfo* victim = tail;
    if (tail->pi_UndoKept)
    {
        ListNode* newer = GetPred(tail);
        victim = projekt->pi_UndoCount[listIndex] > 1 && IsUndoStep(newer) ? static_cast<ProjektInfo*>(newer) : nullptr;
    }
    if (victim)
        halmora::model::FreeUndoStepPlain(victim, projekt, listIndex);
}

void CopyStepFields(ProjektInfo* step, ProjektInfo* projekt)
{
    step->pi_DrawLock = PI_DL_UNDO_STEP;
    step->pi_PathFlags = projekt->pi_PathFlags & PI_P_GROUPING_SUSPENDED;
    step->pi_SampleRate = projekt->pi_SampleRate;
    step->pi_TimeUnit = 1;
    step->pi_ActivePane = 0;
    step->pi_Kind = projekt->pi_Kind;
    step->pi_Numerator = projekt->pi_Numerator;
    step->pi_Denominator = projekt->pi_Denominator;
    step->pi_Tempo = projekt->pi_Tempo;
    step->pi_SamplesPerBeat = projekt->pi_SamplesPerBeat;
    step->pi_TicksPerBeat = projekt->pi_TicksPerBeat;
    step->pi_Displays = projekt->pi_Displays;
    step->pi_ViewWord = projekt->pi_ViewWord;
    step->pi_Internal = 0;
    step->pi_Flags = projekt->pi_Flags & (PI_F_XFADE_EDITOR | PI_F_CUT_MODE);
    step->pi_RangeInfo = projekt->pi_RangeInfo;
    step->pi_UndoKept = 0;
    step->pi_Changes = projekt->pi_Changes;
    step->pi_FirstDiscTrack = projekt->pi_FirstDiscTrack;
    std::memcpy(step->pi_UpcEan, projekt->pi_UpcEan, sizeof(step->pi_UpcEan));
    std::memcpy(step->pi_DiscTitle, projekt->pi_DiscTitle, sizeof(step->pi_DiscTitle));
    std::memcpy(step->pi_VisibleStartChannels, projekt->pi_VisibleStartChannels,
                sizeof(step->pi_VisibleStartChannels));
    std::memcpy(step->pi_VisibleEndChannels, projekt->pi_VisibleEndChannels, sizeof(step->pi_VisibleEndChannels));
    // The published tempo-map copies belong to the live project and its real-time readers; a
    // step never shares them.
    step->pi_TempoCopies = nullptr;
    CopyStepExtras(step, projekt, halmora::model::UNDO_EXTRA_BEXT | halmora::model::UNDO_EXTRA_TAKES);
}

void BuildStepLabel(ProjektInfo* step, int32_t label)
{
    char text[sizeof(step->pi_Description)] = {};
    if (label == 0)
        std::snprintf(text, sizeof(text), "%s", "Unknown");
    else if (label & UNDO_LABEL_MENU)
    {
        const int32_t command = label & ~UNDO_LABEL_MENU;
        char menu[sizeof(text)] = {};
        halmora::seams::Commands().commandMenuText(command, menu, static_cast<int32_t>(sizeof(menu)));
        std::snprintf(text, sizeof(text), "%s%s", command == UNDO_COMMAND_UNDO ? "*" : "", menu);
    }
    else
        std::snprintf(text, sizeof(text), "%s", GetProgramText(static_cast<unsigned>(label)));

    std::string whole = text;
    if (g_merge.text[0] != '\0')
    {
        whole += ' ';
        whole += g_merge.text;
    }
    char clock[9] = {};
    UndoTimeOfDay(clock);
    whole += '\t';
    whole += clock;
    halmora::model::CopyNameBounded(step->pi_Description, sizeof(step->pi_Description), whole.c_str());
}

// Restoring the tracks: one length-only track per project track, then the track data side by side.
bool CopyTracksIntoStep(ProjektInfo* step, ProjektInfo* projekt, int32_t listIndex)
{
    const bool virtualProjekt = projekt->pi_Kind != PI_KIND_WAVE;
    for (SampleInfo* track = UndoFirstTrack(projekt); track; track = UndoNextTrack(track))
    {
        NewSample request{};
        request.ns_Length = 10;
        request.ns_Bits = 16;
        request.ns_Flags = SI_MEM_RAM | (virtualProjekt ? SI_LENGTH_ONLY : 0);
        SampleInfo* copy = CreateSample(step, &request, nullptr, 0);
        if (!copy)
            return false;
        AddTailLocked(&step->pi_Tracks, copy, &step->pi_Mode, 0);
        copy->si_Projekt = step;
    }

    step->pi_Length = projekt->pi_Length;
    ListNode* olderNode = GetSucc(step);
    auto* older = IsUndoStep(olderNode) ? static_cast<ProjektInfo*>(olderNode) : nullptr;
    SampleInfo* olderTrack = older ? UndoFirstTrack(older) : nullptr;
    const int32_t panes = std::min<int32_t>(std::max<int32_t>(projekt->pi_Displays, 1), PANE_COUNT);
    const DWORD selector = listIndex == 1 ? 0x11028 : 0x1028;
    bool ok = true;
    for (SampleInfo *source = UndoFirstTrack(projekt), *target = UndoFirstTrack(step); source && target;
         source = UndoNextTrack(source), target = UndoNextTrack(target))
    {
        CopyTrackIdentity(target, source);
        UndoSetTrackName(target, GetTrackDisplayName(projekt, source).c_str());
        // The whole timeline, not 0..length: a project may be shorter than its objects reach (its
        // length is the user's to set), and an object left out of the step would be lost on undo.
        if (!halmora::seams::Edit().copyTrackObjectsForUndo(step, source, target, olderTrack, INT64_MIN, INT64_MAX,
                                                            selector, projekt))
            ok = false;
        for (int32_t pane = 0; pane < panes; ++pane)
        {
            target->si_Panes[pane] = source->si_Panes[pane];
            target->si_Panes[pane].paneIndex = pane;
        }
        halmora::seams::Tracks().copyTrackSettings(target, source, 0x1000, kCurveMask);
        if (listIndex == 1)
            CarryCrossfadeFlag(target, source);
        if (olderTrack)
            olderTrack = UndoNextTrack(olderTrack);
    }
    halmora::seams::Arranger().copyRangesBetweenProjects(projekt, step, 0, step->pi_Length);
    halmora::model::CopyMarkersPlain(step, projekt, 0, step->pi_Length);
    halmora::seams::Tracks().copyPerTrackData(step, projekt, 0x1000);
    return ok;
}

// ---- restoring a step --------------------------------------------------------------------------
SampleInfo* FindTrackByIdentity(ProjektInfo* projekt, const SampleInfo* like)
{
    for (SampleInfo* track = UndoFirstTrack(projekt); track; track = UndoNextTrack(track))
        if (SameIdentity(track, like))
            return track;
    return nullptr;
}

bool StepHasIdentity(ProjektInfo* step, const SampleInfo* track) { return FindTrackByIdentity(step, track) != nullptr; }

void UnlinkAndDeleteTrack(ProjektInfo* projekt, SampleInfo* track)
{
    track->si_State |= SIS_EXCLUDED; // being deleted
    RemoveLocked(track, &projekt->pi_Mode, 0);
    track->si_Projekt = nullptr;
    DeleteSample(projekt, track, 0);
}

// As many tracks as the step, deleting first the ones the step does not know.
bool ReconcileTrackCount(ProjektInfo* projekt, ProjektInfo* step)
{
    int32_t surplus = projekt->pi_Mode - step->pi_Mode;
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerLayout));
    if (surplus > 0)
    {
        for (SampleInfo* track = UndoFirstTrack(projekt); track && surplus > 0;)
        {
            SampleInfo* next = UndoNextTrack(track);
            if (!StepHasIdentity(step, track))
            {
                UnlinkAndDeleteTrack(projekt, track);
                --surplus;
            }
            track = next;
        }
        while (surplus > 0)
        {
            SampleInfo* head = UndoFirstTrack(projekt);
            if (!head)
                break;
            UnlinkAndDeleteTrack(projekt, head);
            --surplus;
        }
        return true;
    }
    if (surplus < 0)
    {
        SampleInfo* first = UndoFirstTrack(projekt);
        for (; surplus < 0; ++surplus)
        {
            SampleInfo* track = halmora::model::CreateTrackLike(projekt, first);
            if (!track)
                break;
            track->si_CreationTime = 0;
            track->si_Identifier = -1;
            track->si_Projekt = projekt;
            if (first)
                for (int32_t pane = 0; pane < PANE_COUNT; ++pane)
                    track->si_Panes[pane] = first->si_Panes[pane];
            SampleInfo* master = GetTrackByIndex(projekt, kTrackIndexFlagged);
            if (master)
                InsertNodeAfterLocked(&projekt->pi_Tracks, track, GetPred(master), &projekt->pi_Mode, 0);
            else
                AddTailLocked(&projekt->pi_Tracks, track, &projekt->pi_Mode, 0);
            if (!first)
                first = track;
        }
        return true;
    }
    return false;
}

// The project's tracks in the order of the step's.
void OrderTracksLikeStep(ProjektInfo* projekt, ProjektInfo* step)
{
    std::vector<SampleInfo*> inPlace;
    auto isInPlace = [&](SampleInfo* t) { return std::find(inPlace.begin(), inPlace.end(), t) != inPlace.end(); };
    SampleInfo* current = GetTrackByIndex(projekt, kTrackIndexCurrent);
    SampleInfo* previous = nullptr;
    for (SampleInfo* stepTrack = UndoFirstTrack(step); stepTrack; stepTrack = UndoNextTrack(stepTrack))
    {
        SampleInfo* atPosition = previous ? UndoNextTrack(previous) : UndoFirstTrack(projekt);
        if (!atPosition)
            break;
        SampleInfo* track = nullptr;
        if (SameIdentity(atPosition, stepTrack))
        {
            track = atPosition;
            inPlace.push_back(track);
        }
        else
        {
            track = FindTrackByIdentity(projekt, stepTrack);
            if (!track)
            {
                for (SampleInfo* t = UndoFirstTrack(projekt); t; t = UndoNextTrack(t))
                    if (t->si_CreationTime == 0 && t->si_Identifier == -1)
                    {
                        track = t;
                        break;
                    }
                if (track)
                    track->si_Identifier = kNewTrackSerial;
            }
            if (track && !isInPlace(track) && track != current &&
                !(halmora::seams::Playback().firstChannelFlags(track) & kChannelKeepsData))
            {
                RemoveLocked(track, nullptr, 0);
                InsertNodeAfterLocked(&projekt->pi_Tracks, track, previous, nullptr, 0);
                inPlace.push_back(track);
            }
        }
        previous = track ? track : atPosition;
    }
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerState));
    const LONG count = projekt->pi_Mode;
    for (int32_t pane = 0; pane < PANE_COUNT; ++pane)
    {
        bool clamped = false;
        if (projekt->pi_VisibleStartChannels[pane] >= count)
        {
            projekt->pi_VisibleStartChannels[pane] = count - 1;
            clamped = true;
        }
        if (projekt->pi_VisibleEndChannels[pane] > count)
        {
            projekt->pi_VisibleEndChannels[pane] = count;
            clamped = true;
        }
        if (clamped)
            halmora::seams::Edit().clearViewPointer(projekt, pane);
    }
}

// Track data and objects back from the step, pair by pair.
bool RestoreTrackPairs(ProjektInfo* projekt, ProjektInfo* step, DWORD flags, int32_t listIndex)
{
    bool armingChanged = false;
    const DWORD selector = listIndex == 1 ? 0x212000 : 0x202000;
    for (SampleInfo *track = UndoFirstTrack(projekt), *stepTrack = UndoFirstTrack(step); track && stepTrack;
         track = UndoNextTrack(track), stepTrack = UndoNextTrack(stepTrack))
    {
        if (!(flags & RESTORE_OBJECTS_ONLY))
        {
            const bool newTrack = track->si_Identifier == kNewTrackSerial;
            if ((track->si_TrackFlags ^ stepTrack->si_TrackFlags) & SIT_RECORD_ARMED)
                armingChanged = true;
            const LONG hidden = track->si_CollapsedHeight;
            CopyTrackIdentity(track, stepTrack);
            UndoSetTrackName(track, stepTrack->si_Name);
            if (newTrack && track->si_Panes[0].height < -1)
                track->si_Panes[0].height = stepTrack->si_Panes[0].height;
            track->si_CollapsedHeight = stepTrack->si_FolderDepth > 0 && stepTrack->si_CollapsedHeight == -3 ? -3 : hidden;
        }
        // Every object of the track, as the step copied it (see CopyTracksIntoStep).
        halmora::seams::Edit().restoreTrackObjectsFromUndo(projekt, stepTrack, track, INT64_MIN, INT64_MAX, selector);
        if (!(flags & (RESTORE_OBJECTS_ONLY | RESTORE_KEEP_SETTINGS)) &&
            !(halmora::seams::Playback().firstChannelFlags(track) & kChannelKeepsData))
            halmora::seams::Tracks().copyTrackSettings(track, stepTrack, 0x242000, kCurveMask);
        if (listIndex == 1)
            CarryCrossfadeFlag(track, stepTrack);
    }
    return armingChanged;
}

void RestoreProjectFields(ProjektInfo* projekt, ProjektInfo* step)
{
    FreeBlockList(&projekt->pi_BlockList);
    projekt->pi_BlockCount = 0;
    FreeMarkerList(&projekt->pi_Markers[0], &projekt->pi_MarkerCount[0]);
    FreeMarkerList(&projekt->pi_Markers[1], &projekt->pi_MarkerCount[1]);
    halmora::seams::Arranger().copyRangesBetweenProjects(step, projekt, INT64_MIN, INT64_MAX);
    halmora::model::CopyMarkersPlain(projekt, step, INT64_MIN, INT64_MAX);
    CopyStepExtras(projekt, step, halmora::model::UNDO_EXTRA_TAKES);
    if (projekt->pi_Kind == PI_KIND_WAVE || (projekt->pi_Flags & PI_F_WAVE_VIEW))
        projekt->pi_RangeInfo = step->pi_RangeInfo;
    projekt->pi_Numerator = step->pi_Numerator;
    projekt->pi_Denominator = step->pi_Denominator;
    projekt->pi_Tempo = step->pi_Tempo;
    projekt->pi_TicksPerBeat = step->pi_TicksPerBeat;
    projekt->pi_Changes = step->pi_Changes;
    projekt->pi_SampleRate = step->pi_SampleRate;
    projekt->pi_DrawLock = (projekt->pi_DrawLock & ~PI_DL_UNDO_KEEP) | (step->pi_DrawLock & PI_DL_UNDO_KEEP);
    projekt->pi_FirstDiscTrack = step->pi_FirstDiscTrack;
    std::memcpy(projekt->pi_UpcEan, step->pi_UpcEan, sizeof(projekt->pi_UpcEan));
    std::memcpy(projekt->pi_DiscTitle, step->pi_DiscTitle, sizeof(projekt->pi_DiscTitle));
}
} // namespace undo_detail

namespace halmora::model
{
void CopyMarkersPlain(ProjektInfo* target, ProjektInfo* source, int64_t start, int64_t end, int64_t shift)
{
    for (int32_t list = 0; list < 2; ++list)
        for (ListNode* node = GetHead(&source->pi_Markers[list]); node; node = GetSucc(node))
        {
            const auto* marker = static_cast<const MarkerListEntry*>(node);
            if (marker->mle_Position < start || marker->mle_Position > end)
                continue;
            MarkerListEntry* copy = undo_detail::CopyMarkerEntry(marker);
            if (!copy)
                continue;
            // A marker's end is its position; a range entry's end moves with its start.
            if (copy->mle_Kind == MLE_KIND_RANGE || copy->mle_End == copy->mle_Position)
                copy->mle_End += shift;
            copy->mle_Position += shift;
            AddTailLocked(&target->pi_Markers[list], copy, &target->pi_MarkerCount[list], 0);
        }
}

void ResetUndoMergeMemory() { undo_detail::g_merge = undo_detail::MergeMemory{}; }

int32_t CopyTrackObjectsPlain(ProjektInfo* step, SampleInfo* source, SampleInfo* target, SampleInfo*, int64_t start,
                              int64_t end, DWORD, ProjektInfo* sourceProjekt)
{
    for (ListNode* node = GetHead(&source->si_Objects); node; node = GetSucc(node))
    {
        auto* object = static_cast<PlayListEntry*>(node);
        if (object->ple_Kind == PLE_KIND_PROXY)
            object = reinterpret_cast<UndoPlayListEntry*>(object)->uple_PLE;
        if (!object || object->ple_EndZeit < start || object->ple_StartZeit > end)
            continue;
        PlayListEntry* copy = CreatePlayListEntry("Intern_Undo", __LINE__, PLE_KIND_OBJECT);
        if (!copy)
            return 0;
        AssignPlayListEntry(step, copy, object, PLE_ASSIGN_LINK_CURVES, sourceProjekt, nullptr, target);
        AddTailLocked(&target->si_Objects, copy, &target->si_ObjectCount, -2);
    }
    return 1;
}

void RestoreTrackObjectsPlain(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t, int64_t,
                              DWORD)
{
    FreeTrackObjects(&track->si_Objects, &track->si_ObjectCount, 0);
    for (ListNode* node = GetHead(&stepTrack->si_Objects); node; node = GetSucc(node))
    {
        auto* object = static_cast<PlayListEntry*>(node);
        if (object->ple_Kind == PLE_KIND_PROXY)
            object = reinterpret_cast<UndoPlayListEntry*>(object)->uple_PLE;
        if (!object)
            continue;
        PlayListEntry* copy = CreatePlayListEntry("Intern_Undo", __LINE__, PLE_KIND_OBJECT);
        if (!copy)
            return;
        AssignPlayListEntry(projekt, copy, object, PLE_ASSIGN_LINK_CURVES, stepTrack->si_Projekt, nullptr, track);
        AddTailLocked(&track->si_Objects, copy, &track->si_ObjectCount, 0);
    }
}

void FreeUndoStepPlain(ProjektInfo* step, ProjektInfo* projekt, int32_t listIndex)
{
    // One way to free a step: the project code's deletion, which also releases what undo hangs
    // on a step. A step not linked into a list is only freed.
    DeleteUndoProjekt(step, step && step->ln_Succ ? projekt : nullptr, listIndex);
}
} // namespace halmora::model

int32_t SelectedUndoList(const ProjektInfo* projekt) { return (projekt->pi_Flags & PI_F_XFADE_EDITOR) ? 1 : 0; }

ProjektInfo* GetUndoStepAt(ProjektInfo* projekt, int32_t listIndex, int32_t position)
{
    using namespace undo_detail;
    if (!projekt || listIndex < 0 || listIndex > 1 || position < 0)
        return nullptr;
    ListNode* node = GetHead(&projekt->pi_Undo[listIndex]);
    for (int32_t i = 0; node && i < position; ++i)
        node = GetSucc(node);
    return IsUndoStep(node) ? static_cast<ProjektInfo*>(node) : nullptr;
}

void DropRedoSteps(ProjektInfo* projekt, int32_t listIndex)
{
    using namespace undo_detail;
    if (!projekt || listIndex < 0 || listIndex > 1)
        return;
    while (projekt->pi_UndoPosition[listIndex] > 0)
    {
        auto* head = static_cast<ProjektInfo*>(GetHead(&projekt->pi_Undo[listIndex]));
        if (!head)
            break;
        halmora::model::FreeUndoStepPlain(head, projekt, listIndex);
        --projekt->pi_UndoPosition[listIndex];
    }
    projekt->pi_UndoPosition[listIndex] = 0;
    if (projekt->pi_Kind == PI_KIND_ZEZ && !(projekt->pi_DrawLock & 0x4000000u) /* not a wave view's draw lock */)
        halmora::seams::Midi().sweepMidiDataProjects(projekt);
}

ProjektInfo* CreateUndoProjekt(ProjektInfo* projekt, int32_t label, DWORD flags, int32_t key, const void* target)
{
    using namespace undo_detail;
    if (!projekt)
        return nullptr;
    if (!UndoSwitchedOn() && !(flags & UNDO_FORCE))
        return nullptr;
    if (halmora::model::UndoGroupDepth(projekt) >= 1 && !(flags & UNDO_IN_GROUP))
        return nullptr;
    if (!(flags & UNDO_KEEP_CHANGES))
        ++projekt->pi_Changes;
    projekt->pi_UndoChanges = projekt->pi_Changes;

    const int32_t listIndex = SelectedUndoList(projekt);
    if (listIndex == 1 && CrossfadeUndoOff())
        return nullptr;
    // A project record made outside CreateProjekt may come with zeroed undo lists.
    if (!projekt->pi_Undo[listIndex].lh_TailPred)
        InitListLocked(&projekt->pi_Undo[listIndex], &projekt->pi_UndoCount[listIndex], 0);
    DropRedoSteps(projekt, listIndex);
    MergeWithPrevious(projekt, listIndex, label, flags, key, target);
    TrimUndoList(projekt, listIndex);

    auto* step = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(sizeof(ProjektInfo), UNDO_STEP_MEM_TYPE));
    if (!step)
        return nullptr;
    std::memset(static_cast<void*>(step), 0, sizeof(ProjektInfo));
    InitListLocked(&step->pi_Tracks, &step->pi_Mode, -2);
    InitListLocked(&step->pi_BlockList, &step->pi_BlockCount, -2);
    InitListLocked(&step->pi_Markers[0], &step->pi_MarkerCount[0], -2);
    InitListLocked(&step->pi_Markers[1], &step->pi_MarkerCount[1], -2);
    InitListLocked(&step->pi_Undo[0], &step->pi_UndoCount[0], -2);
    InitListLocked(&step->pi_Undo[1], &step->pi_UndoCount[1], -2);
    InitListLocked(&step->pi_MidiList, nullptr, -2);
    InitListLocked(&step->pi_Children, &step->pi_ChildCount, -2);

    CopyStepFields(step, projekt);
    BuildStepLabel(step, label);
    AddHeadLocked(&projekt->pi_Undo[listIndex], step, &projekt->pi_UndoCount[listIndex], 0);

    if (!CopyTracksIntoStep(step, projekt, listIndex))
    {
        halmora::model::FreeUndoStepPlain(step, projekt, listIndex);
        return nullptr;
    }
    if (GetFactorSetting(kSettingClipstoreUndo) != 0)
        CopyStepExtras(step, projekt, halmora::model::UNDO_EXTRA_CLIPSTORE);
    projekt->pi_UndoPosition[listIndex] = 0;
    CopyStepExtras(step, projekt, halmora::model::UNDO_EXTRA_MANAGERS);
    return step;
}

int32_t UndoProjekt(ProjektInfo* projekt, DWORD flags)
{
    using namespace undo_detail;
    if (!projekt)
        return 0;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        halmora::model::UndoLastStep(projekt, 0);
        return 0;
    }
    if (!UndoSwitchedOn() && (flags & UNDO_REPORT_OFF))
    {
        MessageBoxId(21285, kUndoBoxOk);
        return 0;
    }
    const int32_t listIndex = SelectedUndoList(projekt);
    if (projekt->pi_UndoPosition[listIndex] + 1 >= projekt->pi_UndoCount[listIndex])
    {
        MessageBoxId(21284, kUndoBoxOk);
        return 0;
    }
    int32_t advance = 1;
    if ((flags & UNDO_SAVE_CURRENT) && projekt->pi_UndoPosition[listIndex] == 0)
    {
        const auto* head = static_cast<const ProjektInfo*>(GetHead(&projekt->pi_Undo[listIndex]));
        if (head && head->pi_Description[0] == '*')
            advance = 2;
        else if (halmora::model::FlushPendingUndo(projekt))
            advance = 1;
        else
        {
            CreateUndoProjekt(projekt, UNDO_LABEL_MENU | UNDO_COMMAND_UNDO, 0, 0, nullptr);
            advance = 2;
        }
    }
    // Never past the oldest step, whatever the "*" step did to the count.
    const int32_t last = projekt->pi_UndoCount[listIndex] - 1;
    projekt->pi_UndoPosition[listIndex] = std::min(projekt->pi_UndoPosition[listIndex] + advance, last);
    return RestoreUndoProjekt(projekt, flags);
}

int32_t RedoProjekt(ProjektInfo* projekt)
{
    using namespace undo_detail;
    if (!projekt)
        return 0;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        halmora::model::RedoLastStep(projekt, 0);
        return 0;
    }
    if (!UndoSwitchedOn())
    {
        MessageBoxId(21285, kUndoBoxOk);
        return 0;
    }
    const int32_t listIndex = SelectedUndoList(projekt);
    if (projekt->pi_UndoPosition[listIndex] <= 0)
    {
        MessageBoxId(21283, kUndoBoxOk);
        return 0;
    }
    --projekt->pi_UndoPosition[listIndex];
    return RestoreUndoProjekt(projekt, 1);
}

int32_t RestoreUndoProjekt(ProjektInfo* projekt, DWORD flags)
{
    using namespace undo_detail;
    if (!projekt)
        return 0;
    g_merge.key = 0;
    NotifyProjectChanged(projekt, nullptr, kNotifyUndoStart, -1);
    const int32_t listIndex = SelectedUndoList(projekt);
    int32_t crossfade[2] = {0, 0};
    if (listIndex == 1)
        halmora::seams::ObjectEditor().crossfadeObjects(projekt, &crossfade[0], &crossfade[1]);
    ProjektInfo* step = GetUndoStepAt(projekt, listIndex, projekt->pi_UndoPosition[listIndex]);
    if (!step || IsListEmpty(&step->pi_Tracks))
        return 0;
    const PlayListEntry* shown = halmora::seams::ObjectEditor().editorObject();
    const LONG editorObject = shown ? shown->ple_Number : 0;
    halmora::seams::Effects().savePluginStates(projekt);

    int32_t changed = 0;
    bool tracksChanged = false;
    bool armingChanged = false;
    {
        LockPlayBuffer playBuffer(true);
        CountedUseGuard use(&projekt->pi_Access, 999999, 16);
        const bool full = (flags & RESTORE_PARTIAL) == 0;

        projekt->pi_PathFlags &= ~PI_P_UNDO_CLEARED;
        if ((step->pi_Flags ^ projekt->pi_Flags) & PI_F_CUT_MODE)
        {
            halmora::seams::Edit().toggleCutMode(projekt);
            changed = 1;
        }
        projekt->pi_Length = step->pi_Length;
        if (halmora::seams::Disc().hasCdTrackMarkers(step) != halmora::seams::Disc().hasCdTrackMarkers(projekt))
            changed = 1;
        BeginDeferredPluginDeletion();
        // Deferral ends with the restore, also when a service throws out of it: left on, every
        // later plug-in deletion would wait for a flush that never comes.
        struct DeferralEnd
        {
            bool done = false;
            ~DeferralEnd()
            {
                if (!done)
                    FlushDeferredPluginDeletion();
            }
        } deferralEnd;
        if (full)
            RestoreProjectFields(projekt, step);

        for (SampleInfo* track = UndoFirstTrack(projekt); track; track = UndoNextTrack(track))
        {
            ClearCurveList(&track->si_CurvePoints, &track->si_CurvePointCount);
            FreeTrackObjects(&track->si_Objects, &track->si_ObjectCount, 0);
            if (!(flags & (RESTORE_OBJECTS_ONLY | RESTORE_KEEP_SETTINGS)) &&
                !(halmora::seams::Playback().firstChannelFlags(track) & kChannelKeepsData))
                halmora::seams::Playback().freeChannelEngineData(track, 0x2000);
        }
        if (full)
        {
            tracksChanged = ReconcileTrackCount(projekt, step);
            OrderTracksLikeStep(projekt, step);
        }
        armingChanged = RestoreTrackPairs(projekt, step, flags, listIndex);

        const bool stepGrouping = (step->pi_PathFlags & PI_P_GROUPING_SUSPENDED) != 0;
        const bool projektGrouping = (projekt->pi_PathFlags & PI_P_GROUPING_SUSPENDED) != 0;
        if (stepGrouping && !projektGrouping)
            halmora::seams::Edit().restoreObjectGroups(projekt);
        else if (!stepGrouping && projektGrouping)
        {
            projekt->pi_PathFlags &= ~PI_P_GROUPING_SUSPENDED;
            halmora::model::PostChange(halmora::model::Change::OfView(
                nullptr, halmora::model::kViewCommandState, nullptr, 0, 0, kCommandUngroup));
        }
        halmora::seams::Routing().surroundMasterTrack(projekt);
        if (full)
        {
            halmora::seams::App().clampTrackViewRanges(projekt);
            halmora::seams::Tracks().copyPerTrackData(projekt, step, 0x2000);
            if (GetFactorSetting(kSettingClipstoreUndo) != 0)
                CopyStepExtras(projekt, step, halmora::model::UNDO_EXTRA_CLIPSTORE);
            CopyStepExtras(projekt, step, halmora::model::UNDO_EXTRA_MANAGERS);
        }
        halmora::seams::Devices().updateMonitoringMatrix(projekt, kMonitoringAfterUndo);
        if (tracksChanged || armingChanged)
            halmora::seams::Recording().openInputMonitoringUnits(projekt);
        halmora::seams::Disc().sortMarkersAndNumberCdTracks(projekt);
        UpdateTempoMap(projekt, 0, nullptr);
        if (tracksChanged)
            halmora::seams::Playback().refreshMixer(projekt);
        halmora::seams::Mixer().copyMuteSoloDisplayBits(projekt);
        NotifyProjectChanged(projekt, nullptr, kNotifyUndoTracks, -1);
        if (listIndex == 1)
            halmora::seams::ObjectEditor().selectCrossfadeObjects(projekt, crossfade[0], crossfade[1]);
        halmora::seams::Arranger().recountSelectionState(projekt);
        // The record engine follows its record-monitoring switch.
        halmora::seams::Recording().remarkMonitoredObjects(projekt);
        if (editorObject != 0)
            halmora::seams::ObjectEditor().setEditorObject(
                projekt, ::FindObjectByNumber(projekt, editorObject));
        // The MIDI editor follows the undo's project change below.
        deferralEnd.done = true;
        FlushDeferredPluginDeletion();
        NotifyProjectChanged(projekt, nullptr, kNotifyUndoDone, -1);
    }
    return (changed || tracksChanged) ? 1 : 0;
}
