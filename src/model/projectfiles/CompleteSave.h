// "Save complete project in...": writes a virtual project (ZEZ) together with every file it
// needs into one target folder (the sample files of the wave projects its objects play, the
// projects frozen objects play in "FreezeData/", the clip-store projects in "ClipStore/", take,
// effect and video files), so that the folder can move to another computer. The project then
// lives in the target folder. Also the ZEZ file of a wave view written beside its wave project.
//
// The copies themselves, the project file, the clip store, takes, frozen objects, effect files
// and the dialogs belong to their owners and are reached through the owners' tables.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

// The program-wide options of the complete save, set by its dialog.
struct CompleteSaveOptions
{
    bool copyOnlyUsed = false;        // "Copy only samples used in ZEZ"
    bool dropSubFolders = false;      // sub-folders other than "FreezeData/" are not kept below the target
    bool copyUnfreezeData = false;    // "Copy unfreeze data"
    bool copyAlternativeTracks = false;
    bool copyEffectFiles = false;     // "Copy effect used files\n(Room simulator, Vocoder)"
    bool copyClipStore = false;       // "Copy clipstore data"
    bool copyVideo = false;           // "Copy video data"
};
CompleteSaveOptions& GetCompleteSaveOptions();

// The do-not-ask flag of the overwrite questions: bit 0 of "Flags3" in section "Factors" of
// the program profile, kept across program runs.
bool CompleteSaveDoNotAsk();
void SetCompleteSaveDoNotAsk(bool on);

// The command "Save complete project in...". 1 when saved, else 0.
int32_t SaveCompleteZez(ProjektInfo* projekt);
// 1 when done, 0 when cancelled or failed, -1 when the user asked for another folder. Only
// virtual projects are saved; a wave project gives 0.
int32_t SaveCompleteZezTo(ProjektInfo* projekt, const char* target, int32_t copyOnlyUsed, int32_t askOverwrite,
                          int32_t writeProject, int32_t keepExisting, int32_t nested, int32_t includeClipStore);
// The folder (MAX_PATH, ends in "/") into which a wave project's files go; created when it is
// a kept sub-folder or the clip-store folder.
void GetCopyTargetFolder(ProjektInfo* zez, ProjektInfo* waveProjekt, const char* target, char* out,
                         int32_t clipStore);
// Compares two paths ignoring case after removing a trailing separator from both (both are
// changed); 0 when equal.
int32_t SamePathIgnoringSeparator(char* path1, char* path2);
// Sets the change counter of every step of undo list 0 to 1 where it is 0.
void MarkUndoStepsChanged(ProjektInfo* projekt);
// Writes the ZEZ file of a wave view beside its wave project; 0 without a linked project.
int32_t SaveWaveViewZez(ProjektInfo* zez);

// Path flag of a wave project copied during one complete save.
constexpr DWORD PI_P_COPIED = 0x80;
// Save flag: the effect data files were copied.
constexpr DWORD kSaveEffectFilesCopied = 128;
