#include "edit/WaveRangeEdits.h"
#include "osal/PathUtils.h"

#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/ViewRanges.h"
#include "edit/WaveProjectRelink.h"
#include "model/projects/WaveTracks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektLists.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/projects/WaveUndo.h"
#include "model/store/SampleMoves.h"
#include "model/waveviews/WaveView.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "projectio/ProjectLookup.h"
#include "model/projects/WaveProjektCommit.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace halmora::edit
{
namespace
{
constexpr UINT kRangeEditsBoxOk = 0;

// The marked range, cut at the project's end; false, with the message, when nothing is marked.
bool RangeEditsMarkedRange(const ProjektInfo* projekt, int64_t* left, int64_t* right)
{
    *left = projekt->pi_RangeInfo.ri_Left;
    *right = std::min(projekt->pi_RangeInfo.ri_Right, projekt->pi_Length);
    if (*right > *left)
        return true;
    MessageBoxText("No range marked!", kRangeEditsBoxOk);
    return false;
}

bool RangeEditsIsWave(const ProjektInfo* projekt) { return projekt && projekt->pi_Kind == PI_KIND_WAVE; }

// Every exit puts the program-wide progress words back.
struct RangeEditsProgressReset
{
    ~RangeEditsProgressReset() { model::SetEditNotCancelled(true); }
};

// Grows every track to `frames`; on a failure every track goes back to `old` and false.
bool RangeEditsGrow(ProjektInfo* projekt, int64_t frames, int64_t old)
{
    for (SampleInfo* track : model::WaveTracks(projekt))
        if (!SetSampleSize(track, frames * track->si_Channels, 1, 0, 0))
        {
            RestoreTrackSizes(projekt, old);
            return false;
        }
    return true;
}

// Copies the markers and range entries of [from, to) of source into target at `at` (positions
// shifted, never rescaled).
void RangeEditsCopyMarkers(ProjektInfo* target, ProjektInfo* source, int64_t from, int64_t to, int64_t at)
{
    for (int32_t list = 0; list < 2; ++list)
        for (ListNode* n = GetHead(&source->pi_Markers[list]); n; n = GetSucc(n))
        {
            const auto* marker = static_cast<MarkerListEntry*>(n);
            if (marker->mle_Position < from || marker->mle_Position >= to)
                continue;
            MarkerListEntry* copy = CreateMarkerListEntry();
            if (!copy)
                return;
            copy->mle_Kind = marker->mle_Kind;
            copy->mle_Flags = marker->mle_Flags;
            copy->mle_Position = marker->mle_Position - from + at;
            copy->mle_End = std::min(marker->mle_End, to) - from + at;
            if (list == 0)
                copy->mle_End = copy->mle_Position;
            SetMarkerName(copy, marker->mle_Name);
            AddTailLocked(&target->pi_Markers[list], copy, &target->pi_MarkerCount[list], 0);
        }
}

// The clip of the project's kind, with the look-up messages.
ProjektInfo* RangeEditsClipFor(ProjektInfo* projekt, const char* selfMessage)
{
    ProjektInfo* clip = FindClipProjekt(projekt->pi_Kind, 0);
    if (!clip)
    {
        MessageBoxText("No Clip !\nPlease select a range and press 'c'.", kRangeEditsBoxOk);
        return nullptr;
    }
    if (clip == projekt)
    {
        MessageBoxText(selfMessage, kRangeEditsBoxOk);
        return nullptr;
    }
    if (clip->pi_Length <= 0)
    {
        MessageBoxText("Clip is empty!", kRangeEditsBoxOk);
        return nullptr;
    }
    return clip;
}

// Project track i is paired with clip track i, the clip's tracks used again from the first.
SampleInfo* RangeEditsClipTrack(const std::vector<SampleInfo*>& clip, size_t i)
{
    return clip.empty() ? nullptr : clip[i % clip.size()];
}

constexpr const char* kRangeEditsUsedByZez =
    "This range of the physical project can't be changed because it is used by ZEZ objects!";

// Copies the frames [left, right) of every track of a wave project to the start of its clip's
// tracks, cancellable; a copy that fails or is cancelled closes the clip and answers false.
bool RangeEditsCopyToClip(ProjektInfo* projekt, ProjektInfo* clip, int64_t left, int64_t right, int32_t progressTextId)
{
    model::SetEditNotCancelled(true);
    const std::vector<SampleInfo*> from = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> to = model::WaveTracks(clip);
    bool done = from.size() == to.size();
    for (size_t i = 0; done && i < from.size(); ++i)
    {
        const int64_t f = from[i]->si_Channels;
        done = model::CopySampleData(from[i], to[i], left * f, 0, (right - left) * f, progressTextId, 1) != 0
               && model::EditNotCancelled();
    }
    if (!done)
        CloseProjektAndDeleteTemp(clip);
    return done;
}
} // namespace

// ---- lengths --------------------------------------------------------------------------------------
int32_t SetProjectLength(ProjektInfo* projekt, int64_t length)
{
    return projekt ? SetProjectLengthOfProject(projekt, std::min(length, kMaxProjectLength), 0) : 0;
}

int32_t SetWaveProjectLength(ProjektInfo* projekt, int64_t length)
{
    if (!RangeEditsIsWave(projekt) || length < 0)
        return 0;
    ReopenSampleFilesForEditing(projekt);
    const int64_t old = projekt->pi_Length;
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    for (SampleInfo* track : tracks)
        if (!SetSampleSize(track, length * track->si_Channels, 1, 0, 0))
        {
            RestoreTrackSizes(projekt, old);
            return 0;
        }
    for (size_t i = 0; i < tracks.size(); ++i)
        model::WriteSilence(tracks[i], old * tracks[i]->si_Channels, (length - old) * tracks[i]->si_Channels,
                     static_cast<int32_t>(i), static_cast<int32_t>(tracks.size()), 0);
    projekt->pi_Length = length;
    model::ClampViewStatesToLength(projekt);
    return 1;
}

// ---- who plays a wave project ---------------------------------------------------------------------
bool IsWaveRangeUsedByZezs(ProjektInfo* wave, int64_t from, int64_t to)
{
    if (!wave || !g_ProjectStore)
        return false;
    for (SampleInfo* track : model::WaveTracks(wave))
    {
        if (track->si_Users <= 0)
            continue;
        for (ListNode* z = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); z; z = GetSucc(z))
            for (SampleInfo* t : model::WaveTracks(static_cast<ProjektInfo*>(z)))
                for (ListNode* o = GetHead(&t->si_Objects); o; o = GetSucc(o))
                {
                    const auto* object = static_cast<PlayListEntry*>(o);
                    if (object->ple_SI == track && object->ple_SourceStart < to && object->ple_SourceEnd > from)
                        return true;
                }
    }
    return false;
}

void ShiftZezSourceOffsets(SampleInfo* track, int64_t from, int64_t to, int32_t deleted)
{
    if (!track || !g_ProjectStore)
        return;
    const int64_t d = deleted ? from - to : to - from;
    for (ListNode* z = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); z; z = GetSucc(z))
    {
        auto* zez = static_cast<ProjektInfo*>(z);
        bool changed = false;
        for (SampleInfo* t : model::WaveTracks(zez))
            for (ListNode* o = GetHead(&t->si_Objects); o; o = GetSucc(o))
            {
                auto* object = static_cast<PlayListEntry*>(o);
                if (object->ple_SI != track)
                    continue;
                if (object->ple_SourceStart >= to)
                {
                    object->ple_SourceStart += d;
                    RecalcObjectProperty(zez, object, 17, 0x20000);
                    changed = true;
                }
                if (object->ple_SourceEnd >= to)
                {
                    object->ple_SourceEnd += d;
                    RecalcObjectProperty(zez, object, 34, 0);
                    changed = true;
                }
                // The loop lies in the same source positions as the window and follows the data.
                for (int64_t* loop : {&object->ple_LoopStart, &object->ple_LoopEnd})
                    if (*loop >= to)
                    {
                        *loop += d;
                        changed = true;
                    }
            }
        // Their snapshots hold the old source windows.
        if (changed)
            DeleteUndoSteps(zez, 0, 0);
    }
}

void ShiftZezSourceOffsetsForProject(ProjektInfo* wave, int64_t from, int64_t to, int32_t deleted)
{
    for (SampleInfo* track : model::WaveTracks(wave))
        if (track->si_Users > 0)
            ShiftZezSourceOffsets(track, from, to, deleted);
}

int32_t CheckClipChannelLayout(ProjektInfo* projekt, ProjektInfo* clip)
{
    const std::vector<SampleInfo*> a = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> b = model::WaveTracks(clip);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if ((a[i]->si_Flags & SI_STEREO) != (b[i]->si_Flags & SI_STEREO))
        {
            MessageBoxText("Mono<->Stereo Conflict between Project and Clip!", kRangeEditsBoxOk);
            return 0;
        }
    return 1;
}

// ---- delete, extract, append ----------------------------------------------------------------------
int32_t DeleteRange(ProjektInfo* projekt, int32_t progressTextId, int32_t flags)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return 0;
    int64_t left = 0;
    int64_t right = 0;
    if (!RangeEditsMarkedRange(projekt, &left, &right))
        return 0;
    const bool wave = RangeEditsIsWave(projekt);
    if (wave && IsWaveRangeUsedByZezs(projekt, left, right))
    {
        MessageBoxText(kRangeEditsUsedByZez, kRangeEditsBoxOk);
        return 0;
    }
    model::SetEditNotCancelled(true);
    if (wave)
    {
        ReopenSampleFilesForEditing(projekt);
        model::CreateUndoStep(projekt, left, right, left, left, model::kUndoKindDelete, 40, 1);
        if (model::UndoStepCancelled() || !model::EditNotCancelled())
            return 0;
    }
    const int64_t old = projekt->pi_Length;
    for (SampleInfo* track : model::WaveTracks(projekt))
    {
        if (wave)
        {
            const int64_t f = track->si_Channels;
            MarkSampleBlocksModified(track, left * f, right * f);
            // The tail move is not cancellable: a track cut half-way could not be repaired.
            model::CopySampleData(track, track, right * f, left * f, (old - right) * f, progressTextId, 0);
            SetSampleSize(track, (old - (right - left)) * f, 1, 0, 0);
            ShiftZezSourceOffsets(track, left, right, 1);
        }
        else
            DeleteObjectsInRange(projekt, track, left, right, 1, 4);
    }
    projekt->pi_Length = old - (right - left);
    model::UpdateViewRangesAfterEdit(projekt, -old, left, right, model::kEditTypeDelete, 1.0, 1, 1);
    projekt->pi_RangeInfo.ri_Right = left;
    if (flags & kRangeEditProjectUndo && !wave)
        CreateUndoProjekt(projekt, 545, 0, 0, nullptr);
    ++projekt->pi_Changes;
    CommitWaveProjektEdit(projekt);
    return 1;
}

int32_t ExtractRange(ProjektInfo* projekt)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return 0;
    int64_t left = 0;
    int64_t right = 0;
    if (!RangeEditsMarkedRange(projekt, &left, &right))
        return 0;
    const bool wave = RangeEditsIsWave(projekt);
    const int64_t old = projekt->pi_Length;
    if (wave)
    {
        ReopenSampleFilesForEditing(projekt);
        if (IsWaveRangeUsedByZezs(projekt, 0, left))
        {
            MessageBoxText("This range of the physical project can't be changed because the file before the range "
                           "is used by ZEZ objects!",
                           kRangeEditsBoxOk);
            return 0;
        }
        if (IsWaveRangeUsedByZezs(projekt, right, old))
        {
            MessageBoxText("This range of the physical project can't be changed because the file behind the range "
                           "is used by ZEZ objects!",
                           kRangeEditsBoxOk);
            return 0;
        }
    }
    model::SetEditNotCancelled(true);
    if (wave)
    {
        model::CreateUndoStep(projekt, 0, old, 0, right - left, model::kUndoKindEffect, 45, 1);
        if (model::UndoStepCancelled() || !model::EditNotCancelled())
            return 0;
    }
    for (SampleInfo* track : model::WaveTracks(projekt))
    {
        if (wave)
        {
            const int64_t f = track->si_Channels;
            MarkSampleBlocksModified(track, 0, left * f);
            // Every track is extracted: tracks of different lengths could not be repaired.
            model::CopySampleData(track, track, left * f, 0, (right - left) * f, 21377, 0);
            SetSampleSize(track, (right - left) * f, 1, 0, 0);
            ShiftZezSourceOffsets(track, 0, left, 1);
        }
        else
            ExtractTrackObjects(projekt, track, left, right);
    }
    projekt->pi_Length = right - left;
    model::UpdateViewRangesAfterEdit(projekt, old, left, right, model::kEditTypeExtract, 1.0, 1, 1);
    ++projekt->pi_Changes;
    projekt->pi_RangeInfo.ri_Left = 0;
    projekt->pi_RangeInfo.ri_Right = right - left;
    if (!wave)
        CreateUndoProjekt(projekt, 558, 0, 0, nullptr);
    CommitWaveProjektEdit(projekt);
    return 0;
}

int32_t AppendProject(ProjektInfo* target, ProjektInfo* source)
{
    RangeEditsProgressReset reset;
    if (!target)
        return 1;
    char question[1024];
    std::snprintf(question, sizeof question, "Append Project '%s' \nto the end of Project '%s'?",
                  source ? source->pi_Name : "", target->pi_Name);
    if (ShowMessageDialogText(question, "Append", "&Cancel", nullptr, 0, nullptr) != 1 || !source)
        return 0;
    if (source == target)
    {
        MessageBoxText("Can't insert Clip into Clip", kRangeEditsBoxOk);
        return 0;
    }
    if (!RangeEditsIsWave(target) || !RangeEditsIsWave(source))
    {
        const int64_t old = target->pi_Length;
        int64_t at = 0;
        int64_t count = 0;
        if (!AppendVirtualProject(target, source, &at, &count))
            return 0;
        RangeEditsCopyMarkers(target, source, 0, count + 1, at);
        target->pi_RangeInfo.ri_Left = at;
        target->pi_RangeInfo.ri_Right = at + count;
        model::UpdateViewRangesAfterEdit(target, old, at, at + count, model::kEditTypeInsert, 1.0, 0, 0);
        ++target->pi_Changes;
        RepaintProject(target);
        CreateUndoProjekt(target, 0, 0, 0, nullptr);
        NotifyPlayListEntryChanged(target, nullptr, NotifyType::Contents);
        return 1;
    }
    const int64_t p = target->pi_Length;
    const int64_t n = source->pi_Length;
    if (n == 0)
    {
        MessageBoxText("Clip is empty!", kRangeEditsBoxOk);
        return 0;
    }
    if (p + n > kMaxProjectLength)
    {
        MessageBoxText("Project length is too large!", kRangeEditsBoxOk);
        return 0;
    }
    if (!CheckClipChannelLayout(target, source))
        return 0;
    ReopenSampleFilesForEditing(target);
    if (!RangeEditsGrow(target, p + n, p))
        return 0;
    target->pi_Length = p + n;
    const std::vector<SampleInfo*> to = model::WaveTracks(target);
    const std::vector<SampleInfo*> from = model::WaveTracks(source);
    for (size_t i = 0; i < to.size(); ++i)
    {
        SampleInfo* clipTrack = RangeEditsClipTrack(from, i);
        const int64_t f = to[i]->si_Channels;
        // The copy into the gap runs to its end, so that every track has its audio.
        model::CopySampleData(clipTrack, to[i], 0, p * f, n * f, 21375, 0);
    }
    model::CreateUndoStep(target, p, p + n, p, p + n, model::kUndoKindPaste, 61, 0);
    RangeEditsCopyMarkers(target, source, 0, n + 1, p);
    if (IsProjektUsedInAnyZez(source))
        ChangeObjectsToNewWaveProject(source, target, p, 1, 0, nullptr);
    target->pi_RangeInfo.ri_Left = p;
    target->pi_RangeInfo.ri_Right = p + n;
    model::UpdateViewRangesAfterEdit(target, p, p, p + n, model::kEditTypeInsert, 1.0, 0, 0);
    ++target->pi_Changes;
    CommitWaveProjektEdit(target);
    return 1;
}

void InsertSilence(ProjektInfo* projekt, int64_t position, int64_t length)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return;
    if (position < 0)
        position = projekt->pi_RangeInfo.ri_Left;
    position = std::clamp<int64_t>(position, 0, projekt->pi_Length);
    if (length < 0)
    {
        // The time entry asks for the length; the range length, else the last answer, is the default.
        const int64_t range = projekt->pi_RangeInfo.ri_Right - position;
        const int64_t suggested = range >= 1 ? range
                                             : model::Settings().insertSilenceSamples(projekt->pi_SampleRate);
        length = AskInsertSilenceLength(projekt, suggested);
        if (length < 1)
            return;
        model::Settings().setInsertSilenceSamples(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
    }
    if (length < 1)
        return;
    const int64_t old = projekt->pi_Length;
    const int64_t end = position + length;
    if (old + length > kMaxProjectLength)
    {
        MessageBoxText("Project length is too large!", kRangeEditsBoxOk);
        return;
    }
    const bool wave = RangeEditsIsWave(projekt);
    if (wave)
    {
        if (IsWaveRangeUsedByZezs(projekt, position, position + 1))
        {
            MessageBoxText(kRangeEditsUsedByZez, kRangeEditsBoxOk);
            return;
        }
        ReopenSampleFilesForEditing(projekt);
        if (!RangeEditsGrow(projekt, old + length, old))
            return;
    }
    else
        SetProjectLength(projekt, old + length);
    if (wave)
        ShiftZezSourceOffsetsForProject(projekt, position, end, 0);
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        SampleInfo* track = tracks[i];
        if (wave)
        {
            const int64_t f = track->si_Channels;
            MarkSampleBlocksModified(track, old * f, (old + length) * f);
            model::MoveSampleDataBackward(track, track, position * f, end * f, (old - position) * f, 21303, 0);
            model::WriteSilence(track, position * f, length * f, static_cast<int32_t>(i), static_cast<int32_t>(tracks.size()), 0);
        }
        else
            ShiftTrackForInsert(projekt, track, position, end, 4);
    }
    if (wave)
    {
        projekt->pi_Length = old + length;
        model::CreateUndoStep(projekt, position, end, position, end, model::kUndoKindPaste, 48, 0);
        ++projekt->pi_Changes;
        CommitWaveProjektEdit(projekt);
    }
    model::UpdateViewRangesAfterEdit(projekt, old, position, end, model::kEditTypeInsert, 1.0, 0, 0);
    if (!wave)
    {
        ++projekt->pi_Changes;
        CreateUndoProjekt(projekt, 502, 0, 0, nullptr);
    }
}

// ---- the clip -------------------------------------------------------------------------------------
int32_t CutRangeToClip(ProjektInfo* projekt, int32_t flags)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return 1;
    if (!RangeEditsIsWave(projekt))
        return CutRangeToVirtualClip(projekt, flags);
    ReopenSampleFilesForEditing(projekt);
    int64_t left = 0;
    int64_t right = 0;
    if (!RangeEditsMarkedRange(projekt, &left, &right))
        return 0;
    if (IsWaveRangeUsedByZezs(projekt, left, right))
    {
        MessageBoxText(kRangeEditsUsedByZez, kRangeEditsBoxOk);
        return 0;
    }
    if (IsClipProjekt(projekt))
    {
        MessageBoxText("Can't cut Clip into Clip", kRangeEditsBoxOk);
        return 0;
    }
    ProjektInfo* clip = CreateClipProjekt(projekt, right - left, projekt->pi_Mode, 0);
    if (!clip)
        return 1;
    if (!RangeEditsCopyToClip(projekt, clip, left, right, 21379))
        return 1;
    clip->pi_RangeInfo.ri_Left = clip->pi_RangeInfo.ri_Right = 0;
    RangeEditsCopyMarkers(clip, projekt, left, right, 0);
    CommitWaveProjektEdit(clip);
    DeleteRange(projekt, 21380, flags & 3);
    return 1;
}

int32_t CopyMarkedRangeToClip(ProjektInfo* projekt)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return 1;
    int64_t left = 0;
    int64_t right = 0;
    if (!RangeEditsMarkedRange(projekt, &left, &right))
        return 0;
    if (IsClipProjekt(projekt))
    {
        MessageBoxText("Can't copy Clip into Clip", kRangeEditsBoxOk);
        return 0;
    }
    if (!RangeEditsIsWave(projekt))
        return CopyRangeToVirtualClip(projekt);
    ProjektInfo* clip = CreateClipProjekt(projekt, right - left, projekt->pi_Mode, 0);
    if (!clip)
    {
        MessageBoxText("No Clip !\nPlease select a range and press 'c'.", kRangeEditsBoxOk);
        return 0;
    }
    if (!RangeEditsCopyToClip(projekt, clip, left, right, 21376))
        return 1;
    RangeEditsCopyMarkers(clip, projekt, left, right, 0);
    clip->pi_RangeInfo.ri_Left = clip->pi_RangeInfo.ri_Right = 0;
    CommitWaveProjektEdit(clip);
    return 1;
}

int32_t InsertClip(ProjektInfo* projekt, int32_t repeats, int32_t flags)
{
    RangeEditsProgressReset reset;
    (void)flags;
    if (!projekt)
        return 1;
    ProjektInfo* clip = RangeEditsClipFor(projekt, "Can't insert Clip into Clip");
    if (!clip)
        return 0;
    if (repeats > 1)
        MessageBoxText("Number >1", kRangeEditsBoxOk);
    else if (repeats < 1)
        MessageBoxText("Number <1", kRangeEditsBoxOk);
    repeats = std::max(repeats, 1);
    const int64_t n = clip->pi_Length;
    const int64_t inserted = n * repeats;
    const int64_t position = std::clamp<int64_t>(projekt->pi_RangeInfo.ri_Left, 0, projekt->pi_Length);
    const int64_t end = position + inserted;
    const int64_t old = projekt->pi_Length;
    // Every repetition counts against the limit, not the clip once.
    if (old + inserted > kMaxProjectLength)
    {
        MessageBoxText("Project length is too large!", kRangeEditsBoxOk);
        return 0;
    }
    if (!RangeEditsIsWave(projekt))
    {
        if (!InsertVirtualClip(projekt, repeats, flags))
            return 0;
        RangeEditsCopyMarkers(projekt, clip, 0, n + 1, position);
        ++projekt->pi_Changes;
        if (flags & 1)
            RepaintProject(projekt);
        return 1;
    }
    if (IsWaveRangeUsedByZezs(projekt, position, position + 1))
    {
        MessageBoxText(kRangeEditsUsedByZez, kRangeEditsBoxOk);
        return 0;
    }
    if (!CheckClipChannelLayout(projekt, clip))
        return 0;
    ReopenSampleFilesForEditing(projekt);
    if (!RangeEditsGrow(projekt, old + inserted, old))
        return 0;
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> clipTracks = model::WaveTracks(clip);
    for (SampleInfo* track : tracks)
    {
        const int64_t f = track->si_Channels;
        MarkSampleBlocksModified(track, old * f, (old + inserted) * f);
        model::MoveSampleDataBackward(track, track, position * f, end * f, (old - position) * f, 21374, 0);
    }
    projekt->pi_Length = old + inserted;
    ShiftZezSourceOffsetsForProject(projekt, position, end, 0);
    model::SetEditNotCancelled(true);
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        SampleInfo* from = RangeEditsClipTrack(clipTracks, i);
        const int64_t f = tracks[i]->si_Channels;
        // The gap is filled whole: a gap half-filled would hold stale audio the undo step knows nothing of.
        for (int32_t r = 0; r < repeats; ++r)
            model::CopySampleData(from, tracks[i], 0, (position + r * n) * f, n * f, 21375, 0);
    }
    // Objects that play the clip may play its audio where it now lies.
    if (IsProjektUsedInAnyZez(clip))
        ChangeObjectsToNewWaveProject(clip, projekt, position, 1, 0, nullptr);
    model::CreateUndoStep(projekt, position, end, position, end, model::kUndoKindPaste, 41, 0);
    projekt->pi_RangeInfo.ri_Right = end;
    model::UpdateViewRangesAfterEdit(projekt, old, position, end, model::kEditTypeInsert, 1.0, 0, 1);
    RangeEditsCopyMarkers(projekt, clip, 0, n + 1, position);
    ++projekt->pi_Changes;
    CommitWaveProjektEdit(projekt);
    return 1;
}

int32_t MixClipIntoRange(ProjektInfo* projekt)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return 0;
    ProjektInfo* clip = RangeEditsClipFor(projekt, "Can't mix Clip with Clip");
    if (!clip)
        return 0;
    const int64_t left = std::clamp<int64_t>(projekt->pi_RangeInfo.ri_Left, 0, projekt->pi_Length);
    const int64_t length = std::min(clip->pi_Length, projekt->pi_Length - left);
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> clipTracks = model::WaveTracks(clip);
    if (tracks.empty() || clipTracks.empty() || tracks[0]->si_Bits != clipTracks[0]->si_Bits)
    {
        MessageBoxText("Project and Clip have different bit-resolutions!", kRangeEditsBoxOk);
        return 0;
    }
    if (!CheckClipChannelLayout(projekt, clip) || !RangeEditsIsWave(projekt))
        return 0;
    model::SetEditNotCancelled(true);
    const bool step = model::CreateUndoStep(projekt, left, left + length, left, left + length, model::kUndoKindEffect, 56, 1) != nullptr;
    if (model::UndoStepCancelled() || !model::EditNotCancelled())
        return 0;
    ReopenSampleFilesForEditing(projekt);
    for (size_t i = 0; i < tracks.size() && model::EditNotCancelled(); ++i)
    {
        const int64_t f = tracks[i]->si_Channels;
        model::MixSampleData(RangeEditsClipTrack(clipTracks, i), tracks[i], 0, left * f, length * f, 21323, 1);
    }
    const bool cancelled = !model::EditNotCancelled();
    // Broken off half-way: the audio goes back to what it was, not a part mixed and a part not.
    if (cancelled && step)
        model::RollBackUndoStep(projekt);
    ++projekt->pi_Changes;
    CommitWaveProjektEdit(projekt);
    if (cancelled)
        CloseProjektAndDeleteTemp(clip);
    return 1;
}

void OverwriteRangeWithClip(ProjektInfo* projekt)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return;
    ProjektInfo* clip = RangeEditsClipFor(projekt, "Can't overwrite Clip with Clip");
    if (!clip || !CheckClipChannelLayout(projekt, clip) || !RangeEditsIsWave(projekt))
        return;
    const int64_t left = std::clamp<int64_t>(projekt->pi_RangeInfo.ri_Left, 0, projekt->pi_Length);
    const int64_t length = std::min(clip->pi_Length, projekt->pi_Length - left);
    model::SetEditNotCancelled(true);
    const bool step = model::CreateUndoStep(projekt, left, left + length, left, left + length, model::kUndoKindEffect, 43, 1) != nullptr;
    if (model::UndoStepCancelled() || !model::EditNotCancelled())
        return;
    ReopenSampleFilesForEditing(projekt);
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> clipTracks = model::WaveTracks(clip);
    for (size_t i = 0; i < tracks.size() && model::EditNotCancelled(); ++i)
    {
        const int64_t f = tracks[i]->si_Channels;
        // One copy for both cases: it converts between formats value by value.
        model::CopySampleData(RangeEditsClipTrack(clipTracks, i), tracks[i], 0, left * f, length * f, 21303, 1);
    }
    if (!model::EditNotCancelled() && step)
        model::RollBackUndoStep(projekt);
    ++projekt->pi_Changes;
}

void ClearRange(ProjektInfo* projekt, int32_t channelMask)
{
    RangeEditsProgressReset reset;
    if (!projekt)
        return;
    int64_t left = projekt->pi_RangeInfo.ri_Left;
    int64_t right = std::min(projekt->pi_RangeInfo.ri_Right, projekt->pi_Length);
    if (left >= right)
    {
        left = 0;
        right = projekt->pi_Length;
    }
    model::SetEditNotCancelled(true);
    if (projekt->pi_Kind == PI_KIND_ZEZ)
    {
        ProjektInfo* wave = nullptr;
        int64_t from = 0;
        int64_t to = 0;
        if (!ApplyToLinkedProjektRange(projekt, 0x82, &wave, &from, &to, nullptr, left, right) || !wave || to <= from)
            return;
        // The view's snapshot keeps objects, not audio: the wave project keeps the silenced audio.
        model::CreateUndoStepOfLinked(wave, from, to, model::kUndoKindEffect, 46);
        if (model::UndoStepCancelled() || !model::EditNotCancelled())
            return;
        ReopenSampleFilesForEditing(wave);
        if (SampleInfo* first = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks)))
            model::WriteSilence(first, from * first->si_Channels, (to - from) * first->si_Channels, 0, 1, channelMask);
        ++projekt->pi_Changes;
        CreateUndoProjekt(projekt, 501, 0, 0, nullptr);
        CommitWaveProjektEdit(wave);
        return;
    }
    model::CreateUndoStep(projekt, left, right, left, right, model::kUndoKindEffect, 46, 1);
    if (model::UndoStepCancelled() || !model::EditNotCancelled())
        return;
    ReopenSampleFilesForEditing(projekt);
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const int64_t f = tracks[i]->si_Channels;
        model::WriteSilence(tracks[i], left * f, (right - left) * f, static_cast<int32_t>(i),
                     static_cast<int32_t>(tracks.size()), channelMask);
    }
    ++projekt->pi_Changes;
    RefreshZezsUsingSample(projekt, 0);
    CommitWaveProjektEdit(projekt);
}

int32_t CrossfadeWithClip(ProjektInfo* projekt, int64_t undoLeft, int64_t undoRight)
{
    RangeEditsProgressReset reset;
    if (!RangeEditsIsWave(projekt))
        return 0;
    ProjektInfo* clip = RangeEditsClipFor(projekt, "Can't crossfade Clip with Clip");
    if (!clip)
        return 0;
    const int64_t L = projekt->pi_RangeInfo.ri_Left;
    const int64_t n = clip->pi_Length;
    if (L - n < 0)
    {
        MessageBoxText("Clip to big!", kRangeEditsBoxOk);
        return 0;
    }
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> clipTracks = model::WaveTracks(clip);
    if (tracks.empty() || clipTracks.empty() || tracks[0]->si_Bits != clipTracks[0]->si_Bits)
    {
        MessageBoxText("Project and Clip have different bit-resolutions!", kRangeEditsBoxOk);
        return 0;
    }
    if (!CheckClipChannelLayout(projekt, clip))
        return 0;
    const RangeInfo kept = projekt->pi_RangeInfo;
    projekt->pi_RangeInfo.ri_Left = undoLeft;
    projekt->pi_RangeInfo.ri_Right = undoRight;
    model::SetEditNotCancelled(true);
    model::CreateUndoStep(projekt, L - n, L, L - n, L, model::kUndoKindEffect, 57, 1);
    projekt->pi_RangeInfo = kept;
    if (model::UndoStepCancelled() || !model::EditNotCancelled())
        return 0;
    ReopenSampleFilesForEditing(projekt);
    for (size_t i = 0; i < tracks.size() && i < clipTracks.size(); ++i)
    {
        const int64_t f = tracks[i]->si_Channels;
        CrossfadeIntoSample(clipTracks[i], tracks[i], (L - n) * f, n * f);
    }
    ++projekt->pi_Changes;
    CommitWaveProjektEdit(projekt);
    return 1;
}
} // namespace halmora::edit
