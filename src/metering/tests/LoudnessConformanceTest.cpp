// The synthetic cases of the EBU loudness and loudness-range conformance sets, generated here at
// 48 and 44.1 kHz: integrated, momentary and short-term loudness within ±0.1 LU, loudness range
// within ±0.1 LU and sine true peaks within +0.2 / −0.4 dB.
#include "LoudnessSignals.h"
#include "metering/VisuAnalLoudness.h"

#include <gtest/gtest.h>

namespace halmora
{
namespace
{
using loudnesstest::Repeat;
using loudnesstest::Segment;
using loudnesstest::SineSequence;

class LoudnessConformance : public testing::TestWithParam<int32_t>
{
};

INSTANTIATE_TEST_SUITE_P(Rates, LoudnessConformance, testing::Values(48000, 44100));

struct IntegratedCase
{
    const char* name;
    std::vector<Segment> segments;
    std::vector<double> gainsDb; // per channel
    double lufs;
};

TEST_P(LoudnessConformance, IntegratedLoudnessCases)
{
    const int32_t rate = GetParam();
    const std::vector<IntegratedCase> cases = {
        {"1 stereo -23", {{20, -23}}, {0, 0}, -23.0},
        {"2 stereo -33", {{20, -33}}, {0, 0}, -33.0},
        {"3 -36/-23/-36", {{10, -36}, {60, -23}, {10, -36}}, {0, 0}, -23.0},
        {"4 -72/-36/-23/-36/-72", {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, {0, 0}, -23.0},
        {"5 -26/-20/-26", {{20, -26}, {20.1, -20}, {20, -26}}, {0, 0}, -23.0},
        // L, R, C, Ls, Rs at -28, -28, -24, -30, -30 dBFS
        {"6 five channels", {{20, 0}}, {-28, -28, -24, -30, -30}, -23.0},
    };
    for (const IntegratedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto channels = static_cast<int32_t>(c.gainsDb.size());
        const LoudnessResults r =
            loudnesstest::MeasureLoudnessOnly(SineSequence(rate, c.segments, c.gainsDb), rate, channels);
        EXPECT_NEAR(PowerToLufs(r.integrated), c.lufs, 0.1);
        EXPECT_EQ(r.sampleRate, rate);
    }
}

TEST_P(LoudnessConformance, SteadyToneReadsTheSameMomentaryShortTermAndIntegrated)
{
    const int32_t rate = GetParam();
    const LoudnessResults r = loudnesstest::MeasureFrames(SineSequence(rate, {{20, -23}}, {0, 0}), rate, 2);
    EXPECT_NEAR(PowerToLufs(r.momentary), -23.0, 0.1);
    EXPECT_NEAR(PowerToLufs(r.shortTerm), -23.0, 0.1);
    EXPECT_NEAR(PowerToLufs(r.integrated), -23.0, 0.1);
    EXPECT_NEAR(PowerToLufs(r.momentaryMax), -23.0, 0.1);
    // A constant tone has no loudness range.
    EXPECT_NEAR(AmplitudeToDb(r.range), 0.0, 0.1);
}

// Periodic bursts whose period is the window: the window always holds the same mix, so the
// value stays at -23 once the window is full.
TEST_P(LoudnessConformance, MomentaryAndShortTermFollowTheirWindows)
{
    const int32_t rate = GetParam();
    struct Case
    {
        const char* name;
        std::vector<Segment> period;
        int32_t times;
        double settleSeconds;
        bool shortTerm;
    };
    const std::vector<Case> cases = {
        {"short-term 1.34 s -20 / 1.66 s -30", {{1.34, -20}, {1.66, -30}}, 20, 3.0, true},
        {"momentary 0.18 s -20 / 0.22 s -30", {{0.18, -20}, {0.22, -30}}, 20, 0.4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> frames = SineSequence(rate, Repeat(c.period, c.times), {0, 0});
        VisuAnalLoudness analyser;
        LoudnessAnalyzerParas params;
        params.bTruePeakMeasure = false;
        analyser.SetLoudnessParams(&params);
        analyser.SetRmsRate(rate);
        analyser.SetLoudnessFormat(0, rate / 20, 2, false);
        const int32_t step = rate / 20;
        std::vector<float> left(static_cast<size_t>(step)), right(static_cast<size_t>(step));
        float* block[2] = {left.data(), right.data()};
        const int64_t total = static_cast<int64_t>(frames.size()) / 2;
        int32_t checked = 0;
        for (int64_t at = 0; at + step <= total; at += step)
        {
            for (int32_t i = 0; i < step; ++i)
            {
                left[static_cast<size_t>(i)] = frames[static_cast<size_t>((at + i) * 2)];
                right[static_cast<size_t>(i)] = frames[static_cast<size_t>((at + i) * 2 + 1)];
            }
            analyser.ProcessBlock(block, analyser.results, step, 2);
            if (static_cast<double>(at + step) / rate < c.settleSeconds + 1e-9)
                continue;
            const double value = c.shortTerm ? analyser.results.shortTerm : analyser.results.momentary;
            ASSERT_NEAR(PowerToLufs(value), -23.0, 0.1) << "at " << static_cast<double>(at + step) / rate << " s";
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

TEST_P(LoudnessConformance, LoudnessRangeCases)
{
    const int32_t rate = GetParam();
    struct Case
    {
        std::vector<Segment> segments;
        double lu;
    };
    const std::vector<Case> cases = {
        {{{20, -20}, {20, -30}}, 10.0},
        {{{20, -20}, {20, -15}}, 5.0},
        {{{20, -40}, {20, -20}}, 20.0},
        {{{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}}, 15.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lu);
        const LoudnessResults r = loudnesstest::MeasureLoudnessOnly(SineSequence(rate, c.segments, {0, 0}), rate, 2);
        EXPECT_NEAR(AmplitudeToDb(r.range), c.lu, 0.1);
    }
}

TEST_P(LoudnessConformance, SineTruePeaks)
{
    const int32_t rate = GetParam();
    struct Case
    {
        double frequency;
        double phaseDegrees;
        double peakDb;
    };
    // A quarter of the rate at half scale: its samples can miss the peak by up to 3 dB.
    const double quarter = rate / 4.0;
    const std::vector<Case> cases = {
        {quarter, 0.0, -6.02}, {quarter, 45.0, -6.02}, {quarter, 60.0, -6.02}, {quarter, 67.5, -6.02},
        {rate / 6.0, 30.0, -6.02}, {997.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        SCOPED_TRACE(c.phaseDegrees);
        const double amplitude = std::pow(10.0, c.peakDb / 20.0);
        std::vector<float> frames;
        for (int32_t i = 0; i < rate * 2; ++i)
        {
            const double v = amplitude * std::sin(2.0 * M_PI * c.frequency * i / rate + c.phaseDegrees * M_PI / 180.0);
            frames.push_back(static_cast<float>(v));
            frames.push_back(static_cast<float>(v));
        }
        const LoudnessResults r = loudnesstest::MeasureFrames(frames, rate, 2);
        const double dbtp = AmplitudeToDb(r.truePeakMax);
        EXPECT_LE(dbtp, c.peakDb + 0.2);
        EXPECT_GE(dbtp, c.peakDb - 0.4);
        ASSERT_EQ(r.channels.size(), 2u);
        EXPECT_LE(r.channels[0].samplePeakMax, r.channels[0].truePeakMax + 1e-6f);
    }
}
} // namespace
} // namespace halmora
