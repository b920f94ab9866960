// The effect chains of masters, tracks and objects: what a new chain holds, completing a
// loaded master chain, the order checks and the freeing of track chains.
#include "EffectTestKit.h"
#include "dsp/EngineFormat.h"
#include "effects/EffectSetup.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace fxtest;

namespace
{
struct SetupTest : ::testing::Test
{
    ProjektInfo project{};
    void SetUp() override
    {
        RegisterStretchCarriers();
        for (int32_t type : {236, 237, 102, 240})
            RegisterTestEffect(type, PlainRecipe(2));
        project.pi_Kind = PI_KIND_ZEZ;
        project.pi_SampleRate = 48000;
    }
    void TearDown() override
    {
        FreeMasterChains(&project);
        for (int32_t type : {148, 149, 150, 156, 236, 237, 102, 240})
            UnregisterTestEffect(type);
        halmora::seams::Reset<halmora::seams::PlaybackServices>();
    }
};

std::vector<int32_t> Types(IAudioEffect* chain)
{
    std::vector<int32_t> types;
    for (int32_t i = 0; chain != nullptr && i < chain->GetEffectCount(); ++i)
        types.push_back(chain->GetEffectAt(i)->GetEffectType());
    return types;
}

IAudioEffect* ChainOf(std::initializer_list<int32_t> types)
{
    std::vector<int32_t> ids(types);
    return CreateEffectChainFromTypes(ids.data(), static_cast<int32_t>(ids.size()), nullptr, nullptr);
}
} // namespace

TEST_F(SetupTest, NewMasterChainAndCompletingALoadedOne)
{
    EXPECT_EQ(GetEffectIdListLength(kEffectListMasterOrder), 21);
    EXPECT_EQ(GetEffectIdList(20, kEffectListMasterOrder), 149);
    EXPECT_EQ(GetEffectIdList(21, kEffectListMasterOrder), 0);
    InitProjectMasterChain(&project);
    int32_t count = 0;
    IAudioEffect** master = GetMasterChains(&project, &count);
    ASSERT_EQ(count, 1);
    ASSERT_NE(master[0], nullptr);
    EXPECT_EQ(Types(master[0]), (std::vector<int32_t>{305, 302, 304, 306, 149}));
    int32_t rate = 0;
    master[0]->GetFormatValue(1, &rate);
    EXPECT_EQ(rate, 48000);
    EXPECT_TRUE(IsMasterEffect(&project, master[0]->GetEffectAt(2)));

    // A loaded chain without its fader gets one appended; the others stay as they are.
    IAudioEffect* loaded = ChainOf({305, 302, 306, 149});
    IAudioEffect* eq = loaded->GetEffectAt(1);
    master[0]->Release();
    master[0] = loaded;
    CompleteMasterAudioFX(&project, false);
    EXPECT_EQ(Types(master[0]), (std::vector<int32_t>{305, 302, 306, 149, 304}));
    EXPECT_EQ(master[0]->GetEffectAt(1), eq);

    ProjektInfo wave{};
    wave.pi_Kind = PI_KIND_WAVE;
    EXPECT_EQ(GetMasterFxChain(&wave, nullptr), nullptr);
}

TEST_F(SetupTest, ObjectChainsAndTheirSampleFormats)
{
    SampleInfo source{};
    source.si_Flags = 0x2;
    PlayListEntry object{};
    object.ple_SI = &source;
    ProjektInfo wave{};
    wave.pi_Kind = PI_KIND_WAVE;
    InitObjectAudioFX(&wave, &object, nullptr, 0, false);
    EXPECT_EQ(object.ple_EffectChain, nullptr); // a wave project's objects have no chains

    const int32_t engineFormat = halmora::GetEngineSampleFormat();
    for (const bool floatEngine : {true, false})
    {
        halmora::SetEngineSampleFormat(floatEngine ? halmora::kEngineFloat : halmora::kEngine16Bit);
        InitObjectAudioFX(&project, &object, nullptr, 0, false);
        ASSERT_EQ(object.ple_EffectCount, 1);
        IAudioEffect* chain = object.ple_EffectChain[0];
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->GetEffectCount(), 0);
        int32_t in = 0;
        int32_t out = 0;
        chain->GetFormatValue(4, &in);
        chain->GetFormatValue(5, &out);
        EXPECT_EQ(in, floatEngine ? 7 : 6);
        EXPECT_EQ(out, floatEngine ? 7 : 6);
        FreeObjectChains(&object);
        EXPECT_EQ(object.ple_EffectChain, nullptr);
        EXPECT_EQ(object.ple_EffectCount, 0);
    }

    // A chain of given ids gets the converter right behind its resampler.
    RegisterTestEffect(15, PlainRecipe(0));
    const int32_t ids[] = {150, 237};
    InitObjectAudioFX(&project, &object, ids, 2, true);
    EXPECT_EQ(Types(object.ple_EffectChain[0]), (std::vector<int32_t>{150, 15, 237}));
    FreeObjectChains(&object);
    UnregisterTestEffect(15);
    halmora::SetEngineSampleFormat(engineFormat);
}

TEST_F(SetupTest, ChainOrderChecks)
{
    int32_t count = 0;
    const int32_t* ids = GetObjectDefaultEffectIds(&count);
    ASSERT_EQ(count, 20);
    struct Case
    {
        IAudioEffect* chain;
        bool inOrder;
    };
    const Case cases[] = {
        {ChainOf({237, 102}), false},
        {ChainOf({102, 237}), true},
        {ChainOf({102, 102}), false}, // two of one type
        {ChainOf({236, 102, 237}), true}, // 236 is not listed
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsChainInOrder(c.chain, ids, count), c.inOrder) << ::testing::PrintToString(Types(c.chain));
        c.chain->Release();
    }
    EXPECT_TRUE(IsChainInOrder(nullptr, ids, count));
    EXPECT_TRUE(IsEffectIdInChainOrder(201, kEffectOwnerObject)); // as its combined type 203
    EXPECT_FALSE(IsEffectIdInChainOrder(236, kEffectOwnerTrack));
    EXPECT_TRUE(IsEffectIdInChainOrder(304, kEffectOwnerMaster));
    EXPECT_EQ(CountIdInList(24, kEffectListMasterOrder), 0);
    EXPECT_EQ(GetEffectBaseType(33), 21);
}

TEST_F(SetupTest, FreeingOneTypeKeepsChainsThatStillHoldEffects)
{
    SampleInfo track{};
    const int32_t only[] = {236};
    InitTrackChannelChains(&project, &track, only, 1);
    ASSERT_EQ(track.si_EffectChainCount, 1);
    FreeTrackChannelChains(&track, 236);
    EXPECT_EQ(track.si_EffectChains, nullptr);
    EXPECT_EQ(track.si_EffectChainCount, 0);

    const int32_t two[] = {236, 237};
    InitTrackChannelChains(&project, &track, two, 2);
    FreeTrackChannelChains(&track, 236);
    ASSERT_NE(track.si_EffectChains, nullptr);
    EXPECT_EQ(Types(track.si_EffectChains[0]), (std::vector<int32_t>{237}));
    FreeTrackChannelChains(&track, 0);
    EXPECT_EQ(track.si_EffectChains, nullptr);
    EXPECT_EQ(LiveTestEffects(), 0);
}

TEST_F(SetupTest, DefaultsExistForTheOfflineContextOnly)
{
    EffectRecipe ri;
    for (int32_t id : {1, 11, 13, 14, 15, 24, 34, 44, 54, 64})
        ri.parameters.push_back({id, "R", -100.0f, 100.0f, 0.0f, 0});
    RegisterTestEffect(102, ri);
    IAudioEffect* e = CreateAudioEffect(102, nullptr, 0);
    for (int32_t context : {kEffectOwnerTrack, kEffectOwnerMaster})
    {
        ApplyEffectDefaults(e, context, 8);
        EXPECT_FLOAT_EQ(e->GetParameterValueById(13), 0.0f);
    }
    ApplyEffectDefaults(e, kEffectOwnerOffline, 8);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(13), 5.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(64), 1.0f);
    e->Release();
}

// A combined restoration effect (a derived chain) stays while the list names it or one of its
// parts, and goes otherwise.
TEST_F(SetupTest, PruningKeepsCombinedRestorationEffectsThatTheListNames)
{
    EffectRecipe combined = PlainRecipe(1);
    combined.effectClass = 3;
    combined.members = {200};
    RegisterTestEffect(200, PlainRecipe(1));
    RegisterTestEffect(203, combined);
    struct Case
    {
        std::vector<int32_t> list;
        std::vector<int32_t> left;
    } cases[] = {
        {{201, 236}, {203, 236}},
        {{203}, {203}},
        {{102, 236}, {102, 236}},
        {{212}, {}},
    };
    for (const Case& c : cases)
    {
        IAudioEffect* chain = ChainOf({203, 102, 236});
        ASSERT_EQ(chain->GetEffectAt(0)->GetEffectClass(), 3);
        chain->RemoveEffectsNotInList(c.list.data(), static_cast<int32_t>(c.list.size()));
        EXPECT_EQ(Types(chain), c.left) << c.list[0];
        chain->Release();
    }
    EXPECT_EQ(GetRestorationGroup(352), 353);
    EXPECT_EQ(GetRestorationGroup(225), 210);
    EXPECT_EQ(GetRestorationGroup(203), 0);
    UnregisterTestEffect(203);
    UnregisterTestEffect(200);
}
