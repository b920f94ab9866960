#include "playback/GainKernels.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

namespace
{
TEST(RampGain, StereoRampWithOddCountGivesTheLastValueTheEndFactor)
{
    std::vector<float> v(5, 1.0f);
    RampGainFloat(v.data(), 5, 0, 16384, 65536, 2);
    EXPECT_EQ(v, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, 1.0f}));

    std::vector<float> mono(4, 1.0f);
    RampGainFloat(mono.data(), 4, 16384, 0, 32768, 1);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.375f, 0.25f, 0.125f}));

    EngineFormatGuard guard(kEngine16Bit);
    int16_t pcm[5] = {0, 1000, 1000, 1000, 1000};
    RampGain(pcm, 1, 4, 0, 32768, 65536, 2); // gain rises 0 -> 2 over two frames
    EXPECT_EQ(std::vector<int16_t>(pcm, pcm + 5), (std::vector<int16_t>{0, 0, 0, 1000, 1000}));
    int16_t loud[2] = {30000, -30000};
    RampGain(loud, 0, 2, 32768, 32768, 65536, 1);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32768);
}

TEST(RampGain, QuadraticSixteenBitRamp)
{
    int16_t v[4] = {1000, 1000, 1000, 1000};
    RampGainQuadratic16(v, 4, 0.0f, 0.25f, 0.25f); // g = 0, 0.25, 0.75, 1.5
    EXPECT_EQ(std::vector<int16_t>(v, v + 4), (std::vector<int16_t>{0, 250, 750, 1500}));
}

TEST(PanLaw, DepthGivesTheCentreAndExtremeGains)
{
    struct Case
    {
        float t;
        int32_t depth;
        float left, right;
    } cases[] = {
        {0.0f, 9598, 23170, 23170}, {1.0f, 9598, 0, 32768},     {-1.0f, 9598, 32768, 0},
        {0.5f, 9598, 11585, 27969}, {0.0f, 0, 32768, 32768},     {-0.25f, 0, 32768, 24576},
    };
    for (const Case& c : cases)
    {
        float l = -1, r = -1;
        PanLawGains(c.t, c.depth, &l, &r);
        EXPECT_FLOAT_EQ(l, c.left) << c.t << " " << c.depth;
        EXPECT_FLOAT_EQ(r, c.right) << c.t << " " << c.depth;
    }
}

TEST(PanMono, UnityPanAddsTheSourceToBothSides)
{
    const float mono[2] = {0.5f, -0.25f};
    float dst[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    PanMonoLeftFloat(mono, dst, 2, 32768, 32768);
    const float expected[4] = {0.6f, 0.7f, 0.05f, 0.15f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(dst[i], expected[i]) << i;
    float ramped[4] = {};
    PanMonoRightFloat(mono, ramped, 2, 0, 32768);
    EXPECT_EQ(std::vector<float>(ramped, ramped + 4), (std::vector<float>{0.5f, 0.0f, -0.25f, -0.125f}));
}

TEST(PanStereo, CentreWithoutLawIsACopyOrAddAndLawScalesBothSides)
{
    EngineFormatGuard guard(kEngineFloat);
    const float src[4] = {0.5f, -0.5f, 0.25f, 1.0f};
    float dst[4] = {1, 1, 1, 1};
    PanStereo(src, 0, dst, 0, 2, 0, 0, 1, 0);
    EXPECT_EQ(std::vector<float>(dst, dst + 4), std::vector<float>(src, src + 4));
    PanStereo(src, 0, dst, 0, 2, 0, 0, 0, 0);
    EXPECT_EQ(dst[3], 2.0f);
    float same[2] = {0.5f, 0.5f};
    PanStereo(same, 0, same, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(same[0], 0.5f);

    // Without law a pan to the right attenuates the left side only.
    float right[4];
    PanStereo(src, 0, right, 0, 2, 16384, 0, 1, 0);
    EXPECT_EQ(std::vector<float>(right, right + 4), (std::vector<float>{0.25f, -0.5f, 0.125f, 1.0f}));

    float law[2];
    const float unity[2] = {1.0f, 1.0f};
    PanStereo(unity, 0, law, 0, 1, 0, 0, 1, 9598);
    EXPECT_FLOAT_EQ(law[0], 23170.0f / 32768.0f);
    EXPECT_FLOAT_EQ(law[1], 23170.0f / 32768.0f);

    EngineFormatGuard pcm(kEngine16Bit);
    const int16_t s16[2] = {20000, 20000};
    int16_t d16[2] = {};
    PanStereo(s16, 0, d16, 0, 1, -32768, 0, 1, 9598);
    EXPECT_EQ(d16[0], 20000);
    EXPECT_EQ(d16[1], 0);
}

TEST(Balance, RampsOneSideAndHonoursTheLawCentres)
{
    EngineFormatGuard guard(kEngineFloat);
    const float src[4] = {1, 1, 1, 1};
    float dst[4] = {};
    BalanceLeft(src, 0, dst, 0, 2, 32768, 0, 0, 1, 0);
    EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{1.0f, 1.0f, 0.5f, 1.0f}));

    float lawLeft[2], lawRight[2];
    BalanceLeft(src, 0, lawLeft, 0, 1, 32768, 32768, 0, 1, 9598);
    BalanceRight(src, 0, lawRight, 0, 1, 32767, 32767, 0, 1, 9598);
    EXPECT_FLOAT_EQ(lawLeft[0], 23170.0f / 32768.0f);
    EXPECT_FLOAT_EQ(lawLeft[1], 23170.0f / 32768.0f);
    EXPECT_FLOAT_EQ(lawRight[0], 23170.0f / 32768.0f);
    EXPECT_FLOAT_EQ(lawRight[1], 23170.0f / 32768.0f);

    EngineFormatGuard pcm(kEngine16Bit);
    const int16_t s16[2] = {-1000, 1000};
    int16_t d16[2] = {100, 100};
    BalanceRight(s16, 0, d16, 0, 1, 16384, 16384, 1, 0, 0); // shift halves, gain halves, add
    EXPECT_EQ(d16[0], -400);
    EXPECT_EQ(d16[1], 350);
}

TEST(Segments, PositionSegmentIsFloatOnlyAndGainSegmentSelectsTheChannel)
{
    const float src[4] = {1.0f, 0.5f, 1.0f, 0.5f};
    {
        EngineFormatGuard guard(kEngineFloat);
        float dst[4] = {};
        PanPositionSegment(src, 0, dst, 0, 2, -1.0f, -1.0f, 9598, false);
        EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{0.5f, 0.0f, 0.5f, 0.0f}));
    }
    {
        EngineFormatGuard guard(kEngine16Bit);
        float dst[4] = {};
        PanPositionSegment(src, 0, dst, 0, 2, 0.0f, 0.0f, 0, true);
        EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{0, 0, 0, 0}));
    }
    float dst[4] = {9, 9, 9, 9};
    GainSegment(src, 1, dst, 1, 2, 0.0f, 2.0f, true);
    EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{9.0f, 0.0f, 9.0f, 0.5f}));
}

TEST(RampStereoGains, SixteenBitTruncatesAndSaturates)
{
    const int16_t src[4] = {-1001, 30000, 1001, 30000};
    int16_t dst[4] = {0, 10000, 0, 10000};
    RampStereoGains16(src, dst, 2, 16384, 16384, 32768, 32768, 0);
    EXPECT_EQ(std::vector<int16_t>(dst, dst + 4), (std::vector<int16_t>{-500, 32767, 500, 32767}));
}
} // namespace
