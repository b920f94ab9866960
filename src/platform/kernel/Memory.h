// Global and local memory handles, the memory status and the pointer check.
//
// A fixed block's handle is its address. A moveable block (GMEM_MOVEABLE) has a handle of its
// own; GlobalLock gives its address, which never moves here, and GlobalHandle finds the
// handle again from the address. GMEM_DDESHARE is accepted (every block may be handed to
// the clipboard code). Threads: any thread; the calls allocate, so not on real-time threads.
#pragma once

#include "platform/base/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = GMEM_DDESHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Null with ERROR_NOT_ENOUGH_MEMORY when no memory is left; a size of 0 gives a valid empty block.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Null on success, the handle when it is not one of ours (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL hMem);
// The block's address (counted locks for a moveable block); null for a bad handle.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while locks remain; FALSE with NO_ERROR when the last lock went.
BOOL GlobalUnlock(HGLOBAL hMem);
// The handle of the block that begins at the address; null when none does.
HGLOBAL GlobalHandle(LPCVOID pMem);
SIZE_T GlobalSize(HGLOBAL hMem);
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);

struct MEMORYSTATUS
{
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent of physical memory in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
struct MEMORYSTATUSEX
{
    DWORD dwLength; // must be sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile; // physical memory plus swap
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;
// Physical memory from the kernel's "available" figure (free plus reclaimable caches).
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

// TRUE when some byte of the range cannot be read by this process (asked of the kernel, no
// signal is raised); FALSE for a readable range or a size of 0.
BOOL IsBadReadPtr(const void* lp, UINT_PTR ucb);
