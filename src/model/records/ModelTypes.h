// Small records shared by the data model: the marked range, counted lists, counted texts,
// sample blocks and pages and saved-object proxies, and the constants that size them. The large records have their own headers (ProjektInfo.h,
// SampleInfo.h, PlayListEntry.h, MarkerListEntry.h, ProjectStore.h).
//
// Every pooled record begins with the two list-node fields and a reserved pointer-sized word,
// so the kind field of markers, objects and saved-object proxies lies at one offset.
#pragma once

#include "model/base/ExecList.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct PageEntry;

// ---- sizes --------------------------------------------------------------------------------
constexpr int32_t PAGE_SIZE = 262144;              // one page of sample memory; largest block
constexpr int64_t MAX_PROJEKT_LENGTH = 26671680000; // samples
constexpr int32_t MAX_PROJEKT_TRACKS = 1000;
constexpr int32_t PANE_COUNT = 3;
constexpr int32_t INLINE_NAME_SIZE = 30;  // 29 characters and the terminator
constexpr int32_t LONG_NAME_SIZE = 256;   // separate name buffer: 255 characters and terminator
constexpr int32_t PROJEKT_PATH_SIZE = 260;

// ---- a list header with its element counter -----------------------------------------------
struct CountedList
{
    ListHeader cl_List;
    LONG cl_Count;
};

// ---- the marked range of a project (copied as a whole) -------------------------------------
struct RangeInfo
{
    int64_t ri_Left;         // cursor / range start, samples
    int64_t ri_Right;        // range end, samples
    LONG ri_StartChannel;    // first marked track, -1 none
    LONG ri_EndChannel;      // last marked track
    BYTE ri_Spare[16];       // travels with the range
};
static_assert(sizeof(RangeInfo) == 40, "a range is copied as a 40-byte block");

// Counted text blocks (descriptions of objects and tracks) are defined with their functions.
struct CountedText;

// ---- one block of a sample's data (block pool; not cleared when taken) --------------------
struct BlockEntry : ListNode
{
    BYTE* be_Memory;      // own memory (MEM_RAM) or the memory of the page holding it
    LONG be_Size;         // bytes of data, at most PAGE_SIZE
    int64_t be_Start;     // first value index
    int64_t be_End;       // one past the last value index
    DWORD be_Flags;       // BE_*
    PageEntry* be_Page;   // page that last held the block
    int64_t be_FileStart; // byte range relative to the start of the data in the file
    int64_t be_FileEnd;
    LONG be_Allocated;    // bytes owned by a MEM_RAM block
};
constexpr DWORD BE_RESIDENT = 0x1;
constexpr DWORD BE_MODIFIED = 0x4;   // page newer than the file; do not read the file on load
constexpr DWORD BE_READ_FAILED = 0x8;

// ---- one page of the program-wide page pool (memory type 5) --------------------------------
struct PageEntry : ListNode
{
    BYTE* pe_Memory;        // PAGE_SIZE bytes, memory type 6
    LONG pe_Size;
    SampleInfo* pe_Owner;   // null for a free page
    DWORD pe_Flags;         // PE_MODIFIED and the access flags of the pointers that used it
    LONG pe_Users;          // pointers pinning the page
    int64_t pe_Start;       // value range of the block held
    int64_t pe_End;
    LONG pe_ReleaseStamp;   // release clock when the page lost its last user
    BlockEntry* pe_Block;
    int64_t pe_PhysStart;   // byte range of the block's data in the file
    int64_t pe_PhysEnd;
};
constexpr DWORD PE_MODIFIED = 0x2;

// Curve points (RubberListEntry) and peak positions (PeakPositionListEntry) are defined
// beside their pools.

// ---- an object saved for undo (saved-object pool) ------------------------------------------
struct UndoPlayListEntry : ListNode
{
    void* uple_Reserved;
    LONG uple_Kind;           // PLE_KIND_PROXY (1): stands for uple_PLE
    LONG uple_Spare;
    PlayListEntry* uple_PLE;  // the shared object, its reference count raised
};

// ---- kinds of pooled entries (same offset in markers, objects and proxies) -----------------
constexpr LONG PLE_KIND_OBJECT = 0;
constexpr LONG PLE_KIND_PROXY = 1;
constexpr LONG MLE_KIND_MARKER = 3;
constexpr LONG MLE_KIND_RANGE = 4;
