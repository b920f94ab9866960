#include "platform/base/Utf.h"
#include "platform/base/WinTypes.h"

#include <gtest/gtest.h>

namespace
{
TEST(Utf, RoundTripsAndReplacesMalformedInput)
{
    const std::u16string text = u"Klänge ♫ 𝄞";
    EXPECT_EQ(halmora::Utf8ToUtf16(halmora::Utf16ToUtf8(text)), text);

    EXPECT_EQ(halmora::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD") << "lone surrogate";
    EXPECT_EQ(halmora::Utf8ToUtf16("a\xC3"), u"a\uFFFD") << "truncated sequence";
    EXPECT_EQ(halmora::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD") << "overlong form";
    EXPECT_EQ(halmora::Utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFDx") << "encoded surrogate";
    EXPECT_EQ(halmora::Utf8ToUtf16("\xFF"), u"\uFFFD");
}

TEST(Utf, CutPointKeepsWholeCharacters)
{
    const char* s = "a\xC3\xA9\xE2\x99\xAB"; // a é ♫
    EXPECT_EQ(halmora::Utf8CutPoint(s, 1), 1u);
    EXPECT_EQ(halmora::Utf8CutPoint(s, 2), 1u);
    EXPECT_EQ(halmora::Utf8CutPoint(s, 3), 3u);
    EXPECT_EQ(halmora::Utf8CutPoint(s, 4), 3u);
    EXPECT_EQ(halmora::Utf8CutPoint(s, 5), 3u);
    EXPECT_EQ(halmora::Utf8CutPoint(s, 6), 6u);
    EXPECT_EQ(halmora::Utf8CutPoint(s, 0), 0u);
}

TEST(BaseTypes, MacrosAndWordHelpers)
{
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetRValue(RGB(10, 20, 30)), 10);
    EXPECT_EQ(GetGValue(RGB(10, 20, 30)), 20);
    EXPECT_EQ(GetBValue(RGB(10, 20, 30)), 30);
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(static_cast<WORD>(-5), 7)), -5);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(3, static_cast<WORD>(-9))), -9);
    EXPECT_EQ(mmioFOURCC('R', 'I', 'F', 'F'), 0x46464952u);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_EQ(HRESULT_FROM_WIN32(5), E_ACCESSDENIED);
}
} // namespace
