// The per-channel Dynamics of a surround bus track taken from its channel records' settings:
// the bus container found (only on a track with extra channel records, only of class 4) and
// the settings written into a Dynamics member.
#include "EffectTestKit.h"
#include "dsp/DynamicsParams.h"
#include "effects/EffectSetup.h"
#include "effects/SurroundBusEffects.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fxtest;

TEST(SurroundBus, ChannelDynamicsReachTheBusMembers)
{
    EffectRecipe dynamics;
    for (int32_t id : {0, 1, 2, 4, 5, 6, 7, 16})
        dynamics.parameters.push_back({id, "P" + std::to_string(id), -200.0f, 1000.0f, 0.0f, 0x20});
    dynamics.name = "Dynamics";
    RegisterTestEffect(236, dynamics);
    EffectRecipe container;
    container.effectClass = 4;
    container.members = {236, 236, 236};
    RegisterTestEffect(900, container);

    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    project.pi_SampleRate = 48000;
    SampleInfo track{};
    std::vector<halmora::DynamicsParams> records(3);
    records[1].attack = 12.0f;
    records[1].ratio = 4.0f;
    records[1].mode = 3;
    records[2].threshold = -300.0f; // clamped to the parameter's range
    const auto settings = [&](int32_t record) -> const halmora::DynamicsParams* {
        return record < static_cast<int32_t>(records.size()) ? &records[static_cast<size_t>(record)] : nullptr;
    };
    // A track without extra channel records is no bus.
    EXPECT_FALSE(ApplyChannelDynamicsToSurroundBus(&project, &track, settings));
    EXPECT_EQ(FindTrackModuleEffect(&project, &track, 900, true), nullptr);

    track.si_ExtraChannelCount = 2;
    int32_t ids[] = {900};
    InitTrackChannelChains(&project, &track, ids, 1);
    IAudioEffect* bus = FindTrackModuleEffect(&project, &track, 900, false);
    ASSERT_NE(bus, nullptr);
    // Found by type anywhere in the chain, but only a container counts.
    EXPECT_EQ(FindTrackModuleEffect(&project, &track, 236, false), nullptr);

    IAudioEffect* member = bus->GetEffectAt(0);
    ASSERT_TRUE(ApplyDynamicsSettings(member, &records[1], 0, 1, 1.0f));
    EXPECT_FLOAT_EQ(member->GetParameterValueById(0), 12.0f);
    EXPECT_FLOAT_EQ(member->GetParameterValueById(4), 4.0f);
    EXPECT_FLOAT_EQ(member->GetParameterValueById(6), 3.0f);
    EXPECT_FLOAT_EQ(member->GetParameterValueById(16), 1.0f);
    EXPECT_FALSE(member->IsActive());
    EXPECT_TRUE(member->IsBypassed());
    ASSERT_TRUE(ApplyDynamicsSettings(bus->GetEffectAt(1), &records[2], -1, -1, -1.0f));
    EXPECT_FLOAT_EQ(bus->GetEffectAt(1)->GetParameterValueById(2), -200.0f);
    EXPECT_FALSE(ApplyDynamicsSettings(bus, &records[1], -1, -1, 1.0f)); // not a Dynamics effect
    EXPECT_FALSE(ApplyDynamicsSettings(member, nullptr, -1, -1, 1.0f));

    FreeTrackChannelChains(&track, 0);
    UnregisterTestEffect(236);
    UnregisterTestEffect(900);
}
