#include "osal/YqFile.h"

#include "platform/files/FileApi.h"
#include "platform/kernel/LastError.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace YqOSAL
{
// One search over the files layer's FindFirstFileA / FindNextFileA, whose rules (patterns
// with "*" and "?", case-insensitive names, "." and ".." first) are the ones these objects
// are defined by. The first entry is kept until it is handed out.
struct detail::YqFsSearch
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA first{};
    bool firstPending = false;

    YqFsSearch() = default;
    YqFsSearch(const YqFsSearch&) = delete;
    YqFsSearch& operator=(const YqFsSearch&) = delete;
    ~YqFsSearch()
    {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }

    // Starts a search for `text`; false with the error code when nothing matches.
    bool Start(const std::string& text, DWORD& error)
    {
        handle = FindFirstFileA(text.c_str(), &first);
        if (handle == INVALID_HANDLE_VALUE)
        {
            error = GetLastError();
            return false;
        }
        firstPending = true;
        error = 0;
        return true;
    }

    bool Next(YqFindData& data, DWORD& error)
    {
        if (firstPending)
        {
            data = first;
            firstPending = false;
            error = 0;
            return true;
        }
        if (handle == INVALID_HANDLE_VALUE || !FindNextFileA(handle, &data))
        {
            error = GetLastError();
            return false;
        }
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
    const std::string path = text.c_str();
    const std::string folder = path.substr(0, path.rfind('/') + 1); // empty without a "/"
    int result = 0;
    YqFindData entry{};
    while (search.Next(entry, error))
    {
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(folder + entry.cFileName), ec);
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
    HANDLE handle = INVALID_HANDLE_VALUE;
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
    const DWORD access = (mode & ModeReadWrite) ? GENERIC_READ | GENERIC_WRITE
                         : (mode & ModeWrite)   ? GENERIC_WRITE
                                                : GENERIC_READ;
    const bool existingOnly = !(mode & (ModeWrite | ModeReadWrite)) || (mode & ModeExistingOnly);
    const DWORD disposition = existingOnly                ? OPEN_EXISTING
                              : (mode & ModeCreateAnew) ? CREATE_ALWAYS
                                                        : OPEN_ALWAYS;
    // The files layer finds an existing name exactly first, then ignoring case; "*" and "?"
    // are plain characters of a name here, never a pattern.
    HANDLE h = CreateFileA(m_record->path.GetPathText(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        const DWORD e = GetLastError();
        m_record->open = false;
        if (e == ERROR_FILE_NOT_FOUND) return NotFound;
        if (e == ERROR_ALREADY_EXISTS) return AlreadyExists;
        // 6009: a read-only file; a read-only file system is the Linux form of it.
        if (e == 6009 || e == ERROR_WRITE_PROTECT) return ReadOnly;
        return Failure;
    }
    m_record->handle = h;
    m_record->open = true;
    return Success;
}

int32_t YqFile::Seek(int64_t distance, int32_t origin)
{
    if (!m_record->open) return NotOpen;
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 2 ? FILE_END : FILE_CURRENT;
    LARGE_INTEGER to{};
    to.QuadPart = distance;
    return SetFilePointerEx(m_record->handle, to, nullptr, method) ? Success : Failure;
}

int32_t YqFile::Read(void* buffer, uint32_t count, uint32_t* bytesRead)
{
    if (bytesRead) *bytesRead = 0;
    if (!buffer && count) return Failure;
    DWORD got = 0;
    if (!ReadFile(m_record->handle, buffer, count, &got, nullptr)) return Failure;
    if (bytesRead) *bytesRead = got;
    return Success;
}

int32_t YqFile::Close()
{
    if (!m_record->open) return NotOpen;
    m_record->open = false;
    HANDLE h = m_record->handle;
    m_record->handle = INVALID_HANDLE_VALUE;
    return CloseHandle(h) ? Success : Failure;
}
} // namespace YqOSAL
