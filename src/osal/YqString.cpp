#include "osal/YqString.h"

#include "osal/YqMultiByte.h"
#include "platform/base/Utf.h"
#include "platform/base/WinFormat.h"
#include "platform/mfc/CString.h"
#include "platform/res/StringTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace YqOSAL
{
// The 12 bytes in front of the characters.
struct detail::YqStringHeader
{
    std::atomic<int32_t> refs; // negative: never shared
    int32_t length;
    int32_t capacity;
    char* Chars() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(detail::YqStringHeader) == 12);

namespace
{
// The shared empty representation: count -1, length 0, capacity 0, one zero byte. It is never
// written, so all threads may read it.
struct YqStrEmptyRep
{
    detail::YqStringHeader header{{-1}, 0, 0};
    char zero[4] = {0, 0, 0, 0};
};
YqStrEmptyRep g_yqStringEmpty;

char* YqStrEmptyChars()
{
    return g_yqStringEmpty.header.Chars();
}

// One pool of fixed-size blocks. Chunks of 64 blocks are taken from the heap and never given
// back while the program runs; a free block's first word links to the next free block.
class YqStringBlockPool
{
public:
    constexpr explicit YqStringBlockPool(uint32_t blockSize) : m_blockSize(blockSize) {}

    void* Alloc()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_free) Grow(); // an allocation failure leaves through the guard
        FreeBlock* block = m_free;
        m_free = block->next;
        --m_freeCount;
        return block;
    }

    void Free(void* p)
    {
        auto* block = static_cast<FreeBlock*>(p);
        std::lock_guard<std::mutex> lock(m_lock);
        block->next = m_free;
        m_free = block;
        ++m_freeCount;
    }

    YqStringPoolStats Stats()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return {m_chunkCount, m_freeCount};
    }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    struct Chunk
    {
        Chunk* next;
        void* pad; // keeps the blocks 16-byte aligned
    };
    static constexpr uint32_t kBlocksPerChunk = 64;

    void Grow()
    {
        auto* chunk =
            static_cast<Chunk*>(::operator new(sizeof(Chunk) + size_t(m_blockSize) * kBlocksPerChunk));
        chunk->next = m_chunks;
        m_chunks = chunk;
        ++m_chunkCount;
        char* first = reinterpret_cast<char*>(chunk + 1);
        // Lowest address first in the free list.
        for (uint32_t i = kBlocksPerChunk; i-- > 0;)
        {
            auto* block = reinterpret_cast<FreeBlock*>(first + size_t(i) * m_blockSize);
            block->next = m_free;
            m_free = block;
        }
        m_freeCount += kBlocksPerChunk;
    }

    uint32_t m_blockSize;
    std::mutex m_lock;
    Chunk* m_chunks = nullptr;
    FreeBlock* m_free = nullptr;
    uint32_t m_chunkCount = 0;
    uint32_t m_freeCount = 0;
};

// Constant-initialised and never destroyed: strings with static storage may be released
// after the end of main, in any order, and must still find their pool. The chunks stay
// reachable from here until the process ends.
union YqStringPools
{
    YqStringBlockPool pools[4];
    constexpr YqStringPools()
        : pools{YqStringBlockPool(80), YqStringBlockPool(144), YqStringBlockPool(272), YqStringBlockPool(528)}
    {
    }
    ~YqStringPools() {}
};
constinit YqStringPools g_yqStringPools;

int YqStrPoolIndex(int capacity)
{
    switch (capacity)
    {
    case 64:
        return 0;
    case 128:
        return 1;
    case 256:
        return 2;
    case 512:
        return 3;
    default:
        return -1;
    }
}

void YqStrFreeData(detail::YqStringHeader* header)
{
    int pool = YqStrPoolIndex(header->capacity);

    if (pool >= 0)
        g_yqStringPools.pools[pool].Free(header);
    else
        ::operator delete(header);
}

// A string-resource number where a text pointer is expected counts as no text.
size_t YqStrTextLength(const char* text)
{
    return text && !IsResourceId(text) ? std::strlen(text) : 0;
}

int YqStrClampedLength(size_t n)
{
    return n > size_t(INT_MAX - 64) ? INT_MAX - 64 : static_cast<int>(n);
}
} // namespace

YqStringPoolStats GetStringPoolStats(int capacity)
{
    int pool = YqStrPoolIndex(capacity);
    return pool < 0 ? YqStringPoolStats{0, 0} : g_yqStringPools.pools[pool].Stats();
}

detail::YqStringHeader* YqString::Header() const
{
    return reinterpret_cast<detail::YqStringHeader*>(m_chars) - 1;
}

void YqString::AllocBuffer(int count)
{
    if (count <= 0)
    {
        m_chars = YqStrEmptyChars();
        return;
    }
    int capacity = count;
    void* block;
    int pool = count <= 64 ? 0 : count <= 128 ? 1 : count <= 256 ? 2 : count <= 512 ? 3 : -1;
    if (pool >= 0)
    {
        capacity = 64 << pool;
        block = g_yqStringPools.pools[pool].Alloc();
    }
    else
    {
        block = ::operator new(size_t(count) + sizeof(detail::YqStringHeader) + 1);
    }
    auto* header = new (block) detail::YqStringHeader{{1}, count, capacity};
    m_chars = header->Chars();
    m_chars[count] = '\0';
}

void YqString::Release()
{
    if (m_chars == YqStrEmptyChars()) return;
    detail::YqStringHeader* header = Header();
    if (header->refs.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) YqStrFreeData(header);
    m_chars = YqStrEmptyChars();
}

void YqString::SetLength(int length)
{
    if (m_chars == YqStrEmptyChars()) return;
    Header()->length = length;
    m_chars[length] = '\0';
}

YqString::YqString() : m_chars(YqStrEmptyChars()) {}

YqString::YqString(const YqString& other) : m_chars(YqStrEmptyChars())
{
    if (other.Header()->refs.load(std::memory_order_relaxed) >= 0)
    {
        m_chars = other.m_chars;
        Header()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        AssignCopy(other.GetLength(), other.m_chars);
    }
}

YqString::YqString(YqString&& other) noexcept : m_chars(other.m_chars)
{
    other.m_chars = YqStrEmptyChars();
}

YqString::YqString(const char* text) : m_chars(YqStrEmptyChars())
{
    if (IsResourceId(text))
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    else
        AssignCopy(YqStrClampedLength(YqStrTextLength(text)), text);
}

YqString::YqString(const WCHAR* text) : m_chars(YqStrEmptyChars())
{
    AssignUtf16(text);
}

YqString::YqString(char ch, int count) : m_chars(YqStrEmptyChars())
{
    if (count <= 0) return;
    AllocBuffer(count);
    std::memset(m_chars, ch, size_t(count));
}

YqString::~YqString()
{
    Release();
}

void YqString::AssignUtf16(const WCHAR* text)
{
    if (!text || !*text)
    {
        Empty();
        return;
    }
    std::string narrow = WideToAnsi(text);
    AssignCopy(YqStrClampedLength(narrow.size()), narrow.data());
}

YqString& YqString::operator=(const YqString& other)
{
    if (m_chars == other.m_chars) return *this;
    bool thisUnshareable = Header()->refs.load(std::memory_order_relaxed) < 0 && m_chars != YqStrEmptyChars();
    if (thisUnshareable || other.Header()->refs.load(std::memory_order_relaxed) < 0)
    {
        AssignCopy(other.GetLength(), other.m_chars);
        return *this;
    }
    Release();
    m_chars = other.m_chars;
    Header()->refs.fetch_add(1, std::memory_order_relaxed);
    return *this;
}

YqString& YqString::operator=(YqString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_chars = other.m_chars;
        other.m_chars = YqStrEmptyChars();
    }
    return *this;
}

YqString& YqString::operator=(const char* text)
{
    if (IsResourceId(text)) text = nullptr; // resource numbers are not accepted here
    AssignCopy(YqStrClampedLength(YqStrTextLength(text)), text);
    return *this;
}

YqString& YqString::operator=(const CString& text)
{
    AssignCopy(text.GetLength(), text.GetString());
    return *this;
}

YqString& YqString::operator=(const WCHAR* text)
{
    AssignUtf16(text);
    return *this;
}

YqString& YqString::operator=(char ch)
{
    if (Header()->refs.load(std::memory_order_relaxed) > 1 || GetCapacity() < 1)
    {
        Release();
        AllocBuffer(1);
    }
    m_chars[0] = ch;
    SetLength(1);
    return *this;
}

void YqString::AssignCopy(int count, const char* source)
{
    if (count <= 0)
    {
        // No empty string owns a buffer; an unshareable one is cleared in place.
        if (Header()->refs.load(std::memory_order_relaxed) < 0)
            SetLength(0);
        else
            Release();
        return;
    }
    if (Header()->refs.load(std::memory_order_relaxed) > 1 || GetCapacity() < count)
    {
        // The source may lie inside our own buffer (s = s.c_str() + 1).
        YqString keep(std::move(*this));
        AllocBuffer(count);
        std::memcpy(m_chars, source, size_t(count));
        return;
    }
    std::memmove(m_chars, source, size_t(count));
    SetLength(count);
}

void YqString::Empty()
{
    if (GetLength() == 0) return;
    if (Header()->refs.load(std::memory_order_relaxed) < 0)
        SetLength(0);
    else
        Release();
}

// ---- concatenation --------------------------------------------------------------------

void YqString::ConcatInPlace(int count, const char* source)
{
    if (count <= 0) return;
    int length = GetLength();
    if (Header()->refs.load(std::memory_order_relaxed) <= 1 && GetCapacity() >= length + count)
    {
        std::memmove(m_chars + length, source, size_t(count));
        SetLength(length + count);
        return;
    }
    YqString old(std::move(*this));
    AllocBuffer(length + count);
    std::memcpy(m_chars, old.m_chars, size_t(length));
    std::memcpy(m_chars + length, source, size_t(count));
}

YqString& YqString::operator+=(const YqString& text)
{
    YqString keep(text); // text may be this string
    ConcatInPlace(keep.GetLength(), keep.m_chars);
    return *this;
}

YqString& YqString::operator+=(const char* text)
{
    ConcatInPlace(YqStrClampedLength(YqStrTextLength(text)), text);
    return *this;
}

YqString& YqString::operator+=(char ch)
{
    ConcatInPlace(1, &ch);
    return *this;
}

namespace
{
YqString YqStrConcat(const char* a, int na, const char* b, int nb)
{
    YqString result;
    if (na + nb == 0) return result;
    char* p = result.GetBufferSetLength(na + nb);
    if (na) std::memcpy(p, a, size_t(na));
    if (nb) std::memcpy(p + na, b, size_t(nb));
    return result;
}
} // namespace

YqString operator+(const YqString& a, const YqString& b)
{
    return YqStrConcat(a, a.GetLength(), b, b.GetLength());
}
YqString operator+(const YqString& a, const char* b)
{
    return YqStrConcat(a, a.GetLength(), b, YqStrClampedLength(YqStrTextLength(b)));
}
YqString operator+(const char* a, const YqString& b)
{
    return YqStrConcat(a, YqStrClampedLength(YqStrTextLength(a)), b, b.GetLength());
}
YqString operator+(const YqString& a, char b)
{
    return YqStrConcat(a, a.GetLength(), &b, 1);
}
YqString operator+(char a, const YqString& b)
{
    return YqStrConcat(&a, 1, b, b.GetLength());
}

// ---- direct buffer access -------------------------------------------------------------

char* YqString::GetBuffer(int minCapacity)
{
    if (Header()->refs.load(std::memory_order_relaxed) > 1 || minCapacity > GetCapacity())
    {
        int length = GetLength();
        YqString old(std::move(*this));
        AllocBuffer(minCapacity > length ? minCapacity : length);
        std::memcpy(m_chars, old.m_chars, size_t(length) + 1);
        Header()->length = length;
    }
    return m_chars;
}

void YqString::ReleaseBuffer(int newLength)
{
    CopyBeforeWrite();
    if (newLength == -1) newLength = static_cast<int>(std::strlen(m_chars));
    SetLength(newLength);
}

char* YqString::GetBufferSetLength(int newLength)
{
    GetBuffer(newLength);
    SetLength(newLength);
    return m_chars;
}

void YqString::CopyBeforeWrite()
{
    if (Header()->refs.load(std::memory_order_relaxed) <= 1) return;
    int length = GetLength();
    YqString old(std::move(*this));
    AllocBuffer(length);
    std::memcpy(m_chars, old.m_chars, size_t(length) + 1);
}

int YqString::GetCharCount() const
{
    int count = 0;
    for (int i = 0, n = GetLength(); i < n; i = MbNext(m_chars, n, i))
        ++count;
    return count;
}

// ---- searching ------------------------------------------------------------------------

int YqString::Find(char ch) const
{
    return Find(ch, 0);
}

int YqString::Find(char ch, int start) const
{
    int n = GetLength();
    if (start < 0) start = 0;
    if (start >= n) return -1;
    for (int i = start; i < n; i = MbNext(m_chars, n, i))
        if (m_chars[i] == ch) return i;
    return -1;
}

int YqString::Find(const char* text) const
{
    return Find(text, 0);
}

int YqString::Find(const char* text, int start) const
{
    int n = GetLength();
    if (start < 0) start = 0;
    if (start > n) return -1;
    if (IsResourceId(text)) return -1;
    return MbFindText(m_chars, n, start, text ? text : "");
}

int YqString::ReverseFind(char ch) const
{
    int found = -1;
    for (int i = 0, n = GetLength(); i < n; i = MbNext(m_chars, n, i))
        if (m_chars[i] == ch) found = i;
    return found;
}

int YqString::ReverseFindOneOf(const char* set) const
{
    if (!set || !*set) return -1;
    // The last character (by characters) whose bytes are one of the set's characters.
    int found = -1;
    for (int i = 0, n = GetLength(); i < n; i = MbNext(m_chars, n, i))
        if (MbInSet(m_chars + i, MbNext(m_chars, n, i) - i, set)) found = i;
    return found;
}

int YqString::FindNoCase(const YqString& text) const
{
    YqString a(*this), b(text);
    a.MakeLower();
    b.MakeLower();
    return a.Find(b.c_str());
}

YqString YqString::SpanExcluding(const char* set) const
{
    size_t n = set ? std::strcspn(m_chars, set) : size_t(GetLength());
    return Left(static_cast<int>(n));
}

bool YqString::StartsWith(const char* text) const
{
    YqString t(text);
    int n = t.GetLength();
    return n > 0 && n <= GetLength() && std::memcmp(m_chars, t.m_chars, size_t(n)) == 0;
}

bool YqString::EndsWith(const char* text) const
{
    YqString t(text);
    int n = t.GetLength();
    return n > 0 && n <= GetLength() && std::memcmp(m_chars + GetLength() - n, t.m_chars, size_t(n)) == 0;
}

// ---- changing the text ----------------------------------------------------------------

void YqString::MakeUpper()
{
    CopyBeforeWrite();
    MbMakeUpper(m_chars, GetLength());
}

void YqString::MakeLower()
{
    CopyBeforeWrite();
    MbMakeLower(m_chars, GetLength());
}

int YqString::Insert(int index, const char* text)
{
    int add = YqStrClampedLength(YqStrTextLength(IsResourceId(text) ? nullptr : text));
    int length = GetLength();
    if (add == 0) return length;
    if (index < 0) index = 0;
    if (index > length) index = length;
    YqString keep(text); // text may point into this string
    CopyBeforeWrite();
    if (GetCapacity() < length + add) GetBuffer(length + add);
    std::memmove(m_chars + index + add, m_chars + index, size_t(length - index));
    std::memcpy(m_chars + index, keep.m_chars, size_t(add));
    SetLength(length + add);
    return length + add;
}

int YqString::Insert(int index, char ch)
{
    char text[2] = {ch, 0};
    return ch ? Insert(index, text) : GetLength();
}

int YqString::Delete(int index, int count)
{
    int length = GetLength();
    if (index < 0) index = 0;
    if (count <= 0 || index >= length) return length;
    if (count > length - index) count = length - index;
    CopyBeforeWrite();
    std::memmove(m_chars + index, m_chars + index + count, size_t(length - index - count));
    SetLength(length - count);
    return length;
}

int YqString::Replace(char oldCh, char newCh)
{
    if (oldCh == newCh) return 0;
    int count = 0;
    int n = GetLength();
    for (int i = 0; i < n; i = MbNext(m_chars, n, i))
    {
        if (m_chars[i] != oldCh) continue;
        if (count == 0) CopyBeforeWrite();
        m_chars[i] = newCh;
        ++count;
    }
    return count;
}

int YqString::Replace(const char* oldText, const char* newText)
{
    if (!oldText || IsResourceId(oldText) || !*oldText) return 0;
    if (IsResourceId(newText)) newText = nullptr;
    YqString oldCopy(oldText), newCopy(newText); // either may point into this string
    int l = oldCopy.GetLength(), r = newCopy.GetLength();
    int length = GetLength();

    int count = 0;
    for (int p = MbFindText(m_chars, length, 0, oldCopy); p >= 0;
         p = MbFindText(m_chars, length, p + l, oldCopy))
        ++count;
    if (count == 0) return 0;

    CopyBeforeWrite();
    int newLength = length + (r - l) * count;
    if (GetCapacity() < newLength) GetBuffer(newLength);
    int p = MbFindText(m_chars, length, 0, oldCopy);
    while (p >= 0)
    {
        std::memmove(m_chars + p + r, m_chars + p + l, size_t(length - p - l) + 1);
        std::memcpy(m_chars + p, newCopy.m_chars, size_t(r));
        length += r - l;
        p = MbFindText(m_chars, length, p + r, oldCopy);
    }
    SetLength(newLength);
    return count;
}

int YqString::Remove(char ch)
{
    int n = GetLength();
    if (Find(ch) < 0) return 0;
    CopyBeforeWrite();
    int out = 0;
    for (int i = 0; i < n;)
    {
        int next = MbNext(m_chars, n, i);
        if (m_chars[i] != ch)
        {
            std::memmove(m_chars + out, m_chars + i, size_t(next - i));
            out += next - i;
        }
        i = next;
    }
    SetLength(out);
    return n - out;
}

namespace
{
// Index behind the leading run of characters accepted by `keep`.
template <class Pred> int YqStrLeadingRunEnd(const char* s, int n, Pred keep)
{
    int i = 0;
    while (i < n)
    {
        int next = MbNext(s, n, i);
        if (!keep(s + i, next - i)) break;
        i = next;
    }
    return i;
}

// Index where the trailing run of characters accepted by `keep` begins.
template <class Pred> int YqStrTrailingRunStart(const char* s, int n, Pred keep)
{
    int start = -1;
    for (int i = 0; i < n;)
    {
        int next = MbNext(s, n, i);
        if (keep(s + i, next - i))
        {
            if (start < 0) start = i;
        }
        else
        {
            start = -1;
        }
        i = next;
    }
    return start < 0 ? n : start;
}

bool YqStringIsSpace(const char* c, int len)
{
    return len == 1 && MbIsSpace(static_cast<unsigned char>(*c));
}
} // namespace

void YqString::TrimLeft()
{
    int cut = YqStrLeadingRunEnd(m_chars, GetLength(), YqStringIsSpace);
    if (cut > 0) Delete(0, cut);
}

void YqString::TrimRight()
{
    int start = YqStrTrailingRunStart(m_chars, GetLength(), YqStringIsSpace);
    if (start < GetLength())
    {
        CopyBeforeWrite();
        SetLength(start);
    }
}

void YqString::Trim()
{
    TrimLeft();
    TrimRight();
}

void YqString::TrimLeft(char ch)
{
    int cut = YqStrLeadingRunEnd(m_chars, GetLength(),
                                 [ch](const char* c, int len) { return len == 1 && *c == ch; });
    if (cut > 0) Delete(0, cut);
}

void YqString::TrimRight(char ch)
{
    int start = YqStrTrailingRunStart(m_chars, GetLength(),
                                      [ch](const char* c, int len) { return len == 1 && *c == ch; });
    if (start < GetLength())
    {
        CopyBeforeWrite();
        SetLength(start);
    }
}

void YqString::TrimLeft(const char* set)
{
    if (!set || IsResourceId(set) || !*set) return;
    int cut = YqStrLeadingRunEnd(m_chars, GetLength(),
                                 [set](const char* c, int len) { return MbInSet(c, len, set); });
    if (cut > 0) Delete(0, cut);
}

void YqString::TrimRight(const char* set)
{
    if (!set || IsResourceId(set) || !*set) return;
    int start = YqStrTrailingRunStart(m_chars, GetLength(),
                                      [set](const char* c, int len) { return MbInSet(c, len, set); });
    if (start < GetLength())
    {
        CopyBeforeWrite();
        SetLength(start);
    }
}

// ---- pieces ---------------------------------------------------------------------------

YqString YqString::PieceOrWhole(int first, int count) const
{
    if (first == 0 && count == GetLength()) return *this; // shares, or deep-copies an unshareable one
    YqString piece;
    piece.AssignCopy(count, m_chars + first);
    return piece;
}

YqString YqString::Mid(int first, int count) const
{
    int n = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > n) return YqString();
    if (count > n - first) count = n - first;
    return PieceOrWhole(first, count);
}

YqString YqString::Mid(int first) const
{
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

YqString YqString::Left(int count) const
{
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    return PieceOrWhole(0, count);
}

YqString YqString::Right(int count) const
{
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    return PieceOrWhole(GetLength() - count, count);
}

// ---- formatting -----------------------------------------------------------------------

const char* YqString::FormatV(const char* format, va_list args)
{
    if (!format || IsResourceId(format))
    {
        Empty();
        return m_chars;
    }
    // Measure exactly, then reserve and write: the reservation is never shorter than the output.
    va_list measure;
    va_copy(measure, args);
    int needed = halmora::FormatV(nullptr, 0, format, measure);
    va_end(measure);
    if (needed <= 0)
    {
        Empty();
        return m_chars;
    }
    // Always a fresh buffer: an argument may point into this string's own text.
    YqString fresh;
    fresh.AllocBuffer(needed);
    int written = halmora::FormatV(fresh.m_chars, size_t(needed) + 1, format, args);
    fresh.SetLength(written < needed ? written : needed);
    *this = std::move(fresh);
    return m_chars;
}

const char* YqString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return m_chars;
}

const char* YqString::FormatResource(UINT id, ...)
{
    YqString format;
    format.LoadString(id);
    va_list args;
    va_start(args, id);
    FormatV(format.c_str(), args);
    va_end(args);
    return m_chars;
}

bool YqString::LoadString(UINT id)
{
    char scratch[256];
    int loaded = LoadStringA(nullptr, id, scratch, 256);
    if (loaded < 254)
    {
        AssignCopy(loaded, scratch);
        return loaded > 0;
    }
    for (int size = 512;; size += 256)
    {
        char* buffer = GetBuffer(size - 1);
        loaded = LoadStringA(nullptr, id, buffer, size);
        if (size - loaded > 2) break;
    }
    ReleaseBuffer(-1);
    return loaded > 0;
}

const char* YqString::FromInt(int32_t value)
{
    return Format("%i", value);
}
const char* YqString::FromUInt(uint32_t value)
{
    return Format("%u", value);
}
const char* YqString::FromDouble(double value)
{
    return Format("%f", value);
}
const char* YqString::FromInt64(int64_t value)
{
    return Format("%I64i", value);
}

LONG YqString::ToLong(int base) const
{
    // The 32-bit C runtime conversion: saturates at the limits of LONG.
    errno = 0;
    long long v = std::strtoll(m_chars, nullptr, base);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(v);
}

ULONG YqString::ToULong(int base) const
{
    // The 32-bit unsigned conversion: a leading minus negates modulo 2^32, overflow saturates.
    const char* p = m_chars;
    while (MbIsSpace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '-' || *p == '+') return 0;
    unsigned long long v = std::strtoull(p, nullptr, base);
    if (v > UINT32_MAX) return UINT32_MAX;
    return negative ? static_cast<ULONG>(0u - static_cast<uint32_t>(v)) : static_cast<ULONG>(v);
}

int64_t YqString::ToInt() const
{
    return std::strtoll(m_chars, nullptr, 10);
}

double YqString::ToDouble() const
{
    return std::strtod(m_chars, nullptr);
}

// ---- comparing ------------------------------------------------------------------------

int YqString::Compare(const char* text) const
{
    return std::strcmp(m_chars, text && !IsResourceId(text) ? text : "");
}

int YqString::CompareNoCase(const char* text) const
{
    return MbCompareNoCase(m_chars, text && !IsResourceId(text) ? text : "");
}

bool operator==(const YqString& a, const YqString& b)
{
    return a.Compare(b) == 0;
}
bool operator==(const YqString& a, const char* b)
{
    return a.Compare(b) == 0;
}
bool operator!=(const YqString& a, const YqString& b)
{
    return a.Compare(b) != 0;
}
bool operator!=(const YqString& a, const char* b)
{
    return a.Compare(b) != 0;
}
bool operator<(const YqString& a, const YqString& b)
{
    return a.Compare(b) < 0;
}
bool operator>(const YqString& a, const YqString& b)
{
    return a.Compare(b) > 0;
}

// ---- lists ----------------------------------------------------------------------------

bool YqString::Split(const char* separator, YqStringList& list) const
{
    list.clear();
    int n = GetLength();
    if (!separator || IsResourceId(separator) || !*separator)
    {
        if (n > 0) list.push_back(*this);
        return true;
    }
    int p = 0;
    while (p <= n)
    {
        int d = Find(separator, p);
        if (d < 0) break;
        if (!(d == 0 && p == 0)) list.push_back(Mid(p, d - p));
        // One byte behind the start of the separator, as the stored lists expect.
        p = d + 1;
    }
    if (p < n) list.push_back(Mid(p));
    return true;
}
} // namespace YqOSAL
