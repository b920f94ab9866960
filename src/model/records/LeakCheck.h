// The leak check of the tests: a snapshot of the allocator's byte totals and of the records
// handed out by every pool, taken before and after a scenario. Pools grow and never shrink,
// so the memory their blocks hold is set aside: a scenario that grows a pool and gives every
// record back leaves the snapshot unchanged.
//
//     const auto before = halmora::model::ModelLeakSnapshot::Take();
//     ... scenario ...
//     EXPECT_EQ(halmora::model::DescribeModelLeaks(before, halmora::model::ModelLeakSnapshot::Take()), "");
//
// Threads: take snapshots while no other thread allocates or uses the pools.
#pragma once

#include "model/base/CommonPools.h"
#include "model/base/Memory.h"
#include "model/records/StorePools.h"

#include <cstdint>
#include <string>

namespace halmora::model
{
struct ModelLeakSnapshot
{
    int64_t unpooledBytes[kMemTypeCount];               // byte totals minus pool blocks and descriptors
    int64_t storeRecordsInUse[kStorePoolCount];         // of the store set with SetStorePools
    int64_t commonElementsInUse[kCommonPoolCount];      // of the program-wide common pool set
    static ModelLeakSnapshot Take();
};

// Empty when both snapshots agree; otherwise one line per difference ("memory type 7: +100
// bytes", "pool RLPool: +1 records", "common pool 44: +1 elements").
std::string DescribeModelLeaks(const ModelLeakSnapshot& before, const ModelLeakSnapshot& after);
} // namespace halmora::model
