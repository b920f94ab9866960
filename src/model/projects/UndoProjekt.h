// Undo of virtual projects by whole-project snapshots. After an edit the editing code calls
// CreateUndoProjekt, which copies the project's fields, tracks and objects into a hidden
// ProjektInfo (an undo step) at the head of one of the project's two undo lists (list 1 while
// the crossfade editor is open on the project). Undo and redo move the list position and write
// the step found there back into the project. Wave projects keep their own undo history in the
// edit subsystem; both commands pass them on.
//
// Threads: the user-interface thread. List links change under list-access lock 0; a restore
// holds the play-buffer lock and the project's use counter for its whole length.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// CreateUndoProjekt flags.
constexpr DWORD UNDO_FORCE = 0x01;        // make the step even when undo is switched off
constexpr DWORD UNDO_TIMED_MERGE = 0x02;  // merge only within 20 s, same label and target
constexpr DWORD UNDO_TARGET_TEXT = 0x04;  // the target is a zero-terminated text
constexpr DWORD UNDO_KEEP_CHANGES = 0x08; // do not raise the change counter
constexpr DWORD UNDO_IN_GROUP = 0x20;     // make the step even inside an open undo group

// A label of 0x100000 | command id takes the command's menu text.
constexpr int32_t UNDO_LABEL_MENU = 0x100000;
constexpr int32_t UNDO_COMMAND_UNDO = 32968;
constexpr int32_t UNDO_COMMAND_REDO = 32969;

// UndoProjekt flags (others are passed on to the restore).
constexpr DWORD UNDO_REPORT_OFF = 0x100;  // say so when undo is switched off
constexpr DWORD UNDO_SAVE_CURRENT = 0x200; // at the newest step, keep the current state first

// RestoreUndoProjekt flags.
constexpr DWORD RESTORE_PARTIAL = 0x7E;      // tracks and objects only
constexpr DWORD RESTORE_OBJECTS_ONLY = 0x08; // no track identity, names or settings
constexpr DWORD RESTORE_KEEP_SETTINGS = 0x400; // loop recording: settings and engine data stay

constexpr int32_t UNDO_STEP_MEM_TYPE = 7;
constexpr int32_t UNDO_MERGE_WINDOW_MS = 20000;

// A new undo step for the project, or null when none was made (undo off, group open, crossfade
// editor without undo, out of memory). label: 0 "Unknown", a string id, or UNDO_LABEL_MENU |
// command. A positive key merges with the previous step of the same key; a key above 1000
// names track key / 1000 - 1, whose name becomes the label suffix.
ProjektInfo* CreateUndoProjekt(ProjektInfo* projekt, int32_t label, DWORD flags, int32_t key, const void* target);
// One step back / forward; the result of the restore, else 0.
int32_t UndoProjekt(ProjektInfo* projekt, DWORD flags);
int32_t RedoProjekt(ProjektInfo* projekt);
// Writes the step at the current position of the selected list into the project. 1 when the
// track set, the cut mode or the presence of CD track markers changed (redraw all), else 0.
int32_t RestoreUndoProjekt(ProjektInfo* projekt, DWORD flags);
// Deletes the redo steps of one list and sets its position to 0.
void DropRedoSteps(ProjektInfo* projekt, int32_t listIndex);
// The list CreateUndoProjekt and the restore use: 1 while the crossfade editor is open.
int32_t SelectedUndoList(const ProjektInfo* projekt);
// The step at a position of a list (0 the head), or null.
ProjektInfo* GetUndoStepAt(ProjektInfo* projekt, int32_t listIndex, int32_t position);

namespace halmora::model
{
// What other subsystems keep of a project that undo copies into a step and back.
constexpr DWORD UNDO_EXTRA_BEXT = 0x1;
constexpr DWORD UNDO_EXTRA_TAKES = 0x2;
constexpr DWORD UNDO_EXTRA_CLIPSTORE = 0x4;
constexpr DWORD UNDO_EXTRA_MANAGERS = 0x8;

// The program-wide merge memory starts over (tests, a new session).
void ResetUndoMergeMemory();

// The data model's own forms of the edit code's object copies and the arranger's marker copy,
// which their stand-ins use, and the plain freeing of a step.
int32_t CopyTrackObjectsPlain(ProjektInfo* step, SampleInfo* source, SampleInfo* target, SampleInfo* older,
                              int64_t start, int64_t end, DWORD selector, ProjektInfo* sourceProjekt);
void RestoreTrackObjectsPlain(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t start,
                              int64_t end, DWORD selector);
void FreeUndoStepPlain(ProjektInfo* step, ProjektInfo* projekt, int32_t listIndex);
// Both marker lists of source, entry by entry, for the markers between start and end; each copy
// is moved by shift (its end with it), so that a span copied into a project of its own passes
// -start.
void CopyMarkersPlain(ProjektInfo* target, ProjektInfo* source, int64_t start, int64_t end, int64_t shift = 0);
} // namespace halmora::model
