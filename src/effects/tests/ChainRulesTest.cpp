// Rules of the chain operations and of the play lifecycle at their edges: kind words, which
// classes the channel-count rule binds, which members a swap may exchange, a failing member
// stop, when a bypassed effect starts its calculation, and the delay of a bypassed effect.
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace chain_rules_test
{
// A gain effect that answers another effect class (3 and 4 are derived chain kinds).
class ClassedGain : public TestGain
{
public:
    ClassedGain(int32_t cls, int32_t type) : TestGain(1.0f, type), cls_(cls) {}
    int32_t GetEffectClass() override { return cls_; }

private:
    int32_t cls_;
};

class Class3Chain : public CAudioEffChain
{
public:
    int32_t GetEffectClass() override { return 3; }
};

// A member whose local stop fails and leaves it playing.
class StopFails : public TestGain
{
public:
    StopFails() : TestGain(1.0f, 520) {}
    int32_t LocalPlayStop() override { return stopFails ? AE_ERR_FAILED : CAudioEffect::LocalPlayStop(); }
    bool stopFails = true;
};

// A gain effect that may say it can run while bypassed (capability 4).
class CapableGain : public TestGain
{
public:
    explicit CapableGain(bool runsBypassed) : TestGain(1.0f), runsBypassed_(runsBypassed) {}
    int32_t QueryCapability(int32_t code) override { return code == 4 && runsBypassed_ ? 1 : 0; }

private:
    bool runsBypassed_;
};

std::vector<int32_t> Types(CAudioEffChain& chain)
{
    std::vector<int32_t> types;
    for (IAudioEffect* e : chain.GetMembers())
        types.push_back(e->GetEffectType());
    return types;
}

TEST(ChainRules, GlobalPlayStartAnswersKindConflictsAndMalformedKindWords)
{
    struct Case
    {
        uint32_t flags;
        int32_t expected;
    };
    const Case cases[] = {
        {0x50, AE_ERR_KIND},      {0x90, AE_ERR_KIND},      {0x60, AE_ERR_KIND},      {0xA0, AE_ERR_KIND},
        {0x30, AE_ERR_KIND_BITS}, {0xC0, AE_ERR_KIND_BITS}, {0x00, AE_ERR_KIND_BITS}, {0x40, 0},
        {0x4E, 0}, // the bits 0x2, 0x4 and 0x8 are dropped from the copy
    };
    for (const Case& c : cases)
    {
        auto* chain = new CAudioEffChain();
        auto* member = new TestGain(1.0f);
        chain->AddEffect(member);
        EffectFormat f = InPlaceFloatFormat();
        f.flags = c.flags;
        EXPECT_EQ(chain->GlobalPlayStart(&f), c.expected) << std::hex << c.flags;
        const bool playing = c.expected == 0;
        EXPECT_EQ(chain->TestStateFlag(EFFECT_GLOBAL_PLAYING), playing) << std::hex << c.flags;
        EXPECT_EQ(member->TestStateFlag(EFFECT_GLOBAL_PLAYING), playing) << std::hex << c.flags;
        chain->GlobalPlayStop();
        chain->Release();
    }
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(ChainRules, ChannelCountRuleBindsPlainAndClass3EffectsOnly)
{
    struct Case
    {
        int32_t cls; // 2: a sub-chain
        bool multichannel;
        int32_t expected;
    };
    const Case cases[] = {
        {AE_CLASS_PLAIN, false, AE_ERR_NOT_POSSIBLE},
        {AE_CLASS_PLAIN, true, 0},
        {3, false, AE_ERR_NOT_POSSIBLE},
        {3, true, 0},
        {AE_CLASS_CHAIN, false, 0},
        {4, false, 0},
    };
    for (const Case& c : cases)
    {
        auto* chain = new CAudioEffChain();
        chain->SetChainChannelCount(2);
        IAudioEffect* effect = c.cls == AE_CLASS_CHAIN ? static_cast<IAudioEffect*>(new CAudioEffChain())
                                                       : new ClassedGain(c.cls, 530);
        if (c.multichannel)
            effect->SetEffectFlags(AE_FLAG_MULTICHANNEL);
        EXPECT_EQ(chain->AddEffect(effect), c.expected) << "class " << c.cls;
        EXPECT_EQ(chain->GetEffectCount(), c.expected == 0 ? 1 : 0) << "class " << c.cls;
        chain->Release();
    }
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(ChainRules, SwapExchangesPlainMembersAndSkipsSubChains)
{
    auto* chain = new CAudioEffChain();
    auto* a = new TestGain(1.0f, 510);
    auto* sub = new CAudioEffChain();
    auto* b = new TestGain(1.0f, 511);
    chain->AddEffect(a);
    chain->AddEffect(sub);
    chain->AddEffect(b);

    // The same effect twice: the next plain member after it (not the sub-chain) is the other.
    EXPECT_EQ(chain->SwapEffects(a, a), 0);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{511, 1, 510}));
    // A sub-chain keeps its place.
    EXPECT_EQ(chain->SwapEffects(b, sub), AE_ERR_FAILED);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{511, 1, 510}));
    EXPECT_EQ(chain->SwapEffects(a, b), 0);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{510, 1, 511}));
    chain->Release();

    auto* derived = new Class3Chain();
    auto* c = new TestGain(1.0f, 512);
    auto* d = new TestGain(1.0f, 513);
    derived->AddEffect(c);
    derived->AddEffect(d);
    EXPECT_EQ(derived->SwapEffects(c, d), AE_ERR_NOT_POSSIBLE);
    EXPECT_EQ(Types(*derived), (std::vector<int32_t>{512, 513}));
    derived->Release();
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(ChainRules, InsertingAMemberSubChainMovesIt)
{
    auto* chain = new CAudioEffChain();
    auto* a = new TestGain(1.0f, 510);
    auto* sub = new CAudioEffChain();
    chain->AddEffect(a);
    chain->AddEffect(sub);
    sub->Clone(0); // the caller's new reference, passed to the chain by the insertion
    EXPECT_EQ(chain->InsertEffect(sub, nullptr, false), 0);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{1, 510}));
    EXPECT_EQ(sub->GetRefCount(), 1);
    chain->Release();
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(ChainRules, RemoveEffectsByTypeRemovesOneMemberAListedType)
{
    struct Case
    {
        std::vector<int32_t> types;
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {{510}, {511, 510}},
        {{510, 510}, {511}},
        {{511, 512}, {510, 510}},
    };
    for (const Case& c : cases)
    {
        auto* chain = new CAudioEffChain();
        chain->AddEffect(new TestGain(1.0f, 510));
        chain->AddEffect(new TestGain(1.0f, 511));
        chain->AddEffect(new TestGain(1.0f, 510));
        EXPECT_EQ(chain->RemoveEffectsByType(c.types.data(), static_cast<int32_t>(c.types.size()), true), 0);
        EXPECT_EQ(Types(*chain), c.left);
        EXPECT_EQ(chain->RemoveEffectsByType(nullptr, 1, true), AE_ERR_RANGE);
        chain->Release();
    }
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(ChainRules, LocalStopStopsEveryMemberAndAnswersTheFirstFailure)
{
    auto* chain = new CAudioEffChain();
    auto* failing = new StopFails();
    auto* after = new TestGain(1.0f);
    chain->AddEffect(failing);
    chain->AddEffect(after);
    StartInPlace(*chain);
    ASSERT_TRUE(after->TestStateFlag(EFFECT_LOCAL_PLAYING));

    EXPECT_EQ(chain->LocalPlayStop(), AE_ERR_FAILED);
    EXPECT_FALSE(after->TestStateFlag(EFFECT_LOCAL_PLAYING));
    EXPECT_TRUE(chain->TestStateFlag(EFFECT_LOCAL_PLAYING));

    failing->stopFails = false;
    EXPECT_EQ(chain->LocalPlayStop(), 0);
    EXPECT_FALSE(chain->TestStateFlag(EFFECT_LOCAL_PLAYING));
    chain->GlobalPlayStop();
    chain->Release();
    EXPECT_EQ(TestGain::live.load(), 0);
}

TEST(ChainRules, BypassedEffectStartsItsCalculationOnlyWhenItCanRunBypassed)
{
    struct Case
    {
        bool bypassed;
        bool runsBypassed;
        bool started;
    };
    const Case cases[] = {
        {false, false, true},
        {true, false, false},
        {true, true, true},
    };
    for (const Case& c : cases)
    {
        CapableGain* e = new CapableGain(c.runsBypassed);
        e->SetBypass(c.bypassed);
        StartInPlace(*e);
        EXPECT_TRUE(e->TestStateFlag(EFFECT_LOCAL_PLAYING));
        EXPECT_EQ(e->TestStateFlag(EFFECT_CALC_STARTED), c.started)
            << "bypassed " << c.bypassed << " runs bypassed " << c.runsBypassed;
        e->GlobalPlayStop();
        e->Release();
    }
    EXPECT_EQ(TestGain::live.load(), 0);
}

// An asynchronous effect with 500 frames of latency (1000 bytes of 16-bit mono). Switched off
// or bypassed from the start it does not calculate: it reports no latency and hands its input
// on at once. Bypassed in a running stream it hands its input on delayed by the latency it
// reported, so that the engine's delay compensation stays right.
TEST(ChainRules, LatencyOfAnAsynchronousEffectThatDoesNotCalculate)
{
    constexpr int32_t kLatency = 500;
    constexpr int32_t kFrames = 200; // blocks of 400 bytes
    constexpr int32_t kBlocks = 12;
    struct Case
    {
        const char* name;
        bool off;
        int32_t bypassFrom; // block index; -1: never
        int32_t delay;
    };
    const Case cases[] = {
        {"off from the start", true, -1, 0},
        {"bypassed from the start", false, 0, 0},
        {"bypassed in a running stream", false, 4, kLatency},
    };
    for (const Case& c : cases)
    {
        auto* e = new TestLatencyEffect(kLatency, 7, -1);
        if (c.off)
            e->SetActive(false);
        if (c.bypassFrom == 0)
            e->SetBypass(true);
        EffectFormat f;
        f.flags = AE_KIND_ASYNCH;
        f.blockSize = kFrames * 2;
        f.channelCount = 1;
        ASSERT_EQ(e->GlobalPlayStart(&f), 0);
        e->SetFormatValue(4, AE_SF_INT16_MONO);
        e->SetFormatValue(5, AE_SF_INT16_MONO);
        ASSERT_EQ(e->LocalPlayStart(0), 0);
        EXPECT_EQ(e->GetLatencySamples(false, false), c.delay) << c.name;
        std::vector<int16_t> out;
        for (int32_t b = 0; b < kBlocks; ++b)
        {
            if (b == c.bypassFrom)
                e->SetBypass(true);
            std::vector<int16_t> block(kFrames);
            for (int32_t i = 0; i < kFrames; ++i)
                block[static_cast<size_t>(i)] = static_cast<int16_t>(1000 + b * kFrames + i);
            EXPECT_EQ(e->Process(block.data(), kFrames * 2, -1, nullptr, nullptr), kFrames * 2) << c.name;
            out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_EQ(e->GetLatencySamples(false, false), c.delay) << c.name;
        const int32_t from = std::max(c.bypassFrom, 0) * kFrames;
        int32_t wrong = 0;
        for (int32_t k = from; k < kBlocks * kFrames; ++k)
        {
            const int16_t expected = k < c.delay ? 0 : static_cast<int16_t>(1000 + k - c.delay);
            if (out[static_cast<size_t>(k)] != expected && wrong++ == 0)
                ADD_FAILURE() << c.name << ": frame " << k << " is " << out[static_cast<size_t>(k)] << ", not "
                              << expected;
        }
        e->GlobalPlayStop();
        e->Release();
    }
}

// A chain's latency is the sum over the members that calculate: a switched-off member adds
// nothing.
TEST(ChainRules, SwitchedOffMemberAddsNoLatencyToTheChain)
{
    auto* chain = new CAudioEffChain();
    auto* on = new TestLatencyEffect(100, 7);
    auto* off = new TestLatencyEffect(300, 8);
    off->SetActive(false);
    chain->AddEffect(on);
    chain->AddEffect(off);
    EffectFormat f;
    f.flags = AE_KIND_ASYNCH;
    f.blockSize = 400;
    f.channelCount = 1;
    ASSERT_EQ(chain->GlobalPlayStart(&f), 0);
    chain->SetFormatValue(4, AE_SF_INT16_MONO);
    chain->SetFormatValue(5, AE_SF_INT16_MONO);
    ASSERT_EQ(chain->LocalPlayStart(0), 0);
    EXPECT_EQ(chain->GetLatencySamples(true, false), 100);
    EXPECT_EQ(off->GetLatencySamples(false, false), 0);
    // Switched on, it calculates and its latency counts again.
    off->SetActive(true);
    EXPECT_EQ(off->GetLatencySamples(false, false), 300);
    EXPECT_EQ(chain->GetLatencySamples(true, false), 400);
    chain->GlobalPlayStop();
    chain->Release();
}
// Members bypassed in a running asynchronous chain still delay by their latency: the chain's
// output stays where its reported latency says (a skipped member would let the input through
// early).
TEST(ChainRules, BypassedMembersKeepTheLatencyOfARunningChain)
{
    constexpr int32_t kFrames = 200;
    constexpr int32_t kBlocks = 12;
    constexpr int32_t kBypassFrom = 4;
    auto* chain = new CAudioEffChain();
    auto* first = new TestLatencyEffect(100, 7, -1);
    auto* second = new TestLatencyEffect(200, 8, -1);
    chain->AddEffect(first);
    chain->AddEffect(second);
    EffectFormat f;
    f.flags = AE_KIND_ASYNCH;
    f.blockSize = kFrames * 2;
    f.channelCount = 1;
    ASSERT_EQ(chain->GlobalPlayStart(&f), 0);
    chain->SetFormatValue(4, AE_SF_INT16_MONO);
    chain->SetFormatValue(5, AE_SF_INT16_MONO);
    ASSERT_EQ(chain->LocalPlayStart(0), 0);
    const int32_t latency = chain->GetLatencySamples(false, false);
    EXPECT_EQ(latency, 300);
    std::vector<int16_t> out;
    for (int32_t b = 0; b < kBlocks; ++b)
    {
        if (b == kBypassFrom)
        {
            first->SetBypass(true);
            second->SetBypass(true);
        }
        std::vector<int16_t> block(kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
            block[static_cast<size_t>(i)] = static_cast<int16_t>(1000 + b * kFrames + i);
        EffectChannelBuffers set;
        set.AttachChannel(0, block.data(), kFrames * 2);
        EXPECT_EQ(chain->Process(nullptr, kFrames * 2, -1, &set, nullptr), kFrames * 2);
        out.insert(out.end(), block.begin(), block.end());
    }
    // What the members calculated before the bypass leaves first; the input follows it.
    int32_t wrong = 0;
    for (int32_t k = kBypassFrom * kFrames + latency; k < kBlocks * kFrames; ++k)
    {
        const auto expected = static_cast<int16_t>(1000 + k - latency);
        if (out[static_cast<size_t>(k)] != expected && wrong++ == 0)
            ADD_FAILURE() << "frame " << k << " is " << out[static_cast<size_t>(k)] << ", not " << expected;
    }
    chain->GlobalPlayStop();
    chain->Release();
}
TEST(ChainRules, ReportedLatencyIsTheLargerOfLatencyAndReportedTail)
{
    struct Case
    {
        int32_t latency;
        int32_t tail; // -1: not reported
        int32_t reported;
    };
    const Case cases[] = {{100, 300, 300}, {300, 100, 300}, {200, -1, 200}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        TestLatencyEffect e(c.latency, 7, c.tail);
        EXPECT_EQ(e.UpdateReportedLatency(), c.reported) << c.latency << "/" << c.tail;
        EXPECT_EQ(e.GetReportedLatency(false), c.reported) << c.latency << "/" << c.tail;
    }
}
} // namespace chain_rules_test

// A chain bypassed as a whole while it runs (the host bar's Bypass) hands its input on delayed
// by its members' latency, as a bypassed member would; bypassed before it starts it delays
// nothing.
TEST(ChainRules, ChainBypassedWhileRunningKeepsItsDelay)
{
    constexpr int32_t kLatency = 300;
    constexpr int32_t kFrames = 200;
    constexpr int32_t kBlocks = 10;
    for (const int32_t bypassFrom : {4, 0})
    {
        auto* chain = new CAudioEffChain();
        chain->AddEffect(new TestLatencyEffect(kLatency, 7, -1));
        if (bypassFrom == 0)
            chain->SetBypass(true);
        EffectFormat f;
        f.flags = AE_KIND_ASYNCH;
        f.blockSize = kFrames * 2;
        f.channelCount = 1;
        ASSERT_EQ(chain->GlobalPlayStart(&f), 0);
        chain->SetFormatValue(4, AE_SF_INT16_MONO);
        chain->SetFormatValue(5, AE_SF_INT16_MONO);
        ASSERT_EQ(chain->LocalPlayStart(0), 0);
        const int32_t delay = bypassFrom == 0 ? 0 : kLatency;
        std::vector<int16_t> out;
        for (int32_t b = 0; b < kBlocks; ++b)
        {
            if (b == bypassFrom)
                chain->SetBypass(true);
            std::vector<int16_t> block(kFrames);
            for (int32_t i = 0; i < kFrames; ++i)
                block[static_cast<size_t>(i)] = static_cast<int16_t>(1000 + b * kFrames + i);
            chain->Process(block.data(), kFrames * 2, -1, nullptr, nullptr);
            out.insert(out.end(), block.begin(), block.end());
        }
        int32_t wrong = 0;
        for (int32_t k = bypassFrom * kFrames; k < kBlocks * kFrames; ++k)
        {
            const int16_t expected = k < delay ? 0 : static_cast<int16_t>(1000 + k - delay);
            if (out[static_cast<size_t>(k)] != expected && wrong++ == 0)
                ADD_FAILURE() << "bypassed from block " << bypassFrom << ": frame " << k << " is "
                              << out[static_cast<size_t>(k)] << ", not " << expected;
        }
        chain->GlobalPlayStop();
        chain->Release();
    }
}
