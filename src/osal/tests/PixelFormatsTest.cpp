#include "osal/PixelFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(PixelFormats, Rgb24ToRgb32FlipsAndReadsNoPadding)
{
    // Two rows of two pixels, bottom-up, with a padding byte behind each row's six bytes.
    const uint8_t src[14] = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
    uint8_t dst[16];
    std::memset(dst, 0xCC, sizeof dst);
    EXPECT_EQ(ConvertRgb24ToRgb32(dst, src, 8, 7, 2, 2), 0);
    const uint8_t want[16] = {7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 0};
    for (int i = 0; i < 16; ++i)
        if (i % 4 != 3) EXPECT_EQ(dst[i], want[i]) << i;
    uint8_t untouched[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(ConvertRgb24ToRgb32(untouched, src, 4, 7, 2, 0), 0); // height 0 writes nothing
    EXPECT_EQ(untouched[0], 0xCC);
}

TEST(PixelFormats, Rgb24ToYuy2StudioRange)
{
    // Bottom row black, top row white: the output starts with white.
    const uint8_t src[12] = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
    uint8_t dst[8];
    ConvertRgb24ToYuy2(dst, src, 4, 6, 2, 2);
    const uint8_t want[8] = {235, 128, 235, 128, 16, 128, 16, 128};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dst[i], want[i]) << i;
    // Pure blue: U clipped high, V below the middle.
    const uint8_t blue[6] = {255, 0, 0, 255, 0, 0};
    ConvertRgb24ToYuy2(dst, blue, 4, 6, 2, 1);
    EXPECT_EQ(dst[0], 41);
    EXPECT_EQ(dst[1], 240);
    EXPECT_EQ(dst[3], 110);
}

TEST(PixelFormats, Yuv420ToYuy2SharesChromaRows)
{
    const int w = 4, h = 4;
    std::vector<uint8_t> y(w * h), u(2 * 2), v(2 * 2);
    for (int i = 0; i < w * h; ++i)
        y[i] = uint8_t(i);
    for (int i = 0; i < 4; ++i)
    {
        u[i] = uint8_t(100 + i);
        v[i] = uint8_t(200 + i);
    }
    std::vector<uint32_t> out(w / 2 * h);
    ConvertYuv420ToYuy2(y.data(), u.data(), v.data(), out.data(), w, h, w, 2, w * 2);
    const int chromaRow[4] = {0, 0, 1, 1};
    for (int r = 0; r < h; ++r)
        for (int j = 0; j < 2; ++j)
        {
            uint32_t px = out[r * 2 + j];
            EXPECT_EQ(px & 0xFF, uint32_t(r * w + 2 * j));
            EXPECT_EQ((px >> 8) & 0xFF, uint32_t(100 + chromaRow[r] * 2 + j)) << r;
            EXPECT_EQ((px >> 16) & 0xFF, uint32_t(r * w + 2 * j + 1));
            EXPECT_EQ(px >> 24, uint32_t(200 + chromaRow[r] * 2 + j));
        }
}
