// The record pools: fixed-size records in blocks that are threaded onto a free list, grown one
// block at a time when the list runs dry and never shrunk. A record goes back to its own
// pool's free list, never to the allocator. This header holds the machinery shared by every
// pool; the pools of the program-wide store are in StorePools.h.
//
// Threads: taking and returning records runs under list-access lock 0 and may happen on any
// thread.
#pragma once

#include "model/base/ExecList.h"

#include <cstdint>

// A pool block's descriptor (memory type per pool).
struct PoolDescriptor
{
    ListNode pd_Node;
    void* pd_Reserved;
    char* pd_BlockStart;
    char* pd_BlockEnd; // one past the last byte
};
static_assert(sizeof(PoolDescriptor) == 40);

// One pool's lists in the store: the descriptors of its blocks and the free records, each
// with its count.
struct RecordPoolLists
{
    ListHeader rp_Descriptors;
    int32_t rp_DescriptorCount;
    ListHeader rp_Free;
    int32_t rp_FreeCount;
};

namespace halmora::model
{
// What differs between the pools: sizes, memory types and the texts of their reports.
struct RecordPoolSpec
{
    const char* name;
    int32_t recordSize;
    int32_t recordsPerBlock;
    int32_t descriptorMemType;
    int32_t blockMemType;
    const char* sourceFile;        // of the reports
    const char* noDescriptorText;  // "No memory for ...PoolInfo "
    const char* noBlockText;       // "No memory for ...PoolMemory "
    const char* growErrorText;     // reported when a take finds no block (null: nothing)
    const char* listErrorText;     // reported when the free list gives nothing
    bool listErrorWithCounters;    // the list error carries the deadlock counts
    const char* nullReturnText;    // reported when a null record is returned
};

void InitRecordPool(RecordPoolLists* pool);
// Adds a block: allocates the descriptor and the block, appends the descriptor and every
// record (in address order) under the pool's lock, counted. Null after a report when memory is short.
// lockIndex: the list-access lock of the pool's lists (0 but for the peak-position pools).
PoolDescriptor* CreateRecordPoolBlock(RecordPoolLists* pool, const RecordPoolSpec& spec, int32_t lockIndex = 0);
// Takes the head of the free list, growing the pool first when it is empty; lock 0 is held
// around both, so two takers never race on the count. The record comes as the previous user
// left it; null after a report when the pool cannot grow.
void* TakePoolRecord(RecordPoolLists* pool, const RecordPoolSpec& spec);
// Prepends the record to the free list under lock 0; a null record is reported.
void ReturnPoolRecord(RecordPoolLists* pool, const RecordPoolSpec& spec, void* record);
// Records handed out and not returned (capacity of the blocks minus the free count).
int64_t PoolRecordsInUse(const RecordPoolLists* pool, const RecordPoolSpec& spec);
} // namespace halmora::model
