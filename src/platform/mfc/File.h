// Files of the class library over the file layer (paths are looked up as it does: exact,
// then without case within the folder). CFile reads and writes bytes and throws
// CFileException on failure (Open returns FALSE instead); CStdioFile adds lines of text;
// CFileFind walks a folder by pattern. Threads: an object belongs to one thread at a time.
#pragma once

#include "platform/files/FileApi.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Time.h"

#include <vector>

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };
    static const HANDLE hFileNull;

    CFile() = default;
    explicit CFile(HANDLE hFile) : m_hFile(hFile) {}
    // Opens or throws CFileException.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the cause in *pError when given.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Bytes read; fewer at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // All bytes or CFileException (diskFull when fewer fit).
    virtual void Write(const void* lpBuf, UINT nCount);
    // The new position from the start.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    // Closes; a failure throws. Closing a closed file does nothing.
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    CString GetFileName() const;  // the name after the last "/"
    CString GetFileTitle() const; // the name without its extension
    CString GetFilePath() const { return m_strFileName; }
    void SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }
    operator HANDLE() const { return m_hFile; }

    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static void Remove(LPCSTR lpszFileName);

    HANDLE m_hFile = hFileNull;

protected:
    void ThrowLastError() const;
    CString m_strFileName;
    BOOL m_bCloseOnDelete = FALSE;
};

// Text lines: ReadString takes a line without its end ("\n" or "\r\n"); WriteString writes the
// text as it stands. Reads are buffered; Seek, Read and Write drop what was read ahead.
class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile(lpszFileName, nOpenFlags) {}

    // FALSE at the end of the file (rString empty then).
    virtual BOOL ReadString(CString& rString);
    // Up to nMax - 1 bytes of a line, keeping its "\n" as fgets does; null at the end.
    virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
    virtual void WriteString(LPCSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    void Close() override;
    void Abort() override;

private:
    bool FillBuffer();
    void DropReadAhead();
    std::vector<char> m_buffer;
    size_t m_bufferPos = 0;
};

class CFileFind : public CObject
{
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search ("folder/*.wav"; null means "*.*" in the current folder). TRUE when
    // something matches; FindNextFile then loads the first match.
    virtual BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Loads the next match; FALSE when the one it loaded is the last (it is still loaded).
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_strRoot; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    BOOL GetLastWriteTime(CTime& refTime) const;
    BOOL MatchesMask(DWORD dwMask) const;
    BOOL IsDots() const;
    BOOL IsDirectory() const;
    BOOL IsReadOnly() const;
    BOOL IsHidden() const;
    BOOL IsArchived() const;

private:
    void CheckLoaded() const;
    HANDLE m_hContext = nullptr;
    CString m_strRoot;
    WIN32_FIND_DATAA m_found{};
    WIN32_FIND_DATAA m_next{}; // read ahead, so FindNextFile can tell the last
    bool m_hasNext = false;
    bool m_loaded = false;
};
