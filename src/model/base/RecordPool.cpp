#include "model/base/RecordPool.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"

namespace halmora::model
{
namespace
{
constexpr int32_t kRecordPoolLockIndex = 0;
}

void InitRecordPool(RecordPoolLists* pool)
{
    InitList(&pool->rp_Descriptors, &pool->rp_DescriptorCount);
    InitList(&pool->rp_Free, &pool->rp_FreeCount);
}

PoolDescriptor* CreateRecordPoolBlock(RecordPoolLists* pool, const RecordPoolSpec& spec, int32_t lockIndex)
{
    auto* descriptor =
        static_cast<PoolDescriptor*>(MyGlobalAllocMemPtr(sizeof(PoolDescriptor), spec.descriptorMemType));
    if (!descriptor)
    {
        ReportInternalFailure(spec.noDescriptorText, spec.sourceFile, __LINE__, 0);
        return nullptr;
    }
    const int32_t blockBytes = spec.recordSize * spec.recordsPerBlock;
    auto* block = static_cast<char*>(MyGlobalAllocMemPtr(blockBytes, spec.blockMemType));
    if (!block)
    {
        ReportInternalFailure(spec.noBlockText, spec.sourceFile, __LINE__, 0);
        MyGlobalFreeMemPtr(descriptor, sizeof(PoolDescriptor), spec.descriptorMemType);
        return nullptr;
    }
    AddTailLocked(&pool->rp_Descriptors, &descriptor->pd_Node, &pool->rp_DescriptorCount, lockIndex);
    descriptor->pd_BlockStart = block;
    descriptor->pd_BlockEnd = block + blockBytes;
    for (int32_t i = 0; i < spec.recordsPerBlock; ++i)
        AddTailLocked(&pool->rp_Free, reinterpret_cast<ListNode*>(block + i * spec.recordSize), &pool->rp_FreeCount,
                      lockIndex);
    return descriptor;
}

void* TakePoolRecord(RecordPoolLists* pool, const RecordPoolSpec& spec)
{
    LockListAccess lock(true, kRecordPoolLockIndex);
    if (pool->rp_FreeCount == 0 && !CreateRecordPoolBlock(pool, spec))
    {
        if (spec.growErrorText)
            ReportInternalFailure(spec.growErrorText, spec.sourceFile, __LINE__, 0);
        return nullptr;
    }
    ListNode* record = RemHeadLocked(&pool->rp_Free, &pool->rp_FreeCount, kRecordPoolLockIndex);
    if (!record)
        ReportInternalFailure(spec.listErrorText, spec.sourceFile, __LINE__, spec.listErrorWithCounters ? 1 : 0);
    return record;
}

void ReturnPoolRecord(RecordPoolLists* pool, const RecordPoolSpec& spec, void* record)
{
    if (!record)
    {
        ReportInternalFailure(spec.nullReturnText, spec.sourceFile, __LINE__, 0);
        return;
    }
    AddHeadLocked(&pool->rp_Free, static_cast<ListNode*>(record), &pool->rp_FreeCount, kRecordPoolLockIndex);
}

int64_t PoolRecordsInUse(const RecordPoolLists* pool, const RecordPoolSpec& spec)
{
    return static_cast<int64_t>(pool->rp_DescriptorCount) * spec.recordsPerBlock - pool->rp_FreeCount;
}
} // namespace halmora::model
