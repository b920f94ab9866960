#include "platform/kernel/FileMapping.h"

#include "platform/kernel/KernelLog.h"
#include "platform/kernel/LastError.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace
{
using halmora::kernel::ObjectKind;

constexpr uint64_t kViewAlignment = 65536;

class FileMappingObject final : public halmora::kernel::KernelObject
{
public:
    ~FileMappingObject() override
    {
        if (fd >= 0)
            close(fd);
        if (!unlinkName.empty())
            shm_unlink(unlinkName.c_str());
    }
    ObjectKind Kind() const override { return ObjectKind::FileMapping; }

    int fd = -1;
    uint64_t size = 0;
    bool writable = false;
    std::string unlinkName; // set for the creator of a named mapping
};

struct MappedViews
{
    std::mutex lock;
    std::map<const void*, size_t> lengthOf;
};

MappedViews& Views()
{
    static MappedViews* views = new MappedViews;
    return *views;
}

bool IsWritableProtection(DWORD protect)
{
    const DWORD p = protect & 0xFFu;
    return p == PAGE_READWRITE || p == PAGE_WRITECOPY || p == PAGE_EXECUTE_READWRITE;
}

bool IsKnownProtection(DWORD protect)
{
    const DWORD p = protect & 0xFFu;
    return p == PAGE_READONLY || p == PAGE_READWRITE || p == PAGE_WRITECOPY || p == PAGE_EXECUTE_READ ||
           p == PAGE_EXECUTE_READWRITE;
}

DWORD ErrorFromErrno(int e)
{
    switch (e)
    {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
    case ENOSPC: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

HANDLE FailMapping(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

HANDLE MapMemory(DWORD protect, uint64_t size, LPCSTR name)
{
    auto mapping = std::make_shared<FileMappingObject>();
    mapping->writable = IsWritableProtection(protect);
    bool existed = false;
    if (name == nullptr || *name == '\0')
    {
        if (size == 0)
            return FailMapping(ERROR_INVALID_PARAMETER);
        mapping->fd = memfd_create("halmora-mapping", MFD_CLOEXEC);
        if (mapping->fd < 0 || ftruncate(mapping->fd, static_cast<off_t>(size)) != 0)
            return FailMapping(ERROR_NOT_ENOUGH_MEMORY);
        mapping->size = size;
    }
    else
    {
        const std::string shmName = halmora::kernel::SharedMemoryName(name);
        if (shmName.empty())
            return FailMapping(ERROR_FILENAME_EXCED_RANGE);
        const int access = mapping->writable ? O_RDWR : O_RDONLY;
        mapping->fd = shm_open(shmName.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (mapping->fd >= 0)
        {
            if (size == 0)
            {
                shm_unlink(shmName.c_str());
                return FailMapping(ERROR_INVALID_PARAMETER);
            }
            mapping->unlinkName = shmName;
            if (ftruncate(mapping->fd, static_cast<off_t>(size)) != 0)
                return FailMapping(ERROR_NOT_ENOUGH_MEMORY);
            mapping->size = size;
        }
        else if (errno == EEXIST)
        {
            // Another creator was first: open its mapping, which keeps its own size.
            existed = true;
            mapping->fd = shm_open(shmName.c_str(), access | O_CLOEXEC, 0600);
            struct stat info{};
            if (mapping->fd < 0 || fstat(mapping->fd, &info) != 0)
                return FailMapping(ErrorFromErrno(errno));
            mapping->size = static_cast<uint64_t>(info.st_size);
        }
        else
        {
            return FailMapping(ErrorFromErrno(errno));
        }
    }
    HANDLE handle = halmora::kernel::RegisterObject(mapping);
    if (handle)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE MapFile(const halmora::kernel::KernelObject& file, DWORD protect, uint64_t size)
{
    auto mapping = std::make_shared<FileMappingObject>();
    mapping->writable = IsWritableProtection(protect);
    mapping->fd = fcntl(file.Descriptor(), F_DUPFD_CLOEXEC, 0);
    struct stat info{};
    if (mapping->fd < 0 || fstat(mapping->fd, &info) != 0)
        return FailMapping(ERROR_INVALID_HANDLE);
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    if (size == 0)
    {
        if (fileSize == 0)
            return FailMapping(ERROR_FILE_INVALID);
        size = fileSize;
    }
    if (size > fileSize)
    {
        if (!mapping->writable)
            return FailMapping(ERROR_NOT_ENOUGH_MEMORY);
        if (ftruncate(mapping->fd, static_cast<off_t>(size)) != 0)
            return FailMapping(ErrorFromErrno(errno));
    }
    mapping->size = size;
    HANDLE handle = halmora::kernel::RegisterObject(mapping);
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}
} // namespace

namespace halmora::kernel
{
std::string SharedMemoryName(const char* mappingName)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name = "/halmora-";
    for (const char* p = mappingName; *p != '\0'; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.')
        {
            name += static_cast<char>(c);
        }
        else
        {
            name += '_';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name.size() <= 255 ? name : std::string();
}
} // namespace halmora::kernel

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    if (!IsKnownProtection(flProtect))
        return FailMapping(ERROR_INVALID_PARAMETER);
    const uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if (size > static_cast<uint64_t>(INT64_MAX))
        return FailMapping(ERROR_INVALID_PARAMETER);
    if (hFile == INVALID_HANDLE_VALUE)
        return MapMemory(flProtect, size, lpName);
    if (lpName != nullptr && *lpName != '\0')
    {
        HALMORA_KERNEL_UNSUPPORTED_ONCE("a named mapping of a file");
        return FailMapping(ERROR_NOT_SUPPORTED);
    }
    auto file = halmora::kernel::LookupObject(hFile);
    if (!file || file->Descriptor() < 0)
        return FailMapping(ERROR_INVALID_HANDLE);
    return MapFile(*file, flProtect, size);
}

HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName)
{
    if (lpName == nullptr || *lpName == '\0')
        return FailMapping(ERROR_INVALID_PARAMETER);
    const std::string shmName = halmora::kernel::SharedMemoryName(lpName);
    if (shmName.empty())
        return FailMapping(ERROR_FILENAME_EXCED_RANGE);
    auto mapping = std::make_shared<FileMappingObject>();
    mapping->writable = (dwDesiredAccess & (FILE_MAP_WRITE | FILE_MAP_COPY)) != 0;
    mapping->fd = shm_open(shmName.c_str(), (mapping->writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    struct stat info{};
    if (mapping->fd < 0 || fstat(mapping->fd, &info) != 0)
        return FailMapping(ErrorFromErrno(errno));
    mapping->size = static_cast<uint64_t>(info.st_size);
    return halmora::kernel::RegisterObject(mapping);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap)
{
    auto mapping = halmora::kernel::LookupObjectAs<FileMappingObject>(hFileMappingObject, ObjectKind::FileMapping);
    if (!mapping)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    if (offset % kViewAlignment != 0)
    {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= mapping->size || dwNumberOfBytesToMap > mapping->size - offset)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0 && dwDesiredAccess != FILE_MAP_ALL_ACCESS;
    const bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0 || copy;
    if (write && !mapping->writable && !copy)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const size_t length = dwNumberOfBytesToMap != 0 ? dwNumberOfBytesToMap : static_cast<size_t>(mapping->size - offset);
    void* view = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, copy ? MAP_PRIVATE : MAP_SHARED,
                      mapping->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED)
    {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    MappedViews& views = Views();
    std::lock_guard<std::mutex> guard(views.lock);
    views.lengthOf[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    size_t length = 0;
    {
        MappedViews& views = Views();
        std::lock_guard<std::mutex> guard(views.lock);
        auto it = views.lengthOf.find(lpBaseAddress);
        if (it == views.lengthOf.end())
        {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        length = it->second;
        views.lengthOf.erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), length);
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush)
{
    size_t length = 0;
    {
        MappedViews& views = Views();
        std::lock_guard<std::mutex> guard(views.lock);
        auto it = views.lengthOf.upper_bound(lpBaseAddress);
        if (it == views.lengthOf.begin())
        {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        --it;
        const auto* base = static_cast<const char*>(it->first);
        const auto* at = static_cast<const char*>(lpBaseAddress);
        if (at >= base + it->second)
        {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        length = static_cast<size_t>(base + it->second - at);
    }
    if (dwNumberOfBytesToFlush != 0 && dwNumberOfBytesToFlush < length)
        length = dwNumberOfBytesToFlush;
    // msync wants a page-aligned start.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(lpBaseAddress) & ~(page - 1);
    length += reinterpret_cast<uintptr_t>(lpBaseAddress) - start;
    return msync(reinterpret_cast<void*>(start), length, MS_SYNC) == 0 ? TRUE : FALSE;
}
