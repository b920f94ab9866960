// Common pool sets: 60 pools numbered 0 to 59 of elements whose size the first user of a pool
// chooses; a block holds 50 elements and is allocated with the pool number as its memory
// type. One program-wide set exists; the automation-curve code takes its 192-byte curve
// records from pool 44 of it.
//
// Threads: any thread; the lists are changed under list-access lock 0.
#pragma once

#include "model/base/ExecList.h"
#include "model/base/RecordPool.h"

#include <cstdint>

namespace halmora::model
{
constexpr int32_t kCommonPoolCount = 60;
constexpr int32_t kCommonPoolElementsPerBlock = 50;
constexpr int32_t kCommonPoolAutomationCurves = 44;
} // namespace halmora::model

struct CommonPoolDescriptor
{
    ListNode cpd_Node;
    void* cpd_Reserved;
    char* cpd_BlockStart;
    char* cpd_BlockEnd;
    int32_t cpd_ElementSize;
    int32_t cpd_PoolNumber;
};

struct CommonPoolSet
{
    RecordPoolLists cps_Pools[halmora::model::kCommonPoolCount];
};

namespace halmora::model
{
// The program-wide set, empty from static start-up on.
CommonPoolSet* GetCommonPoolSet();
} // namespace halmora::model

void InitPoolSet(CommonPoolSet* set);
// Adds a block of 50 elements of elementSize bytes to pool n; false for a pool number outside
// 0..59, an element too small to hold its list links, or no memory.
bool CreateCommonPool(CommonPoolSet* set, int32_t pool, int32_t elementSize);
// A zeroed element of pool n, or null after a report ("Error in CreateCommonPool",
// "List error in AllocElement") with the caller's file and line.
void* AllocElement(CommonPoolSet* set, int32_t pool, int32_t elementSize, const char* sourceFile, int32_t line);
// Returns an element to the front of free list n; a null element or a pool number outside
// 0..59 changes nothing.
void FreeElement(CommonPoolSet* set, void* element, int32_t pool);
