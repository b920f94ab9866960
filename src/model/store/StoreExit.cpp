// Releasing the program-wide store at exit.
#include "model/records/ProjectStore.h"
#include "model/store/PagedMemory.h"
#include "model/store/seams/QtPanelsServices.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/StorePools.h"

namespace halmora::model
{
namespace
{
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

} // namespace halmora::model

void FreeProjectStore()
{
    using namespace halmora::model;
    ProjectStore* store = g_ProjectStore;
    if (!store)
        return; // released already (or never made): the exit step runs once
    halmora::seams::App().releaseMainFrameCurves();
    halmora::seams::Commands().freeWorkspaceTable();
    FreePagePool();
    if (store->sb_Listeners)
    {
        halmora::seams::QtPanels().deleteProgramListeners(store->sb_Listeners);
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
