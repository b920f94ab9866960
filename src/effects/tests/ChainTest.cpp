#include "TestEffects.h"

#include <gtest/gtest.h>

#include <string>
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

namespace
{
// The shape of a chain: each member's type and mode word, sub-chains in brackets.
std::string Shape(IAudioEffect* chain)
{
    std::string shape;
    for (int32_t i = 0; i < chain->GetEffectCount(); ++i)
    {
        IAudioEffect* e = chain->GetEffectAt(i);
        shape += std::to_string(e->GetEffectType()) + ":" + std::to_string(e->GetMode());
        if (e->GetEffectClass() == AE_CLASS_CHAIN)
            shape += "[" + Shape(e) + "]";
        shape += " ";
    }
    return shape;
}
} // namespace

TEST_F(ChainFixture, StateBlobRecreatesMembersInOrder)
{
    chain->AddEffect(CreateAudioEffect(302, nullptr, 0));
    IAudioEffect* sub = CreateAudioEffect(1, nullptr, 0);
    sub->AddEffect(CreateAudioEffect(303, nullptr, 0));
    sub->GetEffectAt(0)->SetMode(AE_MODE_BYPASS);
    chain->AddEffect(sub);
    chain->AddEffect(CreateAudioEffect(304, nullptr, 0));
    chain->SetMode(AE_MODE_OFF_SAVED);
    int32_t n = 0;
    const int32_t* made = chain->GetStateBlob(&n);
    ASSERT_NE(made, nullptr);
    const std::vector<int32_t> blob(made, made + n);
    EXPECT_EQ(blob[0], n);
    EXPECT_EQ(blob[3], 3);

    CAudioEffChain copy;
    EXPECT_EQ(copy.SetStateBlob(blob.data(), n), 0);
    EXPECT_EQ(Shape(&copy), Shape(chain));
    EXPECT_EQ(copy.GetMode(), chain->GetMode());
    // On a chain with members the recreated ones come after them.
    EXPECT_EQ(copy.SetStateBlob(blob.data(), n), 0);
    EXPECT_EQ(copy.GetEffectCount(), 6);

    struct Case
    {
        const char* name;
        int32_t word;
        int32_t value;
        int32_t count;
    };
    const Case cases[] = {
        {"cut short", -1, 0, n - 1},
        {"another type", 1, 5, n},
        {"member count does not add up", 3, 4, n},
        {"member lengths do not add up", 4, blob[4] + 1, n},
        {"entry out of order", 5, 1, n},
        {"entry longer than the blob", 6, n, n},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> bad = BlobWithWord(blob, c.word, c.value);
        CAudioEffChain target;
        EXPECT_EQ(target.SetStateBlob(bad.data(), c.count), AE_ERR_FAILED);
        EXPECT_EQ(target.GetEffectCount(), 0);
        EXPECT_EQ(target.GetMode(), 0u);
    }
    EXPECT_EQ(copy.SetStateBlob(nullptr, n), AE_ERR_NULL);
}

TEST_F(ChainFixture, CopySettingsFromMergesAnotherChain)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        std::vector<int32_t> types; // after the merge
        float gain540;
        bool keepsOwn540;
    };
    const Case cases[] = {
        {"source settings, own extras kept in place", 0, {540, 542, 541}, 5.0f, true},
        {"effects this chain lacks are left out", 8, {540, 541}, 5.0f, true},
        {"source effects as they are", 4, {540, 542}, 5.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* target = new CAudioEffChain();
        auto* own540 = new TestGain(1.0f, 540);
        target->AddEffect(own540);
        target->AddEffect(new TestGain(1.0f, 541));
        auto* source = new CAudioEffChain();
        source->AddEffect(new TestGain(5.0f, 540));
        source->AddEffect(new TestGain(7.0f, 542));
        EXPECT_EQ(target->CopySettingsFrom(source, c.flags), 0);
        EXPECT_EQ(Types(*target), c.types);
        EXPECT_FLOAT_EQ(target->GetEffectAt(0)->GetParameterValueById(0), c.gain540);
        EXPECT_EQ(target->GetEffectAt(0) == own540, c.keepsOwn540);
        EXPECT_EQ(Types(*source), (std::vector<int32_t>{540, 542})); // the source is not touched
        source->Release();
        target->Release();
    }
    // A single effect's settings go to the chain's effect of its type.
    chain->AddEffect(new TestGain(1.0f, 541));
    TestGain single(3.0f, 541);
    EXPECT_EQ(chain->CopySettingsFrom(&single, 0), 0);
    EXPECT_FLOAT_EQ(chain->GetEffectAt(0)->GetParameterValueById(0), 3.0f);
    TestGain absent(3.0f, 549);
    EXPECT_EQ(chain->CopySettingsFrom(&absent, 0), AE_ERR_NOT_IN_CHAIN);
    EXPECT_EQ(chain->CopySettingsFrom(nullptr, 0), AE_ERR_NULL);
    EXPECT_EQ(chain->CopySettingsFrom(chain, 0), 0);
}
