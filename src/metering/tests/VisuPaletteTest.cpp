// Palettes of the spectral displays: lines spread over the table by the step, the last colour
// repeated when the lines end early, the grey ramp for a missing file; the painters' blends.
#include "metering/VisuPalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace halmora
{
namespace
{
TEST(VisuPalette, LinesSpreadByTheStep)
{
    std::vector<uint32_t> t(11, 7u);
    ASSERT_TRUE(VisuReadPalette("0 0 0\n255 0 0\n", t.data(), 11, 2.0f));
    const uint32_t red = VisuRgb(255, 0, 0);
    // Black at 0, red at 1 and 2; then red at the positions of the missing lines, 0 between.
    EXPECT_EQ(t, (std::vector<uint32_t>{0, red, red, 0, red, 0, red, 0, red, 0, red}));

    // One line per entry; an empty line ends the palette; CR LF lines are read as lines.
    std::vector<uint32_t> u(4, 7u);
    ASSERT_TRUE(VisuReadPalette("1 2 3\r\n4 5 6\r\n\r\n9 9 9\r\n", u.data(), 4, 1.0f));
    EXPECT_EQ(u, (std::vector<uint32_t>{0x030201, 0x060504, 0x060504, 0x060504}));

    // A step below 1 lets later lines overwrite nothing before them.
    std::vector<uint32_t> v(2, 7u);
    ASSERT_TRUE(VisuReadPalette("1 1 1\n2 2 2\n3 3 3\n4 4 4\n", v.data(), 2, 0.5f));
    EXPECT_EQ(v, (std::vector<uint32_t>{0x010101, 0x030303}));
}

TEST(VisuPalette, RefusedStepsAndMissingFiles)
{
    std::vector<uint32_t> t(3, 7u);
    EXPECT_FALSE(VisuReadPalette("1 1 1\n", t.data(), 3, 0.05f));
    EXPECT_FALSE(VisuReadPalette("1 1 1\n", t.data(), 3, 10.5f));
    EXPECT_EQ(t, (std::vector<uint32_t>{7, 7, 7}));
    EXPECT_FALSE(VisuLoadPalette("", t.data(), 3, 1.0f, nullptr));
    EXPECT_FALSE(VisuLoadPalette(nullptr, t.data(), 3, 1.0f, nullptr));

    std::vector<uint32_t> grey(300);
    EXPECT_FALSE(VisuLoadPalette("no such palette here", grey.data(), 300, 1.0f, nullptr));
    EXPECT_EQ(grey[0], 0u);
    EXPECT_EQ(grey[1], 0x010101u);
    EXPECT_EQ(grey[255], 0xFFFFFFu);
    EXPECT_EQ(grey[299], 0xFFFFFFu);
}

TEST(VisuPalette, Blends)
{
    EXPECT_EQ(VisuBlendColour(0.5f, 0x000000, 0xFF8040), 0x7F4020u);
    EXPECT_EQ(VisuBlendColour(-1.0f, 0x102030, 0xFFFFFF), 0x102030u);
    EXPECT_EQ(VisuBlendColour(2.0f, 0x102030, 0x405060), 0x405060u);
    EXPECT_EQ(VisuGreyRamp(0.0f), 0xB5B5B5u);
    EXPECT_EQ(VisuGreyRamp(1.0f), 0xDEDEDEu);
}
} // namespace
} // namespace halmora
