#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(AudioEffect, NewEffectAndIdentity)
{
    CAudioEffect e(0, 0);
    int32_t v = 0;
    EXPECT_EQ(e.GetEffectType(), 3);
    EXPECT_STREQ(e.GetName(), "no effect");
    EXPECT_EQ(e.GetState(), EFFECT_OPENED);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_DEFAULT));
    EXPECT_EQ(e.GetFormatValue(1, &v), 44100);
    EXPECT_EQ(e.GetFormatValue(7, &v), AE_ERR_NOT_POSSIBLE);
    EXPECT_EQ(e.GetFormatValue(1, nullptr), AE_ERR_NULL);
    EXPECT_EQ(e.SetFormatValue(4, 9), AE_ERR_SAMPLE_FORMAT);
    EXPECT_EQ(e.GetFormatValue(4, &v), 0);
    EXPECT_EQ(e.Dispatch(16, nullptr, nullptr, 0, 0.0f), 64);
    EXPECT_EQ(e.Dispatch(99, nullptr, nullptr, 0, 0.0f), 0);
    EXPECT_EQ(e.GetEffectFlags() & (AE_FLAG_REMEMBER_BYPASS | AE_FLAG_REMEMBER_ACTIVE),
              AE_FLAG_REMEMBER_BYPASS | AE_FLAG_REMEMBER_ACTIVE);
    // SetState keeps the flags; values above 10 give the unknown state.
    e.SetState(11);
    EXPECT_EQ(e.GetState(), EFFECT_STATE_UNKNOWN);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_DEFAULT));
    EXPECT_STREQ(GetEffectStateName(EFFECT_MODIFIED), "??? (this is not a known state)");
}

TEST(AudioEffect, ModeWordRules)
{
    CAudioEffect locked(0, AE_FLAG_NO_OFF);
    locked.SetMode(AE_MODE_OFF);
    EXPECT_TRUE(locked.IsActive());

    CAudioEffect e(0, 0);
    e.SetBypass(true, false, true);
    EXPECT_TRUE(e.IsBypassed());
    EXPECT_FALSE(e.RestoreBypass());
    e.SetActive(false, false, true);
    EXPECT_FALSE(e.IsActive());
    EXPECT_TRUE(e.RestoreActive());
    EXPECT_TRUE(e.TakeModified(true));
    EXPECT_FALSE(e.TakeModified(false));

    // Without the remember flag nothing is saved and RestoreBypass changes nothing.
    CAudioEffect plain(0, 0);
    plain.ClearEffectFlags(AE_FLAG_REMEMBER_BYPASS);
    plain.SetBypass(true, false, true);
    EXPECT_TRUE(plain.RestoreBypass());
}

TEST(AudioEffect, ReferencesAndStaticEffects)
{
    auto* e = new TestGain(1.0f);
    EXPECT_EQ(e->Clone(0), e);
    e->Clone(0);
    EXPECT_EQ(e->Release(), 2);
    EXPECT_EQ(e->Release(), 1);
    EXPECT_EQ(TestGain::live.load(), 1);
    e->SetStateFlag(EFFECT_STATIC);
    EXPECT_EQ(e->Release(), 0);
    EXPECT_EQ(TestGain::live.load(), 1); // static: kept with no reference
    EXPECT_EQ(e->Release(true), 0);
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(AudioEffect, PlayLifecycleChecks)
{
    TestGain e(1.0f);
    EffectFormat twoKinds;
    twoKinds.flags = 0x30;
    EXPECT_EQ(e.GlobalPlayStart(&twoKinds), AE_ERR_KIND);
    EXPECT_FALSE(e.TestStateFlag(EFFECT_GLOBAL_PLAYING));
    EXPECT_EQ(e.LocalPlayStart(0), AE_ERR_STATE);

    EffectFormat f = InPlaceFloatFormat();
    EXPECT_EQ(e.GlobalPlayStart(&f), 0);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_ALLOCATED));
    EXPECT_EQ(e.GlobalPlayStart(&f), 0);

    struct Case
    {
        int32_t input, host, expected;
    } cases[] = {{5, 4, AE_ERR_NOT_POSSIBLE}, {0, 0, AE_ERR_SAMPLE_FORMAT}, {5, 5, 0}};
    for (const Case& c : cases)
    {
        e.SetFormatValue(4, c.input);
        e.SetFormatValue(5, c.host);
        EXPECT_EQ(e.LocalPlayStart(0), c.expected) << c.input << "/" << c.host;
        EXPECT_EQ(e.GetPosition(0), 0);
        EXPECT_EQ(e.GetPosition(1), 0);
    }
    EXPECT_TRUE(e.TestStateFlag(EFFECT_LOCAL_PLAYING | EFFECT_CALC_STARTED));
    EXPECT_EQ(e.GlobalPlayStop(), 0); // runs the local stop first
    EXPECT_FALSE(e.TestStateFlag(EFFECT_LOCAL_PLAYING | EFFECT_GLOBAL_PLAYING | EFFECT_ALLOCATED));
}

TEST(AudioEffect, SampleFormatConversion)
{
    int16_t samples[200] = {};
    for (int i = 0; i < 50; ++i)
        samples[i] = static_cast<int16_t>(i * 100 - 2000);
    std::vector<int16_t> source(samples, samples + 50);
    ASSERT_EQ(ConvertSampleFormatInPlace(samples, 400, 4, 7), 0);
    const auto* f = reinterpret_cast<const float*>(samples);
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_FLOAT_EQ(f[2 * i], source[static_cast<size_t>(i)] / 32768.0f);
        EXPECT_FLOAT_EQ(f[2 * i + 1], source[static_cast<size_t>(i)] / 32768.0f);
    }
    EXPECT_EQ(ConvertSampleFormatInPlace(samples, 8, 5, 4), AE_ERR_NOT_POSSIBLE);
    EXPECT_EQ(ConvertSampleFormatInPlace(samples, 8, 4, 9), AE_ERR_SAMPLE_FORMAT);
    EXPECT_EQ(ConvertByteCount(400, 7, 4), 1600);
}

TEST(AudioEffect, InPlaceProcessing)
{
    TestGain e(2.0f);
    float block[4] = {1, 2, 3, 4};
    EXPECT_EQ(e.Process(block, 16, -1, nullptr, nullptr), AE_ERR_STATE); // not globally playing
    StartInPlace(e);
    EXPECT_EQ(e.Process(block, 3, -1, nullptr, nullptr), AE_ERR_NULL);
    EXPECT_EQ(e.Process(block, 16, -1, nullptr, nullptr), 16);
    EXPECT_FLOAT_EQ(block[3], 8.0f);
    e.SetActive(false);
    EXPECT_EQ(e.Process(block, 16, -1, nullptr, nullptr), 0); // off: untouched
    EXPECT_FLOAT_EQ(block[3], 8.0f);
}

namespace
{
// Runs blocks of 200 samples of the value 100 through the asynchronous effect and answers how
// many leading samples of each block are silent, dry (100) or calculated (7).
struct BlockShape
{
    int silent, dry, calculated;
    bool operator==(const BlockShape&) const = default;
};

BlockShape RunBlock(CAudioEffect& e, EffectChannelBuffers* spare)
{
    int16_t block[200];
    for (auto& s : block)
        s = 100;
    EffectChannelBuffers set;
    set.AttachChannel(0, block, 400);
    EXPECT_EQ(e.Process(nullptr, 400, -1, &set, spare), 400);
    BlockShape shape{0, 0, 0};
    for (int16_t s : block)
        (s == 0 ? shape.silent : s == 100 ? shape.dry : shape.calculated) += 1;
    return shape;
}
} // namespace

TEST(AudioEffect, AsynchronousSilenceAndWarmUp)
{
    TestLatencyEffect e(500, 7); // 1000 bytes of 16-bit mono
    EffectFormat f;
    f.flags = AE_KIND_ASYNCH;
    f.blockSize = 400;
    f.channelCount = 1;
    ASSERT_EQ(e.GlobalPlayStart(&f), 0);
    e.SetFormatValue(4, AE_SF_INT16_MONO);
    e.SetFormatValue(5, AE_SF_INT16_MONO);
    ASSERT_EQ(e.LocalPlayStart(0), 0);
    // The streams are sized for the latency and two blocks before processing starts.
    ASSERT_NE(e.GetChannelStream(0), nullptr);
    const int32_t reserved = e.GetChannelStream(0)->capacity;
    EXPECT_GE(reserved, 1000 + 2 * 400);
    EXPECT_EQ(e.GetLatency(true, true), 1000);
    // A fresh stream: 400, 400 and 200 bytes of silence, none after.
    EXPECT_EQ(RunBlock(e, nullptr), (BlockShape{200, 0, 0}));
    EXPECT_EQ(RunBlock(e, nullptr), (BlockShape{200, 0, 0}));
    EXPECT_EQ(RunBlock(e, nullptr), (BlockShape{100, 0, 100}));
    EXPECT_EQ(RunBlock(e, nullptr), (BlockShape{0, 0, 200}));

    // A restart in a running stream warms up: with a spare set the latency part carries the
    // unprocessed input instead of silence.
    int16_t spareData[200];
    EffectChannelBuffers spare;
    spare.AttachChannel(0, spareData, 400);
    e.SetStateFlag(EFFECT_RESTART_REQUEST);
    EXPECT_EQ(RunBlock(e, &spare), (BlockShape{0, 200, 0}));
    EXPECT_TRUE(e.TestStateFlag(EFFECT_WARMUP));
    EXPECT_EQ(RunBlock(e, &spare), (BlockShape{0, 200, 0}));
    EXPECT_EQ(RunBlock(e, &spare), (BlockShape{0, 100, 100}));
    EXPECT_EQ(e.GetChannelStream(0)->capacity, reserved); // no growth on the audio path
    EXPECT_EQ(RunBlock(e, &spare), (BlockShape{0, 0, 200}));
    EXPECT_FALSE(e.TestStateFlag(EFFECT_WARMUP));
}
