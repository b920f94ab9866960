// FindFirstFile and friends: the folder is read once, matched and sorted when the search
// starts; FindNextFile hands out the snapshot.
#include "platform/files/FileApi.h"
#include "platform/files/FileInternal.h"
#include "platform/files/LastError.h"
#include "platform/kernel/Handles.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// A search in the kernel's handle table; the lock keeps two threads that step the same
// handle from handing out one entry twice.
class FindObject final : public halmora::kernel::KernelObject
{
public:
    halmora::kernel::ObjectKind Kind() const override { return halmora::kernel::ObjectKind::FindFile; }

    std::mutex lock;
    std::vector<WIN32_FIND_DATAA> entries; // fixed once the handle exists
    size_t next = 0;                       // guarded by `lock`
};

// Names that do not fit the record (MAX_PATH with its NUL) are left out: a cut name would
// name another file.
bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& out)
{
    if (name.size() >= static_cast<size_t>(MAX_PATH))
        return false;
    const std::string full = halmora::files::JoinPathPart(folder, name);
    struct stat st;
    struct stat lst;
    if (lstat(full.c_str(), &lst) != 0)
        return false;
    const bool isLink = S_ISLNK(lst.st_mode);
    if (!isLink || stat(full.c_str(), &st) != 0)
        st = lst;
    out = WIN32_FIND_DATAA{};
    out.dwFileAttributes = halmora::files::AttributesFromStat(st, name, isLink);
    out.ftCreationTime = halmora::files::FileTimeFromTimespec(st.st_mtim);
    out.ftLastAccessTime = halmora::files::FileTimeFromTimespec(st.st_atim);
    out.ftLastWriteTime = halmora::files::FileTimeFromTimespec(st.st_mtim);
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::memcpy(out.cFileName, name.c_str(), name.size() + 1);
    return true;
}
} // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string spec = lpFileName;
    const size_t slash = spec.rfind('/');
    const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "" : spec.substr(0, slash + 1);
    if (pattern.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!folder.empty())
    {
        const halmora::files::ResolvedPath r = halmora::files::ResolvePath(folder);
        struct stat st;
        if (!r.exists || stat(r.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        folder = r.path;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
    {
        halmora::files::SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (halmora::files::MatchFilePattern(pattern, e->d_name))
            names.emplace_back(e->d_name);
    closedir(dir);
    // "." and ".." first, then by name ignoring case, as a sorted directory lists them.
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        const std::u32string fa = halmora::files::FoldedName(a), fb = halmora::files::FoldedName(b);
        return fa != fb ? fa < fb : a < b;
    });

    std::shared_ptr<FindObject> find;
    try
    {
        find = std::make_shared<FindObject>();
        for (const std::string& n : names)
        {
            WIN32_FIND_DATAA data;
            if (FillFindData(folder, n, data))
                find->entries.push_back(data);
        }
    }
    catch (const std::bad_alloc&)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    if (find->entries.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    HANDLE handle = halmora::kernel::RegisterObject(std::move(find));
    if (!handle)
        return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    const std::shared_ptr<FindObject> find =
        halmora::kernel::LookupObjectAs<FindObject>(hFindFile, halmora::kernel::ObjectKind::FindFile);
    if (!find)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(find->lock);
    if (find->next >= find->entries.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!lpFindFileData)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // Only a search handle: a file handle passed here by mistake stays open. A handle value
    // names its object for good, so the handle checked here is the one CloseHandle closes.
    if (!halmora::kernel::LookupObjectAs<FindObject>(hFindFile, halmora::kernel::ObjectKind::FindFile))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}
