// Files, file searches and file-system items of the platform layer, on YqPath values.
//
// Built on the files layer (FindFirstFileA, CreateFileA): name patterns use "*" and "?" and
// match case-insensitively; a lookup of a path is exact first, then case-insensitive. None of
// these objects is locked; each is used by one thread at a time.
#pragma once

#include "osal/YqPath.h"
#include "platform/base/WinTypes.h"
#include "platform/files/FileApi.h"

#include <memory>

namespace YqOSAL
{
namespace detail
{
struct YqFsSearch;
}

// The find record of one entry, as the files layer's searches report it: attributes 0x1
// read-only, 0x2 hidden (name begins with "."), 0x10 folder, 0x80 normal; the creation time is
// the status-change time (Linux keeps no creation time).
using YqFindData = WIN32_FIND_DATAA;

constexpr DWORD kYqAttributeReadOnly = 0x1;
constexpr DWORD kYqAttributeHidden = 0x2;
constexpr DWORD kYqAttributeDirectory = 0x10;
constexpr DWORD kYqAttributeNormal = 0x80;

// A file or folder with its find data.
class YqFileSystemItem
{
public:
    explicit YqFileSystemItem(const YqPath& path); // reads the find data at once
    YqFileSystemItem(const YqFileSystemItem& other);
    YqFileSystemItem& operator=(const YqFileSystemItem& other);
    virtual ~YqFileSystemItem();

    // Reads the find data again. A folder path is looked up without its trailing "/".
    void Refresh();
    bool Exists() const { return m_exists; }
    const YqPath& GetPath() const { return m_path; }
    bool IsDirectory() const { return (m_findData.dwFileAttributes & kYqAttributeDirectory) != 0; }
    const YqFindData& GetFindData() const { return m_findData; }
    int64_t GetSize() const { return (int64_t(m_findData.nFileSizeHigh) << 32) | m_findData.nFileSizeLow; }

    // Deletes the item for good, a folder with all its contents, without asking. A name
    // pattern deletes every match. 0 on success, 1 on failure; a root is never deleted.
    int Remove();
    static int RemoveIfExists(const YqPath& path);

private:
    friend class YqFileFind;
    void CopyFrom(const YqFileSystemItem& other);

    bool m_exists = false;
    YqPath m_path;
    YqFindData m_findData{};
};

// Walks the entries that match a path and a name pattern.
class YqFileFind
{
public:
    // A folder path and a pattern ("*.wav") search that folder; a path that already names
    // a file or pattern is searched as it is. `pattern` may be a string-resource number.
    YqFileFind(const YqPath& searchPath, const char* pattern);
    YqFileFind(const YqFileFind&) = delete;
    YqFileFind& operator=(const YqFileFind&) = delete;
    virtual ~YqFileFind();

    // True while GetItem holds a match (after construction: whether there was a first one).
    bool IsValid() const { return m_currentValid; }
    virtual bool FindNext();
    const YqFileSystemItem& GetItem() const { return m_item; }
    // ERROR_NO_MORE_FILES (18) after the last entry, ERROR_FILE_NOT_FOUND (2) or
    // ERROR_PATH_NOT_FOUND (3) when the search found nothing.
    DWORD GetLastError() const { return m_lastError; }

private:
    bool Accept(const char* name) const;
    void MakeCurrent();

    bool m_currentValid = false;
    DWORD m_lastError = 0;
    std::unique_ptr<detail::YqFsSearch> m_search;
    YqFileSystemItem m_item;
    YqPath m_searchPath;
};

// A thin file handle with small numeric result codes.
class YqFile
{
public:
    enum Mode : int32_t
    {
        ModeRead = 1,
        ModeWrite = 2,
        ModeReadWrite = 4,
        ModeExistingOnly = 8,
        ModeCreateAnew = 16,
    };
    enum Result : int32_t
    {
        Success = 0,
        Failure = 1,
        NotFound = 3,
        AlreadyExists = 4,
        ReadOnly = 5,
        NotOpen = 8,
    };

    explicit YqFile(const YqPath& path);
    YqFile(const YqFile&) = delete;
    YqFile& operator=(const YqFile&) = delete;
    virtual ~YqFile();

    // Called only while the file is not open.
    int32_t Open(int32_t mode);
    // origin: 0 from the start, 2 from the end, any other value from the current position.
    int32_t Seek(int64_t distance, int32_t origin);
    // Reads up to `count` bytes; fewer at the end of the file is a success.
    int32_t Read(void* buffer, uint32_t count, uint32_t* bytesRead);
    int32_t Close();
    bool IsOpen() const;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};
} // namespace YqOSAL
