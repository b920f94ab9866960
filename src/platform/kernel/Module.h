// Loadable modules over the dynamic linker.
//
// LoadLibrary takes absolute paths only. A bare or relative name fails with
// ERROR_MOD_NOT_FOUND and is never looked up along a search path: which folders a caller may
// load from is that caller's rule, and it passes the full path it chose. A file that is not a
// loadable object fails with ERROR_BAD_EXE_FORMAT; a missing dependency with
// ERROR_MOD_NOT_FOUND. Loads are counted: each successful load needs one FreeLibrary.
// Threads: any thread; no lock is held while a module's initialisers or finalisers run.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

using FARPROC = INT_PTR (*)();

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001u;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002u;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008u;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020u;

HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// dwFlags: LOAD_WITH_ALTERED_SEARCH_PATH and DONT_RESOLVE_DLL_REFERENCES change nothing for
// an absolute path; the data-file loads are not supported (ERROR_NOT_SUPPORTED).
HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
// A function or variable exported by the module. NULL with ERROR_PROC_NOT_FOUND for an
// unknown name or an ordinal (exports have no ordinals here), ERROR_INVALID_HANDLE for a
// module that is not loaded.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL names the program itself; otherwise a module loaded through LoadLibrary, named by its
// full path or its file name. Does not count a load.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
// The full path of the program (hModule NULL) or of a loaded module. Returns the length
// without the terminator; when the buffer is too small the path is cut (on a character
// boundary), nSize is returned and the error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

inline HMODULE LoadLibrary(LPCSTR name) { return LoadLibraryA(name); }
inline HMODULE LoadLibraryEx(LPCSTR name, HANDLE file, DWORD flags) { return LoadLibraryExA(name, file, flags); }
inline HMODULE GetModuleHandle(LPCSTR name) { return GetModuleHandleA(name); }
inline DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) { return GetModuleFileNameA(module, buffer, size); }

namespace halmora::kernel
{
// The dynamic linker's message for the calling thread's last failed load (names a missing
// dependency, for instance); empty after a successful one.
std::string LastModuleLoadMessage();
} // namespace halmora::kernel
