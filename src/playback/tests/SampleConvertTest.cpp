#include "playback/SampleConvert.h"

#include "EngineFormatGuard.h"
#include "dsp/BounceState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace halmora;

namespace
{
class SampleConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        type_ = GetDitherType();
        bits_ = GetDitherBits();
    }
    void TearDown() override
    {
        SetDitherSettings(type_, bits_);
        SetBounceStateWord(0);
        SetActiveBounceFlags(0);
    }

private:
    int32_t type_ = 3;
    float bits_ = 0.5f;
};

TEST_F(SampleConvertTest, TruncationTowardZeroAndClippingForEveryWordSize)
{
    SetDitherSettings(kDitherNone, 0.5f);
    const float in[6] = {0.99999f, -0.99999f, 1.5f, -1.5f, 1.0f, NAN};
    int16_t p16[6];
    FloatTo16BitDithered(p16, in, 6, nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(std::vector<int16_t>(p16, p16 + 6),
              (std::vector<int16_t>{32767, -32767, 32767, -32768, 32767, 0}));

    int32_t p32[6];
    FloatTo32BitDithered(p32, in, 0, 0, 6, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(p32[4], 2147483646);
    EXPECT_EQ(p32[3], -2147483647 - 1);

    uint8_t p24[9];
    const float in24[3] = {0.5f, -1.0f, -1.0f / 8388608.0f};
    FloatTo24BitDithered(p24, in24, 0, 0, 3, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p24, p24 + 9),
              (std::vector<uint8_t>{0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF}));

    uint8_t p8[4];
    const float in8[4] = {0.0f, -1.0f, 0.999f, -0.01f};
    FloatTo8BitDithered(p8, in8, 4, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p8, p8 + 4), (std::vector<uint8_t>{128, 0, 255, 127}));

    // mode > 0 forces truncation whatever the selection; so does the bounce's no-dither option.
    SetDitherSettings(kDitherTriangular, 8.0f);
    int16_t forced[2];
    FloatTo16BitDithered(forced, in, 2, nullptr, nullptr, nullptr, 1, nullptr);
    EXPECT_EQ(forced[0], 32767);
    SetActiveBounceFlags(BounceOptionNoDither);
    SetBounceStateWord(1);
    std::vector<float> zeros(64, 0.0f);
    std::vector<int16_t> out(64, 7);
    FloatTo16BitDithered(out.data(), zeros.data(), 64, nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(out, std::vector<int16_t>(64, 0));
}

TEST_F(SampleConvertTest, NoiseDitherKeepsTheLowestBitClearAndIsRepeatable)
{
    SetDitherSettings(kDitherTriangular, 3.0f);
    std::vector<float> in(5000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.9f * std::sin(0.001f * i);
    std::vector<int32_t> w32(in.size());
    DitherNoise noise{42};
    FloatTo32BitDithered(w32.data(), in.data(), 0, 0, 5000, nullptr, nullptr, 0, &noise);
    for (int32_t v : w32) ASSERT_EQ(v & 1, 0);

    std::vector<int16_t> a(in.size()), b(in.size()), c(in.size());
    DitherNoise na{7}, nb{7}, nc{8};
    FloatTo16BitDithered(a.data(), in.data(), 5000, nullptr, nullptr, nullptr, 0, &na);
    FloatTo16BitDithered(b.data(), in.data(), 5000, nullptr, nullptr, nullptr, 0, &nb);
    FloatTo16BitDithered(c.data(), in.data(), 5000, nullptr, nullptr, nullptr, 0, &nc);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Triangular noise of 3 bits peaks at 4 steps.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_LE(std::fabs(a[i] - in[i] * 32768.0f), 5.0f) << i;
}

TEST_F(SampleConvertTest, PowrObjectsUnlessTheModeForbidsThem)
{
    SetDitherSettings(kDitherPowr2, 0.5f);
    std::unique_ptr<CPOWrDither> left, right;
    PrepareDitherPair(16, 48000, &left, &right);
    ASSERT_TRUE(left && right);
    std::vector<float> in(400);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.4f * std::sin(0.05f * i);

    std::vector<int16_t> viaNoise(in.size()), forbidden(in.size()), powr(in.size()), expected(in.size());
    DitherNoise n1{3}, n2{3};
    FloatTo16BitDithered(viaNoise.data(), in.data(), 400, nullptr, nullptr, nullptr, 0, &n1);
    FloatTo16BitDithered(forbidden.data(), in.data(), 400, left.get(), right.get(), nullptr, -1, &n2);
    EXPECT_EQ(forbidden, viaNoise);

    // Stereo: the left object takes the even samples, the right one the odd samples.
    FloatTo16BitDithered(powr.data(), in.data(), 400, left.get(), right.get(), nullptr, 0, nullptr);
    left->Reset();
    right->Reset();
    left->Dither16(in.data(), expected.data(), 200, 2);
    right->Dither16(in.data() + 1, expected.data() + 1, 200, 2);
    EXPECT_EQ(powr, expected);
}

TEST_F(SampleConvertTest, SmartDitherGate)
{
    SetDitherSettings(kDitherTriangular, 4.0f); // noise of +-8 steps: dithered zeros show
    SetSmartDitherThreshold(-210.0f);
    DitherNoise noise{11};

    // A silent block on a gated output stays exact digital silence.
    std::vector<float> silent(512, 0.0f);
    std::vector<int16_t> out(512, 99);
    int32_t gate = 50;
    FloatTo16BitDithered(out.data(), silent.data(), 512, nullptr, nullptr, &gate, 0, &noise);
    EXPECT_EQ(out, std::vector<int16_t>(512, 0));
    EXPECT_EQ(gate, 50);

    // The last 300 samples quiet: dither runs 100 samples into the quiet run, then stops.
    std::vector<float> block(1000, 0.0f);
    for (int i = 0; i < 700; ++i) block[i] = 0.3f + 0.1234567f / 32768.0f;
    std::vector<int16_t> res(1000, 99);
    gate = 0;
    FloatTo16BitDithered(res.data(), block.data(), 1000, nullptr, nullptr, &gate, 0, &noise);
    EXPECT_EQ(gate, 50);
    int nonzero = 0;
    for (int i = 700; i < 800; ++i) nonzero += res[i] != 0;
    EXPECT_GT(nonzero, 50);
    for (int i = 800; i < 1000; ++i) ASSERT_EQ(res[i], 0) << i;

    // Gate off (-1): the same silent block is dithered throughout.
    gate = -1;
    FloatTo16BitDithered(out.data(), silent.data(), 512, nullptr, nullptr, &gate, 0, &noise);
    EXPECT_NE(out, std::vector<int16_t>(512, 0));
    // A gated output coming back: leading quiet pairs stay undithered, then dither resumes.
    std::vector<float> back(400, 0.0f);
    for (int i = 201; i < 400; ++i) back[i] = 0.25f + 0.3f / 32768.0f;
    gate = 50;
    std::vector<int16_t> res2(400, 99);
    FloatTo16BitDithered(res2.data(), back.data(), 400, nullptr, nullptr, &gate, 0, &noise);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(res2[i], 0) << i;
    EXPECT_EQ(gate, 0);
}

TEST_F(SampleConvertTest, DeviceHandOverByEngineAndOutputType)
{
    SetDitherSettings(kDitherPowr2, 0.5f);
    OutputDither unit;
    PrepareDitherPair(16, 48000, &unit.left, &unit.right);
    std::vector<float> block(64);
    for (size_t i = 0; i < block.size(); ++i) block[i] = 0.5f * std::sin(0.2f * i);

    // A non-master output plays triangular dither from the table, not POW-r.
    std::vector<int16_t> got(64), expected(64);
    DitherNoise copy = unit.noise;
    {
        EngineFormatGuard guard(kEngineFloat);
        ConvertEngineBlockForDevice(&unit, kOutput16Bit, got.data(), block.data(), 32);
    }
    FloatTo16BitDithered(expected.data(), block.data(), 64, nullptr, nullptr, nullptr, 0, &copy);
    EXPECT_EQ(got, expected);

    {
        EngineFormatGuard guard(kEngineFloat);
        std::vector<float> f(64);
        ConvertEngineBlockForDevice(&unit, kOutputFloat, f.data(), block.data(), 32);
        EXPECT_EQ(f, block);
    }
    EngineFormatGuard guard(kEngine16Bit);
    const int16_t pcm[4] = {1, -2, 3, -4};
    int16_t dev[4] = {};
    ConvertEngineBlockForDevice(&unit, kOutput24Bit, dev, pcm, 2);
    EXPECT_EQ(std::vector<int16_t>(dev, dev + 4), std::vector<int16_t>(pcm, pcm + 4));
    ConvertEngineBlockForDevice(nullptr, kOutput16Bit, dev, pcm, 2);
}

TEST(SampleConvert, ExtractStereoChannelModes)
{
    const float src[4] = {0.5f, 0.25f, -1.0f, 1.0f};
    struct Case
    {
        int32_t mode;
        std::vector<float> expected;
    } cases[] = {{1, {0.5f, -1.0f}},       {2, {0.25f, 1.0f}},   {3, {0.375f, 0.0f}},
                 {6, {0.75f, 0.0f}},       {7, {0.125f, -1.0f}}, {65538, {0.25f, 0.25f, 1.0f, 1.0f}},
                 {4, {9.0f, 9.0f}}};
    for (const Case& c : cases)
    {
        std::vector<float> dst(c.expected.size(), 9.0f);
        ExtractStereoChannel(dst.data(), src, 2, c.mode);
        EXPECT_EQ(dst, c.expected) << c.mode;
    }
    float inPlace[4] = {0.5f, 0.25f, -1.0f, 1.0f};
    ExtractStereoChannel(inPlace, inPlace, 2, 65539);
    EXPECT_EQ(std::vector<float>(inPlace, inPlace + 4), (std::vector<float>{0.375f, 0.375f, 0.0f, 0.0f}));
}

TEST(SampleConvert, StoredDataIntoTheEngineAndPlainConversions)
{
    {
        EngineFormatGuard guard(kEngine16Bit);
        const uint8_t u8[3] = {0, 128, 255};
        int16_t dst[4] = {};
        ConvertSampleDataToEngine(1, dst, u8, 3, 1, 0, true, false, false);
        EXPECT_EQ(std::vector<int16_t>(dst, dst + 4), (std::vector<int16_t>{0, -32768, 0, 32512}));
        // Forced float wins over forced 16-bit; a widening conversion works in place.
        float buf[4];
        const int16_t pcm[4] = {-32768, 16384, 0, 32767};
        std::memcpy(buf, pcm, sizeof pcm);
        ConvertSampleDataToEngine(2, buf, buf, 4, 0, 0, false, true, true);
        EXPECT_EQ(std::vector<float>(buf, buf + 4), (std::vector<float>{-1.0f, 0.5f, 0.0f, 32767.0f / 32768.0f}));
    }
    const uint8_t s8[2] = {0x80, 0x7F};
    float f8[2];
    Pcm8ToFloat(f8, s8, 2, false);
    EXPECT_EQ(f8[0], -1.0f);
    EXPECT_EQ(f8[1], 127.0f / 128.0f);

    const int16_t pcm[2] = {0x1234, -2};
    uint8_t p24[6];
    Pcm16ToPcm24(p24, pcm, 2);
    EXPECT_EQ(std::vector<uint8_t>(p24, p24 + 6), (std::vector<uint8_t>{0, 0x34, 0x12, 0, 0xFE, 0xFF}));
    int32_t p32[2];
    Pcm16ToPcm32(p32, pcm, 2);
    EXPECT_EQ(p32[1], -131072);
    uint8_t u8[2];
    Pcm16ToUnsigned8(u8, pcm, 2);
    EXPECT_EQ(u8[0], 0x92);
    EXPECT_EQ(u8[1], 0x7F);
    float l[2], r[2];
    const int16_t st[4] = {16384, -16384, 0, 32767};
    Pcm16StereoToFloatPlanes(l, r, st, 2);
    EXPECT_EQ(l[0], 0.5f);
    EXPECT_EQ(r[0], -0.5f);
}
} // namespace
