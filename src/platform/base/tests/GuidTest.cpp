#include "platform/base/Guid.h"

#include <gtest/gtest.h>

namespace
{
TEST(Guid, ParseAndFormatRoundTrip)
{
    GUID g{};
    ASSERT_TRUE(halmora::ParseGuid("{1F251388-43BA-36b1-D983-628392D5A23F}", &g));
    EXPECT_EQ(g.Data1, 0x1F251388u);
    EXPECT_EQ(g.Data2, 0x43BA);
    EXPECT_EQ(g.Data3, 0x36B1);
    EXPECT_EQ(g.Data4[0], 0xD9);
    EXPECT_EQ(g.Data4[7], 0x3F);
    EXPECT_EQ(halmora::FormatGuid(g), "{1F251388-43BA-36B1-D983-628392D5A23F}");

    GUID bare{};
    ASSERT_TRUE(halmora::ParseGuid("00000001-0000-0010-8000-00aa00389b71", &bare));
    EXPECT_EQ(bare, KSDATAFORMAT_SUBTYPE_PCM);

    char small[38];
    EXPECT_EQ(halmora::FormatGuid(g, small, sizeof small), 0);
    char exact[39];
    EXPECT_EQ(halmora::FormatGuid(g, exact, sizeof exact), 38);
}

TEST(Guid, RefusesMalformedText)
{
    const char* bad[] = {
        "",
        "{}",
        "{1F251388-43BA-36B1-D983-628392D5A23F",
        "1F251388-43BA-36B1-D983-628392D5A23F}",
        "{1F251388-43BA-36B1-D983-628392D5A23G}",
        "{1F251388:43BA-36B1-D983-628392D5A23F}",
        "{1F2513880-43BA-36B1-D983-628392D5A23}",
        "1F251388-43BA-36B1-D983-628392D5A23F0",
        "{ 1F25138-43BA-36B1-D983-628392D5A23F}",
        "{-1F25138-43BA-36B1-D983-628392D5A23F}",
    };
    for (const char* text : bad)
    {
        GUID g = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        EXPECT_FALSE(halmora::ParseGuid(text, &g)) << text;
        EXPECT_EQ(g, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) << "left untouched: " << text;
    }
    EXPECT_FALSE(halmora::ParseGuid("{1F251388-43BA-36B1-D983-628392D5A23F}", nullptr));
}
} // namespace
