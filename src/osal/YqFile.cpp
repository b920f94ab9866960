#include "osal/YqFile.h"

#include "osal/YqMultiByte.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace YqOSAL
{
namespace
{
constexpr DWORD kYqErrorFileNotFound = 2;
constexpr DWORD kYqErrorPathNotFound = 3;
constexpr DWORD kYqErrorNoMoreFiles = 18;

bool YqFsHasWildcards(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// "*" any run of bytes, "?" one byte; ASCII letters match in either case.
bool YqFsWildcardMatch(const char* pattern, const char* name)
{
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name)
    {
        if (*pattern == '*')
        {
            starP = ++pattern;
            starN = name;
        }
        else if (*pattern == '?' || MbEqualAsciiNoCase(*pattern, *name))
        {
            ++pattern;
            ++name;
        }
        else if (starP)
        {
            pattern = starP;
            name = ++starN;
        }
        else
        {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// The entries of one folder in a stable order: "." and ".." first, then by name ignoring case.
bool YqFsListFolder(const std::string& folder, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b)
              {
                  if (rank(a) != rank(b)) return rank(a) < rank(b);
                  int c = MbCompareNoCase(a.c_str(), b.c_str());
                  return c != 0 ? c < 0 : a < b;
              });
    return true;
}

FILETIME YqFsToFileTime(const timespec& t)
{
    // 100-nanosecond steps since 1601-01-01.
    uint64_t v = (uint64_t(int64_t(t.tv_sec) + 11644473600LL) * 10000000ULL) + uint64_t(t.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

void YqFsFillFindData(const std::string& folder, const std::string& name, YqFindData& data)
{
    data = YqFindData{};
    size_t n = halmora::Utf8CutPoint(name.c_str(), std::min(name.size(), size_t(MAX_PATH - 1)));
    std::memcpy(data.cFileName, name.data(), n);
    struct stat st
    {
    };
    std::string full = folder + name;
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return;
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= kYqAttributeDirectory;
    if (access(full.c_str(), W_OK) != 0 && errno == EACCES) attributes |= kYqAttributeReadOnly;
    if (name[0] == '.' && name != "." && name != "..") attributes |= kYqAttributeHidden;
    data.dwFileAttributes = attributes ? attributes : kYqAttributeNormal;
    data.ftCreationTime = YqFsToFileTime(st.st_ctim);
    data.ftLastAccessTime = YqFsToFileTime(st.st_atim);
    data.ftLastWriteTime = YqFsToFileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode))
    {
        data.nFileSizeHigh = static_cast<DWORD>(uint64_t(st.st_size) >> 32);
        data.nFileSizeLow = static_cast<DWORD>(uint64_t(st.st_size) & 0xFFFFFFFFu);
    }
}
} // namespace

// One search: the folder (with its "/", or empty for the current folder) and its matches.
struct detail::YqFsSearch
{
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;

    // Starts a search for `text`; false with the error code when nothing matches.
    bool Start(const std::string& text, DWORD& error)
    {
        size_t slash = text.rfind('/');
        folder = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
        names.clear();
        next = 0;
        if (text.empty())
        {
            error = kYqErrorPathNotFound;
            return false;
        }
        if (name.empty())
        {
            error = kYqErrorFileNotFound;
            return false;
        }
        struct stat st
        {
        };
        if (!YqFsHasWildcards(name) && lstat(text.c_str(), &st) == 0)
        {
            names.push_back(name); // exact first
            return true;
        }
        std::vector<std::string> all;
        if (!YqFsListFolder(folder, all))
        {
            error = kYqErrorPathNotFound;
            return false;
        }
        bool any = YqFsHasWildcards(name);
        const char* pattern = name == "*.*" ? "*" : name.c_str(); // "*.*" also matches names without a dot
        for (const std::string& entry : all)
        {
            if (any ? YqFsWildcardMatch(pattern, entry.c_str())
                    : MbCompareNoCase(entry.c_str(), name.c_str()) == 0)
            {
                names.push_back(entry);
                if (!any) break;
            }
        }
        if (names.empty())
        {
            error = kYqErrorFileNotFound;
            return false;
        }
        return true;
    }

    bool Next(YqFindData& data, DWORD& error)
    {
        if (next >= names.size())
        {
            error = kYqErrorNoMoreFiles;
            return false;
        }
        YqFsFillFindData(folder, names[next++], data);
        error = 0;
        return true;
    }
};

// ---- YqFileSystemItem --------------------------------------------------------------------

YqFileSystemItem::YqFileSystemItem(const YqPath& path) : m_path(path)
{
    Refresh();
}

YqFileSystemItem::YqFileSystemItem(const YqFileSystemItem& other)
{
    CopyFrom(other);
}

YqFileSystemItem& YqFileSystemItem::operator=(const YqFileSystemItem& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

YqFileSystemItem::~YqFileSystemItem() = default;

void YqFileSystemItem::CopyFrom(const YqFileSystemItem& other)
{
    m_exists = other.m_exists;
    m_path = other.m_path;
    m_findData = other.m_findData;
}

void YqFileSystemItem::Refresh()
{
    m_exists = false;
    m_findData = YqFindData{};
    if (m_path.IsEmpty()) return;
    YqString text = m_path.GetPathString();
    if (m_path.IsFolderPath())
    {
        if (m_path.IsUNC() && m_path.GetDirectory() == "/") text += "*"; // probe the share's listing
        text.TrimRight('/');
    }
    detail::YqFsSearch search;
    DWORD error = 0;
    if (search.Start(text.c_str(), error) && search.Next(m_findData, error)) m_exists = true;
}

int YqFileSystemItem::Remove()
{
    // A root (or a path without a name and a directory of fewer than three characters) is
    // never deleted.
    if (!m_path.HasFileName() && m_path.GetDirectory().GetLength() < 3) return 1;
    YqString text = m_path.GetPathString();
    text.TrimRight('/');
    detail::YqFsSearch search;
    DWORD error = 0;
    if (!search.Start(text.c_str(), error)) return 1;
    int result = 0;
    for (const std::string& name : search.names)
    {
        if (name == "." || name == "..") continue;
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(search.folder + name), ec);
        if (ec) result = 1;
    }
    return result;
}

int YqFileSystemItem::RemoveIfExists(const YqPath& path)
{
    YqFileSystemItem item(path);
    return item.Exists() ? item.Remove() : 0;
}

// ---- YqFileFind --------------------------------------------------------------------------

YqFileFind::YqFileFind(const YqPath& searchPath, const char* pattern)
    : m_item(YqPath()), m_searchPath(searchPath)
{
    YqPath copy(m_searchPath);
    if (m_searchPath.IsFolderPath()) copy.SetFileName(YqString(pattern));
    auto search = std::make_unique<detail::YqFsSearch>();
    if (!search->Start(copy.GetPathText(), m_lastError)) return; // nothing found: no search kept
    m_search = std::move(search);
    if (m_search->Next(m_item.m_findData, m_lastError) && Accept(m_item.m_findData.cFileName))
        MakeCurrent();
    else
        FindNext();
}

YqFileFind::~YqFileFind() = default;

bool YqFileFind::Accept(const char* name) const
{
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return true;
    YqString copy(name);
    return !MakeValidFileName(copy);
}

void YqFileFind::MakeCurrent()
{
    const char* name = m_item.m_findData.cFileName;
    m_item.m_path = m_searchPath;
    if (m_item.m_findData.dwFileAttributes & kYqAttributeDirectory)
    {
        m_item.m_path.SetFileName(YqString());
        m_item.m_path.Append(name);
    }
    else
    {
        m_item.m_path.SetFileName(YqString(name));
    }
    m_item.m_exists = true;
    m_currentValid = true;
}

bool YqFileFind::FindNext()
{
    if (!m_search) return false;
    for (;;)
    {
        if (!m_search->Next(m_item.m_findData, m_lastError))
        {
            m_currentValid = false;
            return false;
        }
        if (Accept(m_item.m_findData.cFileName))
        {
            MakeCurrent();
            return true;
        }
    }
}

// ---- YqFile ------------------------------------------------------------------------------

struct YqFile::Record
{
    int fd = -1;
    bool open = false;
    YqPath path;
};

YqFile::YqFile(const YqPath& path) : m_record(std::make_unique<Record>())
{
    m_record->path = path;
}

YqFile::~YqFile()
{
    if (m_record->open) Close();
}

bool YqFile::IsOpen() const
{
    return m_record->open;
}

int32_t YqFile::Open(int32_t mode)
{
    if (!(mode & (ModeRead | ModeWrite | ModeReadWrite))) return Failure;
    int flags = (mode & ModeReadWrite) ? O_RDWR : (mode & ModeWrite) ? O_WRONLY : O_RDONLY;
    bool existingOnly = !(mode & (ModeWrite | ModeReadWrite)) || (mode & ModeExistingOnly);
    if (!existingOnly) flags |= (mode & ModeCreateAnew) ? (O_CREAT | O_TRUNC) : O_CREAT;

    std::string text = m_record->path.GetPathText();
    // An existing file is found exactly first, then ignoring case within its folder. A name
    // with "*" or "?" is a plain name here, never a pattern.
    detail::YqFsSearch search;
    DWORD error = 0;
    struct stat st
    {
    };
    std::string name = text.substr(text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1);
    if (stat(text.c_str(), &st) != 0 && !YqFsHasWildcards(name) && search.Start(text, error) &&
        !search.names.empty())
        text = search.folder + search.names.front();

    int fd = ::open(text.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        int e = errno;
        m_record->open = false;
        if (e == ENOENT) return NotFound;
        if (e == EEXIST) return AlreadyExists;
        if (e == EROFS) return ReadOnly;
        return Failure;
    }
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        ::close(fd); // a folder is not a file
        m_record->open = false;
        return Failure;
    }
    m_record->fd = fd;
    m_record->open = true;
    return Success;
}

int32_t YqFile::Seek(int64_t distance, int32_t origin)
{
    if (!m_record->open) return NotOpen;
    int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
    return lseek(m_record->fd, static_cast<off_t>(distance), whence) < 0 ? Failure : Success;
}

int32_t YqFile::Read(void* buffer, uint32_t count, uint32_t* bytesRead)
{
    uint32_t total = 0;
    if (bytesRead) *bytesRead = 0;
    if (m_record->fd < 0 || (!buffer && count)) return Failure;
    while (total < count)
    {
        ssize_t n = ::read(m_record->fd, static_cast<char*>(buffer) + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure;
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
    }
    if (bytesRead) *bytesRead = total;
    return Success;
}

int32_t YqFile::Close()
{
    if (!m_record->open) return NotOpen;
    m_record->open = false;
    int fd = m_record->fd;
    m_record->fd = -1;
    if (fd < 0) return Failure;
    return ::close(fd) == 0 ? Success : Failure;
}
} // namespace YqOSAL
