// Range edits of whole projects: deleting, extracting, appending, inserting silence, cutting and
// copying the marked range into the clip, pasting, mixing and overwriting with the clip,
// crossfading with the clip, and setting a project's length. Wave projects move their audio (and
// record their undo steps, WaveUndo.h); virtual projects move objects through the object routines.
// Every data move that changes a project's length runs to its end: a half-moved tail would leave
// tracks of unequal length that no undo step repairs. Escape stops the saving of the undo step
// (the edit then does nothing) and the copies into a clip or from it.
//
// Threads: the user-interface thread.
#pragma once

#include "model/projects/ProjectLength.h"
#include "model/projects/WaveObjectsDetach.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::edit
{
// A project's length and cutting objects loose from a wave project are the model's
// (model/projects/ProjectLength.h, WaveObjectsDetach.h).
using model::kMaxProjectLength;
using model::RestoreTrackSizes;
using model::SetProjectLengthOfProject;
using model::DetachObjectsFromWaveProject;

// DeleteRange / CutRangeToClip flags
constexpr int32_t kRangeEditRepaint = 0x1;
constexpr int32_t kRangeEditProjectUndo = 0x2;

// SetProjectLengthOfProject with the length limited to kMaxProjectLength; 0 for no project.
int32_t SetProjectLength(ProjektInfo* projekt, int64_t length);
// A wave project's tracks to `length` frames, new frames silent; 1 or 0 (sizes restored).
int32_t SetWaveProjectLength(ProjektInfo* projekt, int64_t length);

// Objects of virtual projects play sample data of [from, to) of the wave project.
bool IsWaveRangeUsedByZezs(ProjektInfo* wave, int64_t from, int64_t to);
// Source windows of objects playing `track` at or after `to` move by the edit (deleted: left by
// to - from; inserted: right by to - from); the virtual projects changed lose their undo steps.
void ShiftZezSourceOffsets(SampleInfo* track, int64_t from, int64_t to, int32_t deleted);
void ShiftZezSourceOffsetsForProject(ProjektInfo* wave, int64_t from, int64_t to, int32_t deleted);
// 1 when every track pair has the same mono/stereo layout, else the message and 0.
int32_t CheckClipChannelLayout(ProjektInfo* projekt, ProjektInfo* clip);

// Deletes the marked range and closes the gap; 1 done, 0 refused or cancelled.
int32_t DeleteRange(ProjektInfo* projekt, int32_t progressTextId, int32_t flags);
// Keeps only the marked range. Always 0 (the callers do not read it).
int32_t ExtractRange(ProjektInfo* projekt);
// Appends source to the end of target after asking; 1 done, 0 refused or cancelled, 1 for no target.
int32_t AppendProject(ProjektInfo* target, ProjektInfo* source);
// A silent gap of `length` at `position` (negative: the range start); a negative length asks.
void InsertSilence(ProjektInfo* projekt, int64_t position, int64_t length);

// Cuts the marked range into a new clip and closes the gap; 1 (also when the clip could not be
// made), 0 refused.
int32_t CutRangeToClip(ProjektInfo* projekt, int32_t flags);
// Copies the marked range into a new clip; 1 done, 0 refused.
int32_t CopyMarkedRangeToClip(ProjektInfo* projekt);
// Inserts the clip `repeats` times at the range start; 1 done, 0 refused or failed.
int32_t InsertClip(ProjektInfo* projekt, int32_t repeats, int32_t flags);
// Adds the clip into the project from the range start; 1 mixed (also part-way), 0 refused.
int32_t MixClipIntoRange(ProjektInfo* projekt);
// Replaces the audio from the range start with the clip's (converting between formats).
void OverwriteRangeWithClip(ProjektInfo* projekt);
// Silences the marked range (the whole project without one) of a wave project, or of the wave
// project a linked virtual project shows; mask 0 all channels, 1 the second value of each
// interleaved pair, 2 the first.
void ClearRange(ProjektInfo* projekt, int32_t channelMask);
// Blends the clip into the project so that it ends at the range start; 1 done, 0 refused.
int32_t CrossfadeWithClip(ProjektInfo* projekt, int64_t undoLeft, int64_t undoRight);
} // namespace halmora::edit
