#include "playback/MixBuffer.h"

#include "EngineFormatGuard.h"
#include "dsp/EngineFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace halmora;

namespace
{
// One row of the flag matrix: the destination after mixing two frames of kSource (stereo) or
// kMono (mono) into kStart, in 16-bit units; float resolution uses value / 32768.
struct MixCase
{
    const char* name;
    uint32_t flags;
    float gain;
    bool monoSource;
    std::vector<int32_t> expected; // 4 values, or 2 for a mono destination
};

const int32_t kSource[4] = {1000, -2000, 3000, 4000};
const int32_t kMono[2] = {600, -800};
const int32_t kStart[4] = {100, 200, -300, 400};

const MixCase kMixCases[] = {
    {"replace unity copies", MixReplace, 1.0f + 5e-7f, false, {1000, -2000, 3000, 4000}},
    {"replace half ignores old content", MixReplace, 0.5f, false, {500, -1000, 1500, 2000}},
    {"add unity", 0, 1.0f, false, {1100, -1800, 2700, 4400}},
    {"add half", 0, 0.5f, false, {600, -800, 1200, 2400}},
    {"invert replace", MixReplace | MixInvert, 1.0f, false, {-1000, 2000, -3000, -4000}},
    {"mono to left replace", MixReplace | MixMonoToLeft, 1.0f, true, {600, 0, -800, 0}},
    {"mono to right replace clears left", MixReplace | MixMonoToRight, 1.0f, true, {0, 600, 0, -800}},
    {"mono to both add half", MixMonoToBoth, 0.5f, true, {400, 500, -700, 0}},
    {"mono to left add", MixMonoToLeft, 1.0f, true, {700, 200, -1100, 400}},
    {"stereo to mono replace", MixReplace | MixStereoToMono, 1.0f, false, {-500, 3500}},
    {"stereo to mono add", MixStereoToMono, 1.0f, false, {-400, 3700}},
    {"left to mono replace", MixReplace | MixLeftToMono, 0.5f, false, {500, 1500}},
    {"value count with mono source does nothing", MixValueCount | MixMonoToLeft, 1.0f, true,
     {100, 200, -300, 400}},
};

class MixFlagMatrix : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(MixFlagMatrix, EveryShapeInBothResolutions)
{
    const int32_t format = GetParam();
    EngineFormatGuard guard(format);
    for (const MixCase& c : kMixCases)
    {
        SCOPED_TRACE(c.name);
        const int32_t* src = c.monoSource ? kMono : kSource;
        const int srcCount = c.monoSource ? 2 : 4;
        std::vector<int32_t> got(4);
        if (format == kEngineFloat)
        {
            float s[4], d[4];
            for (int i = 0; i < srcCount; ++i) s[i] = src[i] / 32768.0f;
            for (int i = 0; i < 4; ++i) d[i] = kStart[i] / 32768.0f;
            MixSampleBuffer(d, s, 0, 2, 0, c.flags, c.gain);
            for (int i = 0; i < 4; ++i) got[i] = static_cast<int32_t>(std::lround(d[i] * 32768.0f));
        }
        else
        {
            int16_t s[4], d[4];
            for (int i = 0; i < srcCount; ++i) s[i] = static_cast<int16_t>(src[i]);
            for (int i = 0; i < 4; ++i) d[i] = static_cast<int16_t>(kStart[i]);
            MixSampleBuffer(d, s, 0, 2, 0, c.flags, c.gain);
            for (int i = 0; i < 4; ++i) got[i] = d[i];
        }
        got.resize(c.expected.size());
        EXPECT_EQ(got, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MixFlagMatrix, ::testing::Values(kEngineFloat, kEngine16Bit));

TEST(MixSampleBuffer, OffsetsApplyInFramesUnlessSuppressed)
{
    EngineFormatGuard guard(kEngineFloat);
    const float src[6] = {1, 2, 3, 4, 5, 6};
    float dst[6] = {};
    MixSampleBuffer(dst, src, 1, 2, 0, MixReplace, 1.0f);
    EXPECT_EQ(std::vector<float>(dst, dst + 6), (std::vector<float>{0, 0, 3, 4, 5, 6}));

    float dst2[6] = {};
    MixSampleBuffer(dst2, src, 1, 1, 0, MixReplace | MixNoSrcOffset, 1.0f);
    EXPECT_EQ(std::vector<float>(dst2, dst2 + 6), (std::vector<float>{0, 0, 1, 2, 0, 0}));

    // A mono source is read from its own frame offset, a folded destination is written at it.
    const float mono[3] = {7, 8, 9};
    float dst3[6] = {};
    MixSampleBuffer(dst3, mono, 2, 1, 0, MixReplace | MixMonoToBoth, 1.0f);
    EXPECT_EQ(std::vector<float>(dst3, dst3 + 6), (std::vector<float>{0, 0, 0, 0, 9, 9}));
    float folded[3] = {};
    MixSampleBuffer(folded, src, 1, 2, 0, MixReplace | MixLeftToMono, 1.0f);
    EXPECT_EQ(std::vector<float>(folded, folded + 3), (std::vector<float>{0, 3, 5}));
}

TEST(MixSampleBuffer, IgnoresSameBufferAndEmptyCounts)
{
    EngineFormatGuard guard(kEngineFloat);
    float buf[4] = {1, 2, 3, 4};
    MixSampleBuffer(buf, buf, 0, 2, 0, 0, 1.0f);
    MixSampleBuffer(buf, buf + 2, 0, 0, 0, MixReplace, 1.0f);
    MixSampleBuffer(buf, nullptr, 0, 2, 0, MixReplace, 1.0f);
    EXPECT_EQ(std::vector<float>(buf, buf + 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST(MixSampleBuffer, SixteenBitSumsSaturateAndScaledOverflowsAreCounted)
{
    EngineFormatGuard guard(kEngine16Bit);
    const int16_t src[4] = {30000, -30000, 20000, -20000};
    int16_t dst[4] = {10000, -10000, 10000, -10000};
    MixSampleBuffer(dst, src, 0, 2, 0, 0, 1.0f);
    EXPECT_EQ(std::vector<int16_t>(dst, dst + 4), (std::vector<int16_t>{32767, -32768, 30000, -30000}));

    // Mono sources saturate too instead of wrapping around.
    const int16_t mono[1] = {30000};
    int16_t both[2] = {10000, -10000};
    MixSampleBuffer(both, mono, 0, 1, 0, MixMonoToBoth, 1.0f);
    EXPECT_EQ(both[0], 32767);
    EXPECT_EQ(both[1], 20000);

    const int32_t before = GetClipCounters().mix.load();
    int16_t scaled[4] = {10000, -10000, 0, 0};
    MixSampleBuffer(scaled, src, 0, 2, 0, 0, 2.0f);
    EXPECT_EQ(std::vector<int16_t>(scaled, scaled + 4), (std::vector<int16_t>{32767, -32768, 32767, -32768}));
    EXPECT_EQ(GetClipCounters().mix.load() - before, 4);
    int16_t quiet[4] = {};
    EXPECT_EQ(CountClips16(quiet, src, 2, 0.5f), 0);
}

TEST(MixChannelBufferInto, ShortChannelBufferZeroesTheRestOfAnEmptyDestination)
{
    EngineFormatGuard guard(kEngineFloat);
    std::vector<float> channel(2 * 300, 0.25f);
    std::vector<float> dst(2 * 520, 9.0f);
    int32_t filled = 0;
    EXPECT_EQ(MixChannelBufferInto(false, dst.data(), 8, 512, &filled, channel.data(), 300), 300);
    EXPECT_EQ(filled, 512);
    EXPECT_EQ(dst[15], 9.0f);
    EXPECT_EQ(dst[16], 0.25f);
    EXPECT_EQ(dst[16 + 599], 0.25f);
    EXPECT_EQ(dst[16 + 600], 0.0f);
    EXPECT_EQ(dst[16 + 1023], 0.0f);

    // A second call adds and leaves the filled count alone.
    EXPECT_EQ(MixChannelBufferInto(false, dst.data(), 8, 512, &filled, channel.data(), 300), 300);
    EXPECT_EQ(dst[16], 0.5f);
    EXPECT_EQ(filled, 512);
    EXPECT_EQ(MixChannelBufferInto(false, dst.data(), 8, 512, &filled, nullptr, 300), 0);
}

TEST(SilenceTests, ThresholdsFollowTheExponent)
{
    const float tiny32 = std::ldexp(1.0f, -32);
    const float tiny40 = std::ldexp(1.0f, -40);
    const float block[4] = {0.0f, -tiny32, tiny32, 0.0f};
    ChooseEngineSilenceThreshold(-180);
    EXPECT_TRUE(IsBufferSilentEngine(block, 4, 0));
    ChooseEngineSilenceThreshold(1);
    EXPECT_FALSE(IsBufferSilentEngine(block, 4, 0));
    const float block40[2] = {tiny40, 0.0f};
    EXPECT_FALSE(IsBufferSilentEngine(block40, 2, 0));

    // The bounce test: below 2^-15 is silent; the stride skips values.
    const float strided[4] = {std::ldexp(1.0f, -16), 0.5f, 0.0f, 0.5f};
    EXPECT_TRUE(IsBlockSilent(strided, 2, 1));
    EXPECT_FALSE(IsBlockSilent(strided, 2, 0));

    EngineFormatGuard guard(kEngine16Bit);
    const int16_t pcm[4] = {0, 0, 0, 1};
    EXPECT_TRUE(IsBlockSilentEngine(pcm, 2, 1, 0));
    EXPECT_FALSE(IsBlockSilentEngine(pcm, 2, 2, 0));
    EXPECT_FALSE(IsBlockSilentEngine(pcm, 1, 1, 0));
}

TEST(SilenceTests, TrackInputsUseTheShortestValidCount)
{
    ChooseEngineSilenceThreshold(1);
    const float quietThenLoud[4] = {0, 0, 0, 0.5f};
    const float quiet[4] = {};
    const ChannelBufferView views[] = {{quiet, 4}, {quietThenLoud, 3}, {nullptr, 4}};
    EXPECT_TRUE(AreTrackInputsSilent(views, 3, 4));
    const ChannelBufferView loud[] = {{quietThenLoud, 4}};
    EXPECT_FALSE(AreTrackInputsSilent(loud, 1, 4));
}

TEST(ScaleBlock, UnityLeavesTheBufferAndZeroClearsIt)
{
    {
        EngineFormatGuard guard(kEngineFloat);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        float buf[4] = {0.5f, nan, -0.25f, 1.0f};
        ScaleBlock(buf, 0, 4, 65535);
        EXPECT_TRUE(std::isnan(buf[1]));
        ScaleBlock(buf, 2, 2, 32767);
        EXPECT_NEAR(buf[2], -0.125f, 1e-5f);
        ScaleBlock(buf, 0, 4, 0);
        EXPECT_EQ(std::vector<float>(buf, buf + 4), (std::vector<float>{0, 0, 0, 0}));
    }
    EngineFormatGuard guard(kEngine16Bit);
    int16_t pcm[3] = {32767, -32768, 1000};
    ScaleBlock(pcm, 0, 3, 65535);
    EXPECT_EQ(pcm[1], -32768);
    ScaleBlock(pcm, 0, 3, 0);
    EXPECT_EQ(std::vector<int16_t>(pcm, pcm + 3), (std::vector<int16_t>{0, 0, 0}));
}

TEST(CleanFloatBlock, CleansEveryBadValueOfTheBlock)
{
    std::vector<float> block(64, 0.5f);
    block[3] = 0.0f;
    block[40] = std::numeric_limits<float>::quiet_NaN();
    block[41] = -std::numeric_limits<float>::infinity();
    block[42] = std::ldexp(1.0f, -50);
    block[43] = std::numeric_limits<float>::denorm_min();
    uint32_t otherNan = 0x7FA12345u;
    std::memcpy(&block[44], &otherNan, 4);
    EXPECT_EQ(CleanFloatBlock(block.data(), 64, 1), 6);
    for (int i = 40; i <= 44; ++i) EXPECT_EQ(block[i], 0.0f) << i;
    EXPECT_EQ(block[45], 0.5f);
    block[1] = std::numeric_limits<float>::infinity();
    // Stride 2 looks at one side only.
    EXPECT_EQ(CleanFloatBlock(block.data(), 32, 2), 3); // the zeros at 40, 42 and 44
    EXPECT_EQ(block[1], std::numeric_limits<float>::infinity());
}

TEST(BufferKernels, SixteenBitBalanceInversionAndReversal)
{
    int16_t pcm[4] = {1000, 1000, -32768, 32767};
    ApplyBalance16(pcm, 2, 0.0f);
    EXPECT_EQ(pcm[0], 599);
    EXPECT_EQ(pcm[1], 599);
    int16_t hard[2] = {1000, 1000};
    ApplyBalance16(hard, 1, 1.0f);
    EXPECT_EQ(hard[0], 0);
    EXPECT_EQ(hard[1], 999);

    EngineFormatGuard guard(kEngine16Bit);
    int16_t inv[2] = {-32768, 5};
    InvertBlock(inv, 0, 2);
    EXPECT_EQ(inv[0], 32767);
    EXPECT_EQ(inv[1], -5);

    // Packed 24-bit stereo: frames of six bytes keep their byte order.
    uint8_t frames[18];
    for (int i = 0; i < 18; ++i) frames[i] = static_cast<uint8_t>(i);
    ReverseSamples(4, frames, 3, 2);
    EXPECT_EQ(frames[0], 12);
    EXPECT_EQ(frames[5], 17);
    EXPECT_EQ(frames[6], 6);
    EXPECT_EQ(frames[17], 5);
    int16_t span[6] = {1, 2, 3, 4, 5, 6};
    ReverseRenderedSpan(span, 1, 2, 2);
    EXPECT_EQ(std::vector<int16_t>(span, span + 6), (std::vector<int16_t>{1, 2, 5, 6, 3, 4}));
}
} // namespace

namespace
{
TEST(BufferKernels, SaturatingAddStepsTheDestinationByStride)
{
    const int16_t src[4] = {30000, 1, -30000, 2};
    int16_t dst[8] = {10000, 0, 5, 5, -10000, 0, 5, 5};
    AddSaturating16(dst, src, 4, 2); // two pairs into frames 0 and 2
    EXPECT_EQ(std::vector<int16_t>(dst, dst + 8), (std::vector<int16_t>{32767, 1, 5, 5, -32768, 2, 5, 5}));
}

TEST(RenderThreadFloatMode, FlushesDenormalsUntilRestored)
{
    volatile float tiny = 1e-30f;
    volatile float scale = 1e-10f;
    const uint32_t previous = EnterRenderThreadFloatMode();
#if defined(__x86_64__)
    EXPECT_EQ(tiny * scale, 0.0f);
#endif
    RestoreRenderThreadFloatMode(previous);
    EXPECT_NE(tiny * scale, 0.0f);
}
} // namespace
