#include "platform/mfc/Archive.h"

#include "platform/base/Utf.h"
#include "platform/mfc/File.h"

#include <algorithm>
#include <cstring>
#include <vector>

CArchive::CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode)
{
    if (pFile == nullptr)
        AfxThrowInvalidArgException();
}

CArchive::~CArchive()
{
    // Writes go straight to the file, so nothing is left to flush here.
    m_pFile = nullptr;
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
    return nMax == 0 ? 0 : m_pFile->Read(lpBuf, nMax);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
    m_pFile->Write(lpBuf, nMax);
}

void CArchive::WriteString(LPCSTR lpsz)
{
    if (lpsz != nullptr)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

void CArchive::Flush()
{
    if (m_pFile != nullptr && IsStoring())
        m_pFile->Flush();
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_pFile = nullptr;
}

CArchive& CArchive::Put(const void* p, UINT n)
{
    Write(p, n);
    return *this;
}

CArchive& CArchive::Get(void* p, UINT n)
{
    if (Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
    return *this;
}

CArchive& CArchive::operator>>(bool& b)
{
    BYTE by = 0;
    Get(&by, 1);
    b = by != 0;
    return *this;
}

CArchive& CArchive::operator<<(const CString& str)
{
    const size_t length = str.str().size();
    if (length < 0xFF)
        *this << static_cast<BYTE>(length);
    else if (length < 0xFFFE)
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    else
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    Write(str.GetString(), static_cast<UINT>(length));
    return *this;
}

namespace halmora::mfc::detail
{
// The length prefix; `wide` is set by the 0xFFFE mark of UTF-16 text.
DWORD ReadStringLength(CArchive& ar, bool& wide)
{
    BYTE b = 0;
    ar >> b;
    if (b < 0xFF)
        return b;
    WORD w = 0;
    ar >> w;
    if (w == 0xFFFE)
    {
        wide = true;
        return ReadStringLength(ar, wide);
    }
    if (w < 0xFFFF)
        return w;
    DWORD dw = 0;
    ar >> dw;
    return dw;
}
} // namespace halmora::mfc::detail

CArchive& CArchive::operator>>(CString& str)
{
    bool wide = false;
    DWORD length = halmora::mfc::detail::ReadStringLength(*this, wide);
    // Read in steps, so a damaged length cannot ask for gigabytes before the file runs out.
    std::string bytes;
    const size_t unit = wide ? 2 : 1;
    size_t left = static_cast<size_t>(length) * unit;
    char chunk[4096];
    while (left > 0)
    {
        UINT n = static_cast<UINT>(std::min(left, sizeof chunk));
        Get(chunk, n);
        bytes.append(chunk, n);
        left -= n;
    }
    if (wide)
    {
        std::u16string text(length, u'\0');
        std::memcpy(text.data(), bytes.data(), bytes.size());
        str = CString(std::string_view(halmora::Utf16ToUtf8(text)));
    }
    else
        str = CString(std::string_view(bytes));
    return *this;
}
