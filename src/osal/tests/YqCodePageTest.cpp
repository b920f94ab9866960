#include "osal/YqCodePage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using YqOSAL::ConvertCodePage;
using YqOSAL::MultiByteToWide;
using YqOSAL::WideToMultiByte;
using YqOSAL::YqAString;
using YqOSAL::YqWString;

namespace
{
std::string OwnedNarrow(char* owned)
{
    std::unique_ptr<char[]> keep(owned);
    return owned ? std::string(owned) : std::string("<null>");
}
std::u16string OwnedWide(WCHAR* owned)
{
    std::unique_ptr<WCHAR[]> keep(owned);
    return owned ? std::u16string(owned) : std::u16string(u"<null>");
}
} // namespace

TEST(YqCodePage, FreeFunctions)
{
    // No text in, no array out.
    for (int32_t page : {0, 65001, 65002, 1252})
    {
        EXPECT_EQ(WideToMultiByte(nullptr, page), nullptr);
        EXPECT_EQ(WideToMultiByte(u"", page), nullptr);
        EXPECT_EQ(MultiByteToWide(nullptr, page), nullptr);
        EXPECT_EQ(MultiByteToWide("", page), nullptr);
        EXPECT_EQ(ConvertCodePage("", page, 65001), nullptr);
        EXPECT_EQ(ConvertCodePage(nullptr, page, page), nullptr);
    }
    struct Case
    {
        const char16_t* wide;
        int32_t page;
        const char* narrow;
    };
    const Case cases[] = {
        {u"Gr\u00FC\u00DFe", 65002, "Gr??e"},
        {u"Gr\u00FC\u00DFe", 0,
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {u"Gr\u00FC\u00DFe", 1252,
         "Gr\xFC\xDF"
         "e"},
        {u"\u65E5\u672C", 932, "\x93\xFA\x96\x7B"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OwnedNarrow(WideToMultiByte(c.wide, c.page)), c.narrow) << c.page;
        if (c.page != 65002) EXPECT_EQ(OwnedWide(MultiByteToWide(c.narrow, c.page)), c.wide) << c.page;
    }
    EXPECT_EQ(OwnedWide(MultiByteToWide("\xE9", 65002)), u"?");
    EXPECT_EQ(OwnedNarrow(WideToMultiByte(u"\u20AC", 1252)), "\x80");
    EXPECT_EQ(OwnedNarrow(WideToMultiByte(u"\u65E5", 1252)), "?"); // the page's default character
    EXPECT_EQ(OwnedNarrow(ConvertCodePage("\xFF\xFE", 65001, 65001)),
              "\xFF\xFE"); // equal pages: bytes unchanged
    EXPECT_EQ(OwnedNarrow(ConvertCodePage("caf\xE9", 1252, 65001)), "caf\xC3\xA9");
    EXPECT_EQ(OwnedNarrow(ConvertCodePage("x", 1252, 47111)), "<null>"); // no such page
    EXPECT_EQ(OwnedWide(MultiByteToWide("x", 47111)), u"<null>");
}

TEST(YqCodePage, Buffers)
{
    YqWString later(65001);
    EXPECT_TRUE(later.IsEmpty());
    EXPECT_EQ(std::u16string(later.GetString()), u"");
    later = "Gr\xC3\xBC\xC3\x9F"
            "e";
    EXPECT_EQ(std::u16string(later.GetString()), u"Gr\u00FC\u00DFe");
    EXPECT_EQ(later.GetLength(), 5);
    later = static_cast<const char*>(nullptr);
    EXPECT_TRUE(later.IsEmpty());
    YqWString copied(u"\U0001D11E"); // one character, two UTF-16 units
    EXPECT_EQ(copied.GetCodePage(), 0);
    EXPECT_EQ(copied.GetLength(), 2);
    copied = copied.GetString(); // assigning its own text
    EXPECT_EQ(copied.GetLength(), 2);
    YqWString latin("\xE9t\xE9", 1252);
    YqWString copy(latin);
    EXPECT_EQ(std::u16string(copy.GetString()), u"\u00E9t\u00E9");

    YqAString japanese(u"\u65E5\u672C", 932);
    EXPECT_EQ(japanese.GetLength(), 4); // bytes
    YqAString fromUtf8("caf\xC3\xA9", 1252, 65001);
    EXPECT_STREQ(fromUtf8.GetString(), "caf\xE9");
    YqAString copyOf(fromUtf8); // already in the target page: copied unchanged
    EXPECT_STREQ(copyOf.GetString(), "caf\xE9");
    EXPECT_EQ(copyOf.GetSourceCodePage(), 65001);
    YqAString none(static_cast<const WCHAR*>(nullptr), 0);
    EXPECT_STREQ(none.GetString(), "");
    EXPECT_TRUE(none.IsEmpty());
}
