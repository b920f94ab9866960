#include "TestEffects.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int32_t> Types(CAudioEffChain& chain)
{
    std::vector<int32_t> types;
    for (IAudioEffect* e : chain.GetMembers())
        types.push_back(e->GetEffectType());
    return types;
}

struct ChainFixture : ::testing::Test
{
    CAudioEffChain* chain = new CAudioEffChain();
    void TearDown() override
    {
        chain->Release();
        EXPECT_EQ(TestGain::live.load(), 0);
    }
};
} // namespace

TEST_F(ChainFixture, OutputIsTheSequentialComposition)
{
    chain->AddEffect(new TestGain(2.0f));
    chain->AddEffect(new TestOffset(1.0f));
    chain->AddEffect(new TestGain(3.0f));
    StartInPlace(*chain);
    std::vector<float> block(64);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i);
    std::vector<float> expected(block);
    for (float& v : expected)
        v = (v * 2.0f + 1.0f) * 3.0f;
    EXPECT_EQ(chain->Process(block.data(), 256, -1, nullptr, nullptr), 256);
    EXPECT_EQ(block, expected);

    // A bypassed member is left out; a bypassed chain passes everything through.
    chain->GetEffectAt(1)->SetBypass(true);
    block.assign(64, 1.0f);
    chain->Process(block.data(), 256, -1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(block[0], 6.0f);
    chain->SetBypass(true, true);
    block.assign(64, 1.0f);
    chain->Process(block.data(), 256, -1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(block[0], 1.0f);
    chain->GlobalPlayStop();
}

TEST_F(ChainFixture, InsertRemoveReplaceSwapOrder)
{
    auto* a = new TestGain(1.0f, 510);
    auto* b = new TestGain(1.0f, 511);
    auto* c = new TestGain(1.0f, 512);
    chain->AddEffect(a);
    chain->AddEffect(c);
    chain->InsertEffect(b, c, false); // before c
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{510, 511, 512}));
    chain->InsertEffect(new TestGain(1.0f, 513), a, false); // before the first: at the head
    chain->InsertEffect(new TestGain(1.0f, 514), nullptr, false);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{514, 513, 510, 511, 512}));

    EXPECT_EQ(chain->RemoveEffect(chain->FindEffect(513, 0), true), 0);
    TestGain stranger(1.0f);
    EXPECT_EQ(chain->RemoveEffect(&stranger, false), AE_ERR_NOT_IN_CHAIN);
    EXPECT_EQ(chain->RemoveEffect(nullptr, false), AE_ERR_RANGE);

    EXPECT_EQ(chain->SwapEffects(a, c), 0);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{514, 512, 511, 510}));
    EXPECT_EQ(chain->SwapEffects(b, b), 0); // the same effect twice: with the next member
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{514, 512, 510, 511}));

    auto* d = new TestGain(1.0f, 515);
    EXPECT_EQ(chain->ReplaceEffectWith(c, d, true, true), d);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{514, 515, 510, 511}));
    EXPECT_EQ(chain->ReplaceEffectWith(c, d, true, true), nullptr); // no longer a member

    const int32_t order[] = {511, 515, 510};
    EXPECT_EQ(chain->ApplyEffectOrder(), AE_ERR_RANGE);
    chain->SetEffectOrder(order, 3);
    EXPECT_EQ(chain->ApplyEffectOrder(), 6);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{511, 515, 510, 514}));
    EXPECT_EQ(chain->RemoveEffectsNotInList(nullptr, 0), 1); // prunes 514
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{511, 515, 510}));
    EXPECT_EQ(chain->ApplyEffectOrder(), 0); // already in order
    chain->PurgeRemovedEffects();
}

TEST_F(ChainFixture, ChannelCountRuleRefusesAndReleases)
{
    chain->SetChainChannelCount(2);
    EXPECT_EQ(chain->AddEffect(new TestGain(1.0f)), AE_ERR_NOT_POSSIBLE);
    EXPECT_EQ(chain->GetEffectCount(), 0);
    auto* multi = new TestGain(1.0f);
    multi->SetEffectFlags(AE_FLAG_MULTICHANNEL);
    EXPECT_EQ(chain->AddEffect(multi), 0);
}

TEST_F(ChainFixture, RecursiveBypassAndActive)
{
    EXPECT_FALSE(chain->IsBypassed(true)); // an empty chain is not bypassed
    chain->AddEffect(new TestGain(1.0f));
    chain->AddEffect(new TestGain(1.0f));
    EXPECT_TRUE(chain->SetBypass(true));
    EXPECT_TRUE(chain->IsBypassed(true));
    EXPECT_FALSE(chain->IsBypassed(false));
    chain->SetActive(false);
    EXPECT_TRUE(chain->IsActive(false));
    EXPECT_FALSE(chain->IsActive(true));
}

TEST_F(ChainFixture, DeferredRemovalWhilePlayingAndPurge)
{
    auto* kept = new TestGain(1.0f);
    auto* gone = new TestGain(1.0f);
    chain->AddEffect(kept);
    chain->AddEffect(gone);
    StartInPlace(*chain);
    EXPECT_EQ(chain->RemoveEffect(gone, true), 0);
    EXPECT_TRUE(gone->TestStateFlag(EFFECT_STATIC));
    EXPECT_EQ(gone->GetRefCount(), 0);
    EXPECT_EQ(TestGain::live.load(), 2); // alive until the purge
    EXPECT_EQ(chain->GetPendingReleaseCount(), 1);

    // Referenced again while waiting: it stays through the purge.
    chain->RemoveEffect(kept, true);
    kept->Clone(0);
    chain->GlobalPlayStop();
    EXPECT_EQ(TestGain::live.load(), 1);
    EXPECT_EQ(chain->GetPendingReleaseCount(), 1);
    kept->Release();
    EXPECT_EQ(chain->PurgeRemovedEffects(), 0);
    EXPECT_EQ(chain->GetPendingReleaseCount(), 0);
}

TEST_F(ChainFixture, PurgeKeepsAMemberThatStaysInProcessing)
{
    auto* busy = new TestGain(1.0f);
    chain->AddEffect(busy);
    chain->RemoveEffect(busy, true);
    // Pretend an audio thread is inside it: the purge waits, then keeps it for later instead
    // of forgetting it (which would leak it).
    uint32_t request = 0;
    busy->SuspendProcessing(request); // raises and lowers the depth; sanity of the counter
    busy->ResumeProcessing(request);
    struct DepthHolder : TestGain
    {
        using TestGain::TestGain;
        void Enter() { processDepth_.fetch_add(1); }
        void Leave() { processDepth_.fetch_sub(1); }
    };
    auto* held = new DepthHolder(1.0f);
    chain->AddEffect(held);
    chain->RemoveEffect(held, true);
    held->Enter();
    EXPECT_EQ(chain->PurgeRemovedEffects(), 1); // busy was released, held stays
    EXPECT_EQ(chain->GetPendingReleaseCount(), 1);
    held->Leave();
    EXPECT_EQ(chain->PurgeRemovedEffects(), 0);
}

TEST_F(ChainFixture, ClonesAndTwinsRevert)
{
    auto* gain = new TestGain(2.0f, 520);
    chain->AddEffect(gain);
    chain->AddEffect(new TestOffset(1.0f, 521));
    IAudioEffect* copy = chain->Clone(4);
    ASSERT_NE(copy, chain);
    EXPECT_EQ(copy->GetEffectCount(), 2);
    EXPECT_FLOAT_EQ(copy->GetEffectAt(0)->GetParameterValueById(0), 2.0f);
    copy->Release();

    // Edit copy in the chain; the original waits as its twin and comes back on revert.
    IAudioEffect* edit = gain->CreateTwinInChain(chain);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(chain->GetEffectAt(0), edit);
    EXPECT_TRUE(edit->HasTwin());
    edit->SetParameterValueById(0, 5.0f);
    EXPECT_EQ(edit->RevertToTwin(), gain);
    EXPECT_EQ(chain->GetEffectAt(0), gain);
    EXPECT_FLOAT_EQ(chain->GetEffectAt(0)->GetParameterValueById(0), 2.0f);
    chain->PurgeRemovedEffects();

    // Accepting the edit drops the twin.
    IAudioEffect* accepted = gain->CreateTwinInChain(chain);
    accepted->SetParameterValueById(0, 6.0f);
    EXPECT_EQ(accepted->DeleteTwin(), 0);
    EXPECT_EQ(accepted->DeleteTwin(), AE_ERR_FAILED);
    EXPECT_FLOAT_EQ(chain->GetEffectAt(0)->GetParameterValueById(0), 6.0f);
}

TEST_F(ChainFixture, FindEffectCreatesAMissingTypeOfTheStoredOrder)
{
    chain->AddEffect(CreateAudioEffect(302, nullptr, 0));
    chain->AddEffect(CreateAudioEffect(304, nullptr, 0));
    const int32_t order[] = {302, 303, 304};
    chain->SetEffectOrder(order, 3);
    EXPECT_EQ(chain->FindEffect(303, 0x40), nullptr); // without the order: not found
    IAudioEffect* made = chain->FindEffect(303, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "Distortion");
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{302, 303, 304}));
    EXPECT_EQ(chain->FindEffect(303, 0), made); // found, not made twice
}

TEST_F(ChainFixture, ParameterRoutingByTypeAndOccurrence)
{
    chain->AddEffect(new TestGain(1.0f, 505));
    chain->AddEffect(new TestGain(2.0f, 506));
    chain->AddEffect(new TestGain(3.0f, 505));
    EXPECT_FLOAT_EQ(chain->GetParameterValueByIdOf(505, 1, 0), 3.0f);
    EXPECT_FLOAT_EQ(chain->GetParameterValueByIdOf(505, 0, 0), 1.0f);
    EXPECT_EQ(chain->GetParameterTarget(505, 2), nullptr);
    EXPECT_EQ(chain->GetParameterTarget(-1, 0), chain);
    EXPECT_EQ(chain->GetParameterTarget(0, 0), chain);
    EXPECT_EQ(chain->GetParameterTarget(-2, 0), nullptr);
    chain->SetParameterValueByIdOf(506, 0, 0, 7.0f);
    EXPECT_FLOAT_EQ(chain->GetEffectAt(1)->GetParameterValueById(0), 7.0f);
}

TEST_F(ChainFixture, RemoveUnusedEffectsPrunesDormantMembers)
{
    auto* dormant = new TestGain(1.0f, 530);
    auto* edited = new TestGain(1.0f, 531);
    auto* playing = new TestGain(1.0f, 532);
    auto* sub = new CAudioEffChain();
    auto* subDormant = new TestGain(1.0f, 533);
    for (IAudioEffect* e : {static_cast<IAudioEffect*>(dormant), static_cast<IAudioEffect*>(edited),
                            static_cast<IAudioEffect*>(playing), static_cast<IAudioEffect*>(sub)})
        chain->AddEffect(e);
    sub->AddEffect(subDormant);
    for (CAudioEffect* e : {dormant, edited, subDormant})
    {
        e->SetActive(false);
        e->Reset(); // was reset, not modified
    }
    edited->SetParameterValueById(0, 2.0f); // modified after the reset
    EXPECT_EQ(chain->RemoveUnusedEffects(0), 2);
    EXPECT_EQ(Types(*chain), (std::vector<int32_t>{531, 532}));
    chain->PurgeRemovedEffects();
}

TEST_F(ChainFixture, CopySettingsFromTheSameTypeInAChain)
{
    auto* source = new TestGain(4.0f, 540);
    source->Editor().SetPosition(30, 40);
    chain->AddEffect(new TestGain(1.0f, 541));
    chain->AddEffect(source);
    TestGain target(1.0f, 540);
    EXPECT_EQ(target.CopySettingsFrom(chain, 0), 0);
    EXPECT_FLOAT_EQ(target.GetParameterValueById(0), 4.0f);
    int32_t x = 0;
    target.Editor().GetPosition(&x, nullptr);
    EXPECT_EQ(x, 30);
    TestGain other(1.0f, 549);
    EXPECT_EQ(other.CopySettingsFrom(chain, 0), AE_ERR_NOT_IN_CHAIN);
    EXPECT_EQ(other.CopySettingsFrom(nullptr, 0), AE_ERR_NULL);
}
