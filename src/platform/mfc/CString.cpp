#include "platform/mfc/CString.h"

#include "platform/base/Utf.h"
#include "platform/base/WinFormat.h"
#include "platform/res/StringTable.h"

#include <algorithm>
#include <cstring>

namespace
{
// A pointer value below 65536 carries a resource id instead of an address.
bool IsStringResourceId(const void* p)
{
    return p && reinterpret_cast<uintptr_t>(p) < 0x10000;
}

UINT StringResourceIdOf(const void* p) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(p)); }

bool IsCStringSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool InCStringSet(char c, LPCSTR set) { return c != '\0' && set && std::strchr(set, c); }

char FoldCStringAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Utf16TextOf(const char16_t* psz) { return halmora::Utf16ToUtf8({psz, halmora::Utf16Length(psz)}); }

template <typename Pred>
void TrimCStringLeft(std::string& s, Pred inSet)
{
    size_t n = 0;
    while (n < s.size() && inSet(s[n])) ++n;
    s.erase(0, n);
}

template <typename Pred>
void TrimCStringRight(std::string& s, Pred inSet)
{
    size_t n = s.size();
    while (n > 0 && inSet(s[n - 1])) --n;
    s.resize(n);
}
} // namespace

CString::CString(LPCSTR psz)
{
    if (IsStringResourceId(psz)) LoadString(StringResourceIdOf(psz));
    else if (psz) m_text = psz;
}

CString::CString(LPCSTR pch, int nLength)
{
    if (pch && nLength > 0) m_text.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(const char16_t* psz)
{
    if (IsStringResourceId(psz)) LoadString(StringResourceIdOf(psz));
    else if (psz) m_text = Utf16TextOf(psz);
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0) m_text.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCSTR psz)
{
    *this = CString(psz);
    return *this;
}

CString& CString::operator=(const char16_t* psz)
{
    *this = CString(psz);
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

char CString::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetLength() ? m_text[static_cast<size_t>(nIndex)] : '\0';
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex >= 0 && nIndex < GetLength()) m_text[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& s)
{
    m_text += s.m_text;
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    if (psz) m_text += psz;
    return *this;
}

CString& CString::operator+=(const char16_t* psz)
{
    if (psz) m_text += Utf16TextOf(psz);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    return r += b;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    return r += b;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    return r += b;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    return r += b;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    return r += b;
}

int CString::Compare(LPCSTR psz) const
{
    const int r = std::strcmp(m_text.c_str(), psz ? psz : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCSTR psz) const
{
    const auto* a = reinterpret_cast<const unsigned char*>(m_text.c_str());
    const auto* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    for (;; ++a, ++b)
    {
        const auto x = static_cast<unsigned char>(FoldCStringAscii(static_cast<char>(*a)));
        const auto y = static_cast<unsigned char>(FoldCStringAscii(static_cast<char>(*b)));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

CString CString::Mid(int iFirst) const { return Mid(iFirst, GetLength()); }

CString CString::Mid(int iFirst, int nCount) const
{
    const int64_t len = GetLength();
    const int64_t first = std::clamp<int64_t>(iFirst, 0, len);
    const int64_t count = std::clamp<int64_t>(nCount, 0, len - first);
    return CString(std::string_view(m_text).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    const int count = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - count, count);
}

int CString::Find(char ch, int iStart) const
{
    iStart = std::max(iStart, 0);
    if (iStart >= GetLength()) return -1;
    const size_t at = m_text.find(ch, static_cast<size_t>(iStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCSTR pszSub, int iStart) const
{
    iStart = std::max(iStart, 0);
    if (!pszSub || iStart > GetLength()) return -1;
    const size_t at = m_text.find(pszSub, static_cast<size_t>(iStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    const size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet) return -1;
    const size_t at = m_text.find_first_of(pszCharSet);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(char chOld, char chNew)
{
    int n = 0;
    for (char& c : m_text)
        if (c == chOld)
        {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    if (!pszOld || !*pszOld) return 0;
    const std::string_view from(pszOld);
    const std::string to(pszNew ? pszNew : ""); // copied: it may point into this string
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (size_t at; (at = m_text.find(from, pos)) != std::string::npos; pos = at + from.size(), ++n)
        out.append(m_text, pos, at - pos).append(to);
    if (n == 0) return 0;
    out.append(m_text, pos, std::string::npos);
    m_text = std::move(out);
    return n;
}

int CString::Remove(char ch)
{
    const size_t before = m_text.size();
    std::erase(m_text, ch);
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int iIndex, char ch) { return Insert(iIndex, std::string(1, ch).c_str()); }

int CString::Insert(int iIndex, LPCSTR psz)
{
    const std::string text(psz ? psz : ""); // copied: it may point into this string
    m_text.insert(static_cast<size_t>(std::clamp(iIndex, 0, GetLength())), text);
    return GetLength();
}

int CString::Delete(int iIndex, int nCount)
{
    const int64_t first = std::max(iIndex, 0);
    if (nCount > 0 && first < GetLength())
        m_text.erase(static_cast<size_t>(first),
                     static_cast<size_t>(std::min<int64_t>(nCount, GetLength() - first)));
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (char& c : m_text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_text) c = FoldCStringAscii(c);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString& CString::TrimLeft()
{
    TrimCStringLeft(m_text, IsCStringSpace);
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    TrimCStringLeft(m_text, [chTarget](char c) { return c == chTarget; });
    return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets)
{
    TrimCStringLeft(m_text, [pszTargets](char c) { return InCStringSet(c, pszTargets); });
    return *this;
}

CString& CString::TrimRight()
{
    TrimCStringRight(m_text, IsCStringSpace);
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    TrimCStringRight(m_text, [chTarget](char c) { return c == chTarget; });
    return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets)
{
    TrimCStringRight(m_text, [pszTargets](char c) { return InCStringSet(c, pszTargets); });
    return *this;
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_text.size() && InCStringSet(m_text[n], pszCharSet)) ++n;
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_text.size() && m_text[n] != '\0' && !InCStringSet(m_text[n], pszCharSet)) ++n;
    return Left(static_cast<int>(n));
}

CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const
{
    const int len = GetLength();
    if (iStart < 0 || iStart >= len)
    {
        iStart = -1;
        return CString();
    }
    if (!pszTokens || !*pszTokens)
    {
        const CString rest = Mid(iStart);
        iStart = len;
        return rest;
    }
    int first = iStart;
    while (first < len && InCStringSet(m_text[static_cast<size_t>(first)], pszTokens)) ++first;
    if (first >= len)
    {
        iStart = -1;
        return CString();
    }
    int end = first;
    while (end < len && !InCStringSet(m_text[static_cast<size_t>(end)], pszTokens)) ++end;
    iStart = end + 1;
    return Mid(first, end - first);
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::Format(UINT nFormatID, ...)
{
    CString format;
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    FormatV(format.GetString(), args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    m_text.clear();
    AppendFormatV(pszFormat, args);
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args)
{
    if (!pszFormat) return;
    va_list measure;
    va_copy(measure, args);
    const int n = halmora::FormatV(nullptr, 0, pszFormat, measure);
    va_end(measure);
    if (n <= 0) return;
    const size_t old = m_text.size();
    m_text.resize(old + static_cast<size_t>(n));
    halmora::FormatV(m_text.data() + old, static_cast<size_t>(n) + 1, pszFormat, args);
}

LPSTR CString::GetBuffer() { return m_text.data(); }

LPSTR CString::GetBuffer(int nMinBufLength)
{
    // Growing pads with NULs, so ReleaseBuffer(-1) finds the old end when nothing is written.
    if (nMinBufLength > GetLength()) m_text.resize(static_cast<size_t>(nMinBufLength));
    return m_text.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_text.resize(static_cast<size_t>(std::max(nNewLength, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    const size_t len = nNewLength < 0 ? ::strnlen(m_text.c_str(), m_text.size())
                                      : std::min(static_cast<size_t>(nNewLength), m_text.size());
    m_text.resize(len);
}

BOOL CString::LoadString(UINT nID)
{
    const std::string* text = halmora::res::ProgramStrings().Find(nID);
    if (!text) return FALSE;
    m_text = *text;
    return TRUE;
}
