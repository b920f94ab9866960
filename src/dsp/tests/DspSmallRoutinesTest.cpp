// Windows, arrays, integer routines, dynamics coefficients, spectral and grain routines.
#include "dsp/DspArrays.h"
#include "dsp/DspFFT.h"
#include "dsp/DspGrain.h"
#include "dsp/DspSpectral.h"
#include "dsp/DspWindows.h"
#include "dsp/DynamicsParams.h"
#include "model/base/Memory.h"
#include "model/records/LeakCheck.h"
#include "model/store/SampleCancel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace halmora
{
namespace
{
std::vector<float> Window(int32_t n, int32_t type, bool periodic)
{
    std::vector<float> w(static_cast<size_t>(std::max(n, 1)), -7.0f);
    DspMakeWindow(w.data(), n, type, periodic, nullptr);
    return w;
}

void ExpectValues(const std::vector<float>& got, std::initializer_list<float> expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    size_t i = 0;
    for (const float e : expected)
        EXPECT_NEAR(got[i++], e, 1e-6) << what << " at " << i - 1;
}

TEST(DspWindows, KnownValues)
{
    ExpectValues(Window(4, kDspWindowHann, true), {0.0f, 0.5f, 1.0f, 0.5f}, "periodic Hann 4");
    ExpectValues(Window(5, kDspWindowHann, false), {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}, "symmetric Hann 5");
    ExpectValues(Window(4, kDspWindowTriangle, true), {0.0f, 0.5f, 1.0f, 0.5f}, "periodic triangle 4");
    ExpectValues(Window(5, kDspWindowTriangle, false), {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}, "symmetric triangle 5");
    ExpectValues(Window(4, kDspWindowTriangle, false), {0.0f, 2.0f / 3, 2.0f / 3, 0.0f}, "symmetric triangle 4");
    EXPECT_EQ(Window(9, kDspWindowTriangle, false), Window(9, kDspWindowTriangle2, false));
    const std::vector<float> bohman = Window(8, kDspWindowBohman, true);
    EXPECT_NEAR(bohman[0], 0.0f, 1e-6);
    EXPECT_NEAR(bohman[4], 1.0f, 1e-6);
    const std::vector<float> rootBlackman = Window(16, kDspWindowBlackmanRoot, false);
    EXPECT_EQ(rootBlackman[0], 0.0f); // the base is a tiny negative number there
    for (const float v : rootBlackman)
        EXPECT_TRUE(v >= 0.0f && !std::isnan(v));
    const std::vector<float> hann = Window(16, kDspWindowHann, true), root = Window(16, kDspWindowHannRoot, true);
    for (size_t i = 0; i < hann.size(); ++i)
        EXPECT_NEAR(root[i] * root[i], hann[i], 1e-6);
}

TEST(DspWindows, NoneUnknownAndEmptyWriteNothingButTheGain)
{
    for (const int32_t type : {int32_t{kDspWindowNone}, 14, 200, -1})
        for (const float v : Window(6, type, true))
            EXPECT_EQ(v, -7.0f) << type;
    float gain = 0.0f;
    float value = -7.0f;
    DspMakeWindow(&value, 0, kDspWindowHann, true, &gain);
    EXPECT_EQ(value, -7.0f);
    EXPECT_TRUE(std::isinf(gain));
    DspMakeWindow(&value, 1, kDspWindowHann, false, &gain); // one value, no division by zero
    EXPECT_FALSE(std::isnan(value));
    EXPECT_EQ(gain, 4.0f);

    float bell[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    DspMakeHammingBell(bell + 2, 0);
    EXPECT_EQ(bell[2], 1.0f);
    EXPECT_EQ(bell[1], -1.0f);
    DspMakeHammingBell(bell + 2, 2);
    EXPECT_NEAR(bell[0], 0.08f, 1e-6);
    EXPECT_NEAR(bell[4], 0.08f, 1e-6);
    EXPECT_NEAR(bell[1], 0.54f, 1e-6);
}

TEST(DspArrays, ValueIndexPairsSortEitherWayAndFree)
{
    const auto before = model::MemoryUsageSnapshot::Take();
    DspValueIndex* pairs = nullptr;
    ASSERT_TRUE(DspAllocValueIndex(&pairs, 3));
    pairs[0].value = 0.5f;
    pairs[1].value = 2.0f;
    pairs[2].value = 1.0f;
    DspSortValueIndex(pairs, 3, false);
    EXPECT_EQ(pairs[0].index, 1);
    EXPECT_EQ(pairs[1].index, 2);
    EXPECT_EQ(pairs[2].index, 0);
    DspSortValueIndex(pairs, 3, true);
    EXPECT_EQ(pairs[0].index, 0);
    EXPECT_EQ(pairs[1].index, 2);
    EXPECT_EQ(pairs[2].index, 1);
    DspFreeValueIndex(&pairs, 3);
    EXPECT_EQ(pairs, nullptr);
    EXPECT_EQ(model::MemoryUsageSnapshot::Take().bytes[26], before.bytes[26]);
    EXPECT_FALSE(DspAllocValueIndex(&pairs, 0));
}

TEST(DspArrays, GcdAndLcmOfRatesWithoutOverflowOrDivisionByZero)
{
    EXPECT_EQ(DspGcd(48000, 44100), 300);
    EXPECT_EQ(DspGcd(48000, 0), 48000);
    EXPECT_EQ(DspLcm(48000, 44100), 7056000);
    EXPECT_EQ(DspLcm(44100, 44099), int64_t{44100} * 44099);
    EXPECT_EQ(DspLcm(0, 0), 0);
    EXPECT_EQ(DspLcm(48000, 0), 0);
    EXPECT_EQ(DspLcm(int64_t{1} << 40, (int64_t{1} << 40) - 1), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(DspGcd(std::numeric_limits<int64_t>::min(), -1), -1);
}

TEST(DspDynamics, PrepareDerivesSamplesLevelsAndCoefficients)
{
    DynamicsParams p;
    p.attack = 20.0f;
    p.Prepare(0, 0, 2, true);
    EXPECT_FLOAT_EQ(p.attackSamples, 1764.0f);

    p.threshold = 0.0f;
    p.mode = 1;
    p.ratio = 2.0f;
    p.Prepare(44100, 2, 2, true);
    EXPECT_FLOAT_EQ(p.thresholdLinear, 1.0f);
    p.Prepare(44100, 2, 1, true);
    EXPECT_FLOAT_EQ(p.thresholdLinear, 32767.0f);
    EXPECT_FLOAT_EQ(p.law0, 2.0f);
    EXPECT_FLOAT_EQ(p.law1, 1.0f);
    EXPECT_FLOAT_EQ(p.law2, 0.5f);

    p.mode = 2;
    p.threshold = -6.0f;
    p.Prepare(44100, 2, 2, true);
    const float u = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    EXPECT_FLOAT_EQ(p.law0, 0.5f);
    EXPECT_FLOAT_EQ(p.law2, u);
    EXPECT_FLOAT_EQ(p.law1, u / 2.0f);

    for (const int32_t mode : {4, 6})
    {
        p.mode = mode;
        p.Prepare(44100, 2, 2, true);
        EXPECT_EQ(p.law0, 1.0f);
        EXPECT_EQ(p.law1, 1.0f);
        EXPECT_EQ(p.law2, 1.0f);
        EXPECT_FLOAT_EQ(p.kA, 0.0f);
    }

    // Without a reset the envelope the render thread runs on stays.
    p.gain = 0.25f;
    p.Prepare(48000, 2, 2, false);
    EXPECT_EQ(p.gain, 0.25f);
    p.Prepare(48000, 2, 2, true);
    EXPECT_EQ(p.gain, 1.0f);
}

TEST(DspSpectral, OwnRealFftMatchesTheTableTransform)
{
    for (const int32_t n : {2, 4, 64, 4096})
    {
        std::vector<float> impulse(static_cast<size_t>(n) + 2, 0.0f), ones(static_cast<size_t>(n) + 2, 0.0f);
        impulse[0] = 1.0f;
        std::fill(ones.begin(), ones.begin() + n, 1.0f);
        ASSERT_TRUE(DspRealFFT(impulse.data(), n));
        ASSERT_TRUE(DspRealFFT(ones.data(), n));
        for (int32_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR(impulse[static_cast<size_t>(2 * k)], 1.0f, 1e-6) << n;
            EXPECT_NEAR(impulse[static_cast<size_t>(2 * k + 1)], 0.0f, 1e-6) << n;
            EXPECT_NEAR(ones[static_cast<size_t>(2 * k)], k == 0 ? static_cast<float>(n) : 0.0f, 1e-3) << n;
        }
        std::vector<float> noise(static_cast<size_t>(n) + 2, 0.0f), table;
        uint32_t seed = 3;
        for (int32_t i = 0; i < n; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            noise[static_cast<size_t>(i)] = static_cast<float>(seed >> 9) / (1 << 23) - 0.5f;
        }
        table = noise;
        DspRealFFT(noise.data(), n);
        DspFFTForwardBySize(table.data(), n);
        for (int32_t k = 0; k <= n / 2; ++k)
            EXPECT_NEAR(std::hypot(noise[2 * k], noise[2 * k + 1]), std::hypot(table[2 * k], table[2 * k + 1]), 1e-3);
    }
    float odd[12] = {};
    EXPECT_FALSE(DspRealFFT(odd, 10));
}

TEST(DspSpectral, TiltCurvesAndFallingTests)
{
    std::vector<float> curve(64, -1.0f);
    EXPECT_FALSE(DspMakeTiltCurve(curve.data(), 64, 30000.0f, 44100.0f, -6.0f, 0.0f));
    EXPECT_FALSE(DspMakeTiltCurve(curve.data(), 64, 1000.0f, 44100.0f, 0.0f, 0.0f));
    EXPECT_EQ(curve[5], -1.0f);
    // Corner bin 8 of 64 at rate 64: the corner value is 10^-0.15, about half of it an octave up.
    ASSERT_TRUE(DspMakeTiltCurve(curve.data(), 64, 8.0f, 64.0f, -6.0f, 0.0f));
    EXPECT_NEAR(curve[8], std::pow(10.0, -0.15), 1e-6);
    EXPECT_NEAR(curve[16] / curve[8], std::pow(10.0, -6.0 / 20.0), 1e-5);
    EXPECT_EQ(curve[0], curve[1]);
    EXPECT_TRUE(DspIsTiltCurve(curve.data(), 64, 8.0f, 64.0f, -6.0f, 0.0f, 0.001f));
    curve[20] += 0.01f;
    EXPECT_FALSE(DspIsTiltCurve(curve.data(), 64, 8.0f, 64.0f, -6.0f, 0.0f, 0.001f));
    float single[2] = {-1.0f, -5.0f};
    ASSERT_TRUE(DspMakeTiltCurve(single, 1, 8.0f, 64.0f, -6.0f, 6.0f));
    EXPECT_NEAR(single[0], std::pow(10.0, 6.0 / 20.0), 1e-5);
    EXPECT_EQ(single[1], -5.0f); // nothing past the curve

    const float flat[3] = {3, 3, 3}, falling[4] = {3, 2, 2, 1}, bump[3] = {3, 4, 1};
    EXPECT_FALSE(DspIsFalling(flat, 3));
    EXPECT_TRUE(DspIsFalling(falling, 4));
    EXPECT_FALSE(DspIsFalling(bump, 3));
    EXPECT_FALSE(DspIsFalling(flat, 0));
}

TEST(DspSpectral, EnvelopesStayInsideTheirBuffersForAnyWidth)
{
    const int32_t n = 256;
    std::vector<float> input(static_cast<size_t>(n) + 2);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 1.0f + static_cast<float>(i % 7);
    for (const int32_t width : {-3, 0, 1, 2, 5, 40})
    {
        // A guard float after each buffer catches writes past its end.
        std::vector<float> plain(static_cast<size_t>(n / 2 + 2), -9.0f), growing(static_cast<size_t>(n + 1), -9.0f);
        DspBlockEnvelope(input.data(), plain.data(), n, width);
        DspGrowingBlockEnvelope(input.data(), growing.data(), n, width);
        EXPECT_EQ(plain.back(), -9.0f) << width;
        EXPECT_EQ(growing.back(), -9.0f) << width;
        for (int32_t i = 0; i <= n / 128; ++i)
            EXPECT_EQ(plain[static_cast<size_t>(i)], input[static_cast<size_t>(i)]) << width;
        if (width < 1)
            for (int32_t i = 0; i <= n / 2; ++i)
                EXPECT_EQ(plain[static_cast<size_t>(i)], input[static_cast<size_t>(i)]);
    }
    std::vector<float> out(input.size(), 0.0f), state(input.size(), 1.0f);
    DspSmoothEnvelope(input.data(), out.data(), state.data(), n, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(out[0], 1.0f); // rising with no rise smoothing follows the input
    EXPECT_FLOAT_EQ(state[1], 2.0f);
}

TEST(DspSpectral, IslandsOfOneAndTwoBinsAreClearedLongerOnesStay)
{
    const int32_t n = 64;
    std::vector<float> input(static_cast<size_t>(n / 2 + 2), 1e-6f), levels(input.size(), 1e-6f);
    input[5] = 1.0f;                          // one bin
    input[10] = input[11] = 1.0f;             // two bins
    input[20] = input[21] = input[22] = 1.0f; // three bins
    std::vector<float> output = input;
    DspClearSpectralIslands(input.data(), output.data(), levels.data(), n, 0.0f);
    EXPECT_EQ(output[5], 1e-5f);
    EXPECT_EQ(output[10], 1e-5f);
    EXPECT_EQ(output[11], 1e-5f);
    EXPECT_EQ(output[20], 1.0f);
    EXPECT_EQ(output[21], 1.0f);
    EXPECT_EQ(output[22], 1.0f);
}

class DspGrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DspFFTPool_Init();
        ResetSampleCancelState();
    }
    void TearDown() override
    {
        ResetSampleCancelState();
        DspFFTPool_Release();
    }
    // A stationary stereo signal (two partials and noise).
    static std::vector<float> Stationary(int32_t frames)
    {
        std::vector<float> v(2 * static_cast<size_t>(frames));
        uint32_t seed = 1;
        for (int32_t i = 0; i < frames; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = static_cast<float>(seed >> 9) / (1 << 23) - 0.5f;
            const float s = 8000.0f * std::sin(0.031f * i) + 5000.0f * std::sin(0.171f * i) + 2000.0f * noise;
            v[2 * static_cast<size_t>(i)] = s;
            v[2 * static_cast<size_t>(i) + 1] = 0.5f * s;
        }
        return v;
    }
};

TEST_F(DspGrainTest, CrossCorrelationFindsTheOffsetOfOneSignal)
{
    const std::vector<float> s = Stationary(8000);
    double match = -1.0;
    EXPECT_EQ(DspXCorrLag(s.data(), nullptr, nullptr, nullptr, 8000, 990, 1024, 1000, 1024, 2048, 1024, 1024, 1.0, &match), 10);
    EXPECT_NEAR(match, 0.0, 0.05);
    EXPECT_EQ(DspXCorrLag(s.data(), nullptr, nullptr, nullptr, 8000, 1010, 1024, 1000, 1024, 2048, 1024, 1024, 1.0, nullptr), -10);
    std::vector<int16_t> s16(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        s16[i] = static_cast<int16_t>(s[i]);
    EXPECT_EQ(DspXCorrLag(nullptr, s16.data(), nullptr, nullptr, 8000, 990, 1024, 1000, 1024, 2048, 1024, 1024, 2.0, nullptr), 5);
}

TEST_F(DspGrainTest, CrossCorrelationRefusesStartsTooCloseToTheEnd)
{
    const std::vector<float> s = Stationary(3000);
    const auto before = model::MemoryUsageSnapshot::Take();
    // 1024 frames after the start exist, the window of 2048 does not.
    EXPECT_EQ(DspXCorrLag(s.data(), nullptr, nullptr, nullptr, 3000, 1900, 1024, 1000, 1024, 2048, 1024, 2048, 1.0, nullptr), 0);
    EXPECT_EQ(DspXCorrLag(s.data(), nullptr, nullptr, nullptr, 3000, -1, 1024, 1000, 1024, 2048, 1024, 1024, 1.0, nullptr), 0);
    EXPECT_EQ(model::MemoryUsageSnapshot::Take().bytes[35], before.bytes[35]);
    // A cancel leaves the spectrum half multiplied; the call still returns and frees.
    GetSampleCancelState().continueFlag = 0;
    DspXCorrLag(s.data(), nullptr, nullptr, nullptr, 3000, 990, 1024, 1000, 1024, 2048, 1024, 1024, 1.0, nullptr);
    EXPECT_EQ(model::MemoryUsageSnapshot::Take().bytes[35], before.bytes[35]);
}

TEST_F(DspGrainTest, OverlapAddFadesBodyAndShortGrains)
{
    std::vector<float> src(2 * 20, 1.0f), dst(2 * 20, 1.0f);
    DspOverlapAddGrain(src.data(), 20, dst.data(), 0, 0, 10, 4.0f, 0, 4.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(dst[0], 1.0f);           // fade-in weight 0 added
    EXPECT_FLOAT_EQ(dst[2 * 2], 1.5f);       // 1 + 2/4
    EXPECT_FLOAT_EQ(dst[2 * 4], 1.0f);       // body overwrites
    EXPECT_FLOAT_EQ(dst[2 * 6], 2.0f);       // fade-out weight 4/4 added
    EXPECT_FLOAT_EQ(dst[2 * 9], 1.25f);
    std::vector<float> whole(2 * 20, 5.0f);
    DspOverlapAddGrain(src.data(), 20, whole.data(), 0, 0, 6, 4.0f, 1, 4.0f, 1, 0, 0);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(whole[static_cast<size_t>(i)], 1.0f) << i; // too short for its fades: copied
    EXPECT_FLOAT_EQ(whole[12], 5.0f);
    std::vector<int16_t> src16(2 * 8, 30000), dst16(2 * 8, 10000);
    DspOverlapAddGrain16(src16.data(), 8, dst16.data(), 0, 0, 8, 2.0f, 0, 0.0f, 0, 0, 0);
    EXPECT_EQ(dst16[2], 25000);
}

TEST_F(DspGrainTest, SpliceOffsetsOnSilenceAndTransients)
{
    std::vector<float> silence(4000, 0.0f);
    int32_t back = -1, forward = -1;
    DspFindSpliceOffsets(silence.data(), 1000, 1000, 2000, 0, &back, &forward);
    EXPECT_EQ(back, 0);
    std::vector<float> loud(4000, 100.0f);
    for (size_t i = 2000 + 600; i < 4000; ++i)
        loud[i] = 5000.0f; // a transient 300 frames after the splice
    DspFindSpliceOffsets(loud.data(), 1000, 1000, 2000, 0, &back, &forward);
    EXPECT_EQ(forward, 300);
    DspFindSpliceOffsets(loud.data(), 1000, 1000, 2000, 1, &back, &forward);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(forward, 0);
}

TEST_F(DspGrainTest, PhaseVocoderWithUnitScalesReproducesTheFrame)
{
    const int32_t n = 512;
    std::vector<float> frame(static_cast<size_t>(n) + 2), out(static_cast<size_t>(n) + 2);
    std::vector<float> phaseSum(n / 2 + 1, 0.0f), lastPhase(n / 2 + 1, 0.0f);
    for (int32_t i = 0; i < n; ++i)
        frame[static_cast<size_t>(i)] = std::sin(0.3f * i) + 0.25f * std::cos(1.1f * i);
    const std::vector<float> input = frame;
    DspPhaseVocoderFrame(frame.data(), out.data(), n, n / 2, n, n / 2, phaseSum.data(), lastPhase.data(), 1.0f,
                         1.0f, 1.0f, 1.0f, 3.14159265f, 6.2831853f, 0);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], input[static_cast<size_t>(i)], 1e-4) << i;
}
} // namespace
} // namespace halmora
