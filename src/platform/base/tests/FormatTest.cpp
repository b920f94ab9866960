#include "platform/base/WinFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using halmora::Format;
using halmora::FormatString;

namespace
{
TEST(WinFormat, IntegerWidthsFollowTheOriginalPlatform)
{
    // %ld reads 32 bits: the high half of a 64-bit argument is not printed.
    EXPECT_EQ(FormatString("%ld", 0x100000001LL), "1");
    EXPECT_EQ(FormatString("%lu", 0xFFFFFFFFFFFFFFFFULL), "4294967295");
    EXPECT_EQ(FormatString("%lx", 0x1234ABCDEF0ULL), "4abcdef0");
    EXPECT_EQ(FormatString("%I64d", INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(FormatString("%I64u", UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(FormatString("%I64X", 0xDEADBEEFCAFEULL), "DEADBEEFCAFE");
    EXPECT_EQ(FormatString("%lld|%llu", -5LL, 5ULL), "-5|5");
    EXPECT_EQ(FormatString("%I32d", -7), "-7");
    EXPECT_EQ(FormatString("%Iu|%zu", size_t{1} << 40, size_t{3}), "1099511627776|3");
    EXPECT_EQ(FormatString("%hd|%hu|%hhd", 70000, 70000, 300), "4464|4464|44");
}

TEST(WinFormat, FlagsWidthAndPrecision)
{
    struct Case
    {
        const char* fmt;
        int value;
        const char* expected;
    };
    const Case cases[] = {
        {"%03ld", 7, "007"},    {"%03ld", -7, "-07"},    {"%5d", 42, "   42"},   {"%-5d|", 42, "42   |"},
        {"%+d", 42, "+42"},     {"% d", 42, " 42"},      {"%.4d", 42, "0042"},   {"%8.4d", -42, "   -0042"},
        {"%08.4d", 42, "    0042"}, {"%-08d|", 42, "42      |"}, {"%.0d", 0, ""}, {"%#x", 255, "0xff"},
        {"%#X", 255, "0XFF"},   {"%#x", 0, "0"},         {"%#o", 8, "010"},      {"%o", 8, "10"},
        {"%*d", 4, nullptr},    {"%x", -1, "ffffffff"},  {"%i", -3, "-3"},
    };
    for (const Case& c : cases)
    {
        if (!c.expected) continue;
        EXPECT_EQ(FormatString(c.fmt, c.value), c.expected) << c.fmt;
    }
    EXPECT_EQ(FormatString("%*d|%-*d|", 4, 7, 3, 8), "   7|8  |");
    EXPECT_EQ(FormatString("%*d", -4, 7), "7   ");
    EXPECT_EQ(FormatString("%.*d", 3, 7), "007");
    EXPECT_EQ(FormatString("%ld.%03ld", 12, 5), "12.005");
}

TEST(WinFormat, TextAndCharacters)
{
    const char16_t wide[] = u"Grüße ♪ 𝄞";
    EXPECT_EQ(FormatString("%S", wide), "Grüße ♪ 𝄞");
    EXPECT_EQ(FormatString("%ls|%ws", u"a", u"b"), "a|b");
    EXPECT_EQ(FormatString("%hs|%s", "x", "y"), "x|y");
    EXPECT_EQ(FormatString("%-5s|", "ab"), "ab   |");
    EXPECT_EQ(FormatString("%5s|", "ab"), "   ab|");
    EXPECT_EQ(FormatString("%-5s|", "äö"), "äö   |") << "width counts characters";
    EXPECT_EQ(FormatString("%.2s", "abcdef"), "ab");
    EXPECT_EQ(FormatString("%.3s", "aäb"), "aä") << "precision counts bytes but keeps whole characters";
    EXPECT_EQ(FormatString("%.3S", u"Grüße"), "Grü");
    EXPECT_EQ(FormatString("%s|%S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
              "(null)|(null)");
    EXPECT_EQ(FormatString("%c%C%lc", 'A', u'ß', u'€'), "Aß€");
    EXPECT_EQ(FormatString("100%%"), "100%");

    // A precision bounds the read: the buffer needs no terminator.
    const char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(FormatString("%.3s", unterminated), "abc");
}

TEST(WinFormat, FloatsPointersAndOddSpecs)
{
    EXPECT_EQ(FormatString("%.2f", 3.14159), "3.14");
    EXPECT_EQ(FormatString("%8.3f|", -1.5), "  -1.500|");
    EXPECT_EQ(FormatString("%g", 0.0001), "0.0001");
    EXPECT_EQ(FormatString("%e", 12345.678), "1.234568e+04");
    EXPECT_EQ(FormatString("%.1Lf", 2.25L), "2.2");
    EXPECT_EQ(FormatString("%p", reinterpret_cast<void*>(0x12FF7C)), "000000000012FF7C");
    int sink = 0;
    EXPECT_EQ(FormatString("a%nb", &sink), "ab");
    EXPECT_EQ(sink, 0) << "%n never writes";
    EXPECT_EQ(FormatString("%y|"), "%y|");
    EXPECT_EQ(FormatString("end%"), "end%");
    const std::string big = FormatString("%.300f", 1.0);
    EXPECT_EQ(big.size(), 302u);
}

TEST(WinFormat, NeverWritesPastTheBuffer)
{
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(Format(buf, 4, "%d", 123456), 6) << "the result is the full length";
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(buf[4], 'X');

    // A cut never leaves half a character: "aé" needs 3 bytes plus the NUL.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(Format(buf, 3, "a%s", "é"), 3);
    EXPECT_STREQ(buf, "a");

    EXPECT_EQ(Format(buf, 1, "abc"), 3);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(Format(nullptr, 0, "%d", 42), 2);

    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(Format(buf, sizeof buf, "%-10s|", "ab"), 11);
    EXPECT_STREQ(buf, "ab     ");
}
} // namespace
