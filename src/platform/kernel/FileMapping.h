// Shared memory and mapped files: CreateFileMapping, OpenFileMapping, MapViewOfFile.
//
// With INVALID_HANDLE_VALUE for the file, a mapping is memory of its own: named ones are
// POSIX shared memory that other processes open by the same name (the name is made safe
// for the system: characters other than letters, digits, '-' and '.' are written as _XX).
// The process that created a named mapping removes the name when its last handle is closed;
// views already mapped stay valid. A kind of handle that has a descriptor (a file of the
// `files` stand-in) can be mapped as well.
// Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"

#include <string>

constexpr DWORD PAGE_READONLY = 0x02u;
constexpr DWORD PAGE_READWRITE = 0x04u;
constexpr DWORD PAGE_WRITECOPY = 0x08u;
constexpr DWORD PAGE_EXECUTE_READ = 0x20u;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40u;
constexpr DWORD SEC_COMMIT = 0x08000000u;

constexpr DWORD FILE_MAP_COPY = 0x0001u;
constexpr DWORD FILE_MAP_WRITE = 0x0002u;
constexpr DWORD FILE_MAP_READ = 0x0004u;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001Fu;

// An existing named mapping is opened instead (ERROR_ALREADY_EXISTS) and keeps its size.
// A mapping of memory needs a size; a mapping of a file takes the file's size when the size
// is 0 and grows a writable file to the size asked.
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// The offset must be a multiple of 65536 (ERROR_MAPPED_ALIGNMENT); 0 bytes maps to the end.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap);
// Takes the address MapViewOfFile returned; FALSE with ERROR_INVALID_ADDRESS for another.
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES a, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name)
{
    return CreateFileMappingA(file, a, protect, sizeHigh, sizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD access, BOOL inherit, LPCSTR name) { return OpenFileMappingA(access, inherit, name); }

namespace halmora::kernel
{
// The shared-memory object name under which a mapping name is kept ("/halmora-...");
// empty when the name is too long for the system.
std::string SharedMemoryName(const char* mappingName);
} // namespace halmora::kernel
