#include "platform/kernel/Memory.h"

#include "platform/kernel/LastError.h"

#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace
{
struct GlobalBlock
{
    void* data = nullptr;
    SIZE_T size = 0;
    bool moveable = false;
    UINT locks = 0;
};

// Handles of moveable blocks are the addresses of their records; fixed blocks are their data.
struct GlobalTable
{
    std::mutex m;
    std::unordered_map<const void*, GlobalBlock*> byHandle;
    std::unordered_map<const void*, GlobalBlock*> byData;
};

GlobalTable& Globals()
{
    static auto* table = new GlobalTable; // lives to the end: blocks may be freed at exit
    return *table;
}

GlobalBlock* FindBlock(GlobalTable& t, const void* handle)
{
    auto it = t.byHandle.find(handle);
    return it == t.byHandle.end() ? nullptr : it->second;
}

bool ReadMemInfo(DWORDLONG* total, DWORDLONG* available, DWORDLONG* swapTotal, DWORDLONG* swapFree)
{
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return false;
    char line[256];
    *total = *available = *swapTotal = *swapFree = 0;
    while (std::fgets(line, sizeof line, f))
    {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1)
            *total = kb * 1024;
        else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
            *available = kb * 1024;
        else if (std::sscanf(line, "SwapTotal: %llu kB", &kb) == 1)
            *swapTotal = kb * 1024;
        else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1)
            *swapFree = kb * 1024;
    }
    std::fclose(f);
    return *total > 0;
}
} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    void* data = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
    auto* block = data ? new (std::nothrow) GlobalBlock{data, dwBytes, (uFlags & GMEM_MOVEABLE) != 0, 0} : nullptr;
    if (!block)
    {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    GlobalTable& t = Globals();
    std::lock_guard lock(t.m);
    const void* handle = block->moveable ? static_cast<const void*>(block) : data;
    t.byHandle[handle] = block;
    t.byData[data] = block;
    return const_cast<void*>(handle);
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    if (!hMem)
        return nullptr;
    GlobalTable& t = Globals();
    GlobalBlock* block;
    {
        std::lock_guard lock(t.m);
        block = FindBlock(t, hMem);
        if (!block)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
        t.byHandle.erase(hMem);
        t.byData.erase(block->data);
    }
    std::free(block->data);
    delete block;
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    GlobalTable& t = Globals();
    std::lock_guard lock(t.m);
    GlobalBlock* block = FindBlock(t, hMem);
    if (!block)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->moveable && block->locks < 0xFF)
        ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    GlobalTable& t = Globals();
    std::lock_guard lock(t.m);
    GlobalBlock* block = FindBlock(t, hMem);
    if (!block)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks > 0)
        --block->locks;
    if (block->locks > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL GlobalHandle(LPCVOID pMem)
{
    GlobalTable& t = Globals();
    std::lock_guard lock(t.m);
    auto it = t.byData.find(pMem);
    if (it == t.byData.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    GlobalBlock* block = it->second;
    return block->moveable ? static_cast<HGLOBAL>(block) : block->data;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    GlobalTable& t = Globals();
    std::lock_guard lock(t.m);
    GlobalBlock* block = FindBlock(t, hMem);
    if (!block)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags & ~GMEM_MOVEABLE, uBytes); }

HLOCAL LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer)
{
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORDLONG total = 0, available = 0, swapTotal = 0, swapFree = 0;
    if (!ReadMemInfo(&total, &available, &swapTotal, &swapFree))
    {
        struct sysinfo info{};
        if (sysinfo(&info) != 0)
        {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        total = static_cast<DWORDLONG>(info.totalram) * info.mem_unit;
        available = static_cast<DWORDLONG>(info.freeram + info.bufferram) * info.mem_unit;
        swapTotal = static_cast<DWORDLONG>(info.totalswap) * info.mem_unit;
        swapFree = static_cast<DWORDLONG>(info.freeswap) * info.mem_unit;
    }
    lpBuffer->ullTotalPhys = total;
    lpBuffer->ullAvailPhys = available;
    lpBuffer->dwMemoryLoad = total ? static_cast<DWORD>(100 - available * 100 / total) : 0;
    lpBuffer->ullTotalPageFile = total + swapTotal;
    lpBuffer->ullAvailPageFile = available + swapFree;
    // The address space of a 64-bit process: 128 TiB of user space.
    lpBuffer->ullTotalVirtual = DWORDLONG{1} << 47;
    lpBuffer->ullAvailVirtual = lpBuffer->ullTotalVirtual - std::min(lpBuffer->ullTotalVirtual, total - available);
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer)
{
    if (!lpBuffer)
        return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    if (!GlobalMemoryStatusEx(&ex))
        return;
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = ex.dwMemoryLoad;
    lpBuffer->dwTotalPhys = ex.ullTotalPhys;
    lpBuffer->dwAvailPhys = ex.ullAvailPhys;
    lpBuffer->dwTotalPageFile = ex.ullTotalPageFile;
    lpBuffer->dwAvailPageFile = ex.ullAvailPageFile;
    lpBuffer->dwTotalVirtual = ex.ullTotalVirtual;
    lpBuffer->dwAvailVirtual = ex.ullAvailVirtual;
}

BOOL IsBadReadPtr(const void* lp, UINT_PTR ucb)
{
    if (ucb == 0)
        return FALSE;
    if (!lp)
        return TRUE;
    // One byte of every page the range touches, read through the kernel: an unreadable page
    // gives EFAULT instead of a signal.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(lp);
    const uintptr_t last = begin + (ucb - 1);
    if (last < begin)
        return TRUE;
    char byte;
    for (uintptr_t at = begin;; at = (at / page + 1) * page)
    {
        iovec local{&byte, 1};
        iovec remote{reinterpret_cast<void*>(at), 1};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != 1)
            return errno == ENOSYS || errno == EPERM ? FALSE : TRUE;
        if (at / page == last / page)
            break;
    }
    return FALSE;
}
