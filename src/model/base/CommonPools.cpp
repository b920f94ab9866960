#include "model/base/CommonPools.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"

#include <climits>
#include <cstring>

namespace halmora::model
{
namespace
{
// The original asks 56 bytes for a descriptor; the counters show the same.
constexpr int32_t kCommonDescriptorBytes = 56;
constexpr int32_t kCommonDescriptorMemType = 4;
static_assert(sizeof(CommonPoolDescriptor) <= kCommonDescriptorBytes);

struct ProgramCommonPools
{
    CommonPoolSet set;
    ProgramCommonPools() { InitPoolSet(&set); }
};

bool IsCommonPoolNumber(int32_t pool) { return pool >= 0 && pool < kCommonPoolCount; }

// The smallest element any block of the pool was made with (INT32_MAX for a pool without
// blocks): clearing more than that would run into the next element.
int32_t SmallestCommonElement(const RecordPoolLists& lists)
{
    int32_t smallest = INT32_MAX;
    for (ListNode* node = GetHead(&lists.rp_Descriptors); node; node = GetSucc(node))
    {
        const int32_t size = reinterpret_cast<const CommonPoolDescriptor*>(node)->cpd_ElementSize;
        if (size < smallest)
            smallest = size;
    }
    return smallest;
}
} // namespace

CommonPoolSet* GetCommonPoolSet()
{
    static ProgramCommonPools pools;
    return &pools.set;
}
} // namespace halmora::model

void InitPoolSet(CommonPoolSet* set)
{
    for (RecordPoolLists& pool : set->cps_Pools)
        halmora::model::InitRecordPool(&pool);
}

bool CreateCommonPool(CommonPoolSet* set, int32_t pool, int32_t elementSize)
{
    using namespace halmora::model;
    if (!set || !IsCommonPoolNumber(pool) || elementSize < static_cast<int32_t>(sizeof(ListNode)) ||
        elementSize > INT32_MAX / kCommonPoolElementsPerBlock)
        return false;
    auto* descriptor =
        static_cast<CommonPoolDescriptor*>(MyGlobalAllocMemPtr(kCommonDescriptorBytes, kCommonDescriptorMemType));
    if (!descriptor)
        return false;
    const int32_t blockBytes = elementSize * kCommonPoolElementsPerBlock;
    auto* block = static_cast<char*>(MyGlobalAllocMemPtr(blockBytes, pool));
    if (!block)
    {
        MyGlobalFreeMemPtr(descriptor, kCommonDescriptorBytes, kCommonDescriptorMemType);
        return false;
    }
    descriptor->cpd_BlockStart = block;
    descriptor->cpd_BlockEnd = block + blockBytes;
    descriptor->cpd_ElementSize = elementSize;
    descriptor->cpd_PoolNumber = pool;
    RecordPoolLists& lists = set->cps_Pools[pool];
    AddTailLocked(&lists.rp_Descriptors, &descriptor->cpd_Node, &lists.rp_DescriptorCount, 0);
    for (int32_t i = 0; i < kCommonPoolElementsPerBlock; ++i)
        AddTailLocked(&lists.rp_Free, reinterpret_cast<ListNode*>(block + i * elementSize), &lists.rp_FreeCount, 0);
    return true;
}

void* AllocElement(CommonPoolSet* set, int32_t pool, int32_t elementSize, const char* sourceFile, int32_t line)
{
    using namespace halmora::model;
    if (!set || !IsCommonPoolNumber(pool))
    {
        ReportInternalFailure("Error in CreateCommonPool", sourceFile, line, 0);
        return nullptr;
    }
    RecordPoolLists& lists = set->cps_Pools[pool];
    // Lock 0 around growing and taking, so that two threads never both see an empty list.
    LockListAccess lock(true, 0);
    if (lists.rp_FreeCount == 0 && !CreateCommonPool(set, pool, elementSize))
    {
        ReportInternalFailure("Error in CreateCommonPool", sourceFile, line, 0);
        return nullptr;
    }
    if (elementSize > SmallestCommonElement(lists))
    {
        ReportInternalFailure("Element size in AllocElement", sourceFile, line, 0);
        return nullptr;
    }
    ListNode* element = RemHeadLocked(&lists.rp_Free, &lists.rp_FreeCount, 0);
    if (!element)
    {
        ReportInternalFailure("List error in AllocElement", sourceFile, line, 0);
        return nullptr;
    }
    std::memset(element, 0, static_cast<size_t>(elementSize));
    return element;
}

void FreeElement(CommonPoolSet* set, void* element, int32_t pool)
{
    if (!set || !element || !halmora::model::IsCommonPoolNumber(pool))
        return;
    RecordPoolLists& lists = set->cps_Pools[pool];
    AddHeadLocked(&lists.rp_Free, static_cast<ListNode*>(element), &lists.rp_FreeCount, 0);
}
