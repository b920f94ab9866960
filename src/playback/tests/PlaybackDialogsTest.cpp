#include "devices/DeviceOptions.h"
#include "dsp/Dither.h"
#include "playback/InstrumentRack.h"
#include "playback/PlayState.h"
#include "playback/OutputDeviceChoice.h"
#include "playback/PlaybackDialogs.h"
#include "model/store/seams/GuiServices.h"
#include "platform/audio/WaveApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace halmora;

namespace
{
class FakeView : public DialogView
{
public:
    void SetText(int32_t id, const std::string& text) override { texts[id] = text; }
    std::string Text(int32_t id) override { return texts[id]; }
    void Check(int32_t id, bool on) override { checked[id] = on; }
    bool Checked(int32_t id) override { return checked[id]; }
    void Enable(int32_t id, bool on) override { enabled[id] = on; }
    void Show(int32_t id, bool on) override { shown[id] = on; }
    bool Exists(int32_t id) override { return id != 365 || has365; }
    std::map<int32_t, std::string> texts;
    std::map<int32_t, bool> checked, enabled, shown;
    bool has365 = false;
};

TEST(DitherOptionsPage, DepthAndThresholdClamps)
{
    EXPECT_EQ(DitherDepthText("20"), "16.00");
    EXPECT_EQ(DitherDepthText("-3"), "0.00");
    EXPECT_EQ(DitherDepthText("0.5"), "0.50");
    EXPECT_EQ(DitherDepthText("abc"), "0.00");
    EXPECT_EQ(DitherDepthText("nan"), "0.00");
    EXPECT_EQ(SmartDitherThresholdStored(-50), -90);
    EXPECT_EQ(SmartDitherThresholdStored(-250), -210);
    EXPECT_EQ(SmartDitherThresholdStored(-150), -150);
    EXPECT_EQ(SmartDitherThresholdShown(-50), -90);
    EXPECT_EQ(SmartDitherThresholdShown(5), -210);
    EXPECT_EQ(SmartDitherThresholdShown(-300), -210);
}

TEST(DitherOptionsPage, PowrControlsFollowTheFeatureAndTheInternalResolutionGreysTypesOut)
{
    SetDitherSettings(kDitherTriangular, 0.5f);
    FakeView view;
    view.has365 = true;
    DitherOptionsPage page(view);
    page.Init(false);
    EXPECT_TRUE(view.checked[327]);
    EXPECT_EQ(view.texts[102], "0.50");
    for (const int32_t id : {3997, 3998, 3999, 4965, 4582, 4914})
        EXPECT_FALSE(view.shown[id]) << id;
    EXPECT_FALSE(view.enabled[4582]); // no POW-r type chosen
    view.Check(365, true);
    page.OnSixteenBitInternal();
    for (const int32_t id : {324, 325, 327, 3997, 102, 4579})
        EXPECT_FALSE(view.enabled[id]) << id;
    view.Check(365, false);
    page.OnSixteenBitInternal();
    EXPECT_TRUE(view.enabled[324]);

    // Applying takes the type and the clamped depth.
    view.Check(327, false);
    view.Check(325, true);
    view.SetText(102, "40");
    page.Apply();
    EXPECT_EQ(GetDitherType(), kDitherLinear);
    EXPECT_FLOAT_EQ(GetDitherBits(), 16.0f);
    SetDitherSettings(kDitherTriangular, 0.5f);
}

TEST(PlayDialogModel, SliderPositionsGiveTheirFactors)
{
    FakeView view;
    PlayDialogModel m(view, 1.0, 1.0, true, 44100, 120.0);
    EXPECT_EQ(m.SliderPosition(), 750);
    // Thumb codes (4): the slider shows the value inverted, so thumb t is position 1000 - t.
    m.OnSlider(4, 500);
    EXPECT_NEAR(m.Factor(), -0.002, 1e-12);
    m.OnSlider(4, 250);
    EXPECT_NEAR(m.Factor(), 1.002, 1e-12);
    EXPECT_NEAR(GetPlayFactor(0), 1.002, 1e-9);
    m.OnSlider(4, 1000); // position 0
    EXPECT_NEAR(m.Factor(), -2.0, 1e-12);
    SetPlayFactor(1.0, 2);
}

TEST(PlayDialogModel, TypedAndStoredValuesStayFinite)
{
    FakeView view;
    // A stored factor that is no number starts at 1.
    PlayDialogModel stored(view, 1.0, std::numeric_limits<double>::quiet_NaN(), false, 44100, 120.0);
    EXPECT_EQ(stored.Factor(), 1.0);
    PlayDialogModel zero(view, 1.0, 0.0, false, 44100, 120.0);
    EXPECT_EQ(zero.Halftones(), 0); // ln 0 is not taken

    PlayDialogModel m(view, 1.0, 1.0, true, 44100, 120.0);
    view.SetText(301, "nan");
    m.OnFieldChanged(301);
    EXPECT_EQ(m.Factor(), 1.0);
    view.SetText(301, "inf");
    m.OnFieldChanged(301);
    EXPECT_EQ(m.Factor(), 1.0);
    view.SetText(302, "12");
    m.OnFieldChanged(302);
    EXPECT_NEAR(m.Factor(), 2.0, 1e-9);
    // A ten-digit count is clamped, not counted through.
    view.SetText(302, "-9999999999");
    m.OnFieldChanged(302);
    EXPECT_GE(m.Factor(), 0.0);
    EXPECT_LT(m.Factor(), 0.001);
    view.SetText(302, "-12");
    m.OnFieldChanged(302);
    EXPECT_NEAR(m.Factor(), 0.5, 1e-9);
    EXPECT_EQ(view.texts[302], "-12");
    view.SetText(303, "22050");
    m.OnFieldChanged(303);
    EXPECT_NEAR(m.Factor(), 0.5, 1e-9);
    view.SetText(304, "0"); // BPM orig 0 reads as 1
    m.OnFieldChanged(304);
    EXPECT_TRUE(std::isfinite(m.Factor()));
    SetPlayFactor(1.0, 2);
}

TEST(WaveOutCaps, ADeviceTakingOnly16Bit44kChecksOnlyBox133)
{
    audio::WaveDeviceSpec device{"Only CD", "simulated", 2, true, {}};
    device.settings.Set("bits", "16");
    device.settings.Set("rates", "44100");
    audio::SetWaveOutDevices({device});
    FakeView view;
    FillWaveOutCaps(view, 0);
    audio::ResetWaveDevices();
    EXPECT_EQ(view.texts[209], "Only CD");
    std::set<int32_t> on;
    for (const auto& [id, checked] : view.checked)
        if (checked)
            on.insert(id);
    EXPECT_EQ(on, std::set<int32_t>{133});
    EXPECT_EQ(view.checked.size(), CapabilityFormatBoxes().size());
}

// The "?" of the Play dialog: the chosen device's capabilities, or the selected device's before
// one is chosen; with the ASIO output the driver's control panel instead (no driver is named
// here: the panel opens nothing, and the capabilities stay unshown).
TEST(WaveOutCaps, TheQuestionShowsTheChosenDeviceOrTheAsioPanel)
{
    static std::vector<int32_t> shown;
    shown.clear();
    seams::GuiServices gui{};
    gui.runWaveOutCaps = [](int32_t device) { shown.push_back(device); };
    seams::ScopedInstall<seams::GuiServices> dialogs(gui);
    SetOutputDeviceCounts(3, 0);
    BuildOutputPortMaps();
    FakeView view;
    PlayDialogModel play(view, 1.0, 1.0, false, 44100, 120.0);
    const bool asio = IsAsioDeviceMode();
    SetOptionBits(4, kFlags4AsioDevice, false);
    play.OnCapabilities();
    ShowWaveOutCaps(2);
    EXPECT_EQ(shown, (std::vector<int32_t>{GetSelectedOutputDevice(), 2}));
    SetOptionBits(4, kFlags4AsioDevice, true);
    play.OnCapabilities();
    EXPECT_EQ(shown.size(), 2u);
    SetOptionBits(4, kFlags4AsioDevice, asio);
}

// "Play with Preload": the dialog's text and its OK.
TEST(PreloadDialog, ShowsThatTheBuffersWaitAndOkEndsIt)
{
    FakeView view;
    PreloadDialogModel dialog(view);
    dialog.Init();
    EXPECT_EQ(view.texts[PreloadDialogModel::kTextId], "Buffers are ready, waiting for start...");
    EXPECT_TRUE(view.enabled[PreloadDialogModel::kOkId]);
    EXPECT_FALSE(dialog.Ended());
    dialog.OnOk();
    EXPECT_TRUE(dialog.Ended());
}

TEST(ViewFollow, Rules)
{
    FollowState s;
    s.autoscroll = true;
    s.now = 10000;
    s.lastManualMove = 0;
    s.visibleSamples = 44100;
    EXPECT_TRUE(ViewFollowsPlayPosition(s, false));
    s.visibleSamples = 44099; // less than a second shown
    EXPECT_FALSE(ViewFollowsPlayPosition(s, false));
    s.followZoomed = true;
    EXPECT_TRUE(ViewFollowsPlayPosition(s, false));
    s.lastManualMove = 9000; // moved by hand a second ago
    EXPECT_FALSE(ViewFollowsPlayPosition(s, false));
    EXPECT_TRUE(ViewFollowsPlayPosition(s, true));
    s.lastManualMove = 0;
    s.leftButtonDown = true;
    EXPECT_FALSE(ViewFollowsPlayPosition(s, false));
    s.leftButtonDown = false;
    s.crossfadeEditor = true;
    EXPECT_FALSE(ViewFollowsPlayPosition(s, true));
    s.crossfadeEditor = false;
    s.autoscroll = false;
    EXPECT_FALSE(ViewFollowsPlayPosition(s, true));
    s.autoscroll = true;
    s.followZoomed = false;
    s.hasTracks = false;
    EXPECT_TRUE(ViewFollowsPlayPosition(s, false));
    // The clock wraps: the difference is unsigned.
    s.now = 500;
    s.lastManualMove = 0xFFFFFF00u;
    EXPECT_FALSE(ViewFollowsPlayPosition(s, false));
    SetLastViewMoveTime(1234);
    EXPECT_EQ(GetLastViewMoveTime(), 1234u);
}

class RecordingRack : public InstrumentRack
{
public:
    int32_t Count() override { return 3; }
    bool RenderedByWorkers(int32_t i) override { return i == 2; }
    void ClearAutomation(int32_t) override {}
    void ResetEvents(int32_t i, int64_t, bool shared) override { resets.emplace_back(i, shared); }
    int32_t FindInstrument(int32_t id) override { return id == 7 ? 0 : -1; }
    void AddTrackEvents(int32_t i, int32_t track, int64_t, int32_t) override { events.emplace_back(i, track); }
    void ActivateOutput(int32_t i, int32_t output, bool stereo) override { outputs.push_back({i, output, stereo}); }
    bool ReportsActive(int32_t i) override { return i != 1; }
    bool HasPendingEvents(int32_t) override { return true; }
    void Render(int32_t i, int64_t, int32_t) override { rendered.push_back(i); }
    void Idle(int32_t i) override { idled.push_back(i); }
    struct Out
    {
        int32_t instrument, output;
        bool stereo;
        bool operator==(const Out&) const = default;
    };
    std::vector<std::pair<int32_t, bool>> resets;
    std::vector<std::pair<int32_t, int32_t>> events;
    std::vector<Out> outputs;
    std::vector<int32_t> rendered, idled;
};

TEST(InstrumentRack, TracksFeedTheirInstrumentsAndTakeTheChosenSide)
{
    EXPECT_EQ(RackInputOutput(2, 3, nullptr), 4);
    bool stereo = false;
    EXPECT_EQ(RackInputOutput(0, 6, &stereo), 3);
    EXPECT_TRUE(stereo);
    EXPECT_EQ(RackInputOutput(1, 3, &stereo), 3);
    EXPECT_FALSE(stereo);

    RecordingRack rack;
    std::vector<RackTrack> tracks(4);
    tracks[0].instrumentId = 7;            // a MIDI track on instrument slot 0
    tracks[1].inputs = {2 | (3 << 16)};    // slot 1, output value 3
    tracks[1].side = 2;                    // right side: output 4
    tracks[2].instrumentId = 7;
    tracks[2].silent = true;               // muted: no events
    tracks[3].inputs = {1 | (6 << 16)};    // slot 0 as a stereo pair: pair 3
    PrepareInstrumentRack(rack, tracks, 1000, 256, false, false, false);
    EXPECT_EQ(rack.resets, (std::vector<std::pair<int32_t, bool>>{{0, false}, {1, false}}));
    EXPECT_EQ(rack.events, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    EXPECT_EQ(rack.outputs, (std::vector<RecordingRack::Out>{{1, 4, false}, {0, 3, true}}));
    EXPECT_EQ(rack.rendered, std::vector<int32_t>{0});
    EXPECT_EQ(rack.idled, std::vector<int32_t>{1}); // slot 2 belongs to the workers
}
} // namespace
