#include "metering/VisuAnalPair.h"
#include "metering/VisuDataEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace halmora
{
namespace
{
// Seconds of a 1 kHz sine, left × gainA, right × gainB, through a recording engine into the
// analyser (the views' set-up and times); the pair's values afterwards.
template <typename Analyser>
VisuPairValues RunPair(double gainA, double gainB, double valueMs, double envelopeMs, double seconds = 3.0)
{
    const int32_t rate = 48000;
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& a = *new Analyser(&e);
    a.SetPairFormat(VISU_ANA_CONTINUOUS, 800, 2);
    e.RegisterAnalyzer(&a, 0);
    a.SetPairTimes(1, rate, valueMs, envelopeMs);
    std::vector<float> block(2 * 4800);
    int64_t n = 0;
    for (int32_t b = 0; b < seconds * 10; ++b)
    {
        for (int32_t i = 0; i < 4800; ++i, ++n)
        {
            const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(n) / rate);
            block[static_cast<size_t>(2 * i)] = static_cast<float>(v * gainA);
            block[static_cast<size_t>(2 * i + 1)] = static_cast<float>(v * gainB);
        }
        e.Feed(false, false, block.data(), kVisuFormatFloat, 2, 4800, 0, 4800, 0, n - 4800);
        a.Analyze();
    }
    std::vector<VisuPairValues> values;
    VisuAnalysisRequest request;
    request.settings = reinterpret_cast<const VisuSettings*>(&values); // any non-null settings
    request.pairValues = &values;
    EXPECT_TRUE(a.GetResults(&request));
    EXPECT_EQ(values.size(), 1u);
    VisuPairValues result = values.empty() ? VisuPairValues{} : values[0];
    // A reset starts all three from 0 again.
    a.Prepare(1);
    const VisuPairValues cleared = a.Values()[0];
    EXPECT_EQ(cleared.value + cleared.lower + cleared.upper, 0.0f);
    return result;
}

TEST(VisuAnalPair, CorrelationOfMonoOneSidedAndInvertedPairs)
{
    EXPECT_NEAR(RunPair<VisuAnalCorr>(1, 1, 1400, 80000).value, 0.0f, 0.02);
    EXPECT_NEAR(RunPair<VisuAnalCorr>(1, 0, 1400, 80000).value, 0.5f, 0.02);
    EXPECT_NEAR(RunPair<VisuAnalCorr>(1, -1, 1400, 80000).value, 1.0f, 0.02);
    EXPECT_NEAR(RunPair<VisuAnalCorr>(0, 0, 1400, 80000).value, 0.5f, 0.02); // silence
    const VisuPairValues mono = RunPair<VisuAnalCorr>(1, 1, 1400, 80000);
    EXPECT_LE(mono.lower, mono.value);
    EXPECT_GE(mono.upper, mono.value);
}

TEST(VisuAnalPair, DirectionAndSpread)
{
    const VisuPairValues centre = RunPair<VisuAnalDir>(1, 1, 300, 150);
    EXPECT_NEAR(centre.value, 0.5f, 0.02);
    EXPECT_NEAR(centre.upper - centre.lower, 0.0f, 0.05);
    EXPECT_NEAR(RunPair<VisuAnalDir>(1, 0, 300, 150).value, 0.75f, 0.02);
    EXPECT_NEAR(RunPair<VisuAnalDir>(0, 1, 300, 150).value, 0.25f, 0.02);
}

TEST(VisuAnalPair, PairsOfMoreChannelsAndRiseCoefficient)
{
    CVisuDataEngine e(2);
    VisuAnalCorr a(&e);
    a.SetPairFormat(VISU_ANA_CONTINUOUS, 800, 4);
    EXPECT_EQ(a.Values().size(), 6u);
    // 10 % to 90 % in ln(1 + T / 1000) seconds: 2.2 / rate / that.
    EXPECT_NEAR(VisuRiseCoefficient(48000, 1400), 2.2 / 48000 / std::log(2.4), 1e-9);
    EXPECT_FLOAT_EQ(VisuRiseCoefficient(0, 1400), VisuRiseCoefficient(44100, 1400));
}
} // namespace
} // namespace halmora
