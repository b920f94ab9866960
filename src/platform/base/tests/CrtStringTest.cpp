#include "platform/base/CrtString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace
{
TEST(CrtString, MulDivRoundsHalfAwayFromZeroAndReportsOverflow)
{
    struct Case
    {
        int n, num, den, expected;
    };
    const Case cases[] = {
        {10, 3, 4, 8},   // 7.5 rounds up
        {-10, 3, 4, -8}, // -7.5 rounds away from zero
        {10, -3, 4, -8}, {10, 3, -4, -8}, {-10, -3, -4, -8},
        {7, 1, 3, 2},    // 2.33 rounds down
        {8, 96, 72, 11}, // a point size at 96 dpi: 10.67
        {-8, 96, 72, -11},
        {5, 0, 7, 0},
        {1, 1, 0, -1},                   // no denominator
        {INT_MAX, 2, 1, -1},             // does not fit
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the 64-bit intermediate keeps it exact
        {INT_MIN, 1, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << "*" << c.num << "/" << c.den;
}

TEST(CrtString, SnprintfFollowsTheOriginalReturnRule)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(_snprintf(buf, sizeof buf, "%ld", 12345L), 5);
    EXPECT_STREQ(buf, "12345");

    // Exactly full: all bytes written, no terminator.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(_snprintf(buf, 4, "%s", "abcd"), 4);
    EXPECT_EQ(std::string(buf, 5), "abcdx");

    // Too long: -1, no terminator after the count.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(_snprintf(buf, 4, "%s", "abcdef"), -1);
    EXPECT_EQ(std::string(buf, 5), "abcdx");

    // A cut that would split a character stops before it and terminates there.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(_snprintf(buf, 5, "ab%s", "\xC3\xA4\xC3\xA4"), -1); // "abää"
    EXPECT_STREQ(buf, "ab\xC3\xA4");
    EXPECT_EQ(_snprintf(buf, 3, "ab%s", "\xC3\xA4"), -1);
    EXPECT_STREQ(buf, "ab");
}

TEST(CrtString, CaseInsensitiveComparisonsFoldAsciiOnly)
{
    EXPECT_EQ(_stricmp("Wave.WAV", "wave.wav"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("b", "A"), 0);
    EXPECT_LT(_stricmp("ab", "abc"), 0);
    EXPECT_EQ(_strnicmp("TRACK01", "track99", 5), 0);
    EXPECT_NE(_strnicmp("TRACK01", "track99", 6), 0);
    EXPECT_NE(_stricmp("\xC3\x84", "\xC3\xA4"), 0); // Ä and ä are not ASCII letters
    EXPECT_EQ(_stricoll("Mixer", "MIXER"), 0);
    char text[] = "Ab\xC3\x84Z";
    EXPECT_STREQ(_strlwr(text), "ab\xC3\x84z");
}

TEST(CrtString, Atoi64ReadsSignedDecimalAndSaturates)
{
    EXPECT_EQ(_atoi64("  -123abc"), -123);
    EXPECT_EQ(_atoi64("+42"), 42);
    EXPECT_EQ(_atoi64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(_atoi64("9223372036854775808"), INT64_MAX);
    EXPECT_EQ(_atoi64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(_atoi64("-99999999999999999999"), INT64_MIN);
    EXPECT_EQ(_atoi64("x1"), 0);
}

TEST(CrtString, WsprintfStopsAt1024Bytes)
{
    std::string longText(2000, 'a');
    char buf[1100];
    EXPECT_EQ(wsprintfA(buf, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(buf), 1023u);
}
} // namespace
