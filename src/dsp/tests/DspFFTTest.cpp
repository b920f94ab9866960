#include "dsp/DspFFT.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace halmora
{
namespace
{
std::vector<float> Noise(int32_t n, uint32_t seed)
{
    std::vector<float> v(static_cast<size_t>(n) + 2);
    for (int32_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        v[static_cast<size_t>(i)] = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
    }
    return v;
}

// The double-precision DFT of the same values, in the CCS layout.
std::vector<double> ReferenceSpectrum(const std::vector<float>& x, int32_t n)
{
    std::vector<double> in(x.begin(), x.begin() + n);
    std::vector<double> out(static_cast<size_t>(n) + 2);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
}

class DspFFTTest : public ::testing::Test
{
protected:
    void SetUp() override { DspFFTPool_Init(); }
    void TearDown() override { DspFFTPool_Release(); }
};

TEST_F(DspFFTTest, Log2RoundsAsAQuery)
{
    const struct
    {
        int32_t size;
        bool up;
        int32_t order;
    } cases[] = {{256, false, 8}, {8192, true, 13}, {1000, false, 10}, {1000, true, 10}, {1500, false, 11},
                 {3000, true, 12}, {0, true, -1}, {-5, false, -1}, {1, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DspLog2(c.size, c.up), c.order) << c.size;
}

TEST_F(DspFFTTest, TransformsEqualTheDoubleDftAndRoundTrip)
{
    for (int32_t order = 1; order <= 17; ++order)
    {
        const int32_t n = 1 << order;
        std::vector<float> data = Noise(n, static_cast<uint32_t>(order));
        const std::vector<float> input = data;
        const std::vector<double> ref = ReferenceSpectrum(data, n);
        ASSERT_TRUE(DspFFTForwardBySize(data.data(), n));
        double peak = 0.0, worst = 0.0;
        for (int32_t k = 0; k <= n / 2; ++k)
            peak = std::max(peak, std::hypot(ref[2 * k], ref[2 * k + 1]));
        for (size_t i = 0; i < ref.size(); ++i)
            worst = std::max(worst, std::fabs(data[i] - ref[i]));
        EXPECT_LE(worst, 1e-5 * peak) << "N = " << n;
        EXPECT_EQ(data[1], 0.0f);
        EXPECT_EQ(data[static_cast<size_t>(n) + 1], 0.0f);
        ASSERT_TRUE(DspFFTInverseBySize(data.data(), n));
        for (int32_t i = 0; i < n; ++i)
            ASSERT_NEAR(data[static_cast<size_t>(i)], input[static_cast<size_t>(i)], 1e-5) << "N = " << n << " i = " << i;
    }
}

TEST_F(DspFFTTest, UnalignedBuffersTransformAlike)
{
    const int32_t n = 1024;
    std::vector<float> aligned = Noise(n, 7);
    std::vector<float> storage(static_cast<size_t>(n) + 3);
    float* shifted = storage.data() + 1; // 4 bytes off the vector's alignment
    std::copy(aligned.begin(), aligned.end(), shifted);
    DspFFTPool_Transform(aligned.data(), 10, 1);
    DspFFTPool_Transform(shifted, 10, 1);
    for (int32_t i = 0; i < n + 2; ++i)
        ASSERT_NEAR(shifted[i], aligned[static_cast<size_t>(i)], 1e-4) << i;
}

TEST_F(DspFFTTest, SizesThatAreNotPowersOfTwoAreRefusedAndLeaveTheData)
{
    std::vector<float> data = Noise(1000, 3);
    const std::vector<float> before = data;
    EXPECT_FALSE(DspFFTForwardBySize(data.data(), 1000));
    EXPECT_FALSE(DspFFTInverseBySize(data.data(), 0));
    EXPECT_EQ(data, before);

    DspFFT fft;
    DspFFT_Init(&fft, 1000, true);
    EXPECT_EQ(fft.status, kDspStsSizeErr);
    EXPECT_EQ(fft.spec, nullptr);
    DspFFT_ForwardInPlace(&fft, data.data(), 1000);
    EXPECT_EQ(data, before);

    DspFFT_Init(&fft, 512, false);
    ASSERT_EQ(fft.status, kDspStsNoErr);
    DspFFT_ForwardInPlace(&fft, data.data(), 1024); // not its size
    DspFFT_InverseInPlace(&fft, data.data(), 256);
    EXPECT_EQ(data, before);
    DspFFT_Free(&fft);
    DspFFT_Free(&fft);
    EXPECT_EQ(fft.status, kDspStsNullPtrErr);
}

TEST_F(DspFFTTest, ObjectTransformsMatchTheTable)
{
    const int32_t n = 256;
    std::vector<float> src = Noise(n, 11);
    std::vector<float> viaObject(static_cast<size_t>(n) + 2), viaTable = src;
    DspFFT fft;
    DspFFT_Init(&fft, n, true);
    DspFFT_Forward(&fft, src.data(), viaObject.data(), n);
    DspFFTForwardBySize(viaTable.data(), n);
    for (int32_t i = 0; i < n + 2; ++i)
        EXPECT_FLOAT_EQ(viaObject[static_cast<size_t>(i)], viaTable[static_cast<size_t>(i)]);
    DspFFT_InverseInPlace(&fft, viaObject.data(), n);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(viaObject[static_cast<size_t>(i)], src[static_cast<size_t>(i)], 1e-5);
}

// Many threads on one order at once: every result is right and nothing is planned once the
// table exists.
TEST_F(DspFFTTest, ConcurrentTransformsOfOneOrderPlanNothing)
{
    const int32_t n = 4096;
    const std::vector<float> input = Noise(n, 5);
    std::vector<float> expected = input;
    DspFFTForwardBySize(expected.data(), n);
    const int64_t plansBefore = DspFFTPlansMade();
    std::vector<int32_t> failures(8, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<float> data(static_cast<size_t>(n) + 2);
            for (int32_t round = 0; round < 50; ++round)
            {
                std::copy(input.begin(), input.end(), data.begin());
                DspFFTForwardBySize(data.data(), n);
                for (int32_t i = 0; i < n + 2; ++i)
                    failures[static_cast<size_t>(t)] += data[static_cast<size_t>(i)] != expected[static_cast<size_t>(i)];
                DspFFTInverseBySize(data.data(), n);
                for (int32_t i = 0; i < n; ++i)
                    failures[static_cast<size_t>(t)] += std::fabs(data[static_cast<size_t>(i)] - input[static_cast<size_t>(i)]) > 1e-5f;
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (const int32_t f : failures)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(DspFFTPlansMade(), plansBefore);
}

TEST_F(DspFFTTest, LargeOrdersArePlannedOnceAndKept)
{
    const int32_t n = 1 << 16;
    std::vector<float> data = Noise(n, 9);
    DspFFTForwardBySize(data.data(), n);
    const int64_t plans = DspFFTPlansMade();
    DspFFTInverseBySize(data.data(), n);
    DspFFTForwardBySize(data.data(), n);
    EXPECT_EQ(DspFFTPlansMade(), plans);
}
} // namespace
} // namespace halmora
