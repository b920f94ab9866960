// The AVX2 builds of the float kernels must give the bits of the baseline builds (any NaN for a
// NaN), on awkward values too (zeros of both signs, denormals, the clean threshold, huge values, infinities and
// NaNs with payloads), for gains that make denormals and infinities, and for lengths that leave
// a tail after the vector loop.
#include "playback/GainKernels.h"
#include "playback/KernelUtil.h"
#include "playback/MixBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace halmora;

namespace
{
float KernelBuildsFromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The bits of every value, except that all NaNs count as one: which operand's NaN a product of
// two NaNs keeps depends on the operand order the compiler picks, which IEEE leaves open.
std::vector<uint32_t> KernelBuildsBits(const std::vector<float>& v)
{
    std::vector<uint32_t> bits(v.size());
    std::memcpy(bits.data(), v.data(), v.size() * sizeof(float));
    for (size_t i = 0; i < v.size(); ++i)
        if (std::isnan(v[i]))
            bits[i] = 0x7FC00000u;
    return bits;
}

// The bits of the first count values.
std::vector<uint32_t> KernelBuildsHead(std::vector<float> v, int32_t count)
{
    v.resize(static_cast<size_t>(count));
    return KernelBuildsBits(v);
}

// 2 * 131 values: the awkward ones first, then reproducible noise over many magnitudes.
std::vector<float> KernelBuildsInput(uint32_t seed)
{
    using L = std::numeric_limits<float>;
    std::vector<float> v = {0.0f, -0.0f, L::denorm_min(), -L::denorm_min(), KernelBuildsFromBits(0x007FFFFFu),
                            L::min(), -L::min(), std::ldexp(1.0f, -47), std::ldexp(-1.0f, -47),
                            std::ldexp(1.0f, -48), std::nextafter(std::ldexp(1.0f, -47), 0.0f), 0.5f, -0.3f,
                            1.0f, 1e30f, -1e30f, L::max(), -L::max(), L::infinity(), -L::infinity(),
                            L::quiet_NaN(), KernelBuildsFromBits(0xFFC00001u), KernelBuildsFromBits(0x7FA12345u)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exp(-140, 20);
    while (v.size() < 2 * 131)
        v.push_back(std::ldexp(mant(rng), exp(rng)));
    return v;
}

const float kKernelBuildsGains[] = {0.0f, -0.0f, 1.0f, 1.0000005f, -1.0f, 0.7071f, 3.7f, 1e-30f, 1e30f,
                                    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

TEST(KernelBuilds, CleanScaleAndAddMatchTheBaselineBuildBitForBit)
{
    if (!kernel::CpuHasAvx2())
        GTEST_SKIP() << "the processor runs the baseline build only";
    for (uint32_t seed : {1u, 2u, 3u})
    {
        const std::vector<float> in = KernelBuildsInput(seed);
        const std::vector<float> other = KernelBuildsInput(seed + 100);
        for (int32_t count : {1, 7, 8, 33, 261, 262})
        {
            for (int32_t stride : {1, 2})
            {
                std::vector<float> a = in, b = in;
                const int32_t n = stride == 1 ? count : count / 2;
                EXPECT_EQ(CleanFloatBlock(a.data(), n, stride), CleanFloatBlockPlain(b.data(), n, stride));
                EXPECT_EQ(KernelBuildsBits(a), KernelBuildsBits(b)) << count << " stride " << stride;
            }
            {
                // Without the count of zeros, dispatched and baseline, the same clean.
                std::vector<float> a = in, b = in, c = in;
                CleanFloatBlockPlain(a.data(), count, 1);
                CleanFloatValues(b.data(), count);
                CleanFloatValuesPlain(c.data(), count);
                EXPECT_EQ(KernelBuildsBits(b), KernelBuildsBits(a)) << count;
                EXPECT_EQ(KernelBuildsBits(c), KernelBuildsBits(a)) << count;
            }
            for (float g : kKernelBuildsGains)
            {
                std::vector<float> a = in, b = in;
                ScaleBlockFloat(a.data(), count, g);
                ScaleBlockFloatPlain(b.data(), count, g);
                EXPECT_EQ(KernelBuildsBits(a), KernelBuildsBits(b)) << "scale " << g << " count " << count;
                a = in, b = in;
                MixBufferAddScaled(a.data(), other.data(), count, g);
                MixBufferAddScaledPlain(b.data(), other.data(), count, g);
                EXPECT_EQ(KernelBuildsBits(a), KernelBuildsBits(b)) << "add scaled " << g << " count " << count;
            }
            for (float g : kKernelBuildsGains)
            {
                // Writing into a buffer is adding into a cleared one.
                std::vector<float> cleared(in.size(), 0.0f), a = in, b = in;
                MixBufferAddScaledPlain(cleared.data(), other.data(), count, g);
                MixBufferAddScaledToZero(a.data(), other.data(), count, g);
                MixBufferAddScaledToZeroPlain(b.data(), other.data(), count, g);
                EXPECT_EQ(KernelBuildsHead(a, count), KernelBuildsHead(cleared, count)) << g << " " << count;
                EXPECT_EQ(KernelBuildsHead(b, count), KernelBuildsHead(cleared, count)) << g << " " << count;
            }
            {
                std::vector<float> cleared(in.size(), 0.0f), a = in, b = in;
                MixBufferAddPlain(cleared.data(), other.data(), count);
                MixBufferAddToZero(a.data(), other.data(), count);
                MixBufferAddToZeroPlain(b.data(), other.data(), count);
                EXPECT_EQ(KernelBuildsHead(a, count), KernelBuildsHead(cleared, count)) << "to zero " << count;
                EXPECT_EQ(KernelBuildsHead(b, count), KernelBuildsHead(cleared, count)) << "to zero " << count;
            }
            std::vector<float> a = in, b = in;
            MixBufferAdd(a.data(), other.data(), count);
            MixBufferAddPlain(b.data(), other.data(), count);
            EXPECT_EQ(KernelBuildsBits(a), KernelBuildsBits(b)) << "add " << count;
        }
    }
}

// The stereo gain ramp as it was written before steady gains got their own loop.
void KernelBuildsRampReference(const float* source, float* destination, int32_t count, float l0, float l1,
                               float r0, float r1, bool replace)
{
    const float q = 1.0f / 32768.0f;
    const float ls = (l1 - l0) * q / count, rs = (r1 - r0) * q / count;
    l0 *= q;
    r0 *= q;
    for (int32_t i = 0; i < count; ++i)
    {
        const float l = source[2 * i] * (l0 + i * ls), r = source[2 * i + 1] * (r0 + i * rs);
        destination[2 * i] = replace ? l : destination[2 * i] + l;
        destination[2 * i + 1] = replace ? r : destination[2 * i + 1] + r;
    }
}

TEST(KernelBuilds, StereoGainsMatchTheRampAndTheBaselineBuildBitForBit)
{
    struct Gains
    {
        float l0, l1, r0, r1;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Gains table[] = {
        {32768.0f, 32768.0f, 32768.0f, 32768.0f}, // centre
        {12000.0f, 12000.0f, 32768.0f, 32768.0f}, // steady balance left
        {32768.0f, 32768.0f, 0.0f, 0.0f},         // right side silenced
        {-0.0f, -0.0f, 32768.0f, 32768.0f},       // a negative zero gain
        {1e-30f, 1e-30f, 1e30f, 1e30f},           // gains that make denormals and infinities
        {inf, inf, 32768.0f, 32768.0f},
        {0.0f, 32768.0f, 32768.0f, 32768.0f},      // ramps
        {32768.0f, 32768.0f, 30000.0f, 2.0f},
        {5.0f, 65535.0f, 40000.0f, 1.0f},
        {32768.0f, 32768.0f + 1e-3f, 32768.0f, 32768.0f}, // a ramp whose step rounds away
    };
    const bool avx2 = kernel::CpuHasAvx2();
    for (uint32_t seed : {4u, 5u})
    {
        const std::vector<float> in = KernelBuildsInput(seed);
        const std::vector<float> start = KernelBuildsInput(seed + 100);
        for (const Gains& g : table)
            for (int32_t count : {1, 3, 4, 8, 17, 131})
                for (int32_t replace : {0, 1})
                {
                    std::vector<float> ref = start, plain = start, out = start;
                    KernelBuildsRampReference(in.data(), ref.data(), count, g.l0, g.l1, g.r0, g.r1, replace != 0);
                    RampStereoGainsPlain(in.data(), plain.data(), count, g.l0, g.l1, g.r0, g.r1, replace);
                    RampStereoGains(in.data(), out.data(), count, g.l0, g.l1, g.r0, g.r1, replace);
                    EXPECT_EQ(KernelBuildsBits(plain), KernelBuildsBits(ref))
                        << g.l0 << ">" << g.l1 << " " << g.r0 << ">" << g.r1 << " count " << count;
                    if (avx2)
                        EXPECT_EQ(KernelBuildsBits(out), KernelBuildsBits(plain))
                            << g.l0 << ">" << g.l1 << " " << g.r0 << ">" << g.r1 << " count " << count;
                    // In place, as the pan stages run it.
                    std::vector<float> inPlaceRef = in, inPlace = in;
                    KernelBuildsRampReference(in.data(), inPlaceRef.data(), count, g.l0, g.l1, g.r0, g.r1,
                                              replace != 0);
                    RampStereoGains(inPlace.data(), inPlace.data(), count, g.l0, g.l1, g.r0, g.r1, replace);
                    EXPECT_EQ(KernelBuildsBits(inPlace), KernelBuildsBits(inPlaceRef))
                        << "in place " << g.l0 << ">" << g.l1 << " count " << count;
                }
    }
}
} // namespace
