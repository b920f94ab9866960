// The undo history of wave projects. Before (or after) a destructive edit the audio of the
// affected range is saved into a hidden wave project of its own, the undo project, in the
// instance's temporary-files folder; undo and redo exchange audio between the project and the
// undo project, so one entry serves both directions. The project's list (pi_WaveUndo) holds the
// entries newest first; pi_WaveUndoPosition is the entry the next undo or redo works on and
// pi_WaveUndoAction the last action. The snapshot lists pi_Undo stay the data model's: virtual
// projects undo through them.
//
// Threads: the user-interface thread. List changes take list-access lock 0.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora::model
{
// Step kinds: the label and how a restore treats the entry.
constexpr int32_t kUndoKindEffect = 1;  // exchange (the length may change)
constexpr int32_t kUndoKindDelete = 2;  // undo re-inserts, redo removes
constexpr int32_t kUndoKindAction = 3;
constexpr int32_t kUndoKindPaste = 4;   // undo removes, redo re-inserts
constexpr int32_t kUndoKindDeclick = 5;
constexpr int32_t kUndoKindDrawWave = 6;
constexpr int32_t kUndoKindNova = 7;

// pi_WaveUndoAction
constexpr int32_t kWaveUndoActionNone = 0;
constexpr int32_t kWaveUndoActionUndo = 1;
constexpr int32_t kWaveUndoActionRedo = 2;
constexpr int32_t kWaveUndoActionRecorded = 4;

// Bits of "UndoFlags" and the readers of the undo settings (their rows: model/base/Settings.h).
constexpr int32_t kUndoFlagWave = 0x2;
constexpr int32_t kUndoFlagRamAsDisk = 0x10;
int32_t PhysicalUndoLevels();
int32_t UndoFlags();

// The saved audio of [saveStart, saveEnd) goes into a new undo project; the entry stands for
// [entryStart, entryEnd) of the project after the edit. Redo entries are dropped first. The
// undo project, or null (not a wave project, undo off for the operation, linked by a view, too
// little space and the user went on without undo, the copy was cancelled). progress: the copy
// may be cancelled with Escape (then GetSampleCancelState().continueFlag is clear).
ProjektInfo* CreateUndoStep(ProjektInfo* projekt, int64_t saveStart, int64_t saveEnd, int64_t entryStart,
                            int64_t entryEnd, int32_t kind, int32_t operation, int32_t progress);
// CreateUndoStep for the wave project a virtual project shows (a wave view): its audio must be
// saved although the view names the project as its linked project.
ProjektInfo* CreateUndoStepOfLinked(ProjektInfo* projekt, int64_t saveStart, int64_t saveEnd, int32_t kind,
                                    int32_t operation);
// "<title>_<month>_<day>_<yy>_<hh>_<mm>_<ss>_<ms%1000 as %03d>" into output (MAX_PATH).
void MakeUndoFileName(const ProjektInfo* projekt, char* output);
// Non-zero when the operation code records wave undo steps ("UndoFunctionFlags", "UndoFlags").
int32_t IsUndoEnabledFor(const ProjektInfo* projekt, int32_t operation);
// 1 when a step was applied; silent suppresses the messages.
int32_t UndoLastStep(ProjektInfo* projekt, int32_t silent);
int32_t RedoLastStep(ProjektInfo* projekt, int32_t silent);
// direction 1 undo, 2 redo.
void RestoreUndoStep(ProjektInfo* projekt, PlayListEntry* entry, int32_t direction);
void FreeUndoList(ProjektInfo* projekt);
// Puts back the audio of the newest entry and drops it: an edit broken off half-way returns to the
// state before it.
void RollBackUndoStep(ProjektInfo* projekt);
int32_t ClearWaveUndo(ProjektInfo* projekt);
// Exchanges the marked ranges, both marker lists and the sample rates of the two projects.
void ExchangeUndoState(ProjektInfo* projekt, ProjektInfo* undoProjekt);
// Exchanges min(first, second) frames of each track pair, then copies the longer side's rest onto the
// shorter side behind the exchanged part; the tracks' bit resolutions travel with the audio.
void SwapProjectRange(ProjektInfo* first, ProjektInfo* second, int64_t firstStart, int64_t secondStart,
                      int64_t firstLength, int64_t secondLength);
// The entry at `index` from the newest (0), or null.
PlayListEntry* GetWaveUndoEntry(ProjektInfo* projekt, int32_t index);
// The undo project of an entry.
ProjektInfo* GetWaveUndoProjekt(const PlayListEntry* entry);

// Set while the undo-file space question's "&Cancel" or an Escape asked the running operation to
// stop; an edit tests it after CreateUndoStep answered null.
bool UndoStepCancelled();
} // namespace halmora::model
