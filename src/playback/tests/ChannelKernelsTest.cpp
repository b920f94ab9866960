#include "playback/ChannelDynamics.h"
#include "playback/ChannelEq.h"
#include "playback/LevelKernels.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace halmora;

namespace
{
// 1000 Hz stereo with equal attack and release: segments of 8 samples.
DynamicsParams MakeDynamics(int32_t mode, float threshold, float ratio, float gate)
{
    DynamicsParams p;
    p.attack = 4.0f;
    p.release = 4.0f;
    p.mode = mode;
    p.threshold = threshold;
    p.ratio = ratio;
    p.gate = gate;
    p.Prepare(1000, 2, kEngineFloat, true);
    return p;
}

TEST(Dynamics, PrepareDerivesSegmentsAndLaws)
{
    DynamicsParams p;
    p.Prepare(0, 0, kEngineFloat, true); // 44100 Hz, 2 channels, 50 and 150 ms
    EXPECT_FLOAT_EQ(p.attackSamples, 4410.0f);
    EXPECT_FLOAT_EQ(p.releaseSamples, 13230.0f);
    EXPECT_EQ(p.segment, 4410);
    EXPECT_EQ(p.remaining, 4410);
    EXPECT_NEAR(p.thresholdLinear, 0.316228f, 1e-5f);
    p.Prepare(48000, 2, kEngine16Bit, true);
    EXPECT_NEAR(p.thresholdLinear, 0.316228f * 32767.0f, 0.1f);

    // A zero attack still gives a segment of one sample and a finite slope.
    DynamicsParams z = MakeDynamics(1, -10, 2, -100);
    z.attack = 0.0f;
    z.Prepare(48000, 2, kEngineFloat, true);
    EXPECT_EQ(z.segment, 1);
    std::vector<float> block(64, 0.9f);
    DynamicsStereo(z, block.data(), 32);
    for (float v : block) EXPECT_TRUE(std::isfinite(v));
}

TEST(Dynamics, RatioOneWithoutGateIsNearlyTransparent)
{
    DynamicsParams p = MakeDynamics(1, -10, 1, -100);
    std::vector<float> block(256);
    for (size_t i = 0; i < block.size(); ++i) block[i] = 0.8f * std::sin(0.05f * i);
    const std::vector<float> in = block;
    DynamicsStereo(p, block.data(), 128);
    for (size_t i = 0; i < block.size(); ++i) EXPECT_NEAR(block[i], in[i], 1e-4f) << i;
}

TEST(Dynamics, GateReleasesLinearlyToSilence)
{
    DynamicsParams p = MakeDynamics(1, -10, 1, -60);
    std::vector<float> loud(16, 0.5f);
    DynamicsStereo(p, loud.data(), 8);
    std::vector<float> quiet(8, 1e-4f); // below -60 dB and below the loud segments' peak
    DynamicsStereo(p, quiet.data(), 4);
    const float g = p.gain;
    EXPECT_NEAR(g, 1.0f, 1e-3f);
    std::vector<float> fall(8, 1e-4f);
    DynamicsStereo(p, fall.data(), 4);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(fall[k] / 1e-4f, g * (1.0f - k / 8.0f), 1e-4f) << k;
    std::vector<float> after(8, 1e-4f);
    DynamicsStereo(p, after.data(), 4);
    for (float v : after) EXPECT_EQ(v, 0.0f);
}

TEST(Dynamics, LimiterNeverExceedsItsThreshold)
{
    DynamicsParams p = MakeDynamics(3, -6, 1, -100);
    const float ceiling = p.law2;
    for (int blockNo = 0; blockNo < 8; ++blockNo)
    {
        std::vector<float> block(128);
        for (size_t i = 0; i < block.size(); ++i) block[i] = 1.5f * std::sin(0.3f * (i + 128 * blockNo));
        DynamicsStereo(p, block.data(), 64);
        for (float v : block) ASSERT_LE(std::fabs(v), ceiling);
    }

    DynamicsParams q = MakeDynamics(3, -6, 1, -100);
    q.Prepare(1000, 2, kEngine16Bit, true);
    const int32_t before = GetClipCounters().gainStage.load();
    int16_t pcm[4] = {32000, -32000, 1000, -1000};
    Dynamics16(q, pcm, 2);
    const int16_t limit = static_cast<int16_t>(q.law2 * 32767.0f);
    EXPECT_EQ(pcm[0], limit);
    EXPECT_EQ(pcm[1], -limit);
    EXPECT_EQ(pcm[2], 1000);
    EXPECT_EQ(GetClipCounters().gainStage.load() - before, 2);
}

TEST(Dynamics, OutputGainIsAppliedAfterTheLaw)
{
    DynamicsParams p = MakeDynamics(4, -10, 1, -100); // mode 4: unity law
    p.outputGain = -6.0206f;
    std::vector<float> block(4, 0.5f);
    DynamicsStereo(p, block.data(), 2);
    for (float v : block) EXPECT_NEAR(v, 0.25f, 1e-4f);
}

TEST(Distortion, ShapesThroughTheTableAndLimitsTheIndex)
{
    std::vector<int16_t> table(32768);
    for (int i = 0; i < 32768; ++i) table[i] = static_cast<int16_t>(i / 2);
    float block[4] = {0.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    const std::vector<float> untouched(block, block + 2);
    DistortionFloat(table.data(), 0, block, 1, 2);
    EXPECT_EQ(block[0], untouched[0]);
    DistortionFloat(table.data(), 10, block, 2, 2);
    EXPECT_FLOAT_EQ(block[0], 8191.0f / 32767.0f);
    EXPECT_FLOAT_EQ(block[1], -16383.0f / 32767.0f);
    EXPECT_EQ(block[2], 0.0f);

    int16_t pcm[3] = {-32768, 32767, 100};
    Distortion16(table.data(), 10, pcm, 3, 1);
    EXPECT_EQ(std::vector<int16_t>(pcm, pcm + 3), (std::vector<int16_t>{-16383, 16383, 50}));
}

EqFilterState AllPassState(float t, float u)
{
    EqFilterState s;
    s.t = t;
    s.u = u;
    s.o = 0.5f; // y = B: the pure all-pass path
    s.v = -0.5f;
    return s;
}

TEST(Equaliser, FlatBandsAndZeroGainLeaveTheBlockUnchanged)
{
    EqBandSettings bands[4];
    bands[1].type = 1;
    bands[2].type = 2;
    bands[3].type = 3;
    EqFilterState states[4] = {AllPassState(-0.5f, 0.3f), AllPassState(-0.5f, 0.3f),
                               AllPassState(-0.5f, 0.3f), AllPassState(-0.5f, 0.3f)};
    std::vector<float> block(64);
    for (size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.1f * i);
    const std::vector<float> in = block;
    EqCascadeFloat(EqFilterSetFloat{}, states, bands, 4, block.data(), 32, 2, 0.0f, 2);
    EXPECT_EQ(block, in);
}

TEST(Equaliser, BellFilterIsAnAllPassMixAndTheTwinsAgree)
{
    EqFilterState s = AllPassState(-0.5f, 0.3f);
    std::vector<float> impulse(512, 0.0f);
    impulse[0] = 1.0f;
    BellFilterFloat(s, impulse.data(), 512, 1, 1);
    double energy = 0;
    for (float v : impulse) energy += double{v} * v;
    EXPECT_NEAR(energy, 1.0, 1e-4);

    // Stereo interleaved runs each side through its own history.
    EqFilterState a = AllPassState(-0.9f, 0.5f), b = AllPassState(-0.9f, 0.5f);
    a.r = b.r = 0.8f;
    a.o = b.o = 0.7f;
    a.v = b.v = 0.1f;
    std::vector<float> stereo(200), mono(100);
    for (int i = 0; i < 100; ++i) stereo[2 * i] = mono[i] = 0.5f * std::sin(0.2f * i);
    BellFilterFloat(a, stereo.data(), 100, 2, 2);
    BellFilterFloat(b, mono.data(), 100, 1, 1);
    std::vector<int16_t> pcm(100);
    EqFilterState c = AllPassState(-0.9f, 0.5f);
    c.r = 0.8f, c.o = 0.7f, c.v = 0.1f;
    for (int i = 0; i < 100; ++i) pcm[i] = static_cast<int16_t>(std::lround(0.5f * std::sin(0.2f * i) * 32767.0f));
    BellFilter16(c, pcm.data(), 100, 1, 1);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_FLOAT_EQ(stereo[2 * i], mono[i]);
        EXPECT_EQ(stereo[2 * i + 1], 0.0f);
        EXPECT_NEAR(pcm[i], mono[i] * 32767.0f, 2.0f) << i;
    }
}

TEST(Equaliser, CascadeRepairsHistoryAndAppliesOutputGain)
{
    EqBandSettings bands[1];
    bands[0].gain = 3.0f;
    EqFilterState states[1];
    states[0].r = 2.0f; // o = v = 0.5: y = A whatever the history
    states[0].g[0] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> block = {0.25f, 0.0f, -0.125f, 0.0f};
    EqCascadeFloat(EqFilterSetFloat{}, states, bands, 1, block.data(), 2, 2, 6.0206f, 2);
    EXPECT_NEAR(block[0], 1.0f, 1e-4f);
    EXPECT_NEAR(block[2], -0.5f, 1e-4f);
    EXPECT_FALSE(std::isnan(states[0].g[0]));
    // The right side came out all zero, so its history is cleared.
    EXPECT_EQ(states[0].h[1], 0.0f);

    // A cut band without a cut filter in the set is left out; 16-bit output gain clips.
    bands[0].type = 4;
    int16_t pcm[2] = {20000, -20000};
    EqCascade16(EqFilterSet16{}, states, bands, 1, pcm, 1, 2, 6.0206f, 2);
    EXPECT_EQ(pcm[0], 32767);
    EXPECT_EQ(pcm[1], -32768);
}

TEST(LevelKernels, CrossfeedUsesTheOldValuesAndSaturates)
{
    float f[4] = {1.0f, 0.5f, 0.0f, -1.0f};
    CrossfeedFloat(f, 2, 50.0f, 2);
    EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1.25f, 1.0f, -0.5f, -1.0f}));
    int16_t p[2] = {30000, 20000};
    Crossfeed16(p, 1, 40000, 2); // amount clamps to 32767
    EXPECT_EQ(p[0], 32767);
    EXPECT_EQ(p[1], 32767);
    int16_t q[2] = {1000, -1000};
    Crossfeed16(q, 1, -16384, 0);
    EXPECT_EQ(q[0], 1500);
    EXPECT_EQ(q[1], -1500);
}

TEST(LevelKernels, PeaksRaiseTheStoredValues)
{
    const float block[4] = {0.25f, -0.75f, -0.5f, 0.125f};
    float l = 1000.0f, r = 30000.0f;
    PeakStereoFloat(block, 2, &l, &r);
    EXPECT_FLOAT_EQ(l, 16384.0f);
    EXPECT_FLOAT_EQ(r, 30000.0f);
    PeakStereoFloat(block, 1, &l, &r);
    EXPECT_FLOAT_EQ(l, 16384.0f);

    const int16_t pcm[4] = {-32768, 10, 100, -200};
    int32_t li = 0, ri = 50;
    PeakStereo16(pcm, 2, &li, &ri, 2);
    EXPECT_EQ(li, 32767);
    EXPECT_EQ(ri, 200);
    EngineFormatGuard guard(kEngineFloat);
    int32_t lf = 0, rf = 0;
    PeakStereoByFormat(block, 2, &lf, &rf);
    EXPECT_EQ(lf, 16384);
    EXPECT_EQ(rf, 24576);
}

TEST(LevelKernels, ChannelClearAndFixedScale)
{
    {
        EngineFormatGuard guard(kEngineFloat);
        float f[6] = {1, 2, 3, 4, 5, 6};
        ClearEngineChannel(f, 1, 2, 12); // three channels a frame
        EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{1, 0, 3, 4, 0, 6}));
    }
    EngineFormatGuard guard(kEngine16Bit);
    int16_t p[4] = {1, 2, 3, 4};
    ClearEngineChannel(p, 0, 2, 4);
    EXPECT_EQ(std::vector<int16_t>(p, p + 4), (std::vector<int16_t>{0, 2, 0, 4}));
    int16_t s[4] = {20000, 7, -20000, 7};
    ScaleFixed16(s, 2, 98304, 2);
    EXPECT_EQ(std::vector<int16_t>(s, s + 4), (std::vector<int16_t>{30000, 7, -30000, 7}));
}
} // namespace
