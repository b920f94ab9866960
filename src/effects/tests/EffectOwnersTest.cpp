// Where an effect sits: the object or track that holds it (in sub-chains too) and the titles of
// its dialogs, which must not grow when set again.
#include "EffectTestKit.h"
#include "effects/EffectOwners.h"
#include "effects/EffectSetup.h"
#include "effects/HostAccess.h"
#include "model/base/ExecListOps.h"
#include "model/program/CurrentProject.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace fxtest;

namespace
{
constexpr int32_t kOwnedType = 610;

struct OwnersTest : ::testing::Test
{
    ProjektInfo project{};
    SampleInfo tracks[3]{};
    SampleInfo source{};
    PlayListEntry object{};
    std::vector<IAudioEffect*> made;
    char names[3][16] = {"Drums", "Bass", "Master"};
    int32_t masterChannel = 0; // stands for the master's mixer channel

    void SetUp() override
    {
        RegisterTestEffect(kOwnedType, PlainRecipe(1));
        project.pi_Kind = PI_KIND_ZEZ;
        InitList(&project.pi_Tracks, nullptr);
        project.pi_MasterChannel = reinterpret_cast<MixerChannel*>(&masterChannel);
        for (int32_t i = 0; i < 3; ++i)
        {
            tracks[i].si_Index = i;
            tracks[i].si_Name = names[i];
            InitList(&tracks[i].si_Objects, nullptr);
            AddTailLocked(&project.pi_Tracks, &tracks[i], &project.pi_Mode, -2);
        }
        tracks[2].si_MixerChannel = project.pi_MasterChannel;
        source.si_Flags = 0x2;
        object.ple_SI = &source;
        object.ple_Name = object.ple_NameBuffer;
        std::snprintf(object.ple_NameBuffer, sizeof object.ple_NameBuffer, "Take 3");
        AddTailLocked(&tracks[1].si_Objects, &object, nullptr, -2);
        SetActiveProject(&project);
    }
    void TearDown() override
    {
        SetActiveProject(nullptr);
        for (IAudioEffect* e : made)
            e->Release();
        UnregisterTestEffect(kOwnedType);
    }
    // An effect the test releases itself; one added to a chain belongs to the chain.
    IAudioEffect* Effect(bool kept = false, int32_t context = -1)
    {
        EffectFormat format;
        format.contextKind = context;
        IAudioEffect* e = CreateAudioEffect(kOwnedType, &format, 0);
        if (kept)
            made.push_back(e);
        return e;
    }
    // A chain holding a sub-chain that holds the effect.
    IAudioEffect* NestedChain(IAudioEffect* effect)
    {
        IAudioEffect* inner = CreateAudioEffect(1, nullptr, 0); // an empty chain
        IAudioEffect* outer = CreateAudioEffect(1, nullptr, 0); // an empty chain
        EXPECT_EQ(inner->AddEffect(effect), 0);
        EXPECT_EQ(outer->AddEffect(inner), 0);
        made.push_back(outer);
        return outer;
    }
};
} // namespace

TEST_F(OwnersTest, ObjectsAndTracksThatHoldAnEffect)
{
    IAudioEffect* objectEffect = Effect();
    IAudioEffect* objectArray[2] = {nullptr, NestedChain(objectEffect)};
    object.ple_EffectChain = objectArray;
    object.ple_EffectCount = 2;
    std::string name;
    SampleInfo* track = nullptr;
    EXPECT_EQ(FindObjectOfEffect(objectEffect, nullptr, 0, &name, &track), &object);
    EXPECT_EQ(name, "\"Take 3\"");
    EXPECT_EQ(track, &tracks[1]);
    EXPECT_EQ(GetObjectEffectAt(&object, -4), nullptr); // index 0 holds no chain
    EXPECT_EQ(GetObjectEffectAt(&object, 1), objectArray[1]);
    EXPECT_EQ(GetObjectEffectAt(&object, 2), nullptr);

    // The same effect on the master track and on a plain track: the master is tried last
    // only when asked to.
    IAudioEffect* shared = Effect(true);
    IAudioEffect* masterArray[1] = {shared};
    IAudioEffect* drumsArray[1] = {shared};
    tracks[2].si_EffectChains = masterArray;
    tracks[2].si_EffectChainCount = 1;
    EXPECT_EQ(FindTrackOfEffect(shared, &project, 0), &tracks[2]);
    tracks[0].si_EffectChains = drumsArray;
    tracks[0].si_EffectChainCount = 1;
    EXPECT_EQ(FindTrackOfEffect(shared, &project, 0x800), &tracks[0]);
    EXPECT_EQ(FindTrackOfEffect(objectEffect, &project, 0), nullptr);
    EXPECT_EQ(FindObjectOfEffect(shared, &project, 0, nullptr, nullptr), nullptr);

    // An object without effects, and one whose source is no audio, have none at any index.
    object.ple_EffectChain = nullptr;
    object.ple_EffectCount = 0;
    EXPECT_EQ(GetObjectEffectAt(&object, 0), nullptr);
    object.ple_EffectChain = objectArray;
    object.ple_EffectCount = 2;
    source.si_Flags = 0;
    EXPECT_EQ(GetObjectEffectAt(&object, 1), nullptr);
    object.ple_EffectChain = nullptr;
    object.ple_EffectCount = 0;
    tracks[0].si_EffectChains = tracks[2].si_EffectChains = nullptr;
    tracks[0].si_EffectChainCount = tracks[2].si_EffectChainCount = 0;
}

TEST_F(OwnersTest, DialogTitlesNameTheHolderOnce)
{
    IAudioEffect* effect = Effect();
    IAudioEffect* objectArray[1] = {NestedChain(effect)};
    object.ple_EffectChain = objectArray;
    object.ple_EffectCount = 1;

    struct Case
    {
        int32_t kind;
        int32_t track;
        const char* extra;
        const char* title;
    } cases[] = {
        {kTitleObject, -1, nullptr, "Reverb - Object Editor \"Take 3\""},
        {kTitleTrack, 1, nullptr, "Reverb - Mixer Track 2 \"Bass\""},
        {kTitleTrack, 2, nullptr, "Reverb - Stereo Master"},
        {kTitleTrack, 7, nullptr, "Reverb - Mixer Track 8"},
        {kTitleSideChain, 0, nullptr, "Reverb - Mixer Track 1 \"Drums\"  Side Chain"},
        {kTitleBatch, -1, nullptr, "Effect Setup for Batch Processing"},
        {kTitleDestructive, -1, "smpl 4", "Reverb - destructive [smpl 4]"},
        {12, -1, "Preview", "Reverb - Preview"},
    };
    for (const Case& c : cases)
    {
        std::string title = "Reverb";
        SetEffectDialogTitle(title, c.kind, c.track, effect, c.extra);
        if (c.kind != kTitleBatch && c.extra == nullptr)
            SetEffectDialogTitle(title, c.kind, c.track, effect, c.extra);
        EXPECT_EQ(title, c.title) << "kind " << c.kind;
    }
    object.ple_EffectChain = nullptr;
    object.ple_EffectCount = 0;

    EXPECT_EQ(GetEffectHelpId(3, -1), 1694);
    EXPECT_EQ(GetEffectHelpId(20, 10), 5179);
    EXPECT_EQ(GetEffectHelpId(22, 10), 0);
    EXPECT_EQ(GetEffectHelpId(40, -1), 0);
}

// The context values of an object effect come from the object that holds it.
TEST_F(OwnersTest, ObjectEffectContextComesFromItsObject)
{
    RegisterStretchCarriers();
    ProjektInfo sourceProject{};
    sourceProject.pi_Tempo = 96.0;
    project.pi_Tempo = 120.0;
    object.ple_SourceProjekt = &sourceProject;
    IAudioEffect* effect = Effect(false, 4); // an object effect
    IAudioEffect* objectArray[1] = {NestedChain(effect)};
    object.ple_EffectChain = objectArray;
    object.ple_EffectCount = 1;
    CAudioObjectAccess access;
    EXPECT_DOUBLE_EQ(access.GetEffectContextValue(effect, 1, 0), 96.0);
    sourceProject.pi_Tempo = 0.0;
    EXPECT_DOUBLE_EQ(access.GetEffectContextValue(effect, 1, 0), 120.0);
    EXPECT_DOUBLE_EQ(access.GetEffectContextValue(effect, 7, 0), 1.0);
    object.ple_EffectChain = nullptr;
    object.ple_EffectCount = 0;
    for (int32_t type : {148, 149, 150, 156})
        UnregisterTestEffect(type);
}
