#include "platform/mfc/File.h"

#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace halmora::mfc::detail
{
CString NameAfterSlash(const CString& path)
{
    int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString TitleOf(const CString& path)
{
    CString name = NameAfterSlash(path);
    int dot = name.ReverseFind('.');
    return dot <= 0 ? name : name.Left(dot);
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::NameAfterSlash;
using halmora::mfc::detail::TitleOf;

// ---- CFile ----------------------------------------------------------------------------------
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != hFileNull)
        Abort(); // the original asserts; a second Open must not leak the first handle
    m_strFileName = lpszFileName;
    DWORD access = 0;
    switch (nOpenFlags & 3)
    {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
        if (pError != nullptr)
            *pError = CFileException(CFileException::genericException, -1, lpszFileName);
        return FALSE;
    }
    DWORD share = 0;
    switch (nOpenFlags & 0x70)
    {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;
    }
    DWORD creation = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osWriteThrough)
        flags |= FILE_FLAG_WRITE_THROUGH;
    HANDLE h = CreateFileA(lpszFileName, access, share, nullptr, creation, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        LONG os = static_cast<LONG>(GetLastError());
        if (pError != nullptr)
            *pError = CFileException(CFileException::OsErrorToException(os), os, lpszFileName);
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowLastError() const
{
    LONG os = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError();
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError();
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, static_cast<LONG>(ERROR_DISK_FULL), m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LARGE_INTEGER distance;
    distance.QuadPart = lOff;
    LARGE_INTEGER position;
    if (nFrom > end || !SetFilePointerEx(m_hFile, distance, &position, nFrom))
    {
        LONG os = static_cast<LONG>(GetLastError());
        AfxThrowFileException(CFileException::badSeek, os, m_strFileName);
    }
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    ULONGLONG keep = GetPosition();
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
    Seek(static_cast<LONGLONG>(keep < dwNewLen ? keep : dwNewLen), begin);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    HANDLE h = m_hFile;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (!CloseHandle(h))
        ThrowLastError();
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const { return NameAfterSlash(m_strFileName); }
CString CFile::GetFileTitle() const { return TitleOf(m_strFileName); }

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!MoveFileA(lpszOldName, lpszNewName))
    {
        LONG os = static_cast<LONG>(GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(os), os, lpszOldName);
    }
}

void CFile::Remove(LPCSTR lpszFileName)
{
    if (!DeleteFileA(lpszFileName))
    {
        LONG os = static_cast<LONG>(GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(os), os, lpszFileName);
    }
}

// ---- CStdioFile -----------------------------------------------------------------------------
bool CStdioFile::FillBuffer()
{
    if (m_bufferPos < m_buffer.size())
        return true;
    m_buffer.resize(4096);
    UINT got = CFile::Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    m_buffer.resize(got);
    m_bufferPos = 0;
    return got > 0;
}

void CStdioFile::DropReadAhead()
{
    size_t unread = m_buffer.size() - m_bufferPos;
    m_buffer.clear();
    m_bufferPos = 0;
    if (unread > 0)
        CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    bool any = false;
    while (FillBuffer())
    {
        any = true;
        const char* start = m_buffer.data() + m_bufferPos;
        size_t left = m_buffer.size() - m_bufferPos;
        const void* nl = std::memchr(start, '\n', left);
        size_t take = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - start) : left;
        line.append(start, take);
        m_bufferPos += take;
        if (nl != nullptr)
        {
            ++m_bufferPos;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = CString(std::string_view(line));
    return any;
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    if (lpsz == nullptr || nMax == 0)
        return nullptr;
    UINT n = 0;
    while (n + 1 < nMax && FillBuffer())
    {
        char c = m_buffer[m_bufferPos++];
        lpsz[n++] = c;
        if (c == '\n')
            break;
    }
    lpsz[n] = 0;
    return n > 0 ? lpsz : nullptr;
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (lpsz == nullptr)
        AfxThrowInvalidArgException();
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    UINT n = 0;
    char* out = static_cast<char*>(lpBuf);
    while (n < nCount && m_bufferPos < m_buffer.size())
        out[n++] = m_buffer[m_bufferPos++];
    return n + (n < nCount ? CFile::Read(out + n, nCount - n) : 0);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    DropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_buffer.size() - m_bufferPos);
}

void CStdioFile::Close()
{
    m_buffer.clear();
    m_bufferPos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_buffer.clear();
    m_bufferPos = 0;
    CFile::Abort();
}

// ---- CFileFind ------------------------------------------------------------------------------
CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    if (m_hContext != nullptr)
        FindClose(m_hContext);
    m_hContext = nullptr;
    m_hasNext = false;
    m_loaded = false;
}

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD)
{
    Close();
    CString pattern = pstrName != nullptr ? pstrName : "*.*";
    int slash = pattern.ReverseFind('/');
    m_strRoot = slash < 0 ? CString() : pattern.Left(slash);
    HANDLE h = FindFirstFileA(pattern, &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hContext = h;
    m_hasNext = true;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_hContext == nullptr || !m_hasNext)
        return FALSE;
    m_found = m_next;
    m_loaded = true;
    m_hasNext = ::FindNextFileA(m_hContext, &m_next) != FALSE;
    return m_hasNext;
}

void CFileFind::CheckLoaded() const
{
    if (!m_loaded)
        AfxThrowInvalidArgException();
}

CString CFileFind::GetFileName() const
{
    CheckLoaded();
    return CString(m_found.cFileName);
}

CString CFileFind::GetFilePath() const
{
    CString name = GetFileName();
    return m_strRoot.IsEmpty() ? name : m_strRoot + "/" + name;
}

CString CFileFind::GetFileTitle() const
{
    return TitleOf(GetFileName());
}

ULONGLONG CFileFind::GetLength() const
{
    CheckLoaded();
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    if (!m_loaded || pTimeStamp == nullptr)
        return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const
{
    if (!m_loaded)
        return FALSE;
    refTime = CTime(m_found.ftLastWriteTime);
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    CheckLoaded();
    return (m_found.dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const
{
    if (!IsDirectory())
        return FALSE;
    return std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0;
}

BOOL CFileFind::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
BOOL CFileFind::IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
BOOL CFileFind::IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
BOOL CFileFind::IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
