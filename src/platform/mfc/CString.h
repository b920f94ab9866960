// The class library's narrow string: text in the ANSI code page (UTF-8), with the class
// library's operations and their clamping rules. Value semantics: a copy is a deep copy, so
// copies may be used from different threads. Positions and lengths count bytes; the case
// and white-space operations touch ASCII only, so UTF-8 text passes through intact.
#pragma once

#include "platform/base/WinTypes.h"

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    // A null pointer gives an empty string; a pointer value below 65536 is a string
    // resource id (the original's MAKEINTRESOURCE convention), loaded with LoadString.
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    // UTF-16 text, converted to UTF-8 (same null and resource id rules).
    CString(const char16_t* psz);
    explicit CString(char ch, int nRepeat = 1);
    explicit CString(std::string_view text) : m_text(text) {}

    CString& operator=(LPCSTR psz);
    CString& operator=(const char16_t* psz);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Out of range: GetAt gives '\0' and SetAt does nothing (the original asserts).
    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCSTR() const { return m_text.c_str(); }
    LPCSTR GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    CString& operator+=(const CString& s);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(const char16_t* psz);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Byte-wise like strcmp (a null pointer counts as ""); CompareNoCase folds ASCII.
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    friend bool operator==(const CString& a, const CString& b) { return a.Compare(b.GetString()) == 0; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.Compare(b.GetString()) <=> 0; }
    friend std::strong_ordering operator<=>(const CString& a, LPCSTR b) { return a.Compare(b) <=> 0; }

    // Clamped: a negative start or count counts as 0, a range past the end is cut.
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;

    // -1 when not found or when iStart lies past the end; a negative start counts as 0.
    int Find(char ch, int iStart = 0) const;
    int Find(LPCSTR pszSub, int iStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Each returns the number of replacements / removals, or the new length.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int iIndex, char ch);
    int Insert(int iIndex, LPCSTR psz);
    int Delete(int iIndex, int nCount = 1);

    CString& MakeUpper();
    CString& MakeLower();
    // Without argument: white space (space, \t, \n, \v, \f, \r).
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);
    // The leading run of characters in (Including) or not in (Excluding) the set.
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;
    // The next token from iStart, skipping leading delimiters; iStart moves past the
    // token's delimiter. At the end: an empty string and iStart = -1. Without delimiters
    // the rest of the string is one token.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // printf with the original platform's rules (platform/base/WinFormat.h).
    void Format(LPCSTR pszFormat, ...);
    void Format(UINT nFormatID, ...);
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormat(LPCSTR pszFormat, ...);
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // A writable buffer of at least nMinBufLength characters plus a NUL, holding the text.
    // After writing, ReleaseBuffer sets the length: -1 measures up to the first NUL.
    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

    // Loads a text of the program's string table; FALSE (and no change) when it has none.
    BOOL LoadString(UINT nID);

private:
    std::string m_text;
};
