#include "routing/MixerAccess.h"
#include "model/base/ProgramState.h"

#include "HookCapture.h"
#include "mixer/model/MixerValueLaws.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/records/AutomationCurve.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/TracksServices.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Time.h"
#include "platform/base/ServiceTable.h"
#include "platform/msg/WindowTable.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace halmora::model::test
{
namespace
{
// A mixer made of plain records: one control per (track, kind, sub-index).
struct FakeMixer
{
    struct Control
    {
        MixerControlState state{};
        std::vector<std::pair<double, DWORD>> sets;
    };
    std::map<std::tuple<SampleInfo*, int32_t, int32_t>, Control> controls;
    std::map<SampleInfo*, std::vector<AutomationCurve*>> curves;
    std::map<AutomationCurve*, int32_t> curveValues;
    std::vector<std::tuple<AutomationCurve*, int64_t, int32_t>> written;
    std::vector<std::tuple<int32_t, int32_t, DWORD>> viewSets; // view, kind, flags
    std::vector<std::pair<DWORD, int32_t>> copied;
    bool modifier = false;
    bool copyFeature = false;
    Control* focused = nullptr;
    int32_t focusedKind = 0;
    int32_t redraws = 0;
};
FakeMixer* g_mixer = nullptr;

SControl* MixerTestHandle(FakeMixer::Control* control) { return reinterpret_cast<SControl*>(control); }
FakeMixer::Control* MixerTestControl(SControl* control) { return reinterpret_cast<FakeMixer::Control*>(control); }

const int32_t kMixerTestViews[] = {1, 2, 3, 0};
const int32_t* MixerTestViews() { return kMixerTestViews; }
void MixerTestSetView(ProjektInfo*, int32_t view, SampleInfo*, int32_t kind, int32_t, int32_t, double, DWORD flags)
{
    g_mixer->viewSets.emplace_back(view, kind, flags);
}
MixerControlState* MixerTestState(SControl* c) { return &MixerTestControl(c)->state; }
void MixerTestSetValue(SControl* c, double value, DWORD flags)
{
    MixerTestControl(c)->sets.emplace_back(value, flags);
    if (value >= 0)
        MixerTestControl(c)->state.value = value;
}
int32_t MixerTestControls(ProjektInfo*, SampleInfo* track, int32_t kind, int32_t sub, SControl** out, int32_t,
                          bool indicators)
{
    auto it = g_mixer->controls.find({track, kind, sub});
    if (indicators || it == g_mixer->controls.end())
        return 0;
    out[0] = MixerTestHandle(&it->second);
    return 1;
}
int32_t MixerTestCurveValue(ProjektInfo*, SampleInfo* track, int64_t, int32_t curveId)
{
    for (AutomationCurve* curve : g_mixer->curves[track])
        if (curve->ac_Id == curveId)
            return g_mixer->curveValues[curve];
    return 0;
}
void MixerTestWrite(AutomationCurve* curve, int64_t position, int32_t value)
{
    g_mixer->written.emplace_back(curve, position, value);
}
// Control and Alt held: the force-automation modifier of the default setting.
SHORT MixerTestKeyState(int vk) { return g_mixer && g_mixer->modifier && (vk == 0x11 || vk == 0x12) ? SHORT(0x8000) : SHORT(0); }
bool MixerTestFeature(int32_t feature) { return feature == kFeatureMixerCopyPaste && g_mixer->copyFeature; }
SControl* MixerTestFocus(ProjektInfo*, int32_t) { return g_mixer->focused ? MixerTestHandle(g_mixer->focused) : nullptr; }
void MixerTestAddress(SControl*, int32_t* kind, int32_t* index, int32_t* sub, DWORD* flags)
{
    *kind = g_mixer->focusedKind;
    *index = 0;
    *sub = 0;
    *flags = 0;
}
HWND MixerTestMainFrame() { return reinterpret_cast<HWND>(0x4D46); }

void MixerTestCopy(ProjektInfo*, SampleInfo*, DWORD parts, int32_t slot)
{
    g_mixer->copied.emplace_back(parts, slot);
}

// A multitrack project of one track, made by hand.
class MixerAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_mixer = &mixer_;
        seams::MixerServices mixer{};
        mixer.mixerViewKinds = MixerTestViews;
        mixer.setViewParameter = MixerTestSetView;
        mixer.controlState = MixerTestState;
        mixer.setControlValue = MixerTestSetValue;
        mixer.parameterControls = MixerTestControls;
        mixer.focusedControl = MixerTestFocus;
        mixer.controlAddress = MixerTestAddress;
        seams::Install(mixer);
        seams::TracksServices tracks{};
        tracks.curveValueAt = MixerTestCurveValue;
        tracks.writeCurveValue = MixerTestWrite;
        seams::Install(tracks);
        seams::PluginsServices plugins{};
        plugins.copyTrackParts = MixerTestCopy;
        seams::Install(plugins);
        DeliverChanges(); // what earlier tests left
        redraws_.emplace(KindBit(ChangeKind::View),
                         [](const Change& change)
                         {
                             if (change.view.parts & kViewWindow) ++g_mixer->redraws;
                         });
        seams::AppServices app{};
        app.mainFrameWindow = MixerTestMainFrame;
        seams::Install(app);
        SetFeatureSwitchesForTesting(MixerTestFeature);
        // The settings' defaults (the force-automation modifier is Control and Alt) and the keys.
        LoadSettingsTable("", 0);
        previousWindowLayer_ = msg::WindowLayer();
        msg::WindowLayerHooks keys = previousWindowLayer_;
        keys.asyncKeyState = MixerTestKeyState;
        msg::SetWindowLayerHooks(keys);

        zez_ = &projekt_;
        zez_->pi_Kind = PI_KIND_ZEZ;
        zez_->pi_SampleRate = 48000;
        InitList(&zez_->pi_Tracks, nullptr);
        track_ = &trackRecord_;
        track_->si_Projekt = zez_;
        track_->si_CurrentCurveId = -1;
        AddTailLocked(&zez_->pi_Tracks, track_, nullptr, -2);
        zez_->pi_Mode = 1;
        volume_ = Curve(kCurveIdVolume);
        pan_ = Curve(kCurveIdPan);
        SetCurves({&volume_, &pan_});
        fader_ = &mixer_.controls[{track_, MIXER_VOLUME, 0}];
        knob_ = &mixer_.controls[{track_, MIXER_PAN, 0}];
    }
    void TearDown() override
    {
        SetFeatureSwitchesForTesting(nullptr);
        redraws_.reset();
        msg::SetWindowLayerHooks(previousWindowLayer_);
        // The test's curves are not the pool's: the track lets go of them before it goes.
        SetCurves({});
        ResetSettingsTable();
        g_mixer = nullptr;
        seams::ResetAllTables();
    }
    // The track's curve list (the follow pass walks it) and the fake's value table.
    void SetCurves(std::vector<AutomationCurve*> curves)
    {
        InitList(&track_->si_CurvePoints, &track_->si_CurvePointCount);
        for (AutomationCurve* curve : curves)
            AddTailLocked(&track_->si_CurvePoints, &curve->ac_Node, &track_->si_CurvePointCount, 0);
        mixer_.curves[track_] = std::move(curves);
    }
    static AutomationCurve Curve(int32_t id)
    {
        AutomationCurve curve{};
        curve.ac_Id = id;
        curve.ac_Flags = kCurveActive;
        curve.ac_TouchedValue = kNoCapturedValue;
        curve.ac_LastWrittenPosition = -1;
        return curve;
    }
    void Touch(FakeMixer::Control* control, uint32_t ago = 0)
    {
        control->state.mode |= kControlTouched;
        control->state.lastTouchMs = timeGetTime() - ago;
    }

    HookCapture hooks_;
    FakeMixer mixer_;
    msg::WindowLayerHooks previousWindowLayer_{};
    ProjektInfo projekt_{};
    SampleInfo trackRecord_{};
    std::optional<ChangeSubscription> redraws_;
    ProjektInfo* zez_ = nullptr;
    SampleInfo* track_ = nullptr;
    AutomationCurve volume_{};
    AutomationCurve pan_{};
    FakeMixer::Control* fader_ = nullptr;
    FakeMixer::Control* knob_ = nullptr;
};

TEST_F(MixerAccessTest, ReadModeMovesTheControlsAlongTheCurves)
{
    mixer_.curveValues[&volume_] = 32768;
    mixer_.curveValues[&pan_] = 0;
    knob_->state.value = 0.2;
    FollowAutomation(zez_, 1000, false);
    ASSERT_EQ(knob_->sets.size(), 1u);
    EXPECT_EQ(knob_->sets[0].first, 0.5); // exactly the middle
    ASSERT_EQ(fader_->sets.size(), 1u);
    EXPECT_NEAR(fader_->sets[0].first, 90.0 / 110.0, 1e-4); // unity: 0 dB on the main mixer's fader
    EXPECT_TRUE(mixer_.written.empty());
    EXPECT_EQ(GetLastFollowPosition(), 1000);

    // Unchanged values are not set again.
    FollowAutomation(zez_, 1100, false);
    EXPECT_EQ(knob_->sets.size(), 1u);

    // With "ScaleVolumePanAutomationInReadMode" above 1, read mode leaves every control alone.
    hooks_.SetSetting(kSettingScaleAutomationInReadMode, 2);
    mixer_.curveValues[&pan_] = 16384;
    FollowAutomation(zez_, 1200, false);
    EXPECT_EQ(knob_->sets.size(), 1u);
}

TEST_F(MixerAccessTest, PairedCurvesMoveTheSubKnobs)
{
    struct Case
    {
        int32_t id;
        int32_t sub;
    };
    for (const Case c : {Case{0x104B0001, 1}, Case{0x104B0003, 1}, Case{0x104B0002, 2}, Case{0x104B0004, 2}})
    {
        AutomationCurve curve = Curve(c.id);
        SetCurves({&curve});
        mixer_.curveValues[&curve] = 16384;
        FakeMixer::Control& knob = mixer_.controls[{track_, MIXER_PAN, c.sub}];
        knob.state.value = 0.0;
        FollowAutomation(zez_, 10, false);
        EXPECT_EQ(knob.state.value, 0.75) << std::hex << c.id;
        // Written back, the same value comes out.
        track_->si_AutomationMode = AUTOMATION_WRITE;
        track_->si_CurrentCurveId = c.id;
        FollowAutomation(zez_, 20, false);
        ASSERT_FALSE(mixer_.written.empty());
        EXPECT_EQ(std::get<2>(mixer_.written.back()), 16384);
        track_->si_AutomationMode = AUTOMATION_READ;
    }
}

TEST_F(MixerAccessTest, ForceModifierWritesTheMovedFaderIntoTheVolumeCurve)
{
    mixer_.modifier = true;
    Touch(fader_);
    fader_->state.value = 0.25;
    FollowAutomation(zez_, 5000, false);
    ASSERT_EQ(mixer_.written.size(), 1u);
    // The fader's position becomes the volume word of the main mixer's law, which reads back as
    // the same position.
    EXPECT_EQ(mixer_.written[0], std::make_tuple(&volume_, int64_t{5000}, -32292));
    EXPECT_NEAR(mixer::VolumeWordToFaderPos(-32292.0f, mixer::kMainMixerView), 0.25, 1e-3);
    EXPECT_TRUE(volume_.ac_Flags & kCurveCapturedNow);
    EXPECT_EQ(volume_.ac_LastWrittenPosition, 5000);
    // The pan knob was not moved by the user: it is read, not written.
    EXPECT_EQ(knob_->sets.size(), 1u);
}

TEST_F(MixerAccessTest, CaptureByModeAndTouchRelease)
{
    // Touch mode: a touch older than a second is released first, so nothing is written.
    track_->si_AutomationMode = AUTOMATION_TOUCH;
    Touch(knob_, 1500);
    FollowAutomation(zez_, 100, false);
    EXPECT_TRUE(mixer_.written.empty());
    EXPECT_EQ(knob_->state.mode & kControlTouchMask, 0u);
    ASSERT_FALSE(knob_->sets.empty());
    EXPECT_EQ(knob_->sets[0], std::make_pair(-1.0, DWORD{0x20002}));
    DeliverChanges();
    EXPECT_EQ(mixer_.redraws, 1);

    // Latch: captured while touched, then kept while the captured value lives; a jump of more
    // than a second of samples ends it and the curve is read again.
    mixer_.written.clear();
    track_->si_AutomationMode = AUTOMATION_LATCH;
    Touch(knob_);
    knob_->state.value = 0.75;
    FollowAutomation(zez_, 1000, false);
    knob_->state.mode = 0;
    FollowAutomation(zez_, 2000, false);
    FollowAutomation(zez_, 2000 + 48000 + 1, false);
    ASSERT_EQ(mixer_.written.size(), 2u);
    EXPECT_EQ(std::get<2>(mixer_.written[0]), 32768 - 49152);
    EXPECT_EQ(pan_.ac_TouchedValue, kNoCapturedValue);

    // Write mode: only the current curve.
    mixer_.written.clear();
    track_->si_AutomationMode = AUTOMATION_WRITE;
    track_->si_CurrentCurveId = kCurveIdPan;
    FollowAutomation(zez_, 60000, false);
    ASSERT_EQ(mixer_.written.size(), 1u);
    EXPECT_EQ(std::get<0>(mixer_.written[0]), &pan_);

    // Off and inactive curves do nothing.
    mixer_.written.clear();
    track_->si_AutomationMode = AUTOMATION_WRITE | AUTOMATION_OFF;
    pan_.ac_Flags &= ~kCurveActive;
    FollowAutomation(zez_, 70000, false);
    EXPECT_TRUE(mixer_.written.empty());
}

TEST_F(MixerAccessTest, TrackParametersReachEveryView)
{
    SetTrackMixerParameter(track_, MIXER_VOLUME, 0, 0, 0.5, 0x1, -1);
    ASSERT_EQ(mixer_.viewSets.size(), 3u);
    EXPECT_EQ(mixer_.viewSets[0], std::make_tuple(1, MIXER_VOLUME, DWORD{0x1}));
    EXPECT_EQ(mixer_.viewSets[1], std::make_tuple(2, MIXER_VOLUME, DWORD{0x10000}));
    EXPECT_EQ(mixer_.viewSets[2], std::make_tuple(3, MIXER_VOLUME, DWORD{0x10000}));
    mixer_.viewSets.clear();
    SetTrackMixerParameter(track_, MIXER_PAN, 0, 0, 0.5, 0x1, 2);
    ASSERT_EQ(mixer_.viewSets.size(), 1u);
    EXPECT_EQ(mixer_.viewSets[0], std::make_tuple(2, MIXER_PAN, DWORD{0x1}));
}

TEST_F(MixerAccessTest, CopyAndPasteCommands)
{
    mixer_.focused = knob_;
    mixer_.focusedKind = MIXER_PAN;
    EXPECT_FALSE(HandleMixerCommand(zez_, 57634, 0)) << "feature 129 is off";
    mixer_.copyFeature = true;
    EXPECT_TRUE(HandleMixerCommand(zez_, 57634, 0));
    ASSERT_EQ(mixer_.copied.size(), 1u);
    EXPECT_EQ(mixer_.copied[0].first, 64u);
    mixer_.focused = nullptr;
    EXPECT_TRUE(HandleMixerCommand(zez_, 57634, 0));
    EXPECT_TRUE(HandleMixerCommand(zez_, 57637, 0));
    std::vector<int32_t> posted;
    for (const PostedMessage& m : hooks_.Posted())
        if (m.window == MixerTestMainFrame() && m.message == WM_COMMAND)
            posted.push_back(static_cast<int32_t>(m.wParam));
    EXPECT_EQ(posted, (std::vector<int32_t>{33286, 33285}));
    EXPECT_FALSE(HandleMixerCommand(zez_, 12345, 0));
}
} // namespace
} // namespace halmora::model::test
