// Section codes, names and order repair; the sections of a track's channel switched, asked,
// reset and opened; the mono test.
#include "routing/EffectSections.h"
#include "osal/ProgramPaths.h"
#include "model/base/SettingsTable.h"
#include "routing/TrackEffectSections.h"

#include "model/base/ExecListOps.h"
#include "model/base/seams/MixerServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/ServiceTable.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace halmora;
using namespace halmora::routing;

std::vector<uint8_t> Normalized(std::vector<uint8_t> codes)
{
    uint8_t order[kSectionOrderSize] = {};
    std::copy(codes.begin(), codes.end(), order);
    NormalizeSectionOrder(order);
    EXPECT_EQ(order[kSectionOrderSize - 1], 0) << "the terminator stays";
    return std::vector<uint8_t>(order, order + std::strlen(reinterpret_cast<const char*>(order)));
}

TEST(EffectSections, OrdersAreRepairedWithinTheirField)
{
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kDefaultSectionOrder)),
              std::string("HF\x04" "E\x02\xC8'JGK&I"));
    const std::vector<uint8_t> full19(19, 72);
    const struct
    {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{72, 70, 4, 69, 74, 71, 75, 73}, {72, 70, 4, 69, 74, 71, 75, 38, 39, 73}},
        {{72, 70, 38, 39, 75, 73}, {72, 70, 38, 39, 75, 73}},
        {{72, 70, 73, 2}, {72, 70, 38, 39, 2, 73}},
        {full19, full19},                                              // no room for 38: unchanged
        {std::vector<uint8_t>(17, 72), [] { std::vector<uint8_t> v(17, 72); v.push_back(38); v.push_back(39); return v; }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Normalized(c.in), c.out);
}

TEST(EffectSections, NamesAndTranslations)
{
    EXPECT_STREQ(GetEffectName(25, true), "Reverb / Echo");
    EXPECT_STREQ(GetEffectName(25, false), "Rev");
    EXPECT_STREQ(GetEffectName(305, false), "DirectX / VST  Plugin (Pre)");
    EXPECT_STREQ(GetEffectName(190, false), "");
    EXPECT_STREQ(GetEffectName(190, true), "");
    EXPECT_STREQ(GetEffectName(401, true), "Limiter");
    EXPECT_STREQ(GetSectionName(73, false), "AUX/Output (Post)");
    EXPECT_STREQ(GetSectionName(73, true), "AUX");
    EXPECT_STREQ(GetSectionName(74, true), "AUX/Output (Pre)");
    EXPECT_STREQ(GetSectionName(105, false), "AUX/Output (Direct)");
    EXPECT_STREQ(GetSectionName(2, false), "Equalizer");
    EXPECT_STREQ(GetSectionName(12, false), "???");
    EXPECT_EQ(SectionCodeToEffectId(39), 41);
    EXPECT_EQ(SectionCodeToEffectId(75), 0);
    EXPECT_EQ(EffectIdToSectionCode(306), 38);
    EXPECT_EQ(EffectIdToSectionCode(301), 0);
    EXPECT_EQ(GetEffectClass(33), 21);
    EXPECT_EQ(GetEffectClass(45), 40);
    EXPECT_EQ(GetEffectClass(60), 60);
    EXPECT_TRUE(IsEffectHiddenInLists(360));
    EXPECT_FALSE(IsEffectHiddenInLists(350));
}

struct Recorded
{
    std::vector<std::pair<int32_t, double>> values; // parameter, value
    int32_t mixerState = 0;
};
Recorded* g_recorded = nullptr;

class TrackSections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_recorded = &recorded_;
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        for (size_t i = 0; i < 2; ++i)
        {
            InitMixerChannel(&channels_[i]);
            tracks_[i].si_Projekt = &projekt_;
            tracks_[i].si_MixerChannel = &channels_[i];
            InitList(&tracks_[i].si_ExtraChannels, nullptr);
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
        InitMixerChannel(&extra_);
        AddTailLocked(&tracks_[1].si_ExtraChannels, reinterpret_cast<ListNode*>(&extra_), nullptr, -2);
        tracks_[1].si_ExtraChannelCount = 1;
        // Every switch parameter has one control, its value noted with the parameter.
        seams::MixerServices mixer = seams::Mixer();
        mixer.parameterControls = [](ProjektInfo*, SampleInfo*, int32_t kind, int32_t, SControl** controls, int32_t,
                                     bool) -> int32_t
        {
            controls[0] = reinterpret_cast<SControl*>(static_cast<intptr_t>(kind));
            return 1;
        };
        mixer.setControlValue = [](SControl* control, double value, DWORD)
        { g_recorded->values.push_back({static_cast<int32_t>(reinterpret_cast<intptr_t>(control)), value}); };
        mixer.programMixerState = []() { return g_recorded->mixerState; };
        oldMixer_ = seams::Install(mixer);
    }
    void TearDown() override
    {
        seams::Install(oldMixer_);
        g_recorded = nullptr;
    }
    int32_t State(int32_t code, int32_t mode, int32_t channel = 0, size_t track = 0)
    {
        return SetTrackEffectState(&projekt_, &tracks_[track], code, mode, channel);
    }

    Recorded recorded_;
    ProjektInfo projekt_{};
    SampleInfo tracks_[2]{};
    MixerChannel channels_[2]{};
    MixerChannel extra_{};
    seams::MixerServices oldMixer_{};
};

// An EQ whose bands do nothing and whose output gain is below the threshold is not in use: mode 3
// leaves it off, mode 2 switches it off; a band of type 4 is in use.
TEST_F(TrackSections, EqFollowsItsUse)
{
    MixerChannel& c = channels_[0];
    c.mc_Eq.outputGain = 0.00005f;
    EXPECT_EQ(State(kSectionEq, kSectionQueryOn), 0) << "a new channel's EQ is off";
    EXPECT_EQ(State(kSectionEq, kSectionOnWhenInUse), 0);
    EXPECT_EQ(State(kSectionEq, kSectionSwitchOn), 1);
    EXPECT_FALSE(c.mc_Flags & MC_F_EQ_OFF);
    EXPECT_EQ(State(kSectionEq, kSectionOffUnlessInUse), 0);
    EXPECT_TRUE(c.mc_Flags & MC_F_EQ_OFF);
    EXPECT_EQ(recorded_.values, (std::vector<std::pair<int32_t, double>>{{kParamEqSwitch, 1.0}, {kParamEqSwitch, 0.0}}));
    // With the mixer's option bit 9 a quiet switch-off leaves the controls alone.
    recorded_.values.clear();
    recorded_.mixerState = 0x200;
    State(kSectionEq, kSectionSwitchOn);
    State(kSectionEq, kSectionOffUnlessInUse);
    EXPECT_EQ(recorded_.values.size(), 1u);
    c.mc_Eq.bands[3].type = 4;
    EXPECT_EQ(State(kSectionEq, kSectionQueryInUse), 1);
    EXPECT_EQ(State(kSectionEq, kSectionOnExactlyInUse), 1);
}

// A track with extra channels keeps its EQ on extra channel 1; AUX sends are always on and never
// switched; a code that names nothing gives -1, a missing track or channel 0.
TEST_F(TrackSections, ChannelsAndCodesAreAddressed)
{
    EXPECT_EQ(State(kSectionEq, kSectionSwitchOn, 0, 1), 1);
    EXPECT_FALSE(extra_.mc_Flags & MC_F_EQ_OFF);
    EXPECT_TRUE(channels_[1].mc_Flags & MC_F_EQ_OFF);
    const MixerChannel before = channels_[0];
    EXPECT_EQ(State(kSectionAuxPost, kSectionToggle), 1);
    EXPECT_EQ(std::memcmp(&before.mc_Flags, &channels_[0].mc_Flags, sizeof before.mc_Flags), 0);
    EXPECT_EQ(State(kSectionAuxPost, kSectionQueryInUse), 0);
    EXPECT_EQ(State(kSectionPan, kSectionToggle), -1);
    EXPECT_EQ(State(kSectionEq, kSectionSwitchOn, 2, 1), 0) << "no second extra channel";
    EXPECT_EQ(SetTrackEffectState(&projekt_, nullptr, kSectionEq, kSectionSwitchOn, 0), 0);
}

// Distortion switched on also sets the track's effects switch; mode 128 closes the editor, clears
// the amount and the edited mark and leaves the section off.
TEST_F(TrackSections, DistortionSwitchAndReset)
{
    MixerChannel& c = channels_[0];
    c.mc_Dyn.distortionAmount = 12;
    EXPECT_EQ(State(kSectionDistortion, kSectionSwitchOn), 1);
    EXPECT_TRUE(c.mc_Dyn.flags & DYN_F_DIST_ON);
    EXPECT_TRUE(c.mc_Flags & MC_F_INSERTS_ON);
    c.mc_Dyn.flags |= DYN_F_DIST_DISPLAY | DYN_F_DIST_EDITOR;
    EXPECT_EQ(State(kSectionDistortion, kSectionQueryEditorOpen), 1);
    EXPECT_EQ(State(kSectionDistortion, kSectionQueryEdited), 1);
    EXPECT_EQ(State(kSectionDistortion, kSectionResetOff), 0);
    EXPECT_EQ(c.mc_Dyn.distortionAmount, 0);
    EXPECT_EQ(c.mc_Dyn.flags & (DYN_F_DIST_ON | DYN_F_DIST_DISPLAY | DYN_F_DIST_EDITOR), 0u);
    EXPECT_EQ(recorded_.values.back(), (std::pair<int32_t, double>{kParamDistortionSwitch, 0.0}));
    EXPECT_EQ(State(kSectionDynamics, kSectionToggle), 1);
    EXPECT_EQ(State(kSectionDynamics, kSectionQueryOn), 1);
}

// Opening and closing editors: a close reports whether the editor was open; opening records the
// usage event; an internal effect the plug-in host cannot insert is reported as not done.
TEST_F(TrackSections, SectionActions)
{
    // The usage statistics count in their file.
    const auto usage = [](const char* event)
    {
        char path[MAX_PATH] = {};
        GetProgramPath(90, path, MAX_PATH);
        return model::ReadSettingsInt(path, "Usage", event, 0);
    };
    const int32_t eqOpened = usage("Track EQ Opened.afx");
    const int32_t pluginOpened = usage("Track PlugIn Opened.afx");
    MixerChannel& c = channels_[0];
    c.mc_Eq.Flags() |= EQ_F_DISPLAY;
    EXPECT_EQ(TrackEffectSectionAction(&projekt_, &tracks_[0], kSectionEq, kSectionActionClose, 0, -1), 1);
    EXPECT_EQ(TrackEffectSectionAction(&projekt_, &tracks_[0], kSectionEq, kSectionActionClose, 0, -1), 0);
    EXPECT_EQ(TrackEffectSectionAction(&projekt_, &tracks_[0], kSectionEq, kSectionActionSwitchOn, 0, -1), 0);
    EXPECT_FALSE(c.mc_Flags & MC_F_EQ_OFF);
    EXPECT_EQ(TrackEffectSectionAction(&projekt_, &tracks_[0], kSectionPluginsPost, 0, 0, -1), 0);
    EXPECT_EQ(usage("Track EQ Opened.afx"), eqOpened + 1);
    EXPECT_EQ(usage("Track PlugIn Opened.afx"), pluginOpened + 1);
    EXPECT_EQ(TrackEffectSectionAction(&projekt_, &tracks_[0], 36, kSectionActionInsertNew, 0, -1), 0);
    EXPECT_EQ(TrackEffectSectionAction(&projekt_, &tracks_[0], 75, 0, 0, -1), 0);
    char title[128];
    tracks_[0].si_Number = 2;
    char name[] = "Bass";
    tracks_[0].si_Name = name;
    TrackPluginsWindowTitle(&tracks_[0], 0, title, sizeof title);
    EXPECT_STREQ(title, "Plug-Ins Mixer Track 3 Bass");
    tracks_[0].si_Name = nullptr;
}

// A mono track runs a section in mono when it comes before the pan section.
TEST_F(TrackSections, MonoSectionsStandBeforePan)
{
    tracks_[0].si_TrackFlags |= 0x2;
    const uint8_t order[] = {72, 200, 75, 38, 0};
    std::memcpy(channels_[0].mc_Order, order, sizeof order);
    EXPECT_TRUE(IsSectionMono(&projekt_, &tracks_[0], 200));
    EXPECT_FALSE(IsSectionMono(&projekt_, &tracks_[0], 38));
    EXPECT_TRUE(IsSectionMono(&projekt_, &tracks_[0], 0));
    EXPECT_FALSE(IsSectionMono(&projekt_, &tracks_[0], 11)) << "pan is reached first";
    channels_[0].mc_Order[2] = 0;
    EXPECT_TRUE(IsSectionMono(&projekt_, &tracks_[0], 11)) << "the end of an order without pan";
    tracks_[0].si_TrackFlags &= ~0x2u;
    EXPECT_FALSE(IsSectionMono(&projekt_, &tracks_[0], 200));
}

// Copying a track's EQ takes every band, the output gain and the off switch.
TEST_F(TrackSections, EqCopiesWhole)
{
    channels_[1].mc_Eq.bands[2].gain = 6.0f;
    channels_[1].mc_Eq.outputGain = -2.0f;
    channels_[1].mc_Flags &= ~MC_F_EQ_OFF;
    CopyTrackEq(&projekt_, &tracks_[0], 0, &tracks_[1], 0);
    EXPECT_EQ(channels_[0].mc_Eq.bands[2].gain, 6.0f);
    EXPECT_EQ(channels_[0].mc_Eq.outputGain, -2.0f);
    EXPECT_FALSE(channels_[0].mc_Flags & MC_F_EQ_OFF);
}
} // namespace
