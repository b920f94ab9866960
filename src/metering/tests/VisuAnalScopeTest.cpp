#include "metering/VisuAnalScope.h"
#include "metering/VisuDataEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace halmora
{
namespace
{
// Feeds stereo frames into a recording engine in device-sized blocks, refreshing after each.
template <typename Analyser>
void FeedScope(CVisuDataEngine& e, Analyser& a, const std::vector<float>& frames, int64_t& position,
               VisuBitValues* out = nullptr)
{
    for (size_t at = 0; at < frames.size() / 2; at += 800)
    {
        const auto n = static_cast<int32_t>(std::min<size_t>(800, frames.size() / 2 - at));
        e.Feed(false, false, frames.data() + 2 * at, kVisuFormatFloat, 2, n, 0, n, 0, position);
        position += n;
        a.Analyze();
        if (out)
        {
            VisuSettings settings;
            VisuAnalysisRequest request;
            request.settings = &settings;
            request.bitValues = out;
            a.GetResults(&request);
        }
    }
}

// Stereo frames of `bits`-bit material (random whole steps of 2^(1 − bits)), or silence for 0.
std::vector<float> Material(int32_t bits, int32_t frames, uint32_t seed = 1)
{
    std::mt19937 gen(seed);
    std::vector<float> v(2 * static_cast<size_t>(frames), 0.0f);
    if (bits == 0)
        return v;
    std::uniform_int_distribution<int32_t> step(-(1 << (bits - 1)), (1 << (bits - 1)) - 1);
    for (float& x : v)
        x = static_cast<float>(std::ldexp(static_cast<double>(step(gen) | 1), 1 - bits));
    return v;
}

TEST(VisuAnalBit, WordLengthsRiseAtOnceAndFallAfterTheWindow)
{
    const int32_t rate = 48000;
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& a = *new VisuAnalBit(&e);
    a.Configure(VISU_ANA_CONTINUOUS, 800, 2);
    e.RegisterAnalyzer(&a, 0);
    a.SetBitTimes(1, rate, 1000, 400);
    int64_t position = 0;
    VisuBitValues seen;
    FeedScope(e, a, Material(16, rate / 2), position, &seen);
    EXPECT_EQ(seen.bits, 16);
    EXPECT_EQ(seen.delivered, 1);
    // 8-bit material: 8 within one window of 400 ms.
    FeedScope(e, a, Material(8, rate / 2), position, &seen);
    EXPECT_EQ(seen.bits, 8);
    EXPECT_EQ(seen.maxBits, 16);
    // Silence: 0 once a window has passed.
    FeedScope(e, a, Material(0, rate), position, &seen);
    EXPECT_EQ(seen.bits, 0);
    // Floating-point material needs more than 32 bits.
    std::vector<float> noise = Material(24, rate / 10);
    for (float& x : noise)
        x *= 0.7f;
    FeedScope(e, a, noise, position, &seen);
    EXPECT_TRUE(seen.overflow);
    EXPECT_TRUE(seen.maxOverflow);
    // A sample that never becomes whole ends the search instead of hanging it.
    std::vector<float> bad(2 * 800, std::numeric_limits<float>::quiet_NaN());
    FeedScope(e, a, bad, position, &seen);
    EXPECT_TRUE(seen.overflow);
    a.Prepare(1);
    EXPECT_EQ(a.Values().maxBits, 0);
}

TEST(VisuAnalOsci, SnapshotsGoOutInterleavedOnlyAtTheirLength)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& a = *new VisuAnalOsci(&e);
    a.SetScopeFormat(VISU_ANA_SNAPSHOT, 100, 2);
    e.RegisterAnalyzer(&a, 0);
    std::vector<float> frames;
    for (int32_t i = 0; i < 400; ++i)
    {
        frames.push_back(static_cast<float>(i) / 1000.0f);
        frames.push_back(-static_cast<float>(i) / 1000.0f);
    }
    e.Feed(false, false, frames.data(), kVisuFormatFloat, 2, 400, 0, 400, 0, 0);
    ASSERT_TRUE(a.Analyze());
    ASSERT_EQ(a.LastFrames(), 100);
    VisuSettings settings;
    std::vector<float> wave(200, 9.0f);
    VisuAnalysisRequest request;
    request.settings = &settings;
    request.wave = wave.data();
    request.waveFrames = 50; // not the block's length: the painter keeps its picture
    EXPECT_FALSE(a.GetResults(&request));
    EXPECT_EQ(wave[0], 9.0f);
    request.waveFrames = 100;
    ASSERT_TRUE(a.GetResults(&request));
    for (int32_t f = 1; f < 100; ++f)
    {
        EXPECT_NEAR(wave[static_cast<size_t>(2 * f)] - wave[static_cast<size_t>(2 * f - 2)], 0.001f, 1e-6f);
        EXPECT_FLOAT_EQ(wave[static_cast<size_t>(2 * f + 1)], -wave[static_cast<size_t>(2 * f)]);
    }
}
} // namespace
} // namespace halmora
