// The system's name and version, error texts, device control of links, and the multimedia
// class scheduler.
// Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdarg>

// ---- computer name and version ----------------------------------------------------------
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
// The host name (up to the first dot). nSize in: the buffer's size; out: the length without
// the terminator, or the size needed (ERROR_BUFFER_OVERFLOW) when it does not fit.
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
inline BOOL GetComputerName(LPSTR b, LPDWORD n) { return GetComputerNameA(b, n); }

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr WORD VER_SUITE_PERSONAL = 0x0200;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr DWORD PRODUCT_PROFESSIONAL = 0x00000030;

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOA) == 148);
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
using OSVERSIONINFO = OSVERSIONINFOA;

// The program sees the platform generation whose behaviour this stand-in follows: version
// 10.0, build 19045, the NT family, a workstation without a service pack. The service-pack
// text carries the running kernel's name and release, for diagnostics.
// GetVersion packs major (low byte), minor (next byte) and the build (high word).
DWORD GetVersion();
// dwOSVersionInfoSize selects the short or the extended record; FALSE for any other size.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
inline BOOL GetVersionEx(LPOSVERSIONINFOA v) { return GetVersionExA(v); }
// The edition: PRODUCT_PROFESSIONAL for every version from 6.0.
BOOL GetProductInfo(DWORD dwOSMajorVersion, DWORD dwOSMinorVersion, DWORD dwSpMajorVersion,
                    DWORD dwSpMinorVersion, PDWORD pdwReturnedProductType);

// ---- error texts --------------------------------------------------------------------------
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;
// FROM_SYSTEM: the text of an error code of platform/kernel/LastError.h or of an HRESULT of
// platform/base/WinTypes.h (an HRESULT made of a Win32 code gives that code's text), ended
// by "\r\n" as the original's are; ERROR_MR_MID_NOT_FOUND for a code without a text.
// FROM_STRING: lpSource is the text. Inserts %1..%99 take `char*` arguments (a "!fmt!" after
// the number formats the argument with the platform's printf rules), %0 ends the output
// without a line break, %% %n %r %t %. %! give the character. With ALLOCATE_BUFFER,
// lpBuffer receives a LocalAlloc block (free it with LocalFree). Returns the length, 0 on
// error. FROM_HMODULE is not supported (ERROR_NOT_SUPPORTED).
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);
inline DWORD FormatMessage(DWORD f, LPCVOID s, DWORD id, DWORD lang, LPSTR b, DWORD n, va_list* a)
{
    return FormatMessageA(f, s, id, lang, b, n, a);
}
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// ---- links (the explorer's reparse-point query) ---------------------------------------------
constexpr DWORD FSCTL_GET_REPARSE_POINT = 0x000900A8;
constexpr DWORD IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003;
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;
constexpr DWORD ERROR_NOT_A_REPARSE_POINT = 4390;
constexpr DWORD SYMLINK_FLAG_RELATIVE = 0x00000001;
// The reparse data as the original lays it out; the path buffer holds the substitute name
// and the print name (UTF-16, offsets and lengths in bytes, no terminators counted).
struct REPARSE_DATA_BUFFER
{
    DWORD ReparseTag;
    WORD ReparseDataLength;
    WORD Reserved;
    union
    {
        struct
        {
            WORD SubstituteNameOffset;
            WORD SubstituteNameLength;
            WORD PrintNameOffset;
            WORD PrintNameLength;
            ULONG Flags;
            WCHAR PathBuffer[1];
        } SymbolicLinkReparseBuffer;
        struct
        {
            WORD SubstituteNameOffset;
            WORD SubstituteNameLength;
            WORD PrintNameOffset;
            WORD PrintNameLength;
            WCHAR PathBuffer[1];
        } MountPointReparseBuffer;
    };
};
// FSCTL_GET_REPARSE_POINT on a handle that CreateFile opened with FILE_FLAG_OPEN_REPARSE_POINT:
// a symbolic link reports IO_REPARSE_TAG_SYMLINK with its target as both names (relative
// targets flagged SYMLINK_FLAG_RELATIVE). Anything that is not a link fails with
// ERROR_NOT_A_REPARSE_POINT; a buffer too small with ERROR_MORE_DATA; other codes with
// ERROR_INVALID_FUNCTION.
BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                     LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPVOID lpOverlapped);

// ---- multimedia class scheduler -------------------------------------------------------------
// Registers the calling thread for a task ("Pro Audio", "Audio", "Playback", "Capture"):
// it runs with the time-critical priority of SetThreadPriority (real-time scheduling where
// the system allows it) until the handle is reverted. Null with ERROR_INVALID_PARAMETER for
// another task name.
HANDLE AvSetMmThreadCharacteristicsA(LPCSTR TaskName, LPDWORD TaskIndex);
// Gives the thread back its earlier priority; on the thread that registered. Closes the handle.
BOOL AvRevertMmThreadCharacteristics(HANDLE AvrtHandle);
