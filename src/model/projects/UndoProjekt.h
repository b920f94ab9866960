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
// Services of other subsystems that the undo code calls. Until their owners install the real
// functions, each has a neutral default; the object copier, the marker copier, the track
// creation and the deletion of steps and tracks default to the data model's own plain forms so
// that the snapshots work on their own.
struct UndoServices
{
    // Millisecond clock of the merge test (timeGetTime).
    uint32_t (*clockMs)();
    // "HH:MM:SS" of the local time into buffer (9 bytes).
    void (*timeOfDay)(char* buffer);
    // Nesting count of the undo group guard open on the project. Default 0.
    int32_t (*undoGroupDepth)(ProjektInfo* projekt);
    // Writes a pending grouped step; true when one was written. Default false.
    bool (*flushPendingUndo)(ProjektInfo* projekt);
    // The menu text of a command (text before the tab, first "&" removed). Default empty.
    void (*commandMenuText)(int32_t command, char* buffer, int32_t size);
    // The wave-project undo history of the edit subsystem.
    void (*waveUndoLastStep)(ProjektInfo* projekt);
    void (*waveRedoLastStep)(ProjektInfo* projekt);
    // The name a track is shown with. Default: its own name.
    const char* (*trackDisplayName)(SampleInfo* track);
    // Copies a track's objects into a step's track; `older` is the matching track of the next
    // older step (or null). 1, or 0 when an object could not be made. Default: full copies.
    int32_t (*copyTrackObjectsForUndo)(ProjektInfo* step, SampleInfo* source, SampleInfo* target, SampleInfo* older,
                                       int64_t start, int64_t end, DWORD selector, ProjektInfo* sourceProjekt);
    // Replaces a project track's objects by those of a step's track. Default: full copies.
    void (*restoreTrackObjectsFromUndo)(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track,
                                        int64_t start, int64_t end, DWORD selector);
    // Copies the markers and range entries of one project into another. Default: both marker
    // lists, entry by entry.
    void (*copyMarkersAndRanges)(ProjektInfo* target, ProjektInfo* source, int64_t start, int64_t end);
    // Track settings (selection, flag mask) and the per-track data of the curve code.
    void (*copyTrackSettings)(SampleInfo* target, SampleInfo* source, DWORD selection, DWORD mask);
    void (*copyPerTrackData)(ProjektInfo* target, ProjektInfo* source, DWORD selector);
    // Project-level data owned by other subsystems (UNDO_EXTRA_*): copied into a step, written
    // back, and released with a step.
    void (*copyProjectExtras)(ProjektInfo* target, ProjektInfo* source, DWORD what);
    void (*freeProjectExtras)(ProjektInfo* step);
    // The project has CD track markers. Default false.
    bool (*hasCdTrackMarkers)(ProjektInfo* projekt);
    // Switches the source/destination cut mode. Default: toggles project flag 0x100000.
    void (*toggleCutMode)(ProjektInfo* projekt);
    // Plug-in states are saved before a restore; deletions are deferred during it (default: the
    // data model's deferred deletion list).
    void (*savePluginStates)(ProjektInfo* projekt);
    void (*beginPluginDeferral)();
    void (*endPluginDeferral)();
    // Track engine data: the volume curve points and the flags of the first mixer channel
    // record (bit 17: the channel keeps its data). The channel engine data is freed through the
    // one slot the engine installs, ProjectLifeServices::freeChannelEngineData.
    void (*clearTrackCurve)(SampleInfo* track);
    DWORD (*mixerChannelFlags)(SampleInfo* track);
    void (*resetMixerLayout)(ProjektInfo* projekt);
    void (*updateMixerState)(ProjektInfo* projekt);
    // A new track shaped like the template (not linked). Default: a length-only track.
    SampleInfo* (*createTrackLike)(ProjektInfo* projekt, SampleInfo* templateTrack, int32_t index, DWORD flags);
    // Frees an unlinked project track. Default: DeleteSample.
    void (*deleteTrack)(ProjektInfo* projekt, SampleInfo* track);
    // Frees one step and unlinks it from the project's list. Default: the data model's own.
    void (*deleteUndoStep)(ProjektInfo* step, ProjektInfo* projekt, int32_t listIndex);
    // Sweeps the project's MIDI data projects after redo steps were dropped.
    void (*sweepMidiDataProjects)(ProjektInfo* projekt);
    void (*clearViewPointer)(ProjektInfo* projekt, int32_t pane);
    // The grouping suspension was undone: deselect all and put back the saved group numbers.
    void (*restoreObjectGroups)(ProjektInfo* projekt);
    void (*refreshCommandState)(int32_t command);
    // The object shown in the object editor (its number, 0 none) and putting it back.
    int32_t (*objectEditorObject)(ProjektInfo* projekt);
    void (*setObjectEditorObject)(ProjektInfo* projekt, int32_t objectNumber);
    // The two objects shown in the crossfade editor, and reselecting them.
    void (*crossfadeObjects)(ProjektInfo* projekt, int32_t* first, int32_t* second);
    void (*reselectCrossfadeObjects)(ProjektInfo* projekt, int32_t first, int32_t second);
    // What other subsystems rebuild after a restore: the surround master, view ranges,
    // monitoring matrix and input monitoring, CD numbering (before the tempo map) and the
    // mixer, mute and solo display, selection state, monitored objects, MIDI editor (after).
    void (*beforeTempoUpdate)(ProjektInfo* projekt, bool fullRestore, bool tracksChanged, bool armingChanged);
    void (*afterTempoUpdate)(ProjektInfo* projekt, bool tracksChanged);
    void (*afterRestoreNotify)(ProjektInfo* projekt);
};

constexpr DWORD UNDO_EXTRA_BEXT = 0x1;
constexpr DWORD UNDO_EXTRA_TAKES = 0x2;
constexpr DWORD UNDO_EXTRA_CLIPSTORE = 0x4;
constexpr DWORD UNDO_EXTRA_MANAGERS = 0x8;

UndoServices InstallUndoServices(const UndoServices& services);
UndoServices DefaultUndoServices();

// The program-wide merge memory starts over (tests, a new session).
void ResetUndoMergeMemory();

// The data model's own forms behind the defaults.
int32_t CopyTrackObjectsPlain(ProjektInfo* step, SampleInfo* source, SampleInfo* target, SampleInfo* older,
                              int64_t start, int64_t end, DWORD selector, ProjektInfo* sourceProjekt);
void RestoreTrackObjectsPlain(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t start,
                              int64_t end, DWORD selector);
void FreeUndoStepPlain(ProjektInfo* step, ProjektInfo* projekt, int32_t listIndex);
// What the undo code's owners copied into a step (take table, clip-store table, managers):
// released by DeleteUndoProjekt, however the step comes to be deleted.
void ReleaseUndoStepExtras(ProjektInfo* step);
} // namespace halmora::model
