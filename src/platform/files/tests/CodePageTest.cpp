#include "platform/files/CodePage.h"
#include "platform/files/LastError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0)
        EXPECT_EQ(n, MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n));
    return out;
}

std::string ToNarrow(UINT cp, const std::u16string& w, BOOL* usedDefault = nullptr, const char* def = nullptr)
{
    const int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, def, usedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0)
        EXPECT_EQ(n, WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), out.data(), n, def, usedDefault));
    return out;
}

struct RoundTrip
{
    UINT codePage;
    std::string bytes;
    std::u16string text;
};

TEST(CodePage, RoundTripsPerCodePage)
{
    const RoundTrip cases[] = {
        {CP_ACP, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5", u"Grüße \U0001F3B5"},
        {CP_UTF8, "\xE2\x82\xAC" "1", u"€1"},
        {CP_OEMCP, "\x84\x94\x81\xE1", u"äöüß"},
        {1252, "\x80 \xE4\xF6\xFC\xDF \x9F", u"€ äöüß Ÿ"},
        {1250, "\x8A\xE8\xF8", u"Ščř"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {1253, "\xC1\xE2\xE3", u"Αβγ"},
        {1254, "\xD0\xFE\xDD", u"Ğşİ"},
        {1255, "\xF9\xEC\xE5\xED", u"שלום"},
        {1256, "\xE3\xD1\xCD\xC8\xC7", u"مرحبا"},
        {1257, "\xC0\xE8", u"Ąč"},
        {1258, "\xC3\xE3", u"Ăă"},
        {932, "\x93\xFA\x96\x7B\x8C\xEA" "a", u"日本語a"},
        {936, "\xD6\xD0\xCE\xC4", u"中文"},
        {949, "\xC7\xD1\xB1\xDB", u"한글"},
        {950, "\xA4\xA4\xA4\xE5", u"中文"},
    };
    for (const RoundTrip& c : cases)
    {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(ToWide(c.codePage, c.bytes), c.text);
        BOOL used = TRUE;
        EXPECT_EQ(ToNarrow(c.codePage, c.text, c.codePage == CP_UTF8 || c.codePage == CP_ACP ? nullptr : &used), c.bytes);
        if (c.codePage != CP_UTF8 && c.codePage != CP_ACP)
            EXPECT_FALSE(used);
    }
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_TRUE(IsValidCodePage(GetOEMCP()));
}

TEST(CodePage, Cp1252KeepsEveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string wide = ToWide(1252, all, MB_ERR_INVALID_CHARS);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(ToNarrow(1252, wide), all);
}

TEST(CodePage, InvalidUtf8IsReplacedOrRejected)
{
    struct Case
    {
        std::string bytes;
        std::u16string replaced;
    };
    const Case cases[] = {
        {"a\xC3", u"a\uFFFD"},                 // cut at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong
        {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"}, // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE2\x82x", u"\uFFFDx"},             // one maximal subpart
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.replaced);
        WCHAR out[16];
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 16), 0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

TEST(CodePage, InvalidDoubleByteInput)
{
    // A lead byte without its trail byte at the end, and an unassigned single byte.
    EXPECT_EQ(ToWide(932, "a\x93"), u"a\uFFFD");
    WCHAR out[8];
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x93", 2, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(1253, MB_ERR_INVALID_CHARS, "\xAA", 1, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, LoneSurrogates)
{
    const std::u16string lone = u"a\xD800" "b";
    EXPECT_EQ(ToNarrow(CP_UTF8, lone), "a\xEF\xBF\xBD" "b");
    char out[16];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 3, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    BOOL used = FALSE;
    EXPECT_EQ(ToNarrow(1252, lone, &used), "a?b");
    EXPECT_TRUE(used);
}

TEST(CodePage, AnsiCodePageTakesSingleBytePageArguments)
{
    // Written for a single-byte ANSI page: flags and default-char arguments are accepted.
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "\xC3\xA4", 2, wide, 8), 1);
    EXPECT_EQ(wide[0], u'\u00E4');
    char narrow[8];
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, u"\u00E4", 1, narrow, 8, "?", &used), 2);
    EXPECT_FALSE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\xDC00", 2, narrow, 8, "?", &used), 2);
    EXPECT_EQ(std::string(narrow, 2), "a?");
    EXPECT_TRUE(used);
}

TEST(CodePage, DefaultCharForMissingCharacters)
{
    BOOL used = FALSE;
    EXPECT_EQ(ToNarrow(1252, u"x\u65E5\U0001F3B5y", &used, "_"), "x__y");
    EXPECT_TRUE(used);
    used = TRUE;
    EXPECT_EQ(ToNarrow(1252, u"plain", &used), "plain");
    EXPECT_FALSE(used);
    // The size query reports the default char too.
    used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u00E9", 1, nullptr, 0, nullptr, &used), 1);
    EXPECT_TRUE(used);
}

TEST(CodePage, NulTerminatedLengthsCountTheTerminator)
{
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"ab");
    char narrow[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E4", -1, narrow, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(narrow, "\xC3\xA4");
}

TEST(CodePage, TruncationKeepsWholeCharacters)
{
    char narrow[8];
    std::memset(narrow, 'x', sizeof narrow);
    // "aä€" is 1 + 2 + 3 bytes: 5 bytes of room hold "aä" only.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\u00E4\u20AC", 3, narrow, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(narrow, 4), "a\xC3\xA4x");

    std::memset(narrow, 'x', sizeof narrow);
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u65E5\u672C", 3, narrow, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(narrow, 4), "a\x93\xFAx");

    WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x8E\xB5", 5, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], u'x'); // half a surrogate pair is never written
}

TEST(CodePage, ParameterAndFlagErrors)
{
    WCHAR wide[4];
    char narrow[4];
    BOOL used = FALSE;
    struct Case
    {
        const char* what;
        std::function<int()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"zero length", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"length -2", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"null output", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4); }, ERROR_INVALID_PARAMETER},
        {"negative output", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, wide, -1); }, ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"utf-8 flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); }, ERROR_INVALID_FLAGS},
        {"unknown flag", [&] { return MultiByteToWideChar(1252, 0x100, "a", 1, wide, 4); }, ERROR_INVALID_FLAGS},
        {"too small", [&] { return MultiByteToWideChar(1252, 0, "abcdef", 6, wide, 4); }, ERROR_INSUFFICIENT_BUFFER},
        {"utf-8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr); }, ERROR_INVALID_PARAMETER},
        {"utf-8 used", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, nullptr, &used); }, ERROR_INVALID_PARAMETER},
        {"wc flag on 1252", [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, narrow, 4, nullptr, nullptr); }, ERROR_INVALID_FLAGS},
        {"wc null source", [&] { return WideCharToMultiByte(1252, 0, nullptr, 1, narrow, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
        {"wc too small", [&] { return WideCharToMultiByte(1252, 0, u"abcdef", 6, narrow, 4, nullptr, nullptr); }, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}
} // namespace
