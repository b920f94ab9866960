// An object's speed, offset and stretch settings in its fields and in the effects that carry
// them once they exist.
#include "EffectTestKit.h"
#include "effects/AudioHost.h"
#include "effects/EffectServicesInstall.h"
#include "effects/EffectSetup.h"
#include "effects/NotifyAccess.h"
#include "effects/ObjectEffectSettings.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EffectsServices.h"
#include "platform/base/ServiceTable.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
int32_t g_objectEvents = 0;
void CountObjectEvent(int32_t, const ObjectHandle*, int32_t)
{
    ++g_objectEvents;
}

struct ObjectSettingsTest : ::testing::Test
{
    ProjektInfo project{};
    SampleInfo source{};
    PlayListEntry object{};
    CNotifyAccess notify;

    void SetUp() override
    {
        RegisterStretchCarriers();
        project.pi_Kind = PI_KIND_ZEZ;
        project.pi_SampleRate = 44100;
        source.si_Flags = 0x2;
        object.ple_SI = &source;
        object.ple_StretchFactor = 1.0f;
        object.ple_TimeStretch = 1.0f;
        object.ple_PitchFactor = 1.0f;
        notify.AddListener(AsNotifyCallback(&CountObjectEvent), 9, 0);
        g_objectEvents = 0;
    }
    void TearDown() override
    {
        notify.RemoveListener(AsNotifyCallback(&CountObjectEvent), 9, 0);
        FreeObjectChains(&object);
        for (int32_t type : {148, 149, 150, 156})
            UnregisterTestEffect(type);
    }
    IAudioEffect* Container()
    {
        IAudioEffect* chain = object.ple_EffectChain != nullptr ? object.ple_EffectChain[0] : nullptr;
        return chain != nullptr && chain->GetEffectCount() > 0 ? chain->GetEffectAt(0) : nullptr;
    }
    IAudioEffect* Member(int32_t type)
    {
        IAudioEffect* c = Container();
        for (int32_t i = 0; c != nullptr && i < c->GetEffectCount(); ++i)
            if (c->GetEffectAt(i)->GetEffectType() == type)
                return c->GetEffectAt(i);
        return nullptr;
    }
};
} // namespace

TEST_F(ObjectSettingsTest, TheCarrierIsMadeOnlyWhenAValueNeedsIt)
{
    EXPECT_FALSE(SetObjectVolume(&object, 1.0000001f, kObjFxCreate, &project));
    EXPECT_EQ(object.ple_EffectChain, nullptr);
    EXPECT_FALSE(SetObjectPan(&object, 0.0000005f, kObjFxCreate, &project));
    EXPECT_EQ(object.ple_EffectChain, nullptr);

    object.ple_TimeStretch = 1.5f; // a stored setting the new carrier takes over
    EXPECT_TRUE(SetObjectVolume(&object, 0.5f, kObjFxCreate, &project));
    ASSERT_NE(Container(), nullptr);
    EXPECT_EQ(Container()->GetEffectType(), 150);
    ASSERT_NE(Member(148), nullptr);
    ASSERT_NE(Member(149), nullptr);
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(0), 0.5f);
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(8), 1.5f);
    EXPECT_FLOAT_EQ(GetObjectVolume(&object, 0), 0.5f);
    EXPECT_FLOAT_EQ(object.ple_StretchFactor, 0.5f);
    EXPECT_GE(g_objectEvents, 1);

    // The effects already play at 0.5; a field that differs is brought in line quietly.
    object.ple_StretchFactor = 0.7f;
    g_objectEvents = 0;
    EXPECT_TRUE(SetObjectVolumePan(&object, 0.5f, 0.0f, kObjFxVolumeOnly, &project));
    EXPECT_FLOAT_EQ(object.ple_StretchFactor, 0.5f);
    EXPECT_EQ(g_objectEvents, 0);
}

TEST_F(ObjectSettingsTest, StretchModesThroughTheContainer)
{
    ASSERT_TRUE(SetObjectVolume(&object, 0.5f, kObjFxCreate, &project));
    Container()->SetParameterValueById(5, 1.0f, false); // 149 works
    EXPECT_TRUE(SetObjectStretchMode(&object, 65536, 0, &project));
    EXPECT_FLOAT_EQ(Container()->GetParameterValueById(5), 0.0f);
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(3), 10.0f);
    EXPECT_EQ(GetObjectStretchMode(&object, 0), 65536);

    // The mode in force changes nothing and raises nothing, unless forced.
    g_objectEvents = 0;
    EXPECT_FALSE(SetObjectStretchMode(&object, 65536, 0, &project));
    EXPECT_EQ(g_objectEvents, 0);

    // 256 reads back only while 149 works with its parameter 3 at 1.
    EXPECT_TRUE(SetObjectStretchMode(&object, 256, 0, &project));
    EXPECT_EQ(GetObjectStretchMode(&object, 0), 256);
    Member(149)->SetParameterValueById(3, 0.0f, false);
    EXPECT_EQ(GetObjectStretchMode(&object, 0), 1);
    Container()->SetParameterValueById(5, 0.0f, false);
    EXPECT_EQ(GetObjectStretchMode(&object, 0), 65536);
}

TEST_F(ObjectSettingsTest, SwitchesFromTheEffectOrTheWord)
{
    // An elastic switch is refused for a source that cannot take it.
    source.si_Flags |= 0x8;
    EXPECT_FALSE(SetObjectStretchOptions(&object, 0x4, true, kObjFxCreate, &project));
    EXPECT_EQ(object.ple_EffectChain, nullptr);
    source.si_Flags &= ~0x8u;

    ASSERT_TRUE(SetObjectStretchOptions(&object, 0x2, true, kObjFxCreate, &project));
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(9), 1.0f);
    EXPECT_TRUE(IsObjectEffectFlagSet(&object, 0x2, 0));
    // A bypassed tempo-pitch effect leaves the answer to the switch word.
    object.ple_StretchSwitches = 0;
    Member(148)->SetBypass(true);
    EXPECT_FALSE(IsObjectEffectFlagSet(&object, 0x2, 0));
    object.ple_StretchSwitches = 0x2;
    EXPECT_TRUE(IsObjectEffectFlagSet(&object, 0x2, 0));

    // Pulling the effects back into the fields.
    Member(148)->SetBypass(false);
    Member(148)->SetParameterValueById(19, 2.0f, false);
    ASSERT_TRUE(SyncObjectEffectSettings(&object, 1, 0));
    EXPECT_FLOAT_EQ(object.ple_PitchFactor, 2.0f);
    EXPECT_EQ(object.ple_StretchSwitches & 0x2, 0x2u);
}

TEST_F(ObjectSettingsTest, WithoutACarrierTheFieldsAnswer)
{
    object.ple_StretchFactor = 1.25f;
    object.ple_Flags3 = 0x100; // "élastique Pro"
    EXPECT_FLOAT_EQ(GetObjectVolume(&object, 0), 1.25f);
    EXPECT_EQ(GetObjectStretchMode(&object, 0), 65536);
    EXPECT_EQ(GetObjectStretchMode(&object, kObjFxNoFieldFallback), 0);
    EXPECT_FLOAT_EQ(GetObjectVolume(nullptr, 0), 1.0f);
    EXPECT_EQ(StretchModeFromFlags(0), 8);
    EXPECT_EQ(StretchModeFromFlags(0x20), 1);
    EXPECT_EQ(StretchModeFromFlags(0xA0), 128);
    PlayListEntry midi{};
    midi.ple_StretchFactor = 2.0f;
    EXPECT_FLOAT_EQ(GetObjectVolume(&midi, 0), 1.0f); // not an audio object
    EXPECT_FLOAT_EQ(GetObjectVolume(&midi, kObjFxContainer150), 2.0f);
}

TEST_F(ObjectSettingsTest, InstallingAStretchEffectMakesItTheContainersWorkingMember)
{
    IAudioEffect* none[] = {nullptr};
    IAudioEffect* tempo = CreateAudioEffect(148, nullptr, 0);
    ASSERT_NE(tempo, nullptr);
    EXPECT_FALSE(InstallStretchEffect(tempo, none, 1)); // no chain
    ASSERT_TRUE(SetObjectVolume(&object, 0.5f, kObjFxCreate, &project));
    Container()->SetParameterValueById(5, 1.0f, false); // 149 works

    tempo->SetParameterValueById(0, 3.0f);
    tempo->SetParameterValueById(8, 1.75f);
    IAudioEffect* old148 = Member(148);
    ASSERT_TRUE(InstallStretchEffect(tempo, object.ple_EffectChain, object.ple_EffectCount));
    // It takes the old member's place with a neutral speed; the container works with it.
    EXPECT_NE(old148, tempo);
    EXPECT_EQ(Member(148), tempo);
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(0), 1.0f);
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(8), 1.75f);
    EXPECT_FLOAT_EQ(Container()->GetParameterValueById(5), 0.0f);
    EXPECT_EQ(Container()->GetEffectCount(), 2);

    IAudioEffect* resample = CreateAudioEffect(149, nullptr, 0);
    ASSERT_TRUE(InstallStretchEffect(resample, object.ple_EffectChain, object.ple_EffectCount));
    EXPECT_FLOAT_EQ(Container()->GetParameterValueById(5), 1.0f);
    EXPECT_EQ(Container()->GetEffectCount(), 2);
    tempo->Release();
    resample->Release();
}

// The model's setters go through its effects table; the readings it takes directly come from
// the carriers.
TEST_F(ObjectSettingsTest, TheModelsStretchQuestionsReachTheCarriers)
{
    halmora::seams::ScopedInstall<halmora::seams::EffectsServices> installed(halmora::effects::ProvidedEffectsServices());
    const halmora::seams::EffectsServices& fx = halmora::seams::Effects();
    ASSERT_TRUE(SetObjectVolume(&object, 0.75f, kObjFxCreate, &project));
    fx.setStretchFactor(&object, 0.5f, kObjFxCreate | kObjFxNoProjectUpdate);
    EXPECT_FLOAT_EQ(Member(148)->GetParameterValueById(0), 0.5f);
    EXPECT_FLOAT_EQ(GetObjectVolume(&object, kObjFxFamily140), 0.5f);
    fx.setStretchMode(&object, 65536, 0);
    EXPECT_EQ(GetObjectStretchMode(&object, GetStretchModeSearchFlag()), 65536);
    fx.setStretchCurveOption(&project, &object, true);
    EXPECT_TRUE(IsObjectEffectFlagSet(&object, 0x100, 0));
    float value = -1.0f;
    EXPECT_TRUE(ObjectEffectParameter(&object, 150, 5, &value));
    EXPECT_FLOAT_EQ(value, Container()->GetParameterValueById(5));
    EXPECT_FALSE(ObjectEffectParameter(&object, 157, 5, &value)) << "no such effect";
    EXPECT_FALSE(ObjectEffectParameter(&object, 150, 4711, &value)) << "no such parameter";
    EXPECT_EQ(FindOrCreateObjectChainEffect(&object, 157, false, nullptr), nullptr) << "asking makes nothing";
}
