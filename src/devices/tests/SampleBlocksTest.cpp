#include "devices/SampleBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace halmora;

class SampleBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearOverloadCounts(); }
    static std::pair<int32_t, int32_t> Overloads()
    {
        int32_t l = 0, r = 0;
        GetOverloadCounts(&l, &r);
        return {l, r};
    }
};

TEST_F(SampleBlocksTest, PanPlacesAMonoBlockByTheRule)
{
    const int16_t mono[2] = {20000, -16384};
    struct Case
    {
        int32_t pan;
        std::vector<int16_t> expected; // target starts as 7, 7, 7, 7 and is overwritten
    } cases[] = {
        {0, {20000, 20000, -16384, -16384}},
        {16384, {10000, 20000, -8192, -16384}},   // left x (32768 - 16384) / 32768
        {-24576, {20000, 5000, -16384, -4096}},   // right x 8192 / 32768
        {32767, {7, 20000, 7, -16384}},           // only the right side is written
        {-32768, {20000, 7, -16384, 7}},
    };
    for (const Case& c : cases)
    {
        std::vector<int16_t> target(4, 7);
        PanMono16(mono, target.data(), 4, c.pan, 0, 1);
        EXPECT_EQ(target, c.expected) << c.pan;
    }
    // Adding wraps without saturation; a shift comes first.
    std::vector<int16_t> target = {30000, 0, 0, 0};
    PanMono16(mono, target.data(), 4, 0, 1, 0);
    EXPECT_EQ(target[0], static_cast<int16_t>(30000 + 10000));
    EXPECT_EQ(Overloads(), std::make_pair(0, 0));

    // The float form adds, with the same rule.
    const float fm[1] = {1000.0f};
    float ft[2] = {1.0f, 2.0f};
    PanMonoFloat(fm, ft, 2, 16384);
    EXPECT_EQ(ft[0], 501.0f);
    EXPECT_EQ(ft[1], 1002.0f);

    // A ramp of the attenuated side from unity to half over four frames.
    const int16_t ramp[4] = {1000, 1000, 1000, 1000};
    int16_t rt[8] = {};
    PanMono16RampLeft(ramp, rt, 4, 32768, 16384, 0, 1);
    EXPECT_EQ(std::vector<int16_t>(rt, rt + 8), (std::vector<int16_t>{1000, 1000, 875, 1000, 750, 1000, 625, 1000}));
}

TEST_F(SampleBlocksTest, BalanceSaturatesAddsAndCountsClipsPerSide)
{
    const int16_t source[4] = {30000, 100, 30000, -100};
    int16_t target[4] = {10000, 0, -10000, 0};
    BalanceStereo16(source, target, 4, 0, 0, 0);
    EXPECT_EQ(target[0], 32767);
    EXPECT_EQ(target[2], 20000);
    EXPECT_EQ(Overloads(), std::make_pair(1, 0));

    // The float form treats a tiny pan as the centre: in place nothing changes, a copy copies.
    float f[2] = {0.5f, 0.25f};
    BalanceStereoFloat(f, f, 2, 0.0000005f, 1);
    EXPECT_EQ(f[0], 0.5f);
    float g[2] = {};
    BalanceStereoFloat(f, g, 2, 0.0000005f, 1);
    EXPECT_EQ(g[1], 0.25f);
    BalanceStereoFloat(f, f, 2, -16384.0f, 1); // in place only the right side is scaled
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 0.125f);
}

TEST_F(SampleBlocksTest, GainsRampSaturateAndCount)
{
    int16_t block[4] = {20000, 20000, 20000, 20000};
    GainRamp16(block, 4, 65536, 2 * 65536); // 1.0, 1.25, 1.5, 1.75
    EXPECT_EQ(std::vector<int16_t>(block, block + 4), (std::vector<int16_t>{20000, 25000, 30000, 32767}));
    EXPECT_EQ(Overloads(), std::make_pair(0, 1));
    ClearOverloadCounts();
    int16_t falling[2] = {30000, 30000};
    GainRamp16(falling, 2, 3 * 65536, 65536); // clips while falling are not counted
    EXPECT_EQ(falling[0], 32767);
    EXPECT_EQ(Overloads(), std::make_pair(0, 0));

    int16_t gain[4] = {20000, -20000, 100, -30000};
    ApplyGain16(gain, 4, 2 * 65536);
    EXPECT_EQ(std::vector<int16_t>(gain, gain + 4), (std::vector<int16_t>{32767, -32768, 200, -32768}));
    EXPECT_EQ(Overloads(), std::make_pair(1, 2));

    int32_t wide[2] = {0x40000000, 0x40000000};
    GainRamp32(wide, 2, 4 * 65536, 4 * 65536); // truncated to the width, no saturation
    EXPECT_EQ(wide[0], 0);

    int16_t phase[4] = {1, 2, -3, 4};
    InvertPhaseLeft16(phase, 4);
    EXPECT_EQ(std::vector<int16_t>(phase, phase + 4), (std::vector<int16_t>{-1, 2, 3, 4}));
}

TEST_F(SampleBlocksTest, PeaksWidenAndInterleave)
{
    const int16_t loud[3] = {5, -32768, 100};
    int16_t hi = 0, lo = 0;
    EXPECT_EQ(Peak16(loud, 3, &hi, &lo), 32767);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(lo, -32768);
    const int32_t wide[2] = {-65537 * 3, 65536 * 200};
    EXPECT_EQ(Peak32(wide, 2, nullptr, nullptr), 200);
    const uint8_t packed[6] = {0xFF, 0x34, 0x12, 0x00, 0x00, 0xF0};
    EXPECT_EQ(Peak24(packed, 2, &hi, &lo), 0x1234);
    EXPECT_EQ(hi, 0x1234);

    const uint8_t bigL[4] = {0x12, 0x34, 0x80, 0x00}, bigR[4] = {0x00, 0x01, 0xFF, 0xFF};
    int16_t st[4] = {};
    InterleaveBigEndian16(bigL, bigR, st, 4);
    EXPECT_EQ(std::vector<int16_t>(st, st + 4), (std::vector<int16_t>{0x1234, 1, -32768, -1}));
    int16_t l[2] = {}, r[2] = {};
    DeinterleaveStereo16(st, l, r, 4);
    EXPECT_EQ(l[1], -32768);
    DeinterleaveStereo16(st, l, r, 0); // nothing below one sample

    const uint8_t u8[2] = {0, 255};
    int16_t w[2] = {};
    Unsigned8To16(u8, w, 2, 8);
    EXPECT_EQ(w[0], -32768);
    EXPECT_EQ(w[1], 127 * 256);
}

TEST_F(SampleBlocksTest, VarispeedInterpolatesAndContinuesTheStream)
{
    const int16_t source[6] = {100, 200, 300, 400, 500, 600};
    // Unity speed copies frame by frame.
    int16_t copy[4] = {};
    VarispeedState st;
    st.source = source;
    st.target = copy;
    Varispeed16Mono(&st, 4, 65536);
    EXPECT_EQ(std::vector<int16_t>(copy, copy + 4), (std::vector<int16_t>{100, 200, 300, 400}));

    // Half speed: the midpoint between the previous and the current frame, then the frame.
    int16_t slow[6] = {};
    VarispeedState half;
    half.source = source;
    half.target = slow;
    half.previous[0] = 0;
    Varispeed16Mono(&half, 3, 32768);
    Varispeed16Mono(&half, 3, 32768); // a second call continues where the first stopped
    EXPECT_EQ(std::vector<int16_t>(slow, slow + 6), (std::vector<int16_t>{50, 100, 150, 200, 250, 300}));

    const float fs[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    float ft[4] = {};
    VarispeedState fst;
    fst.source = fs;
    fst.target = ft;
    VarispeedFloatStereo(&fst, 2, 32768);
    EXPECT_EQ(std::vector<float>(ft, ft + 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 1.0f}));

    // The record path's form reports the source frames it used.
    const int16_t stereo[16] = {};
    int16_t out[8] = {};
    EXPECT_EQ(RecordVarispeed16(out, stereo, 3, 2.0, 2), 6); // frames of both channels
    EXPECT_EQ(RecordVarispeed16(out, stereo, 0, 2.0, 2), 0);
}
} // namespace
