// The record pools of the program-wide store: blocks, objects, saved objects, markers, curve
// points and the 65 peak-position pools. The store that holds them is made at start-up,
// which hands them over with SetStorePools; without it the pool functions return null.
//
// Threads: the general pools run under list-access lock 0 on any thread. A peak-position pool
// has one taker, its thread (audio callback or render worker), and takes and returns without
// a lock; its last free record is never handed out, so that taker and a returner never meet
// at the same end of the list.
#pragma once

#include "model/base/RecordPool.h"
#include "model/records/AutomationCurve.h"
#include "model/records/PeakPositionListEntry.h"
#include "model/records/RubberListEntry.h"

#include <cstdint>

namespace halmora::model
{
constexpr int32_t kPeakPositionPoolCount = 65;
constexpr int32_t kPeakPositionCreateOnly = 0x100;
constexpr int32_t kPeakPositionPerBlock = 15000;
} // namespace halmora::model

struct StorePools
{
    RecordPoolLists sp_BlockPool;
    RecordPoolLists sp_PLPool;
    RecordPoolLists sp_UPLPool;
    RecordPoolLists sp_MLPool;
    RecordPoolLists sp_RLPool;
    RecordPoolLists sp_PPPools[halmora::model::kPeakPositionPoolCount];
};

namespace halmora::model
{
// Makes every pool list empty (the store is allocated zero-filled, which is not an empty list).
void InitStorePools(StorePools* pools);
// The pools of the store, or null before start-up and after the store is freed.
StorePools* GetStorePools();
void SetStorePools(StorePools* pools);

// The pools of StorePools in field order (block, object, saved-object, marker, curve-point;
// then peak-position pool 0..64) with their layouts. Used by the pools and the leak
// check.
constexpr int32_t kStorePoolCount = 5 + kPeakPositionPoolCount;
constexpr int32_t kStorePoolBlocks = 0;
constexpr int32_t kStorePoolObjects = 1;
constexpr int32_t kStorePoolSavedObjects = 2;
constexpr int32_t kStorePoolMarkers = 3;
constexpr int32_t kStorePoolCurvePoints = 4;
RecordPoolLists* StorePoolAt(StorePools* pools, int32_t index);
const RecordPoolSpec* StorePoolSpecAt(int32_t index);
} // namespace halmora::model

// ---- curve points -------------------------------------------------------------------------
PoolDescriptor* CreateRLPool();
// A point with value 30000.0, flag words and the two final words 0; the other fields keep what
// the previous user left.
RubberListEntry* CreateRubberListEntry(const char* sourceFile, int32_t line);
void FreeRubberListEntry(RubberListEntry* entry);
// Gives all points of the curve back in one step (constant time). lockHeld: the caller holds
// list-access lock 0 already. A shared curve, or one with flag 0x800, keeps its points.
void ReleaseCurvePoints(AutomationCurve* curve, int32_t lockHeld);

// ---- peak positions ---------------------------------------------------------------------------
// Makes the single block of pool n (0..64); null when it has one already or memory is short.
PoolDescriptor* CreatePPPool(int32_t pool);
// request: the pool number, optionally with 0x100 (only create the block, return null).
// Null when the pool's free count is 1 (the last record stays) or the pool cannot be made.
PeakPositionListEntry* CreatePeakPositionListEntry(const char* sourceFile, int32_t line, int32_t request);
void FreePeakPositionListEntry(PeakPositionListEntry* entry, int32_t pool);
