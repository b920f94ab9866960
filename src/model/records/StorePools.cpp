#include "model/records/StorePools.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ModelTypes.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"

#include <atomic>

namespace halmora::model
{
namespace
{
std::atomic<StorePools*> g_storePools{nullptr};

constexpr RecordPoolSpec kBlockPoolSpec{"BlockPool",
                                        static_cast<int32_t>(sizeof(BlockEntry)),
                                        50,
                                        4,
                                        3,
                                        "Intern",
                                        "No memory for poolinfo",
                                        "No memory for poolmemory",
                                        nullptr,
                                        "List error CreateBlockEntry",
                                        true,
                                        "No BlockEntry in FreeBlockEntry"};

constexpr RecordPoolSpec kPlayListPoolSpec{"PLPool",
                                           static_cast<int32_t>(sizeof(PlayListEntry)),
                                           50,
                                           2,
                                           1,
                                           "Intern_PLE",
                                           "No memory for PLPoolInfo ",
                                           "No memory for PLPoolMemory ",
                                           "Error in CreatePLPool",
                                           "List error in CreatePlayListEntry",
                                           true,
                                           "No PlayListEntry in FreePlayListEntry"};

constexpr RecordPoolSpec kUndoPoolSpec{"UPLPool",
                                       static_cast<int32_t>(sizeof(UndoPlayListEntry)),
                                       500,
                                       2,
                                       1,
                                       "Intern_PLE",
                                       "No memory for UPLPoolInfo ",
                                       "No memory for UPLPoolMemory ",
                                       "Error in CreateUPLPool",
                                       "List error in CreateUndoPlayListEntry",
                                       true,
                                       "No UndoPlayListEntry in FreeUndoPlayListEntry"};

constexpr RecordPoolSpec kMarkerPoolSpec{"MLPool",
                                         static_cast<int32_t>(sizeof(MarkerListEntry)),
                                         500,
                                         2,
                                         1,
                                         "Intern_mle",
                                         "No memory for MLPoolInfo ",
                                         "No memory for MLPoolMemory ",
                                         "Error in CreateMLPool",
                                         "List error in CreateMarkerListEntry",
                                         false,
                                         "No MarkerListEntry in FreeMarkerListEntry"};

constexpr RecordPoolSpec kRubberPoolSpec{"RLPool",
                                         static_cast<int32_t>(sizeof(RubberListEntry)),
                                         500,
                                         20,
                                         19,
                                         "Intern",
                                         "No memory for RLPoolInfo ",
                                         "No memory for RLPoolMemory ",
                                         "Error in CreateRLPool",
                                         "List error in CreateRubberListEntry",
                                         true,
                                         "No RubberListEntry in FreeRubberListEntry"};

constexpr RecordPoolSpec kPeakPositionPoolSpec{"PPPool",
                                               static_cast<int32_t>(sizeof(PeakPositionListEntry)),
                                               kPeakPositionPerBlock,
                                               28,
                                               29,
                                               "Intern",
                                               "No memory for PPPoolInfo ",
                                               "No memory for PPPoolMemory ",
                                               "Error in CreatePPPool",
                                               "List error in PeakPositionListEntry",
                                               true,
                                               "No PeakPositionListEntry in FreePeakPositionListEntry"};

// Peak-position pool n builds its block under list-access lock n + 6.
constexpr int32_t kPeakPositionFirstLock = 6;

bool IsInsideRecord(const void* record, size_t size, const void* p)
{
    const auto* begin = static_cast<const char*>(record);
    const auto* at = static_cast<const char*>(p);
    return record && at >= begin && at < begin + size;
}

// A list header of the store handed back as if it were an entry (a walk that ran off the
// end of one of the store's lists).
bool IsInsideStorePools(const StorePools* pools, const void* p)
{
    return IsInsideRecord(pools, sizeof(StorePools), p) || IsInsideRecord(g_ProjectStore, sizeof(ProjectStore), p);
}
} // namespace

RecordPoolLists* StorePoolAt(StorePools* pools, int32_t index)
{
    if (!pools || index < 0 || index >= kStorePoolCount)
        return nullptr;
    RecordPoolLists* general[] = {&pools->sp_BlockPool, &pools->sp_PLPool, &pools->sp_UPLPool, &pools->sp_MLPool,
                                  &pools->sp_RLPool};
    return index < 5 ? general[index] : &pools->sp_PPPools[index - 5];
}

const RecordPoolSpec* StorePoolSpecAt(int32_t index)
{
    if (index < 0 || index >= kStorePoolCount)
        return nullptr;
    if (index >= 5)
        return &kPeakPositionPoolSpec;
    const RecordPoolSpec* general[] = {&kBlockPoolSpec, &kPlayListPoolSpec, &kUndoPoolSpec, &kMarkerPoolSpec,
                                       &kRubberPoolSpec};
    return general[index];
}

void InitStorePools(StorePools* pools)
{
    InitRecordPool(&pools->sp_BlockPool);
    InitRecordPool(&pools->sp_PLPool);
    InitRecordPool(&pools->sp_UPLPool);
    InitRecordPool(&pools->sp_MLPool);
    InitRecordPool(&pools->sp_RLPool);
    for (RecordPoolLists& pool : pools->sp_PPPools)
        InitRecordPool(&pool);
}

StorePools* GetStorePools() { return g_storePools.load(std::memory_order_acquire); }
void SetStorePools(StorePools* pools) { g_storePools.store(pools, std::memory_order_release); }
} // namespace halmora::model

// ---- curve points -------------------------------------------------------------------------
PoolDescriptor* CreateRLPool()
{
    StorePools* pools = halmora::model::GetStorePools();
    return pools ? halmora::model::CreateRecordPoolBlock(&pools->sp_RLPool, halmora::model::kRubberPoolSpec) : nullptr;
}

RubberListEntry* CreateRubberListEntry(const char* /*sourceFile*/, int32_t /*line*/)
{
    StorePools* pools = halmora::model::GetStorePools();
    if (!pools)
        return nullptr;
    auto* entry = static_cast<RubberListEntry*>(
        halmora::model::TakePoolRecord(&pools->sp_RLPool, halmora::model::kRubberPoolSpec));
    if (entry)
    {
        entry->rle_Value = kRubberDefaultValue;
        entry->rle_Flags = 0;
        entry->rle_Flags2 = 0;
        entry->rle_Relative = 0.0;
        entry->rle_Extra[0] = 0;
        entry->rle_Extra[1] = 0;
    }
    return entry;
}

void FreeRubberListEntry(RubberListEntry* entry)
{
    StorePools* pools = halmora::model::GetStorePools();
    if (pools)
        halmora::model::ReturnPoolRecord(&pools->sp_RLPool, halmora::model::kRubberPoolSpec, entry);
}

void ReleaseCurvePoints(AutomationCurve* curve, int32_t lockHeld)
{
    if (!curve || curve->ac_LinkCount > 1 || (curve->ac_Flags & kCurveKeepPoints))
        return;
    LockListAccess lock(lockHeld == 0, 0);
    StorePools* pools = halmora::model::GetStorePools();
    if (curve->ac_PointCount > 0 && pools)
        PrependList(&pools->sp_RLPool.rp_Free, &pools->sp_RLPool.rp_FreeCount, &curve->ac_Points,
                    &curve->ac_PointCount);
    curve->ac_LeftCursor = nullptr;
    curve->ac_RightCursor = nullptr;
    curve->ac_Flags &= ~kCurvePointFlagsCleared;
}

// ---- peak positions ---------------------------------------------------------------------------
PoolDescriptor* CreatePPPool(int32_t pool)
{
    using namespace halmora::model;
    StorePools* pools = GetStorePools();
    if (!pools || pool < 0 || pool >= kPeakPositionPoolCount)
        return nullptr;
    RecordPoolLists& lists = pools->sp_PPPools[pool];
    if (__atomic_load_n(&lists.rp_DescriptorCount, __ATOMIC_ACQUIRE) > 0)
        return nullptr; // one block per pool
    return CreateRecordPoolBlock(&lists, kPeakPositionPoolSpec, kPeakPositionFirstLock + pool);
}

PeakPositionListEntry* CreatePeakPositionListEntry(const char* sourceFile, int32_t line, int32_t request)
{
    using namespace halmora::model;
    const int32_t pool = request & ~kPeakPositionCreateOnly;
    StorePools* pools = GetStorePools();
    if (!pools || pool < 0 || pool >= kPeakPositionPoolCount)
        return nullptr;
    RecordPoolLists& lists = pools->sp_PPPools[pool];
    const int32_t freeCount = __atomic_load_n(&lists.rp_FreeCount, __ATOMIC_ACQUIRE);
    if (freeCount < 0 || freeCount == 1)
        return nullptr;
    if (freeCount == 0 && !CreatePPPool(pool))
    {
        ReportInternalFailure("Error in CreatePPPool", sourceFile, line, 0);
        return nullptr;
    }
    if (request & kPeakPositionCreateOnly)
        return nullptr;
    ListNode* node = RemHead_NoProtection(&lists.rp_Free, &lists.rp_FreeCount, -1);
    if (!node)
    {
        ReportInternalFailure(kPeakPositionPoolSpec.listErrorText, sourceFile, line, 1);
        InitList(&lists.rp_Free, &lists.rp_FreeCount);
        return nullptr;
    }
    return reinterpret_cast<PeakPositionListEntry*>(node);
}

void FreePeakPositionListEntry(PeakPositionListEntry* entry, int32_t pool)
{
    using namespace halmora::model;
    if (!entry)
    {
        ReportInternalFailure(kPeakPositionPoolSpec.nullReturnText, kPeakPositionPoolSpec.sourceFile, __LINE__, 0);
        return;
    }
    StorePools* pools = GetStorePools();
    if (!pools || IsInsideStorePools(pools, entry) || pool < 0 || pool >= kPeakPositionPoolCount)
        return;
    RecordPoolLists& lists = pools->sp_PPPools[pool];
    AddTailLocked(&lists.rp_Free, &entry->ppe_Node, &lists.rp_FreeCount, -1);
}
