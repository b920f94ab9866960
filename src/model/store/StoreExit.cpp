// Releasing the program-wide store at exit, and the seams that step calls.
#include "model/records/ProjectStore.h"
#include "model/store/PagedMemory.h"
#include "model/store/StoreExitSeams.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/StorePools.h"

namespace halmora::model
{
namespace
{
int64_t StoreExitNoHeader(const char*, HMMIO) { return -1; }
void StoreExitNothing() {}
void StoreExitKeepListeners(CGeneralProgramListenerAccu*) {}

StoreExitSeams StoreExitDefaults()
{
    return {StoreExitNoHeader, StoreExitNothing, StoreExitNothing, StoreExitKeepListeners};
}

StoreExitSeams g_storeExitSeams = StoreExitDefaults();

constexpr int32_t kStoreExitStoreMemType = 0;

// Gives the blocks and descriptors of one pool back to the allocator; its lists end empty.
void StoreExitFreePool(RecordPoolLists* pool, const RecordPoolSpec& spec)
{
    while (pool->rp_DescriptorCount > 0)
    {
        ListNode* node = RemHeadLocked(&pool->rp_Descriptors, &pool->rp_DescriptorCount, -2);
        if (!node)
            break;
        auto* descriptor = reinterpret_cast<PoolDescriptor*>(node);
        MyGlobalFreeMemPtr(descriptor->pd_BlockStart, spec.recordSize * spec.recordsPerBlock, spec.blockMemType);
        MyGlobalFreeMemPtr(descriptor, sizeof(PoolDescriptor), spec.descriptorMemType);
    }
    InitRecordPool(pool);
}
} // namespace

StoreExitSeams& ExitSeams() { return g_storeExitSeams; }
void ResetExitSeams() { g_storeExitSeams = StoreExitDefaults(); }
} // namespace halmora::model

void FreeProjectStore()
{
    using namespace halmora::model;
    ProjectStore* store = g_ProjectStore;
    if (!store)
        return; // released already (or never made): the exit step runs once
    ExitSeams().releaseMainFrameCurves();
    ExitSeams().freeWorkspaceTable();
    FreePagePool();
    if (store->sb_Listeners)
    {
        ExitSeams().deleteProgramListeners(store->sb_Listeners);
        store->sb_Listeners = nullptr;
    }
    // The record pools live in the store: nobody may take from or return to them once it is
    // gone, so they are detached first and their blocks go with the store.
    if (GetStorePools() == &store->sb_Pools)
        SetStorePools(nullptr);
    for (int32_t i = 0; i < kStorePoolCount; ++i)
        StoreExitFreePool(StorePoolAt(&store->sb_Pools, i), *StorePoolSpecAt(i));
    g_ProjectStore = nullptr;
    MyGlobalFreeMemPtr(store, sizeof(ProjectStore), kStoreExitStoreMemType);
}
