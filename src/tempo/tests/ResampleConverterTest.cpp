#include "tempo/ResampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace halmora
{
namespace
{
std::vector<float> StereoTone(int32_t frames, double cycles, float amplitude)
{
    std::vector<float> v(2 * static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        v[2 * static_cast<size_t>(i)] = v[2 * static_cast<size_t>(i) + 1] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles * i));
    return v;
}

TEST(ResampleConverter, QualityAndFlagTables)
{
    const int32_t byQuality[] = {0, 0, 32, 64, 256, 1024, 1024};
    for (int32_t q = 0; q <= 6; ++q)
        EXPECT_EQ(ResampleHalfLengthOfQuality(q), byQuality[q]) << q;
    EXPECT_EQ(ResampleHalfLengthOfFlags(0xF0000), 1024);
    EXPECT_EQ(ResampleHalfLengthOfFlags(0x40000), 256);
    EXPECT_EQ(ResampleHalfLengthOfFlags(0x20000), 64);
    EXPECT_EQ(ResampleHalfLengthOfFlags(0x10000), 32);
    EXPECT_EQ(ResampleHalfLengthOfFlags(0), 64);
}

// One block gives about (N - half length) x ratio frames; the flush gives the rest, so the
// whole stream comes out.
TEST(ResampleConverter, OneBlockThenTheFlushGiveTheWholeStream)
{
    for (const int32_t quality : {3, 4, 5})
    {
        ResampleInfo info;
        info.sourceRate = 48000;
        info.targetRate = 44100;
        info.halfLength = ResampleHalfLengthOfQuality(quality);
        ResampleBuffers buffers;
        buffers.inputCapacity = 8192;
        ASSERT_TRUE(InitResampler(&info, &buffers, false));
        const std::vector<float> in = StereoTone(8192, 0.01, 0.5f);
        ASSERT_TRUE(ResampleBlock(8192, in.data(), buffers.floatOut, nullptr, nullptr, false, &info));
        const int32_t first = info.framesOut;
        EXPECT_NEAR(first, (8192 - info.halfLength) * info.ratio, 2.0) << quality;
        ASSERT_TRUE(FlushResampler(buffers.floatOut, nullptr, false, &info));
        EXPECT_NEAR(first + info.framesOut, 8192 * info.ratio, 1.0) << quality;
        // Blocks beyond the capacity are refused instead of overrunning the history.
        std::vector<float> big(2 * 9000, 0.0f);
        EXPECT_FALSE(ResampleBlock(9000, big.data(), buffers.floatOut, nullptr, nullptr, false, &info));
        EXPECT_EQ(info.framesOut, 0);
        FreeResampler(&info, &buffers);
        FreeResampler(&info, &buffers);
    }
}

TEST(ResampleConverter, BounceInterfaceFloatAnd16Bit)
{
    ASSERT_TRUE(InitBounceResampler(44100, 48000, 4096, 0x20000));
    EXPECT_EQ(GlobalResampleInfo().halfLength, 64);
    const std::vector<float> in = StereoTone(4096, 0.02, 0.5f);
    std::vector<float> out(2 * 6000);
    int64_t frames = 0;
    for (int32_t block = 0; block < 4; ++block)
        frames += ResampleBounceBlockFloat(in.data(), out.data(), 8192) / 8;
    frames += FlushBounceResamplerFloat(out.data()) / 8;
    EXPECT_NEAR(static_cast<double>(frames), 4 * 4096 * 48000.0 / 44100.0, 1.0);
    EXPECT_EQ(ResampleBounceBlockFloat(in.data(), out.data(), 2 * 4097), 0);

    std::vector<int16_t> in16(2 * 4096, 1000), out16(2 * 6000);
    const int32_t bytes = ResampleBounceBlock16(in16.data(), out16.data(), 8192, nullptr, nullptr);
    ASSERT_GT(bytes, 0);
    // A constant 1000 comes out at 0.98 x 1000 (scaled to float and back).
    EXPECT_NEAR(out16[static_cast<size_t>(bytes / 2 - 2)], 980, 2);
    FreeBounceResampler();
    EXPECT_EQ(ResampleBounceBlockFloat(in.data(), out.data(), 8), 0);
}
// Every block capacity the bounce may pass (from a small "StudioBuffer" to the usual one) with
// every quality of the option flags, up and down: the blocks and the flush stay inside the
// buffers (the sanitizer build watches them) and the whole stream comes out, in float and in
// 16 bits. A flush whose half length exceeds a small capacity once wrote past the history.
TEST(ResampleConverter, EveryCapacityAndQualityStaysInItsBuffers)
{
    struct Rates
    {
        int32_t source, target;
    };
    for (const int32_t capacity : {64, 100, 512, 1021, 4096})
        for (const uint32_t flags : {0u, 0x10000u, 0x20000u, 0x40000u, 0x80000u})
            for (const Rates rates : {Rates{48000, 44100}, Rates{44100, 96000}, Rates{96000, 22050}})
                for (const bool sixteenBit : {false, true})
                {
                    SCOPED_TRACE(::testing::Message() << "capacity " << capacity << " flags " << std::hex << flags
                                                      << std::dec << " " << rates.source << "->" << rates.target
                                                      << (sixteenBit ? " 16-bit" : " float"));
                    ASSERT_TRUE(InitBounceResampler(rates.source, rates.target, capacity, flags));
                    const auto outFrames = static_cast<size_t>(GlobalResampleBuffers().outputFrames);
                    ASSERT_GT(outFrames, 0u);
                    const std::vector<float> in = StereoTone(capacity, 0.01, 0.5f);
                    std::vector<int16_t> in16(in.size());
                    for (size_t i = 0; i < in.size(); ++i)
                        in16[i] = static_cast<int16_t>(in[i] * 20000.0f);
                    std::vector<float> out(2 * outFrames);
                    std::vector<int16_t> out16(2 * outFrames);
                    constexpr int32_t kBlocks = 3;
                    int64_t frames = 0;
                    for (int32_t block = 0; block < kBlocks; ++block)
                        frames += sixteenBit ? ResampleBounceBlock16(in16.data(), out16.data(), 2 * capacity, nullptr,
                                                                     nullptr) / 4
                                             : ResampleBounceBlockFloat(in.data(), out.data(), 2 * capacity) / 8;
                    frames += sixteenBit ? FlushBounceResampler16(out16.data(), nullptr, nullptr) / 4
                                         : FlushBounceResamplerFloat(out.data()) / 8;
                    const double ratio = static_cast<double>(rates.target) / rates.source;
                    EXPECT_NEAR(static_cast<double>(frames), kBlocks * capacity * ratio, 2.0);
                    FreeBounceResampler();
                }
}
} // namespace
} // namespace halmora
