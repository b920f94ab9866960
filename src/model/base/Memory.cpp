#include "model/base/Memory.h"

#include "model/base/Diagnostics.h"
#include "model/base/InternalFailure.h"
#include "model/base/ModelHooks.h"
#include "model/base/WindowsQueries.h"
#include "platform/base/WinFormat.h"
#include "platform/profile/PrivateProfile.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace halmora::model
{
namespace
{
std::atomic<int64_t> g_memTypeUsage[kMemTypeCount];
std::atomic<int32_t> g_allocationMode{1};
std::atomic<detail::AllocationFailureInjector> g_failureInjector{nullptr};

// Every block is preceded by this record, so that a free can tell our blocks from foreign
// pointers (the guard against freeing what is not a block) and a page block knows the length
// of its mapping. It keeps heap blocks 16-byte aligned.
struct alignas(16) MemBlockTrailer
{
    uint32_t magic;
    int32_t reserved;
    int64_t size; // bytes asked for
};
static_assert(sizeof(MemBlockTrailer) == 16);
constexpr uint32_t kHeapBlockMagic = 0x48656150u;
constexpr uint32_t kPageBlockMagic = 0x50616745u;
constexpr uint32_t kFreedBlockMagic = 0xDEADF4EEu;

size_t MemPageSize()
{
    static const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

bool MemIsCountedType(int32_t type) { return type >= 0 && type < kMemTypeCount; }

bool MemIsZeroFilledType(int32_t type)
{
    switch (type)
    {
    case 0: case 3: case 4: case 5: case 7: case 8: case 9: case 10: case 12: case 13:
    case 17: case 18: case 26: case 33: case 34: case 35: case 44: case 50: case 52: case 55:
        return true;
    default:
        return false;
    }
}

bool MemIsHeapOnlyType(int32_t type)
{
    switch (type)
    {
    case 26: case 27: case 35: case 36: case 37: case 38: case 51: case 55: case 56:
        return true;
    default:
        return false;
    }
}

MemBlockTrailer* MemTrailerOf(void* block) { return static_cast<MemBlockTrailer*>(block) - 1; }

// A page block: whole pages, the first of which holds only the trailer at its end, so the
// caller's block starts on a page boundary as committed pages do. Linux places anonymous
// mappings from the top of the address space down already, so the top-down request of
// class 2 and above needs no flag of its own.
void* MemAllocPages(int64_t size)
{
    const size_t page = MemPageSize();
    const size_t length = (static_cast<size_t>(size) + page + page - 1) / page * page;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    void* block = static_cast<char*>(base) + page;
    *MemTrailerOf(block) = {kPageBlockMagic, 0, size};
    return block;
}

void MemFreePages(void* block)
{
    const size_t page = MemPageSize();
    const size_t length = (static_cast<size_t>(MemTrailerOf(block)->size) + page + page - 1) / page * page;
    munmap(static_cast<char*>(block) - page, length);
}

void* MemAllocHeap(int64_t size)
{
    void* raw = std::malloc(static_cast<size_t>(size) + sizeof(MemBlockTrailer));
    if (!raw)
        return nullptr;
    auto* trailer = static_cast<MemBlockTrailer*>(raw);
    *trailer = {kHeapBlockMagic, 0, size};
    return trailer + 1;
}

// The fault guard: a pointer that does not carry our trailer is refused with the
// operation's name as a diagnostic message instead of being handed to free or munmap.
bool MemIsOurBlock(void* block, const char* operation)
{
    if (reinterpret_cast<uintptr_t>(block) % alignof(MemBlockTrailer) == 0)
    {
        const uint32_t magic = MemTrailerOf(block)->magic;
        if (magic == kHeapBlockMagic || magic == kPageBlockMagic)
            return true;
    }
    halmora::model::CountDiagnosticMessage(operation);
    return false;
}

void MemAddUsage(int32_t type, int64_t bytes) { g_memTypeUsage[type].fetch_add(bytes, std::memory_order_relaxed); }

int32_t FreeCommitMegabytes()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0)
        return 0;
    const uint64_t bytes = (static_cast<uint64_t>(info.freeram) + info.freeswap) * info.mem_unit;
    return static_cast<int32_t>(bytes >> 20);
}

// Written when an allocation finds no memory: the byte totals of all types and the system
// line, then the user is told. Fixed buffers: the heap may be what has run out.
void WriteMemoryReport()
{
    const ModelHooks& hooks = Hooks();
    hooks.writeLog("************* No Memory in MyGlobalAlloc *************", 1);
    char line[160];
    for (int32_t type = 0; type < kMemTypeCount; ++type)
    {
        Format(line, sizeof line, "  MemType %02ld:  %I64d Bytes\n", type,
               g_memTypeUsage[type].load(std::memory_order_relaxed));
        hooks.writeLog(line, 0);
    }
    // The processor description is fixed (no feature flags), as the platform layer fills it.
    const OsDescription os = DescribeOperatingSystem();
    char windowsLine[128];
    Format(windowsLine, sizeof windowsLine, "Microsoft Windows %s %d.%d (Build %d)", os.versionName, os.major,
           os.minor, os.build);
    char report[512];
    Format(report, sizeof report, "\r\n%s (%s)  %s%s\r\n%s\r%cFree Virtual Memory: %d MB\r\n", "Pentium 4", "", "",
           "", windowsLine, '\n', FreeCommitMegabytes());
    hooks.writeLog(report, 0);
    hooks.messageBox("Memory Allocation failed !\n\nPlease check your system settings for Virtual Memory and "
                     "restart the program");
}
} // namespace

void SetAllocationMode(int32_t mode) { g_allocationMode.store(mode, std::memory_order_relaxed); }
int32_t GetAllocationMode() { return g_allocationMode.load(std::memory_order_relaxed); }

int32_t LoadAllocationMode(const char* profilePath)
{
    const auto mode = static_cast<int32_t>(GetPrivateProfileIntA("Setup", "AllocateHighMemory", 1, profilePath));
    SetAllocationMode(mode);
    return mode;
}

int64_t GetMemTypeUsage(int32_t type)
{
    return MemIsCountedType(type) ? g_memTypeUsage[type].load(std::memory_order_relaxed) : 0;
}

MemoryUsageSnapshot MemoryUsageSnapshot::Take()
{
    MemoryUsageSnapshot snapshot{};
    for (int32_t type = 0; type < kMemTypeCount; ++type)
        snapshot.bytes[type] = g_memTypeUsage[type].load(std::memory_order_relaxed);
    return snapshot;
}

namespace detail
{
AllocationFailureInjector SetAllocationFailureInjector(AllocationFailureInjector injector)
{
    return g_failureInjector.exchange(injector);
}
} // namespace detail
} // namespace halmora::model


int32_t GetAllocationClass(int32_t type)
{
    using namespace halmora::model;
    const int32_t mode = GetAllocationMode();
    if (mode <= 1 || MemIsHeapOnlyType(type))
        return 0;
    return mode - 1;
}

void* MyMalloc(int64_t size, int32_t type)
{
    using namespace halmora::model;
    if (size < 0)
        return nullptr;
    if (auto injector = g_failureInjector.load(); injector && injector(size, type))
        return nullptr;
    void* block = GetAllocationClass(type) == 0 ? MemAllocHeap(size) : MemAllocPages(size);
    if (block && type == kMemTypeGeneral)
        MemAddUsage(kMemTypeGeneralCounter, size);
    return block;
}

void MyFree(void* block, int32_t type)
{
    using namespace halmora::model;
    if (!block || !MemIsOurBlock(block, "MyFree"))
        return;
    MemBlockTrailer* trailer = MemTrailerOf(block);
    // General blocks leave counter 49 with exactly what they brought, also page blocks
    // (a heap-size rule alone would let the counter drift).
    if (type == kMemTypeGeneral)
        MemAddUsage(kMemTypeGeneralCounter, -trailer->size);
    if (trailer->magic == kPageBlockMagic)
    {
        MemFreePages(block);
        return;
    }
    trailer->magic = kFreedBlockMagic;
    std::free(trailer);
}

int64_t MyGetMemSize(void* block)
{
    using namespace halmora::model;
    if (!block || !MemIsOurBlock(block, "MyGetMemSize"))
        return 0;
    return MemTrailerOf(block)->size;
}

void* MyGlobalAllocMemPtr(int32_t size, int32_t type)
{
    using namespace halmora::model;
    if (size < 0)
    {
        halmora::model::CountDiagnosticMessage("Negative memory allocation");
        return nullptr;
    }
    if (size == 0)
    {
        halmora::model::CountDiagnosticMessage("Zero size memory allocation");
        return nullptr;
    }
    void* block = MyMalloc(size, type);
    if (!block)
    {
        WriteMemoryReport();
        return nullptr;
    }
    if (MemIsCountedType(type))
        MemAddUsage(type, size);
    else
        ReportInternalFailure("Bad MemType", "Prim", __LINE__, 0);
    if (MemIsZeroFilledType(type))
        std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

void MyGlobalFreeMemPtr(void* block, int32_t size, int32_t type)
{
    using namespace halmora::model;
    if (!block)
        return;
    if (size < 0)
    {
        ReportInternalFailure("Negative memory free!", "Prim", __LINE__, 0);
        return;
    }
    if (!MemIsOurBlock(block, "MyGlobalFreeMemPtr"))
        return;
    MemBlockTrailer* trailer = MemTrailerOf(block);
    if (trailer->magic == kPageBlockMagic)
        MemFreePages(block);
    else
    {
        trailer->magic = kFreedBlockMagic;
        std::free(trailer);
    }
    if (MemIsCountedType(type))
        MemAddUsage(type, -static_cast<int64_t>(size));
    else
        ReportInternalFailure("Bad MemType", "Prim", __LINE__, 0);
}
