// A track channel's effect slots: the instrument entry, the FX-insert chains' effects (class 9
// only on a bus), the dynamics and distortion entries in use, "No Effect" past the end, and the
// count of the same entries.
#include "routing/TrackEffectSlots.h"

#include "effects/AudioEffChain.h"
#include "effects/AudioEffect.h"
#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace halmora;
using namespace halmora::routing;

class NamedEffect : public CAudioEffect
{
public:
    NamedEffect(int32_t type, int32_t cls, const char* name) : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE), cls_(cls), name_(name)
    {
        SetEffectType(type);
    }
    const char* GetName() override { return name_; }
    int32_t GetEffectClass() override { return cls_; }
    int32_t ProcessInPlace(void*, int32_t, EffectChannelBuffers*) override { return 0; }

protected:
    IAudioEffect* CloneNew() override { return new NamedEffect(GetEffectType(), cls_, name_); }

private:
    int32_t cls_;
    const char* name_;
};

class TrackEffectSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        InitMixerChannel(&channel_);
        track_.si_Projekt = &projekt_;
        track_.si_MixerChannel = &channel_;
        InitList(&track_.si_ExtraChannels, nullptr);
        AddTailLocked(&projekt_.pi_Tracks, &track_, nullptr, -2);
        chain_ = new CAudioEffChain();
        chain_->AddEffect(new NamedEffect(25, 9, "Room Reverb"));
        chain_->AddEffect(new NamedEffect(305, 4, "Plug-ins pre"));
        chains_[0] = chain_;
    }
    void TearDown() override
    {
        chain_->Release();
        FreeTrackRouteTable(&track_.si_RouteTable);
    }
    std::string Slot(int32_t slot, uint32_t filter, EffectSlotInfo* info = nullptr, int32_t* result = nullptr)
    {
        char text[128];
        EffectSlotInfo local;
        const int32_t r = GetTrackEffectSlotInfo(&projekt_, &track_, slot, text, sizeof text, filter, 0, info ? info : &local);
        if (result)
            *result = r;
        return text;
    }
    ProjektInfo projekt_{};
    SampleInfo track_{};
    MixerChannel channel_{};
    CAudioEffChain* chain_ = nullptr;
    IAudioEffect* chains_[1] = {};
};

TEST_F(TrackEffectSlots, SectionsInUseAndTheEnd)
{
    constexpr uint32_t kBoth = kSlotsDynamics | kSlotsDistortion;
    EXPECT_EQ(CountTrackEffectSlots(&projekt_, &track_, kBoth, 0), 0);
    int32_t result = -1;
    EXPECT_EQ(Slot(0, kBoth, nullptr, &result), "No Effect");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Slot(0, kBoth | kSlotsShortNames), "");
    channel_.mc_Dyn.flags = DYN_F_DYN_ON | DYN_F_DIST_EDITOR;
    EXPECT_EQ(CountTrackEffectSlots(&projekt_, &track_, kBoth, 0), 2);
    EXPECT_EQ(CountTrackEffectSlots(&projekt_, &track_, kSlotsDynamics, 0), 1);
    EffectSlotInfo info;
    EXPECT_EQ(Slot(0, kBoth, &info, &result), "Dynamics") << "dynamics stand before distortion in the order";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(info.section, 4);
    EXPECT_EQ(Slot(1, kBoth | kSlotsShortNames, &info), "Dist");
    EXPECT_EQ(info.section, 69);
    EXPECT_EQ(info.pluginIndex, -1);
    EXPECT_EQ(Slot(2, kBoth, nullptr, &result), "No Effect");
    EXPECT_EQ(result, 0);
}

TEST_F(TrackEffectSlots, InstrumentAndFxInsertEntries)
{
    ASSERT_TRUE(ResizeTrackRouteTable(&track_.si_RouteTable, 4));
    track_.si_RouteTable->Entries()[0].tr_Target = 3;
    track_.si_EffectChains = chains_;
    track_.si_EffectChainCount = 1;
    constexpr uint32_t kFilter = kSlotsInstrument | kSlotsFxInserts;
    EXPECT_EQ(CountTrackEffectSlots(&projekt_, &track_, kFilter, 0), 3);
    EffectSlotInfo info;
    int32_t result = 0;
    Slot(0, kFilter, &info, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(info.pluginIndex, -2) << "the instrument entry";
    EXPECT_EQ(Slot(1, kFilter, &info), "Room Reverb");
    EXPECT_EQ(info.effectType, 25);
    EXPECT_EQ(info.chainIndex, 0);
    EXPECT_EQ(Slot(1, kFilter | kSlotsShortNames), "Rev");
    EXPECT_EQ(Slot(2, kFilter | kSlotsShortNames, &info), "DirectX / VST  Plugin (Pre)");
    EXPECT_EQ(info.effectType, 305);
    EXPECT_EQ(Slot(3, kFilter, nullptr, &result), "No Effect") << "an empty plug-in group adds nothing";
    // A bus lists only the effects of class 9.
    channel_.mc_Flags |= MC_F_MASTER_TRACK;
    EXPECT_EQ(CountTrackEffectSlots(&projekt_, &track_, kSlotsFxInserts, 0), 1);
    EXPECT_EQ(Slot(0, kSlotsFxInserts), "Room Reverb");
    EXPECT_EQ(Slot(1, kSlotsFxInserts), "No Effect");
    track_.si_EffectChains = nullptr;
    track_.si_EffectChainCount = 0;
}
} // namespace
