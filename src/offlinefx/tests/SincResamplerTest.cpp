#include "offlinefx/SincResampler.h"

#include "offlinefx/tests/OfflineTrackFixture.h"

#include "dsp/StatusProgress.h"
#include "model/base/Memory.h"
#include "model/store/SampleCancel.h"
#include "model/records/SampleInfo.h"
#include "osal/seams/AppServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace halmora
{
namespace
{
class SincResamplerTest : public testing::OfflineTrackFixture
{
protected:
    // A mono track of the given raw values.
    SampleInfo* Track(int32_t bits, const std::vector<float>& values)
    {
        SampleInfo* s = EmptyTrack(bits, static_cast<int64_t>(values.size()), false);
        if (s)
            Fill(s, values);
        return s;
    }
    // A mono destination of `frames` values, all `sentinel`.
    SampleInfo* Destination(int32_t bits, int64_t frames, float sentinel = 0.0f)
    {
        return Track(bits, std::vector<float>(static_cast<size_t>(frames), sentinel));
    }
    // Converts a whole mono track into a fresh float destination; its raw values.
    std::vector<float> ConvertMono(SampleInfo* source, double ratio, int32_t rate, int32_t quality)
    {
        SincResampleGeometry g;
        EXPECT_TRUE(SincResampleGeometryOf(source->si_Length, ratio, rate, quality, &g));
        SampleInfo* out = Destination(32, g.outputs);
        EXPECT_EQ(ResampleChannelSinc(source, out, 0, 0, source->si_Length, 0, 0, ratio, rate, quality, 1, 0), 1);
        return Values(out);
    }
};

std::vector<float> Sine(int64_t n, double cyclesPerSample, double amplitude)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(i)));
    return v;
}

// The frequency (cycles per sample) from the upward zero crossings of v[from, to), each placed
// between its two samples by linear interpolation.
double ZeroCrossingFrequency(const std::vector<float>& v, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int32_t crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
        {
            const double at = static_cast<double>(i - 1) + v[i - 1] / (v[i - 1] - v[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) / (last - first) : 0.0;
}

// Fits a sine of the given frequency to v[from, to): its amplitude, and the energy of what is
// left relative to the sine's in dB (THD+N).
void FitSine(const std::vector<float>& v, size_t from, size_t to, double cyclesPerSample, double* amplitude,
             double* residualDb)
{
    const double w = 2.0 * std::numbers::pi * cyclesPerSample;
    double c = 0.0, s = 0.0, cc = 0.0, ss = 0.0, cs = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double ci = std::cos(w * static_cast<double>(i)), si = std::sin(w * static_cast<double>(i));
        c += v[i] * ci, s += v[i] * si, cc += ci * ci, ss += si * si, cs += ci * si;
    }
    const double det = cc * ss - cs * cs;
    const double a = (c * ss - s * cs) / det, b = (s * cc - c * cs) / det;
    double residual = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double e = v[i] - a * std::cos(w * static_cast<double>(i)) - b * std::sin(w * static_cast<double>(i));
        residual += e * e;
    }
    *amplitude = std::hypot(a, b);
    *residualDb = 10.0 * std::log10(residual / (0.5 * (a * a + b * b) * static_cast<double>(to - from)));
}

TEST_F(SincResamplerTest, GeometryOfEveryQualityAndRateRange)
{
    struct Case
    {
        int32_t quality, rate, tableSize, kernelLength;
    };
    const Case cases[] = {
        {1, 44100, 256, 1023},  {2, 44100, 512, 1023},  {3, 44100, 1024, 2047}, {4, 44100, 2048, 4095},
        {5, 44100, 4096, 4095}, {1, 22050, 128, 511},   {2, 22050, 256, 1023},  {3, 22050, 512, 1023},
        {4, 22050, 1024, 2047}, {5, 22050, 2048, 2047}, {5, 30000, 4096, 4095}, {5, 29999, 2048, 2047},
        // Another quality takes the table size of the run before (quality 5) and factor 14.
        {0, 44100, 4096, 4095}, {9, 22050, 2048, 2047},
    };
    for (const Case& c : cases)
    {
        SincResampleGeometry g;
        ASSERT_TRUE(SincResampleGeometryOf(1000, 1.5, c.rate, c.quality, &g));
        EXPECT_EQ(g.tableSize, c.tableSize) << c.quality << " at " << c.rate;
        EXPECT_EQ(g.kernelLength, c.kernelLength) << c.quality << " at " << c.rate;
        if (c.quality < 1 || c.quality > 5)
            EXPECT_EQ(g.kernelFactor, 14);
    }
    SincResampleGeometry g;
    ASSERT_TRUE(SincResampleGeometryOf(1000, 1.5, 44100, 2, &g));
    ASSERT_TRUE(SincResampleGeometryOf(1000, 1.5, 44100, -1, &g));
    EXPECT_EQ(g.tableSize, 512);
    // Output lengths: rounded to the nearest sample.
    for (const auto& [length, ratio, outputs] :
         {std::tuple{int64_t{1000}, 48000.0 / 44100.0, int64_t{1088}}, std::tuple{int64_t{1001}, 0.5, int64_t{501}},
          std::tuple{int64_t{1}, 0.4, int64_t{0}}, std::tuple{int64_t{0}, 2.0, int64_t{0}}})
    {
        ASSERT_TRUE(SincResampleGeometryOf(length, ratio, 44100, 3, &g));
        EXPECT_EQ(g.outputs, outputs) << length << " x " << ratio;
    }
    EXPECT_FALSE(SincResampleGeometryOf(-1, 2.0, 44100, 3, &g));
    EXPECT_FALSE(SincResampleGeometryOf(10, 0.0, 44100, 3, &g));
    EXPECT_FALSE(SincResampleGeometryOf(10, std::nan(""), 44100, 3, &g));
}

// Exactly G values are written, whatever room the destination has beyond them; a constant
// comes out at the kernels' gain of 1 (each table row sums to 1), also between formats.
TEST_F(SincResamplerTest, WritesGOutputsAndKeepsAConstant)
{
    struct Case
    {
        int32_t sourceBits, destinationBits;
        float in, out, tolerance; // raw values; integer destinations truncate
    };
    for (const Case& c : {Case{32, 32, 0.25f, 0.25f, 1e-6f}, Case{16, 16, 1000.0f, 1000.0f, 1.0f},
                          Case{16, 32, 16384.0f, 0.5f, 1e-6f}, Case{8, 16, 64.0f, 16384.0f, 1.0f}})
    {
        SampleInfo* source = Track(c.sourceBits, std::vector<float>(3000, c.in));
        SincResampleGeometry g;
        ASSERT_TRUE(SincResampleGeometryOf(3000, 0.7, 44100, 2, &g));
        ASSERT_EQ(g.outputs, 2100);
        SampleInfo* out = Destination(c.destinationBits, g.outputs + 50, 99.0f);
        ASSERT_EQ(ResampleChannelSinc(source, out, 0, 0, 3000, 0, 0, 0.7, 44100, 2, 1, 0), 1);
        const std::vector<float> v = Values(out);
        for (size_t i = 200; i < 1900; ++i)
            ASSERT_NEAR(v[i], c.out, c.tolerance) << i;
        for (size_t i = 2100; i < v.size(); ++i)
            ASSERT_EQ(v[i], 99.0f) << i;
        EXPECT_NE(v[2099], 99.0f);
    }
}

// A sine well below both Nyquist frequencies comes out at its own frequency in Hz (measured by
// zero crossings) and amplitude, for every quality and both rate ranges, up and down. The
// amplitude tolerance of 0.3 % is the passband ripple of a Hamming-windowed sinc (about -53 dB,
// 0.22 %) with room for the table's linear interpolation (below 1e-5); what is not the sine
// (THD+N) stays below -55 dB, the stopband of that design.
TEST_F(SincResamplerTest, SineKeepsFrequencyAndAmplitude)
{
    struct Rates
    {
        int32_t from, to;
        double hz;
    };
    for (const Rates r : {Rates{22050, 16000, 2000.0}, Rates{16000, 22050, 3000.0}, Rates{44100, 96000, 5000.0},
                          Rates{48000, 44100, 7000.0}})
        for (int32_t quality = 1; quality <= 5; ++quality)
        {
            SCOPED_TRACE(::testing::Message() << r.from << " -> " << r.to << ", quality " << quality);
            const double ratio = static_cast<double>(r.to) / r.from;
            SampleInfo* source = Track(32, Sine(6000, r.hz / r.from, 0.5));
            const std::vector<float> v = ConvertMono(source, ratio, r.from, quality);
            const size_t from = v.size() / 4, to = v.size() - v.size() / 4;
            EXPECT_NEAR(ZeroCrossingFrequency(v, from, to) * r.to, r.hz, r.hz * 1e-4);
            double amplitude = 0.0, residualDb = 0.0;
            FitSine(v, from, to, r.hz / r.to, &amplitude, &residualDb);
            EXPECT_NEAR(amplitude, 0.5, 0.5 * 0.003);
            EXPECT_LT(residualDb, -55.0);
        }
}

// The two channels of an interleaved track convert independently: each comes out as the same
// channel converted from a mono track.
TEST_F(SincResamplerTest, InterleavedChannelsConvertIndependently)
{
    const int64_t frames = 2000;
    const std::vector<float> left = Sine(frames, 0.01, 0.4), right = Sine(frames, 0.13, 0.2);
    std::vector<float> both(static_cast<size_t>(2 * frames));
    for (size_t i = 0; i < left.size(); ++i)
        both[2 * i] = left[i], both[2 * i + 1] = right[i];
    SampleInfo* stereo = EmptyTrack(32, frames, true);
    ASSERT_NE(stereo, nullptr);
    Fill(stereo, both);
    const double ratio = 1.7;
    SincResampleGeometry g;
    ASSERT_TRUE(SincResampleGeometryOf(frames, ratio, 44100, 3, &g));
    SampleInfo* out = EmptyTrack(32, g.outputs, true);
    for (int32_t channel = 0; channel < 2; ++channel)
        ASSERT_EQ(ResampleChannelSinc(stereo, out, channel, 2, frames, 0, 0, ratio, 44100, 3, 2, channel), 1);
    const std::vector<float> converted = Values(out);
    const std::vector<float> monoLeft = ConvertMono(Track(32, left), ratio, 44100, 3);
    const std::vector<float> monoRight = ConvertMono(Track(32, right), ratio, 44100, 3);
    ASSERT_EQ(converted.size(), 2 * monoLeft.size());
    for (size_t i = 0; i < monoLeft.size(); ++i)
    {
        ASSERT_EQ(converted[2 * i], monoLeft[i]) << i;
        ASSERT_EQ(converted[2 * i + 1], monoRight[i]) << i;
    }
}

// 8- and 16-bit destinations clip the overshoot of a full-scale square wave instead of wrapping
// around: each value is the one a float destination receives, clipped and truncated like every
// integer write.
TEST_F(SincResamplerTest, IntegerDestinationsClip)
{
    struct Case
    {
        int32_t bits;
        float full, unit, low, high; // raw full scale; raw units in the 16-bit scale; the raw range
    };
    for (const Case c : {Case{16, 32767.0f, 1.0f, -32768.0f, 32767.0f}, Case{8, 127.0f, 256.0f, -128.0f, 127.0f}})
    {
        std::vector<float> square(1200), scaled(1200);
        for (size_t i = 0; i < square.size(); ++i)
        {
            square[i] = (i / 40) % 2 ? -c.full : c.full;
            scaled[i] = square[i] * c.unit / 32768.0f; // the same values in a float track
        }
        const double ratio = 1.3;
        const std::vector<float> reference = ConvertMono(Track(32, scaled), ratio, 44100, 3);
        SampleInfo* out = Destination(c.bits, static_cast<int64_t>(reference.size()));
        ASSERT_EQ(ResampleChannelSinc(Track(c.bits, square), out, 0, 0, 1200, 0, 0, ratio, 44100, 3, 1, 0), 1);
        const std::vector<float> v = Values(out);
        int32_t clipped = 0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            const float y = reference[i] * 32768.0f / c.unit;
            clipped += y > c.high || y < c.low;
            ASSERT_EQ(v[i], std::trunc(std::clamp(y, c.low, c.high))) << c.bits << " bits at " << i;
        }
        EXPECT_GT(clipped, 20) << c.bits;
    }
}

// Clearing the continue flag stops the run at the next block: what was written stays, the rest
// of the destination is untouched, and the run still counts as done.
TEST_F(SincResamplerTest, StopKeepsWhatWasWritten)
{
    const std::vector<float> sine = Sine(20000, 0.02, 0.5);
    const std::vector<float> full = ConvertMono(Track(32, sine), 1.5, 44100, 1);
    static int32_t steps = 0;
    steps = 0;
    seams::AppServices app{};
    app.beginStatusProgress = [](int64_t, int64_t, const char*) {};
    app.setStatusProgress = [](int64_t, bool) {
        if (++steps == 20)
            GetSampleCancelState().continueFlag = 0;
    };
    app.closeStatusProgress = [] {};
    int32_t result = 0;
    SampleInfo* out = Destination(32, static_cast<int64_t>(full.size()), 9.0f);
    {
        const seams::ScopedInstall<seams::AppServices> installed(app);
        result = ResampleChannelSinc(Track(32, sine), out, 0, 1, 20000, 0, 0, 1.5, 44100, 1, 1, 0);
    }
    EXPECT_EQ(result, 1);
    const std::vector<float> v = Values(out);
    size_t written = 0;
    while (written < v.size() && v[written] != 9.0f)
        ++written;
    EXPECT_GT(written, 1000u);
    EXPECT_LT(written, v.size() / 2);
    for (size_t i = 0; i < written; ++i)
        ASSERT_EQ(v[i], full[i]) << i;
    for (size_t i = written; i < v.size(); ++i)
        ASSERT_EQ(v[i], 9.0f) << i;
}

// Unusable arguments, a sample pointer that cannot be had and memory that runs out give 0 and
// write nothing; no memory stays taken.
TEST_F(SincResamplerTest, FailuresAnswerZeroAndWriteNothing)
{
    SampleInfo* source = Track(16, std::vector<float>(500, 100.0f));
    SampleInfo* out = Destination(16, 1000, 7.0f);
    const model::MemoryUsageSnapshot before = model::MemoryUsageSnapshot::Take();
    EXPECT_EQ(ResampleChannelSinc(nullptr, out, 0, 0, 500, 0, 0, 2.0, 44100, 3, 1, 0), 0);
    EXPECT_EQ(ResampleChannelSinc(source, nullptr, 0, 0, 500, 0, 0, 2.0, 44100, 3, 1, 0), 0);
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 0, 500, 0, 0, 0.0, 44100, 3, 1, 0), 0);
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 0, 500, 0, 0, 2.0, 44100, 3, 3, 0), 0);
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 0, 500, 0, 0, 2.0, 44100, 3, 2, 2), 0);
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 0, -5, 0, 0, 2.0, 44100, 3, 1, 0), 0);
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 1, 500, 600, 0, 2.0, 44100, 3, 1, 0), 0); // no such source position
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 1, 500, 0, 5000, 2.0, 44100, 3, 1, 0), 0); // nor destination
    const auto previous = model::detail::SetAllocationFailureInjector([](int64_t, int32_t type) { return type == 12; });
    EXPECT_EQ(ResampleChannelSinc(source, out, 0, 0, 500, 0, 0, 2.0, 44100, 3, 1, 0), 0);
    model::detail::SetAllocationFailureInjector(previous);
    for (const float x : Values(out))
        ASSERT_EQ(x, 7.0f);
    const model::MemoryUsageSnapshot after = model::MemoryUsageSnapshot::Take();
    EXPECT_EQ(after.bytes[12], before.bytes[12]);
}
} // namespace
} // namespace halmora
