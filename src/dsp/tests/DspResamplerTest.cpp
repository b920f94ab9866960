#include "dsp/DspResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace halmora
{
namespace
{
std::vector<float> Tone(int64_t frames, double cyclesPerFrame, int32_t channels, float amplitude = 0.5f)
{
    std::vector<float> v(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            v[static_cast<size_t>(i * channels + c)] =
                amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * cyclesPerFrame * i + c));
    return v;
}

// Converts everything with fixed input in blocks, collecting every output frame.
std::vector<float> ConvertInBlocks(DspResampler& c, const std::vector<float>& in, int32_t channels, int32_t block,
                                   double ratio, int32_t maxOut = 1 << 20)
{
    std::vector<float> out;
    std::vector<float> dst(static_cast<size_t>(1 << 21) * channels);
    const auto frames = static_cast<int64_t>(in.size()) / channels;
    for (int64_t at = 0; at < frames; at += block)
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(block, frames - at));
        const int32_t got = DspResampler_Process(&c, in.data() + at * channels, dst.data(), n, maxOut, channels == 1, ratio);
        out.insert(out.end(), dst.begin(), dst.begin() + got * channels);
    }
    while (DspResampler_PendingFrames(&c) > 0)
    {
        const int32_t got = DspResampler_Process(&c, in.data(), dst.data(), 0, maxOut, channels == 1, ratio);
        out.insert(out.end(), dst.begin(), dst.begin() + got * channels);
    }
    return out;
}

// The amplitude in dB and the phase of a sine of known frequency in a window of the signal.
void SineFit(const float* x, int32_t n, double omega, double* db, double* phase)
{
    double c = 0.0, s = 0.0;
    for (int32_t i = 0; i < n; ++i)
    {
        c += x[i] * std::cos(omega * i);
        s += x[i] * std::sin(omega * i);
    }
    if (db)
        *db = 20.0 * std::log10(2.0 * std::hypot(c, s) / n);
    if (phase)
        *phase = std::atan2(c, s);
}

TEST(DspResampler, RatioOneIsTheUpsamplerFilterDelayedByTwoSamples)
{
    DspResampler c;
    DspResampler_Init(&c, false, false, false);
    const std::vector<float> in = Tone(400, 0.013, 1);
    std::vector<float> out(1000);
    const int32_t got = DspResampler_Process(&c, in.data(), out.data(), 400, 1000, true, 1.0);
    ASSERT_EQ(got, 400);
    EXPECT_EQ(c.pre[0].active, 0);
    EXPECT_EQ(c.post[0].active, 0);
    // Reference: the input stuffed with two zeros and scaled by 3, through the two sections in
    // double precision; output k is up-sampled sample 3k - 2.
    const double taps[2][6] = {{0.00534168724f, 0.00970013533f, 0.00534168724f, 1, -1.29223847f, 0.45737648f},
                               {1, 1.12973559f, 1, 1, -1.36149144f, 0.752277792f}};
    std::vector<double> up(1200, 0.0);
    for (int32_t i = 0; i < 400; ++i)
        up[static_cast<size_t>(3 * i)] = 3.0 * in[static_cast<size_t>(i)];
    for (const auto& t : taps)
    {
        double z1 = 0.0, z2 = 0.0;
        for (double& x : up)
        {
            const double y = t[0] * x + z1;
            z1 = t[1] * x - t[4] * y + z2;
            z2 = t[2] * x - t[5] * y;
            x = y;
        }
    }
    EXPECT_EQ(out[0], 0.0f);
    for (int32_t k = 1; k < 400; ++k)
        ASSERT_NEAR(out[static_cast<size_t>(k)], up[static_cast<size_t>(3 * k - 2)], 1e-6) << k;
}

TEST(DspResampler, PreFilterCutsAtHalfTheOutputRate)
{
    const double down = 48000.0 / 44100.0;
    DspLowpassStage stage;
    stage.sections = 4;
    stage.threshold = 0.05f;
    DspLowpassStage_Init(&stage);
    std::vector<float> tone = Tone(48000, 22050.0 / 48000.0, 1, 1.0f);
    EXPECT_TRUE(DspLowpassStage_Process(tone.data(), 48000, down, &stage));
    double db = 0.0;
    SineFit(tone.data() + 24000, 24000, 2.0 * std::numbers::pi * 22050.0 / 48000.0, &db, nullptr);
    EXPECT_NEAR(db, -12.04, 0.05); // four sections of -3 dB each at the cutoff

    DspResampler c;
    DspResampler_Init(&c, true, false, false);
    std::vector<float> out(50000);
    DspResampler_Process(&c, tone.data(), out.data(), 4800, 50000, true, down);
    EXPECT_EQ(c.pre[0].active, 1);
    EXPECT_EQ(c.post[0].active, 0);
    EXPECT_NEAR(c.pre[0].designedRatio, down, 1e-6);
    DspResampler up;
    DspResampler_Init(&up, true, false, false);
    DspResampler_Process(&up, tone.data(), out.data(), 4800, 50000, true, 1.0 / down);
    EXPECT_EQ(up.pre[0].active, 0);
    EXPECT_EQ(up.post[0].active, 1);
}

// A block of zeros after a tone rings the filters out before they bypass; the stream through
// silence and back equals the same stream converted in one block.
TEST(DspResampler, SilenceRingsOutBypassesAndResumes)
{
    std::vector<float> stream = Tone(4096, 1000.0 / 48000.0, 2);
    stream.resize(stream.size() + 2 * 48128, 0.0f); // whole blocks of 512
    const std::vector<float> again = Tone(4096, 1000.0 / 48000.0, 2);
    stream.insert(stream.end(), again.begin(), again.end());
    const double ratio = 48000.0 / 44100.0;

    DspResampler whole;
    DspResampler_Init(&whole, true, false, false);
    const std::vector<float> expected = ConvertInBlocks(whole, stream, 2, static_cast<int32_t>(stream.size() / 2), ratio);

    DspResampler blocks;
    DspResampler_Init(&blocks, true, false, false);
    std::vector<float> got;
    std::vector<float> dst(1 << 16);
    bool bypassed = false;
    for (size_t at = 0; at < stream.size(); at += 2 * 512)
    {
        const int32_t n = DspResampler_Process(&blocks, stream.data() + at, dst.data(), 512, 1 << 15, false, ratio);
        got.insert(got.end(), dst.begin(), dst.begin() + 2 * n);
        bypassed = bypassed || (blocks.up[0].silent && blocks.pre[0].bypass && blocks.post[1].bypass);
    }
    EXPECT_TRUE(bypassed);
    EXPECT_EQ(blocks.up[0].silent, 0);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], expected[i], 1e-6) << i;
}

TEST(DspResampler, SmallRatioChangeGlidesWithoutRedesign)
{
    DspResampler c;
    DspResampler_Init(&c, false, false, false);
    const std::vector<float> in = Tone(1000, 0.01, 1);
    std::vector<float> out(4000);
    DspResampler_Process(&c, in.data(), out.data(), 1000, 4000, true, 1.0);
    const int32_t n = DspResampler_Process(&c, in.data(), out.data(), 1000, 4000, true, 1.02);
    EXPECT_EQ(c.pre[0].designedRatio, 1.0f);
    EXPECT_EQ(c.up[0].glideLeft, 0);
    EXPECT_DOUBLE_EQ(c.up[0].step, 3.0 * 1.02);
    EXPECT_NEAR(n, 1000 / 1.01, 3);
    EXPECT_EQ(DspResampler_Process(&c, in.data(), out.data(), 1000, 4000, true, 0.01), 0);
}

// Output the caller has no room for is kept, never dropped.
TEST(DspResampler, OutputBeyondMaxOutComesWithTheNextCall)
{
    const std::vector<float> in = Tone(20000, 0.02, 2);
    DspResampler a, b;
    DspResampler_Init(&a, true, false, false);
    DspResampler_Init(&b, true, false, false);
    const std::vector<float> free = ConvertInBlocks(a, in, 2, 1000, 0.5);
    const std::vector<float> tight = ConvertInBlocks(b, in, 2, 1000, 0.5, 700);
    EXPECT_EQ(tight, free);
    EXPECT_NEAR(static_cast<double>(free.size()) / 2, 40000.0, 4.0);
}

// Fixed output delivers exactly the frames asked for; its outputs are those of the fixed-input
// run over the same stream (no frames dropped or repeated at block edges), mono and stereo, and
// the input it takes follows the ratio.
TEST(DspResampler, ProcessToCountIsExactAndFollowsTheRatio)
{
    const double ratio = 44100.0 / 48000.0;
    const std::vector<float> in = Tone(100000, 0.011, 2);
    const std::vector<float> mono = Tone(3700000, 0.011, 1);
    DspResampler reference;
    DspResampler_Init(&reference, false, false, false);
    const std::vector<float> expected = ConvertInBlocks(reference, mono, 1, 4096, ratio);

    DspResampler m, s;
    DspResampler_Init(&m, false, false, false);
    DspResampler_Init(&s, false, false, false);
    ASSERT_TRUE(DspResampler_Reserve(&m, 64, ratio));
    const int32_t frames = 4;
    const int64_t blocks = 1000000;
    int64_t takenMono = 0, takenStereo = 0;
    float dst[2 * 4];
    for (int64_t b = 0; b < blocks; ++b)
    {
        takenMono += DspResampler_ProcessToCount(&m, mono.data() + takenMono, dst, frames, true, ratio);
        for (int32_t k = 0; k < frames; ++k)
            ASSERT_NEAR(dst[k], expected[static_cast<size_t>(b * frames + k)], 1e-6) << b;
        if (b < 20000)
        {
            takenStereo += DspResampler_ProcessToCount(&s, in.data() + 2 * takenStereo, dst, frames, false, ratio);
            for (int32_t k = 0; k < frames; ++k)
                ASSERT_NEAR(dst[2 * k], expected[static_cast<size_t>(b * frames + k)], 1e-6) << b;
        }
    }
    const double ideal = static_cast<double>(blocks * frames) * ratio;
    EXPECT_LE(std::fabs(static_cast<double>(takenMono - m.up[0].stashCount) - ideal), 2.0);
}

// Positions stay exact over more than 2^24 outputs: the phase of a converted tone at the end
// follows from the phase at the start.
TEST(DspResampler, PositionsStayExactBeyondTwoToTheTwentyFourOutputs)
{
    const double ratio = 48000.0 / 44100.0;
    const double cycles = 1000.0 / 48000.0;
    const double omegaOut = 2.0 * std::numbers::pi * cycles * ratio;
    DspResampler c;
    DspResampler_Init(&c, false, false, false);
    const int32_t block = 1 << 16;
    std::vector<float> in(block), out(static_cast<size_t>(block));
    int64_t inputs = 0, outputs = 0;
    const int32_t window = 4410;
    std::vector<float> first, last;
    const int64_t lastStart = (int64_t{1} << 24) + 5;
    while (outputs < lastStart + window)
    {
        for (int32_t i = 0; i < block; ++i)
            in[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * cycles * static_cast<double>(inputs + i)));
        inputs += block;
        const int32_t n = DspResampler_Process(&c, in.data(), out.data(), block, block, true, ratio);
        for (int32_t k = 0; k < n; ++k)
        {
            const int64_t index = outputs + k;
            if (index >= 10000 && index < 10000 + window)
                first.push_back(out[static_cast<size_t>(k)]);
            if (index >= lastStart && index < lastStart + window)
                last.push_back(out[static_cast<size_t>(k)]);
        }
        outputs += n;
    }
    ASSERT_EQ(first.size(), static_cast<size_t>(window));
    ASSERT_EQ(last.size(), static_cast<size_t>(window));
    double p0 = 0.0, p1 = 0.0, db = 0.0;
    SineFit(first.data(), window, omegaOut, nullptr, &p0);
    SineFit(last.data(), window, omegaOut, &db, &p1);
    double expected = std::fmod(p0 + omegaOut * static_cast<double>(lastStart - 10000), 2.0 * std::numbers::pi);
    double error = std::remainder(p1 - expected, 2.0 * std::numbers::pi);
    EXPECT_LT(std::fabs(error), 1e-3);
    EXPECT_NEAR(db, 20.0 * std::log10(0.5), 0.1);
}
} // namespace
} // namespace halmora
