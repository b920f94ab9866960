#include "platform/kernel/SystemInfo.h"

#include "platform/base/Utf.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/Threads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kVersionMajor = 10;
constexpr DWORD kVersionMinor = 0;
constexpr DWORD kVersionBuild = 19045;

struct ErrorText
{
    DWORD code;
    const char* text;
};
// Our own wording of the errors our stand-ins report.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed."},
    {ERROR_INVALID_FUNCTION, "The function is not valid for this object."},
    {ERROR_FILE_NOT_FOUND, "The file was not found."},
    {ERROR_PATH_NOT_FOUND, "The path was not found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access was denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory for this operation."},
    {ERROR_INVALID_DATA, "The data are not valid."},
    {ERROR_OUTOFMEMORY, "There is not enough memory for this operation."},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to another disk."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The medium is write-protected."},
    {ERROR_WRITE_FAULT, "The device could not be written to."},
    {ERROR_READ_FAULT, "The device could not be read from."},
    {ERROR_GEN_FAILURE, "A device attached to the system does not work."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process."},
    {ERROR_LOCK_VIOLATION, "A part of the file is locked by another process."},
    {ERROR_HANDLE_EOF, "The end of the file was reached."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The file or device could not be opened."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed is too small."},
    {ERROR_INVALID_NAME, "The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, "The module was not found."},
    {ERROR_PROC_NOT_FOUND, "The procedure was not found."},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
    {ERROR_BAD_PATHNAME, "The path is not valid."},
    {ERROR_BUSY, "The resource is in use."},
    {ERROR_ALREADY_EXISTS, "The file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a program or module that can be loaded."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "There are no more entries."},
    {ERROR_DIRECTORY, "The folder name is not valid."},
    {ERROR_NOT_OWNER, "The caller does not own the mutex."},
    {ERROR_TOO_MANY_POSTS, "The semaphore cannot be released further."},
    {ERROR_NOACCESS, "The memory cannot be accessed."},
    {ERROR_CANCELLED, "The operation was cancelled by the user."},
    {ERROR_TIMEOUT, "The operation timed out."},
    {ERROR_NOT_A_REPARSE_POINT, "The file is not a link."},
};
struct HresultText
{
    HRESULT code;
    const char* text;
};
constexpr HresultText kHresultTexts[] = {
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "The interface is not supported."},
    {E_POINTER, "The pointer is not valid."},
    {E_ABORT, "The operation was aborted."},
    {E_FAIL, "Unspecified error."},
    {E_UNEXPECTED, "Unexpected failure."},
    {CLASS_E_NOAGGREGATION, "The class cannot be aggregated."},
    {CLASS_E_CLASSNOTAVAILABLE, "The class is not available."},
    {REGDB_E_CLASSNOTREG, "The class is not registered."},
};

const char* SystemText(DWORD code)
{
    if ((code & 0xFFFF0000u) == 0x80070000u)
        code &= 0xFFFFu; // an HRESULT made of a Win32 code
    else
        for (const HresultText& h : kHresultTexts)
            if (static_cast<DWORD>(h.code) == code)
                return h.text;
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code)
            return e.text;
    return nullptr;
}

// Expands the inserts of a message text; false for a malformed insert.
bool ExpandInserts(const char* text, DWORD flags, va_list* args, std::string& out)
{
    const bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    const bool array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
    std::vector<const char*> taken; // the va_list can be read once, in order of the numbers met
    va_list copy;
    if (args && !array)
        va_copy(copy, *args);
    for (const char* p = text; *p; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        const char c = *++p;
        if (c == '\0')
            break;
        if (c == '0')
            goto done;
        if (c >= '1' && c <= '9')
        {
            int n = c - '0';
            if (p[1] >= '0' && p[1] <= '9')
                n = n * 10 + (*++p - '0');
            std::string spec = "s";
            if (p[1] == '!')
            {
                const char* end = std::strchr(p + 2, '!');
                if (!end)
                    goto bad;
                spec.assign(p + 2, end);
                p = end;
            }
            if (ignore)
            {
                out += '%';
                out += std::to_string(n);
                if (spec != "s")
                    out += "!" + spec + "!";
                continue;
            }
            if (!args)
                goto bad;
            if (array)
            {
                auto* values = reinterpret_cast<const char* const*>(args);
                out += halmora::FormatString(("%" + spec).c_str(), values[n - 1]);
            }
            else
            {
                while (static_cast<int>(taken.size()) < n)
                    taken.push_back(va_arg(copy, const char*));
                out += halmora::FormatString(("%" + spec).c_str(), taken[static_cast<size_t>(n - 1)]);
            }
            continue;
        }
        switch (c)
        {
        case 'n': out += "\r\n"; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += c; break; // %% %. %! and any other character stand for themselves
        }
    }
done:
    if (args && !array)
        va_end(copy);
    return true;
bad:
    if (args && !array)
        va_end(copy);
    return false;
}

struct MmcssRegistration final : halmora::kernel::KernelObject
{
    halmora::kernel::ObjectKind Kind() const override { return halmora::kernel::ObjectKind::Other; }
    int previousPriority = THREAD_PRIORITY_NORMAL;
    DWORD thread = 0;
};
} // namespace

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize)
{
    if (!nSize)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string name = host;
    name = name.substr(0, name.find('.'));
    if (!lpBuffer || *nSize < name.size() + 1)
    {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

DWORD GetVersion() { return kVersionMajor | (kVersionMinor << 8) | (kVersionBuild << 16); }

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA)))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = kVersionMajor;
    info->dwMinorVersion = kVersionMinor;
    info->dwBuildNumber = kVersionBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    utsname u{};
    std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string();
    const size_t n = halmora::Utf8CutPoint(kernel.data(), std::min<size_t>(kernel.size(), sizeof info->szCSDVersion - 1));
    std::memcpy(info->szCSDVersion, kernel.data(), n);
    info->szCSDVersion[n] = '\0';
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA))
    {
        auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

BOOL GetProductInfo(DWORD dwOSMajorVersion, DWORD, DWORD, DWORD, PDWORD pdwReturnedProductType)
{
    if (!pdwReturnedProductType || dwOSMajorVersion < 6)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pdwReturnedProductType = PRODUCT_PROFESSIONAL;
    return TRUE;
}

DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                     va_list* Arguments)
{
    if (!lpBuffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string source;
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING)
    {
        if (!lpSource)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        source = static_cast<const char*>(lpSource);
    }
    else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM)
    {
        const char* text = SystemText(dwMessageId);
        if (!text)
        {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        source = std::string(text) + "%n";
    }
    else
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    std::string out;
    if (!ExpandInserts(source.c_str(), dwFlags, Arguments, out))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
    {
        auto* block = static_cast<char*>(LocalAlloc(LPTR, std::max<size_t>(out.size() + 1, nSize)));
        if (!block)
            return 0;
        std::memcpy(block, out.c_str(), out.size() + 1);
        *reinterpret_cast<char**>(lpBuffer) = block;
        return static_cast<DWORD>(out.size());
    }
    if (out.size() + 1 > nSize)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID, DWORD, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                     LPDWORD lpBytesReturned, LPVOID)
{
    auto object = halmora::kernel::LookupObject(hDevice);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (dwIoControlCode != FSCTL_GET_REPARSE_POINT)
    {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    const int fd = object->Descriptor();
    struct stat st{};
    if (fd < 0 || fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
    {
        SetLastError(ERROR_NOT_A_REPARSE_POINT);
        return FALSE;
    }
    std::string target(4096, '\0');
    const ssize_t n = readlinkat(fd, "", target.data(), target.size());
    if (n < 0)
    {
        SetLastError(ERROR_NOT_A_REPARSE_POINT);
        return FALSE;
    }
    target.resize(static_cast<size_t>(n));
    const std::u16string name = halmora::Utf8ToUtf16(target);
    const size_t nameBytes = name.size() * sizeof(WCHAR);
    const size_t header = offsetof(REPARSE_DATA_BUFFER, SymbolicLinkReparseBuffer.PathBuffer);
    const size_t total = header + 2 * nameBytes;
    if (nameBytes > 0x7FFF || total > 0xFFFF || !lpOutBuffer || nOutBufferSize < total)
    {
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    auto* out = static_cast<REPARSE_DATA_BUFFER*>(lpOutBuffer);
    std::memset(out, 0, total);
    out->ReparseTag = IO_REPARSE_TAG_SYMLINK;
    out->ReparseDataLength = static_cast<WORD>(total - offsetof(REPARSE_DATA_BUFFER, SymbolicLinkReparseBuffer));
    auto& link = out->SymbolicLinkReparseBuffer;
    link.SubstituteNameOffset = 0;
    link.SubstituteNameLength = static_cast<WORD>(nameBytes);
    link.PrintNameOffset = static_cast<WORD>(nameBytes);
    link.PrintNameLength = static_cast<WORD>(nameBytes);
    link.Flags = target.empty() || target[0] != '/' ? SYMLINK_FLAG_RELATIVE : 0;
    auto* path = reinterpret_cast<BYTE*>(link.PathBuffer);
    std::memcpy(path, name.data(), nameBytes);
    std::memcpy(path + nameBytes, name.data(), nameBytes);
    if (lpBytesReturned)
        *lpBytesReturned = static_cast<DWORD>(total);
    return TRUE;
}

HANDLE AvSetMmThreadCharacteristicsA(LPCSTR TaskName, LPDWORD TaskIndex)
{
    static const char* const kTasks[] = {"Pro Audio", "Audio", "Playback", "Capture"};
    bool known = false;
    for (const char* task : kTasks)
        known = known || (TaskName && std::strcmp(TaskName, task) == 0);
    if (!known)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto registration = std::make_shared<MmcssRegistration>();
    registration->previousPriority = GetThreadPriority(GetCurrentThread());
    registration->thread = GetCurrentThreadId();
    HANDLE handle = halmora::kernel::RegisterObject(registration);
    if (!handle)
        return nullptr;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    if (TaskIndex)
        *TaskIndex = 1;
    return handle;
}

BOOL AvRevertMmThreadCharacteristics(HANDLE AvrtHandle)
{
    auto object = halmora::kernel::LookupObject(AvrtHandle);
    auto* registration = dynamic_cast<MmcssRegistration*>(object.get());
    if (!registration || registration->thread != GetCurrentThreadId())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SetThreadPriority(GetCurrentThread(), registration->previousPriority);
    CloseHandle(AvrtHandle);
    return TRUE;
}
