#include "metering/GatedLoudness.h"
#include "metering/LoudnessRangeControl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halmora
{
namespace rangecontroltest
{
LoudnessBlock Block(double momentary, double oneSecond, double shortTerm, double hundredMs = 0.0)
{
    auto power = [](double lufs) { return lufs <= -9999 ? 0.0 : LufsToPower(lufs); };
    return {0, power(momentary), power(oneSecond), power(shortTerm), power(hundredMs)};
}

double Db(double gain) { return 20.0 * std::log10(gain); }

TEST(LoudnessRangeControl, InitialGainsFollowTheOneSecondLoudness)
{
    LoudnessResults r;
    r.integrated = static_cast<float>(LufsToPower(-23.0));
    r.blocks = {Block(-10000, -30, -30), // silent: below the gate
                Block(-45, -30, -30),    // momentary more than 10 LU under the short-term
                Block(-30, -42, -30),    // run start, 19 LU under: 15 + sqrt(4) = 17 dB
                Block(-30, -42, -30), Block(-30, -42, -30),
                Block(-30, -23, -30),    // on the integrated loudness: unity
                Block(-30, -33, -30)};   // 10 dB
    const std::vector<double> g = ComputeRangeGainCurve(r, LoudnessSettings());
    ASSERT_EQ(g.size(), 7u);
    EXPECT_EQ(g[0], -1.0);
    EXPECT_EQ(g[1], -1.0);
    for (size_t i = 2; i < 5; ++i)
        EXPECT_NEAR(Db(g[i]), 17.0, 1e-3) << i;
    EXPECT_NEAR(Db(g[5]), 0.0, 1e-3);
    EXPECT_NEAR(Db(g[6]), 10.0, 1e-3);

    // A run's first two gains take the third's.
    r.blocks[2] = Block(-30, -43, -30);
    r.blocks[3] = Block(-30, -44, -30);
    const std::vector<double> h = ComputeRangeGainCurve(r, LoudnessSettings());
    EXPECT_DOUBLE_EQ(h[2], h[4]);
    EXPECT_DOUBLE_EQ(h[3], h[4]);
}

TEST(LoudnessRangeControl, VectorSteps)
{
    struct Case
    {
        std::vector<double> in, out;
    } gaps[] = {{{-1, 2, -1, -1, 5, -1}, {2, 2, 3, 4, 5, 5}}, {{-1, -1}, {-1, -1}}, {{}, {}}, {{3, -1}, {3, 3}}};
    for (const Case& c : gaps)
        EXPECT_EQ(FillGaps(c.in), c.out);
    EXPECT_EQ(MovingAverage({1, 2, 3, 4}, 2), (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
    const std::vector<double> gained = ApplyGainExponent({1, 1, 1, 1}, {2, 2, -1}, 0.0);
    EXPECT_EQ(gained, (std::vector<double>{4, 4, 1}));
    EXPECT_NEAR(ApplyGainExponent({1}, {2}, 0.5)[0], 2.0, 1e-12);
    // Only what lies above level + margin is pulled down to the level.
    const std::vector<double> limited =
        LimitAboveLevel({LufsToPower(-10), LufsToPower(-20.5)}, {1.0, 1.0}, -20.0, 1.0);
    EXPECT_NEAR(Db(limited[0]), -10.0, 1e-9);
    EXPECT_EQ(limited[1], 1.0);
}

TEST(LoudnessRangeControl, CompressorSettings)
{
    struct Case
    {
        double target, lra, level, integrated;
        double ratio, expander, limiter, gain;
    } cases[] = {
        {8, 16, -23, -23, 2.0, 20.0 / 36.0, -15.0, 0.0},     // ratio 2, expander 0.5556
        {15, 12, -20, -23, 1.0, 1.0, 0.0, 3.0},              // already below the target: make-up gain only
        {0.5, 4, -23, -23, 4.0, 20.0 / (32 - 8 + 20), -22.0, 0.0}, // a target below 1 LU counts as 1
    };
    for (const Case& c : cases)
    {
        LraCompressorSettings s;
        ComputeCompressorSettings(&s, c.target, c.lra, c.level, c.integrated);
        EXPECT_NEAR(s.ratio, c.ratio, 1e-9) << c.target;
        EXPECT_NEAR(s.expanderRatio, c.expander, 1e-4) << c.target;
        EXPECT_NEAR(s.limiterThreshold, c.limiter, 1e-9) << c.target;
        EXPECT_NEAR(s.compressorGain, c.gain, 1e-9) << c.target;
        EXPECT_EQ(s.threshold, -55.0);
        EXPECT_EQ(s.expanderThreshold, -75.0);
    }
}

// A programme alternating 10 s at -15 and at -35 LUFS has a range of about 20 LU: the curve
// raises the quiet parts above the loud ones and, scaled toward a 15 LU target, lands there.
TEST(LoudnessRangeControl, CurveBringsTheRangeTowardTheTarget)
{
    ObjectLoudnessResult result;
    std::vector<double> p;
    for (int segment = 0; segment < 12; ++segment)
        for (int i = 0; i < 100; ++i)
        {
            const double lufs = segment % 2 ? -35.0 : -15.0;
            result.results.blocks.push_back(Block(lufs, lufs, lufs, lufs));
            p.push_back(LufsToPower(lufs));
        }
    std::vector<double> gated = p;
    result.results.integrated = static_cast<float>(GatedMeanPower(gated, -70, -10));
    std::vector<double> forRange = MovingAverage(p, 30);
    const double measured = 20.0 * std::log10(LoudnessRangeRatio(forRange, -70, -20, 0.95, 0.1));
    ASSERT_GT(measured, 18.0);

    LoudnessSettings settings;
    settings.compressor.releaseTimeInMilliseconds = -1.0;
    const std::vector<double> g =
        BuildLraGainCurve(&result, settings, ComputeRangeGainCurve(result.results, settings));
    ASSERT_EQ(g.size(), p.size());
    for (double v : g)
        ASSERT_GE(v, 0.0);
    EXPECT_GT(g[150], g[50]);  // middle of a quiet segment vs a loud one
    EXPECT_LE(result.rangeGainOffset, 0.0);
    std::vector<double> after = MovingAverage(ApplyGainExponent(p, g, 15.0 / measured), 30);
    const double range = 20.0 * std::log10(LoudnessRangeRatio(after, -70, -20, 0.95, 0.1));
    EXPECT_NEAR(range + result.rangeGainOffset, 15.0, 1.5);
    EXPECT_TRUE(std::isfinite(result.rangeCompensation));

    // Without the effects the action reports no change.
    EXPECT_FALSE(ApplyLoudnessRangeControl(&result, nullptr, settings, nullptr, 1));
}
} // namespace rangecontroltest
} // namespace halmora
