// Closing and deleting projects. Closing is what the user asks for (CloseProjekt,
// CloseAllProjekte): the document closes, a hard-disk wave project is saved, and a new virtual
// project that got its own folder may take that folder with it. Deleting (DeleteProjekt) is
// the data-model side: every subsystem lets go of the project, everything it owns is freed in a
// fixed order, it leaves its global list, and the files of projects marked for deletion go.
// Files are deleted only where the project made them: a path from a project file never widens
// what is deleted.
//
// Threads: the user-interface thread. List changes run under list-access lock 0.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// 1 when the project was closed or was not open; 0 when the argument is not a project or the
// user kept its window. byUser marks a hard-disk wave project as closed by the user.
int32_t CloseProjekt(ProjektInfo* projekt, int32_t byUser);
// Closes a project that is to be discarded (temporary, hidden, cancelled or failed half-way):
// nothing is saved, and a hard-disk wave project takes the files the program made for it along
// (never files it was opened over, which stay as they were).
void CloseProjektAndDeleteTemp(ProjektInfo* projekt);
// 1 when afterwards no project is open. spareClips keeps the clip projects; except is kept.
int32_t CloseAllProjekte(int32_t spareClips, ProjektInfo* except);
// Frees the project; nothing is asked. Null is reported as an internal failure.
void DeleteProjekt(ProjektInfo* projekt);
// Frees one track (with its two overview levels).
void DeleteOneSample(ProjektInfo* projekt, SampleInfo* track, int32_t index, DWORD flags);

// ---- undo steps ------------------------------------------------------------------------------
// Frees one undo step and takes it out of the project's undo list listIndex (0 or 1).
void DeleteUndoProjekt(ProjektInfo* step, ProjektInfo* projekt, int32_t listIndex);
// Deletes the oldest steps until one is left (all 0) or none (all non-zero); position 0.
void DeleteUndoSteps(ProjektInfo* projekt, int32_t all, int32_t listIndex);
// Deletes every step of undo list 0, newest first.
void DeleteAllUndoSteps(ProjektInfo* projekt);
// The oldest step (steps are added at the head), or null.
ProjektInfo* GetOldestUndoStep(ProjektInfo* projekt, int32_t listIndex);

// 1 when a wave project (not MIDI) has a channel that objects still play.
int32_t IsWaveProjektInUse(const ProjektInfo* projekt);
// 1 when the folder tree holds anything but project backups ("*_bak.zez", "*_bakN.zez",
// "*_bakNN.zez") and "FreezeData" folders; 0 for an unreadable folder.
int32_t FolderHoldsForeignFiles(const char* folder);
// Cleans up the wave project a wave-view ZEZ shows, when the ZEZ is deleted.
void ReleaseLinkedWaveProjekt(ProjektInfo* zez);
// The files of a wave view that go with it: the view's ZEZ file and the wave project's ten
// effect-render variant files with their companions.
void DeleteWaveViewFiles(ProjektInfo* zez, ProjektInfo* wave);
// Frees the master curve block (the curve code's curve-set objects first) and clears the pointer.
void DeleteMasterCurveBlock(ProjektInfo* projekt);
// When no project is open, frees spare pages of the page pool until two are left.
void TrimSamplePages();

// ---- deferred plug-in deletion (while an undo step is written back) ---------------------------
int32_t DeferPluginDeletion(void* plugin);
int32_t CancelDeferredPluginDeletion(void* plugin);
// Turns deferral off and deletes the listed plug-ins in list order.
void FlushDeferredPluginDeletion();
// Empties the list and turns deferral on (the undo restore).
void BeginDeferredPluginDeletion();

// pi_DrawLock bits of closing and deleting.
constexpr DWORD PI_DL_ANNOUNCED = 0x1;
constexpr DWORD PI_DL_DELETING = 0x2000;
constexpr DWORD PI_DL_CLOSED_BY_USER = 0x4000;
constexpr DWORD PI_DL_DELETE_WAV = 0x80000;
constexpr DWORD PI_DL_DELETE_ZEZ = 0x200000;
constexpr DWORD PI_DL_KEEP_OPEN = 0x20000000;
