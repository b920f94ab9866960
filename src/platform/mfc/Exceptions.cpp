#include "platform/mfc/Exceptions.h"

#include "platform/base/Utf.h"
#include "platform/kernel/LastError.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace halmora::mfc::detail
{
BOOL CopyErrorText(const CString& text, LPSTR buffer, UINT size, UINT* help)
{
    if (help != nullptr)
        *help = 0;
    if (buffer == nullptr || size == 0)
        return FALSE;
    // Cut on a character boundary: never leave half a UTF-8 sequence.
    size_t n = halmora::Utf8CutPoint(text.GetString(), std::min<size_t>(text.str().size(), size - 1));
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = 0;
    return !text.IsEmpty();
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::CopyErrorText;

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    CopyErrorText(CString(), lpszError, nMaxError, pnHelpContext);
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR e, UINT n, UINT* h) const
{
    return CopyErrorText("Out of memory.", e, n, h);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR e, UINT n, UINT* h) const
{
    return CopyErrorText("An unsupported operation was attempted.", e, n, h);
}

BOOL CInvalidArgException::GetErrorMessage(LPSTR e, UINT n, UINT* h) const
{
    return CopyErrorText("Encountered an improper argument.", e, n, h);
}

BOOL CResourceException::GetErrorMessage(LPSTR e, UINT n, UINT* h) const
{
    return CopyErrorText("A required resource was unavailable.", e, n, h);
}

int CFileException::OsErrorToException(LONG lOsError)
{
    switch (static_cast<DWORD>(lOsError))
    {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_DISK_FULL: return diskFull;
    default: return genericException;
    }
}

BOOL CFileException::GetErrorMessage(LPSTR e, UINT n, UINT* h) const
{
    static const char* const texts[] = {
        "No error occurred.",
        "An unexpected error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an incorrect path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An incorrect file handle was associated with %s.",
        "%s could not be removed because it is the current directory.",
        "%s could not be created because the directory is full.",
        "Seek failed on %s",
        "A hardware I/O error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "Disk full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
    CString text;
    text.Format(texts[cause], m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString());
    return CopyErrorText(text, e, n, h);
}

BOOL CArchiveException::GetErrorMessage(LPSTR e, UINT n, UINT* h) const
{
    static const char* const texts[] = {
        "No error occurred.",
        "An unexpected error occurred while accessing %s.",
        "Tried to write to %s while it was open for reading.",
        "An attempt was made to access %s past its end.",
        "Tried to read from %s while it was open for writing.",
        "%s has a bad format.",
        "%s contained an unexpected object.",
        "%s contains an incorrect schema.",
        "The archive buffer of %s is full.",
    };
    int cause = m_cause >= 0 && m_cause <= bufferFull ? m_cause : genericException;
    CString text;
    text.Format(texts[cause], m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString());
    return CopyErrorText(text, e, n, h);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowResourceException() { throw new CResourceException; }

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
