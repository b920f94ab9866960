// UTF-8 is converted here; every other code page goes through iconv with one pair of
// descriptors per code page and thread (an iconv descriptor keeps shift state and may not be
// shared between threads).
#include "platform/files/CodePage.h"

#include "platform/base/Utf.h"
#include "platform/files/LastError.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

namespace
{
constexpr UINT kOemCodePage = 850;
constexpr char16_t kReplacementChar = 0xFFFD;
const char* const kUtf16Name = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// The descriptors of the code pages this thread has used, closed when the thread ends.
class CodePageIconvCache
{
public:
    struct Entry
    {
        UINT codePage;
        iconv_t toWide;
        iconv_t fromWide;
    };

    ~CodePageIconvCache()
    {
        for (Entry& e : entries_)
        {
            if (e.toWide != kNoIconv)
                iconv_close(e.toWide);
            if (e.fromWide != kNoIconv)
                iconv_close(e.fromWide);
        }
    }

    // Null when iconv does not know the code page.
    const Entry* Get(UINT codePage)
    {
        for (const Entry& e : entries_)
            if (e.codePage == codePage)
                return e.toWide != kNoIconv && e.fromWide != kNoIconv ? &e : nullptr;
        char name[24];
        std::snprintf(name, sizeof name, "CP%u", codePage);
        Entry e{codePage, iconv_open(kUtf16Name, name), iconv_open(name, kUtf16Name)};
        entries_.push_back(e);
        return e.toWide != kNoIconv && e.fromWide != kNoIconv ? &entries_.back() : nullptr;
    }

private:
    std::vector<Entry> entries_;
};

thread_local CodePageIconvCache codePageIconvCache;

// CP_ACP and its aliases resolved to a real code page.
UINT ResolveCodePage(UINT codePage)
{
    switch (codePage)
    {
    case CP_ACP:
    case CP_THREAD_ACP:
        return CP_UTF8;
    case CP_OEMCP:
        return kOemCodePage;
    default:
        return codePage;
    }
}

bool IsIconvCodePage(UINT codePage)
{
    // Below 100 lie the aliases and the symbol page, which have no conversion here.
    return codePage >= 100 && codePage != CP_UTF7 && codePage != CP_UTF8 &&
           codePage < 65000 && codePage != 1200 && codePage != 1201;
}

void AppendCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x10000)
    {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. A malformed
// sequence is replaced by one U+FFFD per maximal subpart; with `strict` it fails instead.
bool DecodeUtf8ToWide(const unsigned char* s, size_t n, bool strict, std::u16string& out)
{
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            need = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            need = 2, cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            need = 3, cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        }
        size_t j = i + 1;
        int got = 0;
        while (need > 0 && got < need && j < n && s[j] >= lo && s[j] <= hi)
        {
            cp = (cp << 6) | (s[j] & 0x3F);
            lo = 0x80, hi = 0xBF;
            ++j, ++got;
        }
        if (need == 0 || got < need)
        {
            if (strict)
                return false;
            out.push_back(kReplacementChar);
            i = j;
            continue;
        }
        AppendCodePoint(out, cp);
        i = j;
    }
    return true;
}

// Length of the character at s[0] in UTF-16 code units; 0 for a lone surrogate.
size_t WideCharLength(const char16_t* s, size_t n)
{
    if (s[0] >= 0xD800 && s[0] <= 0xDBFF)
        return n >= 2 && s[1] >= 0xDC00 && s[1] <= 0xDFFF ? 2 : 0;
    if (s[0] >= 0xDC00 && s[0] <= 0xDFFF)
        return 0;
    return 1;
}

// A lone surrogate becomes U+FFFD, or `defaultChar` when given (the ANSI code page's callers
// may pass one), and sets `usedDefault`; with `strict` it fails.
bool EncodeWideToUtf8(const char16_t* s, size_t n, bool strict, const char* defaultChar, bool& usedDefault,
                      std::string& out)
{
    out.reserve(n * 3);
    size_t i = 0;
    while (i < n)
    {
        const size_t len = WideCharLength(s + i, n - i);
        char32_t c = kReplacementChar;
        if (len == 0)
        {
            if (strict)
                return false;
            usedDefault = true;
            i += 1;
            if (defaultChar)
            {
                out.push_back(*defaultChar);
                continue;
            }
        }
        else
        {
            c = len == 2 ? 0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00)
                         : char32_t(s[i]);
            i += len;
        }
        halmora::AppendUtf8(out, c);
    }
    return true;
}

// The five unassigned bytes of 1252 stand for the C1 controls of the same value, so that
// any byte string survives a round trip through that page.
bool IsCp1252Hole(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

bool DecodeIconvToWide(UINT codePage, iconv_t cd, const char* s, size_t n, bool strict,
                       std::u16string& out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(n + 8, u'\0');
    char* in = const_cast<char*>(s);
    size_t inLeft = n;
    size_t used = 0;
    for (;;)
    {
        char* outp = reinterpret_cast<char*>(out.data() + used);
        size_t outLeft = (out.size() - used) * sizeof(char16_t);
        const size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outp, &outLeft);
        used = out.size() - outLeft / sizeof(char16_t);
        if (r != static_cast<size_t>(-1) && inLeft == 0)
        {
            // 1255 and 1258 hold a base letter back until they know no combining mark follows.
            outp = reinterpret_cast<char*>(out.data() + used);
            outLeft = (out.size() - used) * sizeof(char16_t);
            if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1) && errno == E2BIG)
            {
                out.resize(out.size() * 2);
                continue;
            }
            used = out.size() - outLeft / sizeof(char16_t);
            break;
        }
        if (r == static_cast<size_t>(-1) && errno == E2BIG)
        {
            out.resize(out.size() * 2);
            continue;
        }
        if (inLeft == 0)
            break;
        // An invalid or incomplete sequence: one byte is replaced and skipped.
        const unsigned char bad = static_cast<unsigned char>(*in);
        const bool hole = codePage == 1252 && IsCp1252Hole(bad);
        if (strict && !hole)
            return false;
        if (used == out.size())
            out.resize(out.size() * 2);
        out[used++] = hole ? char16_t(bad) : kReplacementChar;
        ++in, --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return true;
}

// Converts with the default character for what the code page lacks.
void EncodeWideToIconv(UINT codePage, iconv_t cd, const char16_t* s, size_t n, char defaultChar,
                       bool& usedDefault, std::string& out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(n * 2 + 8, '\0');
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(s));
    size_t inLeft = n * sizeof(char16_t);
    size_t used = 0;
    for (;;)
    {
        char* outp = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outp, &outLeft);
        used = out.size() - outLeft;
        if (r != static_cast<size_t>(-1) && inLeft == 0)
        {
            // Flush a shift state back to the initial one.
            outp = out.data() + used;
            outLeft = out.size() - used;
            if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1) && errno == E2BIG)
            {
                out.resize(out.size() * 2);
                continue;
            }
            used = out.size() - outLeft;
            break;
        }
        if (r == static_cast<size_t>(-1) && errno == E2BIG)
        {
            out.resize(out.size() * 2 + 8);
            continue;
        }
        if (inLeft == 0)
            break;
        const char16_t* at = reinterpret_cast<const char16_t*>(in);
        const size_t unitsLeft = inLeft / sizeof(char16_t);
        const size_t len = WideCharLength(at, unitsLeft);
        if (used == out.size())
            out.resize(out.size() * 2 + 8);
        if (codePage == 1252 && len == 1 && *at < 0x100 && IsCp1252Hole(static_cast<unsigned char>(*at)))
            out[used++] = static_cast<char>(*at);
        else
        {
            out[used++] = defaultChar;
            usedDefault = true;
        }
        const size_t skip = (len == 0 ? 1 : len) * sizeof(char16_t);
        in += skip, inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
}

// The shared check of both directions' code page and flags. Returns the resolved code page,
// or 0 with the last error set.
UINT CheckCodePageAndFlags(UINT codePage, DWORD flags, DWORD allowed, DWORD allowedUtf8)
{
    const UINT cp = ResolveCodePage(codePage);
    // Callers that name the ANSI code page were written for a single-byte page and may pass
    // that page's flags; only an explicit CP_UTF8 gets the strict UTF-8 rules.
    if (cp == CP_UTF8 && codePage != CP_UTF8)
        allowedUtf8 |= allowed;
    if (cp == CP_UTF8)
    {
        if (flags & ~allowedUtf8)
        {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        return cp;
    }
    if (!IsIconvCodePage(cp) || !codePageIconvCache.Get(cp))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~allowed)
    {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return cp;
}
} // namespace

UINT GetACP()
{
    return CP_UTF8;
}

UINT GetOEMCP()
{
    return kOemCodePage;
}

BOOL IsValidCodePage(UINT CodePage)
{
    if (CodePage == CP_UTF8)
        return TRUE;
    return IsIconvCodePage(CodePage) && codePageIconvCache.Get(CodePage) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT cp = CheckCodePageAndFlags(
        CodePage, dwFlags, MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS,
        MB_ERR_INVALID_CHARS);
    if (cp == 0)
        return 0;
    const size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;

    std::u16string wide;
    const bool ok = cp == CP_UTF8
                        ? DecodeUtf8ToWide(reinterpret_cast<const unsigned char*>(lpMultiByteStr), n, strict, wide)
                        : DecodeIconvToWide(cp, codePageIconvCache.Get(cp)->toWide, lpMultiByteStr, n, strict, wide);
    if (!ok)
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (wide.size() > static_cast<size_t>(INT32_MAX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchWideChar == 0)
        return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar))
    {
        size_t fit = static_cast<size_t>(cchWideChar);
        if (wide[fit - 1] >= 0xD800 && wide[fit - 1] <= 0xDBFF)
            --fit;
        std::memcpy(lpWideCharStr, wide.data(), fit * sizeof(WCHAR));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar)
{
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT cp = CheckCodePageAndFlags(
        CodePage, dwFlags,
        WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS,
        WC_ERR_INVALID_CHARS);
    if (cp == 0)
        return 0;
    if (CodePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n = cchWideChar == -1 ? halmora::Utf16Length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);

    std::string narrow;
    bool usedDefault = false;
    const char defaultChar = lpDefaultChar ? *lpDefaultChar : '?';
    iconv_t cd = cp == CP_UTF8 ? kNoIconv : codePageIconvCache.Get(cp)->fromWide;
    if (cp == CP_UTF8)
    {
        if (!EncodeWideToUtf8(lpWideCharStr, n, (dwFlags & WC_ERR_INVALID_CHARS) != 0, lpDefaultChar, usedDefault,
                              narrow))
        {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    else
        EncodeWideToIconv(cp, cd, lpWideCharStr, n, defaultChar, usedDefault, narrow);
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (narrow.size() > static_cast<size_t>(INT32_MAX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cbMultiByte == 0)
        return static_cast<int>(narrow.size());
    if (narrow.size() <= static_cast<size_t>(cbMultiByte))
    {
        std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
        return static_cast<int>(narrow.size());
    }

    // Too small: hand over the whole characters that fit.
    const size_t room = static_cast<size_t>(cbMultiByte);
    size_t fit = 0;
    if (cp == CP_UTF8)
        fit = halmora::Utf8CutPoint(narrow.data(), room);
    else
    {
        std::string piece;
        bool ignored = false;
        for (size_t i = 0; i < n;)
        {
            const size_t len = std::max<size_t>(1, WideCharLength(lpWideCharStr + i, n - i));
            EncodeWideToIconv(cp, cd, lpWideCharStr + i, len, defaultChar, ignored, piece);
            if (fit + piece.size() > room)
                break;
            fit += piece.size();
            i += len;
        }
    }
    std::memcpy(lpMultiByteStr, narrow.data(), fit);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
}

namespace
{
struct CharsetOfCodePage
{
    UINT codePage;
    BYTE charset;
    int signatureBit;
};
constexpr CharsetOfCodePage kCharsetOfCodePage[] = {
    {1252, ANSI_CHARSET, 0},          {1250, EASTEUROPE_CHARSET, 1}, {1251, RUSSIAN_CHARSET, 2},
    {1253, GREEK_CHARSET, 3},         {1254, TURKISH_CHARSET, 4},    {1255, HEBREW_CHARSET, 5},
    {1256, ARABIC_CHARSET, 6},        {1257, BALTIC_CHARSET, 7},     {1258, VIETNAMESE_CHARSET, 8},
    {874, THAI_CHARSET, 16},          {932, SHIFTJIS_CHARSET, 17},   {936, GB2312_CHARSET, 18},
    {949, HANGUL_CHARSET, 19},        {950, CHINESEBIG5_CHARSET, 20}, {1361, JOHAB_CHARSET, 21},
    {42, SYMBOL_CHARSET, 31},
};
} // namespace

BOOL TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags)
{
    if (!lpCs)
        return FALSE;
    const CharsetOfCodePage* found = nullptr;
    for (const CharsetOfCodePage& c : kCharsetOfCodePage)
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(lpSrc);
        if ((dwFlags == TCI_SRCCODEPAGE && value == c.codePage) || (dwFlags == TCI_SRCCHARSET && value == c.charset) ||
            (dwFlags == TCI_SRCFONTSIG && lpSrc && (lpSrc[0] & (1u << c.signatureBit))))
        {
            found = &c;
            break;
        }
    }
    if (!found)
        return FALSE;
    *lpCs = CHARSETINFO{};
    lpCs->ciCharset = found->charset;
    lpCs->ciACP = found->codePage;
    lpCs->fs.fsCsb[0] = 1u << found->signatureBit;
    return TRUE;
}
