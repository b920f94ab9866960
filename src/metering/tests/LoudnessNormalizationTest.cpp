#include "metering/LoudnessNormalization.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halmora
{
namespace
{
// A result as a measurement would leave it, from loudness values in LUFS and dBTP.
ObjectLoudnessResult Measured(double integrated, double momentaryMax, double shortTermMax, double truePeak)
{
    ObjectLoudnessResult r;
    r.results.integrated = static_cast<float>(LufsToPower(integrated));
    r.results.momentaryMax = static_cast<float>(LufsToPower(momentaryMax));
    r.results.shortTermMax = static_cast<float>(LufsToPower(shortTermMax));
    r.results.truePeakMax = static_cast<float>(std::pow(10.0, truePeak / 20.0));
    return r;
}

TEST(LoudnessNormalization, GainStepOfTheEdgeCases)
{
    struct Case
    {
        const char* what;
        double seconds, integrated, momentaryMax, shortTermMax, truePeak;
        int32_t truePeakAction, flags;
        double gainDb, truePeakAfter;
        bool exceeded;
    };
    const Case cases[] = {
        {"inside the tolerance keeps unity", 40, -23.5, -20, -21, -10, 2, 2, 0.0, -10.0, false},
        {"a short programme is limited by its momentary maximum", 20, -23, -12, -15, -10, 2, 2, -3.0, -13.0, false},
        {"a long one is not", 40, -23, -12, -15, -10, 2, 2, 0.0, -10.0, false},
        {"the rules for all objects", 40, -23, -12, -15, -10, 2, 3, -3.0, -13.0, false},
        {"and by the short-term maximum", 20, -23, -14, -15, -10, 2, 6, -5.0, -15.0, false},
        {"the gain is lowered to meet the ceiling", 40, -30, -25, -26, -3, 2, 2, 2.0, -1.0, false},
        {"or the true peak reported", 40, -30, -25, -26, -3, 1, 2, 7.0, 4.0, true},
        {"or the limiter asked for", 40, -30, -25, -26, -3, 3, 2, 7.0, 4.0, true},
    };
    for (const Case& c : cases)
    {
        LoudnessSettings settings;
        settings.normalization.truePeakAction = c.truePeakAction;
        settings.normalization.lnpFlags = c.flags;
        ProjektInfo source{};
        source.pi_SampleRate = 48000;
        ObjectLoudnessResult again = Measured(c.integrated, c.momentaryMax, c.shortTermMax, c.truePeak);
        ComputeNormalizationGain(&again, settings, &source, 0, 48000 * static_cast<int64_t>(c.seconds));
        EXPECT_NEAR(20 * std::log10(again.gain), c.gainDb, 0.01) << c.what;
        EXPECT_NEAR(again.truePeakAfterGain, c.truePeakAfter, 0.01) << c.what;
        EXPECT_EQ(again.truePeakExceeded, c.exceeded) << c.what;
        EXPECT_EQ(again.length, 48000 * static_cast<int64_t>(c.seconds)) << c.what;
    }
}

TEST(LoudnessNormalization, BatchChecks)
{
    ObjectLoudnessResult r = Measured(-20, -10, -12, -3);
    r.results.range = static_cast<float>(std::pow(10.0, 8.0 / 20.0));
    double value = 0;
    EXPECT_TRUE(CheckRangeNotAbove(r, 8.0, &value));
    EXPECT_NEAR(value, 8.0, 1e-4);
    EXPECT_FALSE(CheckRangeNotAbove(r, 7.9, &value));
    EXPECT_TRUE(CheckLoudnessNotBelow(r, -20.0, &value));
    EXPECT_FALSE(CheckLoudnessNotBelow(r, -19.9, &value));

    EXPECT_TRUE(CheckSilenceDuration(r, 1.0, -60)); // no block list
    for (int32_t i = 0; i < 30; ++i)
    {
        LoudnessBlock b;
        b.momentary = LufsToPower(i >= 5 && i < 16 ? -80.0 : -20.0); // 11 silent blocks
        r.results.blocks.push_back(b);
    }
    EXPECT_TRUE(CheckSilenceDuration(r, 1.1, -60));
    EXPECT_FALSE(CheckSilenceDuration(r, 1.0, -60));
}
} // namespace
} // namespace halmora
