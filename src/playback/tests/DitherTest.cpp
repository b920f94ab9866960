#include "dsp/Dither.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace halmora;

namespace
{
// Restores the dither settings after a test that changes them.
class DitherSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        type_ = GetDitherType();
        bits_ = GetDitherBits();
    }
    void TearDown() override { SetDitherSettings(type_, bits_); }

private:
    int32_t type_ = 3;
    float bits_ = 0.5f;
};

TEST(CPOWrDither, ConfigureCodesAndCoefficientSets)
{
    struct Case
    {
        int32_t bits, type, rate, result;
    } cases[] = {
        {7, 2, 48000, 1}, {25, 2, 48000, 1}, {16, 0, 48000, 2}, {16, 7, 48000, 2},
        {16, 2, 32000, 3}, {16, 2, 192000, 3}, {16, 2, 44100, 0}, {24, 4, 96000, 0},
    };
    for (const Case& c : cases)
    {
        CPOWrDither d(1);
        EXPECT_EQ(d.Configure(c.bits, c.type, c.rate), c.result) << c.bits << " " << c.type << " " << c.rate;
    }

    CPOWrDither d(1);
    ASSERT_EQ(d.Configure(16, 2, 96000), 0);
    EXPECT_EQ(d.Order(), 2); // set B
    EXPECT_EQ(d.Coefficient(0), static_cast<int32_t>(2.065 * 268435455.0));
    EXPECT_EQ(d.Coefficient(3), 0);
    EXPECT_EQ(d.Mask(), static_cast<int32_t>(0xFFFF0000u));
    EXPECT_EQ(d.Half(), 32768);
    ASSERT_EQ(d.Configure(16, 3, 48000), 0);
    EXPECT_EQ(d.Order(), 8); // set A
    EXPECT_EQ(d.Coefficient(8), static_cast<int32_t>(0.117737 * 268435455.0));
    ASSERT_EQ(d.Configure(16, 1, 44100), 0);
    EXPECT_EQ(d.Coefficient(0), static_cast<int32_t>(1.564645 * 536870911.0));
}

std::vector<int16_t> RunDither(CPOWrDither& d, const std::vector<float>& in)
{
    std::vector<int16_t> out(in.size(), 12345);
    d.Dither16(in.data(), out.data(), static_cast<int32_t>(in.size()), 1);
    return out;
}

TEST(CPOWrDither, SameSeedAndResetRepeatTheOutput)
{
    std::vector<float> in(2000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * std::sin(0.01f * i);
    for (int32_t type : {1, 2, 3})
    {
        SCOPED_TRACE(type);
        CPOWrDither a(777), b(777), c(778);
        ASSERT_EQ(a.Configure(16, type, 44100), 0);
        ASSERT_EQ(b.Configure(16, type, 44100), 0);
        ASSERT_EQ(c.Configure(16, type, 44100), 0);
        const std::vector<int16_t> first = RunDither(a, in);
        EXPECT_EQ(first, RunDither(b, in));
        EXPECT_NE(first, RunDither(c, in));
        a.Reset();
        EXPECT_EQ(first, RunDither(a, in));
        // The requantisation stays within a few steps of the signal.
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(first[i], in[i] * 32768.0f, 40.0f) << i;
    }
}

TEST(CPOWrDither, NoiseShapingKeepsTheMeanAndWordSizesAgree)
{
    CPOWrDither d(5);
    ASSERT_EQ(d.Configure(16, 2, 48000), 0);
    std::vector<float> in(8000, 0.25f + 0.3f / 32768.0f);
    const std::vector<int16_t> out = RunDither(d, in);
    double mean = 0;
    for (int16_t v : out) mean += v;
    EXPECT_NEAR(mean / out.size(), 8192.3, 0.05);

    // 24-bit words of the same object type hold the 16-bit result's top bytes plus more.
    CPOWrDither w24(9);
    ASSERT_EQ(w24.Configure(24, 3, 48000), 0);
    std::vector<uint8_t> bytes(3 * 4, 0xEE);
    const float samples[4] = {0.5f, -0.5f, 0.0f, 0.999f};
    w24.Dither24(samples, bytes.data(), 4, 1);
    for (int i = 0; i < 4; ++i)
    {
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(bytes[3 * i]) << 8 |
                                               static_cast<uint32_t>(bytes[3 * i + 1]) << 16 |
                                               static_cast<uint32_t>(bytes[3 * i + 2]) << 24) >> 8;
        EXPECT_NEAR(v, samples[i] * 8388608.0f, 64.0f) << i;
    }

    // Configured for a POW-r type number itself: nothing is written.
    CPOWrDither idle(3);
    ASSERT_EQ(idle.Configure(16, 5, 48000), 0);
    EXPECT_EQ(RunDither(idle, {0.5f}), std::vector<int16_t>{12345});
}

TEST_F(DitherSettingsTest, NoiseTableFollowsTheType)
{
    SetDitherSettings(kDitherNone, 0.5f);
    const float* table = GetDitherNoiseTable();
    for (int32_t i = 0; i < kDitherNoiseTableSize; ++i) ASSERT_EQ(table[i], 0.0f);

    for (int32_t type : {kDitherLinear, kDitherTriangular})
    {
        SetDitherSettings(type, 2.0f);
        table = GetDitherNoiseTable();
        const float a = 4.0f * 0.0078125f;
        double sum = 0;
        float peak = 0;
        for (int32_t i = 0; i < kDitherNoiseTableSize; ++i)
        {
            sum += table[i];
            peak = std::max(peak, std::fabs(table[i]));
        }
        EXPECT_NEAR(sum / kDitherNoiseTableSize, 0.0, 1e-4) << type;
        EXPECT_LE(peak, 16600.0f * a) << type; // the removed mean may widen one side a little
        EXPECT_GT(peak, 12000.0f * a) << type;
    }
}

TEST_F(DitherSettingsTest, TypeFromTextAndStoredValues)
{
    SetDitherSettings(kDitherNone, 0.5f);
    EXPECT_TRUE(SetDitherTypeFromText("TRIangular"));
    EXPECT_EQ(GetDitherType(), kDitherTriangular);
    EXPECT_FALSE(SetDitherTypeFromText("xtri"));
    EXPECT_FALSE(SetDitherTypeFromText(""));
    EXPECT_EQ(GetDitherType(), kDitherTriangular);
    EXPECT_TRUE(SetDitherTypeFromText("PowR2"));
    EXPECT_EQ(GetDitherType(), kDitherPowr2);
    EXPECT_TRUE(SetDitherTypeFromText("none"));
    EXPECT_EQ(GetDitherType(), kDitherNone);

    EXPECT_EQ(NormaliseStoredDitherType(5, false), 3);
    EXPECT_EQ(NormaliseStoredDitherType(5, true), 5);
    EXPECT_EQ(NormaliseStoredDitherType(2, false), 2);
    EXPECT_EQ(NormaliseStoredDitherType(0, true), 3);
}

TEST_F(DitherSettingsTest, PrepareDitherPairOnlyForValidPowrSetups)
{
    std::unique_ptr<CPOWrDither> left, right;
    SetDitherSettings(kDitherTriangular, 0.5f);
    PrepareDitherPair(16, 48000, &left, &right);
    EXPECT_FALSE(left);

    SetDitherSettings(kDitherPowr2, 0.5f);
    PrepareDitherPair(16, 32000, &left, &right);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
    PrepareDitherPair(16, 48000, &left, nullptr);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Type(), 2);
    PrepareDitherPair(24, 96000, &left, &right);
    ASSERT_TRUE(right);
    EXPECT_EQ(left->Bits(), 24);
    FreeDitherPair(&left, &right);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
}
} // namespace
