// The typed allocator of the data model. Every block carries a memory type (0 to 59, -1 for
// general allocations); a byte total per type is kept for diagnostics and as the leak check of
// the tests. The start-up mode "AllocateHighMemory" chooses between the C heap and committed
// pages (mmap) per type.
//
// Threads: any thread may allocate and free; the allocator takes no lock. Real-time paths
// do not call it (they use what their set-up call allocated).
#pragma once

#include <cstdint>

// Returns a block of size bytes (size > 0) or null. Blocks of the zero-filled types come back
// cleared. An unknown type is reported ("Bad MemType") but the block is still returned.
void* MyGlobalAllocMemPtr(int32_t size, int32_t type);
// Releases a block with the size and type it was allocated with; null is ignored.
void MyGlobalFreeMemPtr(void* block, int32_t size, int32_t type);
// Plain allocation by the class of the type: no report, no zero fill. Type -1 is counted
// under type 49.
void* MyMalloc(int64_t size, int32_t type);
// Releases a block of MyMalloc; type -1 subtracts the block's size from type 49.
void MyFree(void* block, int32_t type);
// The usable size of a block of this allocator (0 for null or a block that is not ours).
int64_t MyGetMemSize(void* block);
// 0 heap, 1 committed pages, 2 and more committed pages from the top of the address space.
int32_t GetAllocationClass(int32_t type);

namespace halmora::model
{
constexpr int32_t kMemTypeCount = 60;
constexpr int32_t kMemTypeGeneral = -1;
constexpr int32_t kMemTypeGeneralCounter = 49;

// The start-up mode (private profile, section "Setup", key "AllocateHighMemory", default 1).
// Set once at start-up before the data model exists; tests may change it between scenarios.
void SetAllocationMode(int32_t mode);
int32_t GetAllocationMode();
// Reads the mode from a private profile file and sets it; returns the mode.
int32_t LoadAllocationMode(const char* profilePath);

// The byte total of one memory type (0 for a type outside 0..59).
int64_t GetMemTypeUsage(int32_t type);

// The byte totals of all types at one moment; the leak check of the tests compares two.
struct MemoryUsageSnapshot
{
    int64_t bytes[kMemTypeCount];
    static MemoryUsageSnapshot Take();
};

namespace detail
{
// Fault injection for tests: when set, an allocation for which it returns true fails as if
// the system had no memory. Not for product code.
using AllocationFailureInjector = bool (*)(int64_t size, int32_t type);
AllocationFailureInjector SetAllocationFailureInjector(AllocationFailureInjector injector);
} // namespace detail
} // namespace halmora::model
