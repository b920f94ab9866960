#include "model/base/Rounding.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct RoundCase
{
    double value;
    double mode;
    int32_t expected;
};
} // namespace

TEST(Rounding, ModesForgiveOnlyTheirSlackAndSaturate)
{
    const RoundCase cases[] = {
        {2.9999995, 0, 3},   // less than 0.000001 below 3 counts as 3 when rounding down
        {2.999, 0, 2},
        {-2.5, 0, -3},
        {-2.0000005, 0, -2},
        {2.0000005, 1, 2},   // less than 0.000001 above 2 counts as 2 when rounding up
        {2.001, 1, 3},
        {-2.999, 1, -2},
        {-2.5, 0.5, -3},     // any other mode: half away from zero
        {2.5, 7, 3},
        {2.4999, 7, 2},
        {3.0e9, 2, INT32_MAX},
        {-3.0e9, 0, INT32_MIN},
        {2147483646.9, 1, INT32_MAX}, // the bias must not overflow
        {-2147483647.5, 0, INT32_MIN},
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundToInt(c.value, c.mode), c.expected) << c.value << " mode " << c.mode;
}

TEST(Rounding, SixtyFourBitFormKeepsLargePositionsAndSaturates)
{
    EXPECT_EQ(RoundToInt64(26671680000.4, 2), 26671680000);
    EXPECT_EQ(RoundToInt64(26671679999.9999995, 0), 26671680000);
    EXPECT_EQ(RoundToInt64(-5.5, 3), -6);
    EXPECT_EQ(RoundToInt64(1e19, 0), INT64_MAX);
    EXPECT_EQ(RoundToInt64(-1e19, 1), INT64_MIN);
    EXPECT_EQ(RoundToInt64(9223372036854775808.0, 2), INT64_MAX);
}
