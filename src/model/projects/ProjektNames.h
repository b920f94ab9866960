// The names and paths under which a project is shown and stored, the links between a wave
// project and the virtual project that shows it (a wave view), a project's children and
// newest undo step, its master curve block, the mouse mode that applies to it, and the
// activation of its window.
//
// Threads: the user-interface thread. GetProjektFileName and GetProjektDisplayName return one
// shared buffer that the next call overwrites: use the result at once or copy it.
#pragma once

#include "model/base/ExecList.h"
#include "model/records/AutomationCurve.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleFormatBlock;

// ---- names and paths ----------------------------------------------------------------------
// The path that stands for the project: for a wave project with a file-backed first track the
// channel file; else folder and name joined. A wave view stands for the wave project it
// shows. stripChannel: a split-channel wave project gives its name without the final
// "_chNNN". pairSuffix: a left file whose reader takes the right channel from a second file
// gets " + R" (title ending in L) or " + Right" before the extension. Null: "".
const char* GetProjektFileName(ProjektInfo* projekt, int32_t stripChannel, int32_t pairSuffix);
// The same path without the pair suffix, cut to size - 1 characters; 1 when not empty.
int32_t GetProjektFilePath(ProjektInfo* projekt, char* buffer, int32_t size, int32_t stripChannel);
// Name and extension of GetProjektFileName, in the same shared buffer.
const char* GetProjektDisplayName(ProjektInfo* projekt, int32_t stripChannel, int32_t pairSuffix);
// Name and extension, or folder (with its trailing separator), of GetProjektFilePath; 1 when
// not empty.
int32_t CopyProjektShortName(ProjektInfo* projekt, char* buffer, int32_t size);
int32_t CopyProjektFolder(ProjektInfo* projekt, char* buffer, int32_t size);

// ---- links, children and undo lists -------------------------------------------------------
// The linked project while it is still a project, else null.
ProjektInfo* GetLinkedProjekt(const ProjektInfo* projekt);
// The file of a wave view (buffer of MAX_PATH): the linked wave project's title with ".ZEZ"
// in the view folder (the project files folder); 0 without a linked project.
int32_t GetLinkedViewFilePath(const ProjektInfo* zez, char* buffer);
// The virtual project whose linked project is the given one (while that is a project).
ProjektInfo* FindProjektByLinked(const ProjektInfo* projekt);
// Format tag (3 float, 1 integer), channels, rate and bits from the linked wave project's
// first track; other fields untouched. 0 without a linked project, record or track.
int32_t GetLinkedProjektWaveFormat(const ProjektInfo* zez, SampleFormatBlock* format);
ProjektInfo* GetFirstChildProjekt(const ProjektInfo* zez);
// The newest step of undo list 0 or 1, or null.
ProjektInfo* GetNewestUndoStep(const ProjektInfo* projekt, int32_t listIndex);

// ---- master curves ------------------------------------------------------------------------
struct ProjektMixerSlots;

// One per project, created on demand (memory type 7).
struct ProjektCurveBlock
{
    // kind 1 index 0-3 at 0-3; kind 2 index 0-3 at 4-7; kind 5 index 0-5, sub-index 0-2 at
    // 8 + 3 * index + sub-index; kind 0 index 0-19 at 26-45.
    AutomationCurve pcb_Headers[46];
    ProjektMixerSlots* pcb_Mixer; // groups, snapshots, last mixes (model/projects/MixerSlots.h)
    int64_t pcb_Position;         // -1 at creation
    void* pcb_CurveSets[3][3];    // owned curve-set objects of the curve code
    ListHeader pcb_List;
};
constexpr int32_t kProjektCurveHeaders = 46;
constexpr uint32_t kCurveKindCreate = 0x10000;

// The block; with create a missing one is allocated and initialised. Null for a null project
// or a failed allocation.
ProjektCurveBlock* GetProjektCurveBlock(ProjektInfo* projekt, int32_t create);
// A curve header by kind (low byte; bit 16 asks to create the block), index and sub-index;
// null out of range or for another kind.
AutomationCurve* GetProjektCurve(ProjektInfo* projekt, int32_t index, uint32_t kind, int32_t subIndex);
// Gives the headers' points back to their pool and frees the block (project release).
void FreeProjektCurveBlock(ProjektInfo* projekt);

// ---- mouse mode and activation ------------------------------------------------------------
// The two program-wide mouse modes: the object mode and the wave mode ("Draw &Wave" sets 8).
DWORD GetObjectMouseMode();
DWORD GetWaveMouseMode();
void SetObjectMouseMode(DWORD mode);
void SetWaveMouseMode(DWORD mode);
// The mouse mode that applies to the project.
DWORD GetProjektFlags(const ProjektInfo* projekt);

constexpr int32_t kActivateCurrent = 1; // make it the current project
constexpr int32_t kActivateFocus = 2;   // give the view's drawing window the focus
constexpr int32_t kActivateMixer = 4;   // refresh its mixer
// Nothing for a pointer that is not a project.
void ActivateProjekt(ProjektInfo* projekt, int32_t flags);
