#include "model/records/LeakCheck.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "platform/base/WinFormat.h"

namespace halmora::model
{
namespace
{
constexpr int32_t kLeakCommonDescriptorBytes = 56;
constexpr int32_t kLeakCommonDescriptorMemType = 4;

void SetAsideStorePools(ModelLeakSnapshot& snapshot)
{
    StorePools* pools = GetStorePools();
    for (int32_t i = 0; i < kStorePoolCount; ++i)
    {
        const RecordPoolSpec* spec = StorePoolSpecAt(i);
        RecordPoolLists* lists = StorePoolAt(pools, i);
        snapshot.storeRecordsInUse[i] = 0;
        if (!spec || !lists)
            continue;
        const int64_t blocks = lists->rp_DescriptorCount;
        snapshot.unpooledBytes[spec->descriptorMemType] -= blocks * static_cast<int64_t>(sizeof(PoolDescriptor));
        snapshot.unpooledBytes[spec->blockMemType] -= blocks * spec->recordsPerBlock * spec->recordSize;
        snapshot.storeRecordsInUse[i] = PoolRecordsInUse(lists, *spec);
    }
}

void SetAsideCommonPools(ModelLeakSnapshot& snapshot)
{
    CommonPoolSet* set = GetCommonPoolSet();
    for (int32_t pool = 0; pool < kCommonPoolCount; ++pool)
    {
        const RecordPoolLists& lists = set->cps_Pools[pool];
        int64_t elements = 0;
        for (ListNode* node = GetHead(&lists.rp_Descriptors); node; node = GetSucc(node))
        {
            const auto* descriptor = reinterpret_cast<const CommonPoolDescriptor*>(node);
            const int64_t bytes = descriptor->cpd_BlockEnd - descriptor->cpd_BlockStart;
            snapshot.unpooledBytes[pool] -= bytes;
            snapshot.unpooledBytes[kLeakCommonDescriptorMemType] -= kLeakCommonDescriptorBytes;
            elements += bytes / descriptor->cpd_ElementSize;
        }
        snapshot.commonElementsInUse[pool] = elements - lists.rp_FreeCount;
    }
}
} // namespace

ModelLeakSnapshot ModelLeakSnapshot::Take()
{
    ModelLeakSnapshot snapshot{};
    LockListAccess lock(true, 0);
    const MemoryUsageSnapshot memory = MemoryUsageSnapshot::Take();
    for (int32_t type = 0; type < kMemTypeCount; ++type)
        snapshot.unpooledBytes[type] = memory.bytes[type];
    SetAsideStorePools(snapshot);
    SetAsideCommonPools(snapshot);
    return snapshot;
}

std::string DescribeModelLeaks(const ModelLeakSnapshot& before, const ModelLeakSnapshot& after)
{
    std::string report;
    for (int32_t type = 0; type < kMemTypeCount; ++type)
        if (const int64_t d = after.unpooledBytes[type] - before.unpooledBytes[type])
            report += FormatString("memory type %d: %+I64d bytes\n", type, d);
    for (int32_t i = 0; i < kStorePoolCount; ++i)
        if (const int64_t d = after.storeRecordsInUse[i] - before.storeRecordsInUse[i])
        {
            const RecordPoolSpec* spec = StorePoolSpecAt(i);
            report += i < 5 ? FormatString("pool %s: %+I64d records\n", spec ? spec->name : "?", d)
                            : FormatString("pool PPPool %d: %+I64d records\n", i - 5, d);
        }
    for (int32_t pool = 0; pool < kCommonPoolCount; ++pool)
        if (const int64_t d = after.commonElementsInUse[pool] - before.commonElementsInUse[pool])
            report += FormatString("common pool %d: %+I64d elements\n", pool, d);
    return report;
}
} // namespace halmora::model
