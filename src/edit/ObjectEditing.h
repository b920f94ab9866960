// The object forms the range edits call for virtual projects (built in ObjectClip.cpp and
// ObjectEngine.cpp) and what they call of neighbours not built yet (pending.cpp): the object
// editor's recomputation, the time-entry dialog and the wave options. Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

namespace halmora::edit
{
// Splits at both edges, deletes what starts in [left, right) and, with closeGap, moves what follows
// left by the range's length.
void DeleteObjectsInRange(ProjektInfo* projekt, SampleInfo* track, int64_t left, int64_t right, int32_t closeGap,
                          int32_t flags);
// Splits the objects that cross `position` (flag 4) and moves those at or after it by end - position.
void ShiftTrackForInsert(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t end, int32_t flags);
// Keeps only the objects of [left, right), moved to start at 0.
void ExtractTrackObjects(ProjektInfo* projekt, SampleInfo* track, int64_t left, int64_t right);
// Recomputes the derived values of an object after its source window moved (property code).
void RecalcObjectProperty(ProjektInfo* projekt, PlayListEntry* object, int32_t property, uint32_t flags);
// The virtual-project forms of the clip operations and of appending (objects instead of audio).
int32_t CutRangeToVirtualClip(ProjektInfo* projekt, int32_t flags);
int32_t CopyRangeToVirtualClip(ProjektInfo* projekt);
// Inserting the virtual clip at the range start (repeats times), and appending a project to a
// virtual project: the objects part (the gap opened, the objects copied, the length set); the
// caller carries markers, range and views. 1 on success. The append reports where the gap lies.
int32_t InsertVirtualClip(ProjektInfo* projekt, int32_t repeats, int32_t flags);
int32_t AppendVirtualProject(ProjektInfo* target, ProjektInfo* source, int64_t* position, int64_t* length);
// The time entry "Insert silence with length:" in the project's time unit; the length in samples,
// or below 1 when cancelled.
int64_t AskInsertSilenceLength(ProjektInfo* projekt, int64_t suggested);
// The copy of a compressed wave project decoded into wave files (the format readers' part); null.
ProjektInfo* DecodeWaveProjektCopy(ProjektInfo* user, ProjektInfo* wave, const char* newPath);
// The wave-exchange options dialog for a new file that does not exist yet; its result flags (bit 9
// move the files, bit 10 all objects), or -1 when cancelled.
int32_t AskChangeWaveOptions(const char* oldName, const char* newName, bool forObject);
// Rereads what the disk cache holds of a wave project after its objects changed.
void RefreshDiskCacheForProjekt(ProjektInfo* wave);
} // namespace halmora::edit
