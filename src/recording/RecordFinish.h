// The start and the end of a recording: the start of a multitrack recording, its stop (the
// last blocks taken, the units stopped and closed, the record cache written out) and the
// finishing of each unit's takes (their lengths, overviews and headers made final; in a
// multitrack project each take laid as an object on its track at the record start, cutting what
// lay under it, with one undo step), or their discarding. Also the room a take makes under it
// and take colours.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct RecordUnit;

// Object state bits (ple_PlayState) of objects made by a recording.
constexpr uint32_t kTakeObjectRecording = 0x20; // being recorded into
constexpr uint32_t kTakeObjectProtected = 0x40; // left alone by ClearRecordRange
constexpr uint32_t kTakeObjectGrown = 0x80;     // grew while recording

// ---- the start and stop of a multitrack recording ----------------------------------------------
// Records every armed track of the multitrack project at `rate` (flags 0x200: with playback,
// 0x1000: from the record toggle). Nothing armed: the current track is armed on request (or the
// toggle plays).
void StartMultiRecord(ProjektInfo* project, int32_t rate, uint32_t flags);
// The play command of a multitrack project with an armed recording (the "Flags" bits of `modes`
// set: 4 toggle record mode, 8 live input): the record state word becomes 1 (a start requested)
// and the recording starts with playback at the project's rate (or the record rate when the
// project records at it). false when nothing is armed that way (the command plays).
bool StartArmedRecording(ProjektInfo* project, uint64_t startFlags, uint32_t modes);
// A synchronised start waits with its units closed: once the synchronisation knows the external
// start, this opens, binds and preloads the units of the recorded project at that position (the
// time-code-triggered start of the device layer starts them). 1 armed, 0 failed.
int32_t RestartMultiRecordAfterSync();
// The external start position the synchronisation found (used once by the next restart).
void SetSyncStartPosition(int64_t position);
// stopFlags bit 16: no input monitoring afterwards; bit 17: the cursor goes to the record end.
// 0 when nothing of the project was being recorded, else 1.
int32_t StopMultiRecord(ProjektInfo* project, uint32_t stopFlags, uint32_t toggleFlags);
// Hands the takes of every unit of the project to it; 1 kept, 0 discarded or nothing recorded.
int32_t FinishMultiRecord(ProjektInfo* project, uint32_t stopFlags, int32_t* takeCount);
// Takes the blocks the stopped units of the project still hold, in their fill order, until the
// units are idle or the time is up (ms).
void TakeLastRecordedBlocks(ProjektInfo* project, int32_t milliseconds);

// ---- finishing a unit's takes ---------------------------------------------------------------------
// keep 0 discards the takes. undo: the "Record" undo step of a multitrack project. nextTake: the
// take number counts on once more. maxLength > 0 limits the objects' length. The object made for
// the last side, or null; out0/out1 (may be null) get the objects of sides 0 and 1.
PlayListEntry* ImportRecordedTakes(RecordUnit* unit, int32_t keep, int32_t undo, int32_t nextTake,
                                   PlayListEntry** out0, PlayListEntry** out1, int64_t maxLength, int32_t groupGiven);
// Room for material of to - from frames (at least 1) at position on tracks firstTrack ..
// firstTrack + trackCount - 1: objects across the edges are cut (with the automatic crossfade
// they keep half a crossfade of overlap and get fades), objects inside go. noCrossfade: no overlap.
void ClearRecordRange(ProjektInfo* project, int32_t firstTrack, int32_t trackCount, int64_t position, int64_t from,
                      int64_t to, int32_t noCrossfade);
// After a split inside a group: the split-off part gets the prepared new group number, the
// following objects of its track with the old number the new number + 1.
void RegroupSplitObjects(ProjektInfo* project, PlayListEntry* object);
// The take objects of a multitrack recording at the record start (object recording only).
void PlaceTakeObjects(RecordUnit* unit, PlayListEntry** out0, PlayListEntry** out1);
// The colour of a take object: palette entry (group x 16 + 20 + shade) mod 256.
uint32_t GetTakeColour(int32_t group, int32_t shade);
// An object the user deletes while it is being recorded into: its unit forgets it (the next
// update makes a new one).
void ReleaseTakeObject(ProjektInfo* project, PlayListEntry* object);
