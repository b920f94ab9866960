// The narrow string of the platform layer: text in the ANSI code page (UTF-8 here), one
// pointer to a reference-counted buffer shared between copies and copied before a change.
//
// Buffers of up to 512 characters come from four fixed-size block pools (capacities 64, 128,
// 256, 512), larger ones from the heap with their exact size. Searches, case changes, trims
// and comparisons step through the text by characters, never stopping inside a multibyte
// character. Case changes and case-insensitive comparisons fold the ASCII letters only.
//
// Threads: copies of one string may be made, changed and destroyed on different threads at
// the same time (the counts are atomic, each pool has its own lock). One YqString object is
// not locked: it must not be changed by one thread while another uses it.
//
// Text parameters documented as "text or resource" also accept a value below 65536 in place
// of a pointer, the number of a string of the program's string table.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <list>

class CString;

namespace YqOSAL
{
namespace detail
{
struct YqStringHeader;
}
class YqString;
// The list that Split fills: ordered, doubly linked, owns its elements.
using YqStringList = std::list<YqString>;

// True when `text` is a string-resource number given in place of a pointer.
inline bool IsResourceId(const char* text)
{
    return text != nullptr && reinterpret_cast<uintptr_t>(text) < 65536u;
}

class YqString
{
public:
    YqString();
    YqString(const YqString& other);
    YqString(YqString&& other) noexcept;
    YqString(const char* text);           // text or resource; null or empty: the empty string
    explicit YqString(const WCHAR* text); // UTF-16, converted to the ANSI code page
    YqString(char ch, int count);
    ~YqString();

    YqString& operator=(const YqString& other);
    YqString& operator=(YqString&& other) noexcept;
    YqString& operator=(const char* text); // null assigns the empty text; no resource numbers
    YqString& operator=(const WCHAR* text);
    YqString& operator=(const CString& text); // copies the class-library string's text
    YqString& operator=(char ch);

    void AssignCopy(int count, const char* source);
    void Empty();

    // ---- concatenation ----
    YqString& operator+=(const YqString& text);
    YqString& operator+=(const char* text);
    YqString& operator+=(char ch);
    void ConcatInPlace(int count, const char* source);
    friend YqString operator+(const YqString& a, const YqString& b);
    friend YqString operator+(const YqString& a, const char* b);
    friend YqString operator+(const char* a, const YqString& b);
    friend YqString operator+(const YqString& a, char b);
    friend YqString operator+(char a, const YqString& b);

    // ---- direct buffer access ----
    char* GetBuffer(int minCapacity);
    void ReleaseBuffer(int newLength = -1);
    char* GetBufferSetLength(int newLength);
    void CopyBeforeWrite();

    // The header (count, length, capacity: three 32-bit fields) lies in front of the text.
    int GetLength() const { return reinterpret_cast<const int32_t*>(m_chars)[-2]; }
    bool IsEmpty() const { return GetLength() == 0; }
    operator const char*() const { return m_chars; }
    const char* c_str() const { return m_chars; }
    char GetAt(int index) const { return m_chars[index]; }
    int GetCharCount() const;
    // Capacity of the current buffer (0 for the empty representation).
    int GetCapacity() const { return reinterpret_cast<const int32_t*>(m_chars)[-1]; }
    // True when both strings point at the same buffer.
    bool SharesBufferWith(const YqString& other) const { return m_chars == other.m_chars; }

    // ---- searching: byte indexes, -1 when not found ----
    int Find(char ch) const;
    int Find(char ch, int start) const;
    int Find(const char* text) const;
    int Find(const char* text, int start) const;
    int ReverseFind(char ch) const;
    int ReverseFindOneOf(const char* set) const;
    int FindNoCase(const YqString& text) const;
    YqString SpanExcluding(const char* set) const;
    bool StartsWith(const char* text) const; // text or resource
    bool EndsWith(const char* text) const;   // text or resource

    // ---- changing the text ----
    void MakeUpper();
    void MakeLower();
    int Insert(int index, const char* text);
    int Insert(int index, char ch);
    int Delete(int index, int count = 1); // returns the length before the call
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch); // returns the number of bytes removed
    void TrimLeft();
    void TrimRight();
    void Trim();
    void TrimLeft(char ch);
    void TrimRight(char ch);
    void TrimLeft(const char* set);
    void TrimRight(const char* set);

    // ---- pieces ----
    YqString Mid(int first, int count) const;
    YqString Mid(int first) const;
    YqString Left(int count) const;
    YqString Right(int count) const;

    // ---- formatting (the original platform's printf rules, see WinFormat.h) ----
    const char* Format(const char* format, ...);
    const char* FormatV(const char* format, va_list args);
    const char* FormatResource(UINT id, ...);
    bool LoadString(UINT id);
    const char* FromInt(int32_t value);
    const char* FromUInt(uint32_t value);
    const char* FromDouble(double value);
    const char* FromInt64(int64_t value);
    LONG ToLong(int base = 10) const;
    ULONG ToULong(int base = 10) const;
    int64_t ToInt() const;
    double ToDouble() const;

    // ---- comparing ----
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    bool Split(const char* separator, YqStringList& list) const;

private:
    detail::YqStringHeader* Header() const;
    void AllocBuffer(int count);
    void Release();
    void CopyFromUnshareable(const YqString& other);
    YqString PieceOrWhole(int first, int count) const;
    void AssignUtf16(const WCHAR* text);
    void SetLength(int length);

    char* m_chars;
};

bool operator==(const YqString& a, const YqString& b);
bool operator==(const YqString& a, const char* b);
bool operator!=(const YqString& a, const YqString& b);
bool operator!=(const YqString& a, const char* b);
bool operator<(const YqString& a, const YqString& b);
bool operator>(const YqString& a, const YqString& b);

// Statistics of the string block pools, for tests and the memory report: number of chunks
// obtained and number of free blocks of the pool with that capacity (64, 128, 256, 512).
struct YqStringPoolStats
{
    uint32_t chunks;
    uint32_t freeBlocks;
};
YqStringPoolStats GetStringPoolStats(int capacity);
} // namespace YqOSAL
