// The models of the effect window, its host bar, the sub-form collection, the figure frame and
// the source lists: what the bar sends to its effect, its preset navigation and A/B switch, the
// bars the window attaches and the sizes they add, the side-chain commands.
#include "effects/EffectWindowModel.h"
#include "EffectTestKit.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/RoutingServices.h"
#include "platform/base/ServiceTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace fxtest;

namespace
{
// A recording stand-in for the effect and the program.
struct FakeBarPorts : HostBarPorts
{
    std::vector<std::string> presetNames;
    std::vector<std::string> bankNames;
    std::string current;
    std::vector<std::pair<int32_t, std::string>> sent;
    int32_t trackMode = 0;
    std::vector<int32_t> modesSet;
    std::vector<std::string> existing;

    int64_t Request(IAudioEffect*, int32_t subCode, const char* name, std::vector<std::string>* names,
                    std::string* text) override
    {
        sent.emplace_back(subCode, name != nullptr ? name : "");
        if (names != nullptr)
            *names = subCode == kBarRequestListBanks ? bankNames : presetNames;
        if (text != nullptr)
            *text = subCode == kBarRequestSelectPreset && name != nullptr ? name : current;
        return 1;
    }
    bool ActiveIsPlainMultitrack() override { return false; }
    int32_t OwnerTrackAutomationMode(IAudioEffect*) override { return trackMode; }
    void SetOwnerTrackAutomation(IAudioEffect*, int32_t mode) override
    {
        modesSet.push_back(mode);
        trackMode = mode;
    }
    bool FileExists(const std::string& path) override
    {
        for (const std::string& e : existing)
            if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
                return true;
        return false;
    }
};

struct FakeWindowPorts : EffectWindowPorts
{
    FakeBarPorts bar;
    std::vector<int32_t> requests;
    std::vector<std::vector<int32_t>> inputs;
    int32_t sideChainOn = 0;
    int32_t BarHeight(int32_t templateId) override { return templateId == kHostBarDestructive ? 20 : 30; }
    int32_t SideChainRequest(IAudioEffect*, int32_t code) override
    {
        requests.push_back(code);
        return code == 0 ? sideChainOn : 1;
    }
    void SetSideChainInput(ProjektInfo*, int32_t track, int32_t input, int32_t mode) override
    {
        inputs.push_back({track, input, mode});
    }
    int32_t HelpId(int32_t kind) override { return kind + 0x20000; }
    HostBarPorts& BarPorts() override { return bar; }
};

struct HostBarTest : ::testing::Test
{
    void SetUp() override
    {
        RegisterTestEffect(500, PlainRecipe(1));
        RegisterTestEffect(240, PlainRecipe(1));
        effect = CreateAudioEffect(500, nullptr, 0);
        request.id = 1000;
        request.effect = effect;
        request.owner = &request;
        request.barKind = 3;
        request.optionBits = 0x2 | 0x8; // A/B and Reset
    }
    void TearDown() override
    {
        effect->Release();
        UnregisterTestEffect(500);
        UnregisterTestEffect(240);
    }
    IAudioEffect* effect = nullptr;
    HostBarRequest request;
    FakeBarPorts ports;
};
} // namespace

TEST_F(HostBarTest, PresetBoxFillAndNavigation)
{
    ports.presetNames = {"Warm", "", "Bright", "Dark"};
    HostBarModel bar(&request, 1, ports);
    bar.Initialise(true);
    EXPECT_EQ(bar.TemplateId(), kHostBarRealtime);
    bar.RefreshPresets(false);
    EXPECT_EQ(bar.PresetEntries(), (std::vector<std::string>{"Warm", "", "Bright", "Dark", "", "Load...", "Delete..."}));
    EXPECT_EQ(bar.PresetCount(), 4);
    EXPECT_FALSE(bar.PresetsDirty());

    ports.sent.clear();
    bar.OnSelection(kBarPresets, 0);
    bar.OnCommand(kBarNext); // skips the empty name
    EXPECT_EQ(bar.PresetSelection(), 2);
    bar.OnCommand(kBarNext);
    EXPECT_EQ(bar.PresetSelection(), 3);
    bar.OnCommand(kBarNext); // the last preset: the empty entry and "Load..." are not reached
    EXPECT_EQ(bar.PresetSelection(), 3);
    bar.OnCommand(kBarPrevious);
    bar.OnCommand(kBarPrevious);
    EXPECT_EQ(bar.PresetSelection(), 0);
    bar.OnCommand(kBarPrevious);
    EXPECT_EQ(bar.PresetSelection(), 0);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {21, "Warm"}, {21, "Bright"}, {21, "Dark"}, {21, "Bright"}, {21, "Warm"}};
    EXPECT_EQ(ports.sent, expected);

    // "Load..." asks without a name; "Delete..." asks for the current name, then deletes.
    ports.sent.clear();
    bar.OnSelection(kBarPresets, 5);
    bar.OnSelection(kBarPresets, 6);
    EXPECT_EQ(ports.sent[0], (std::pair<int32_t, std::string>{21, ""}));
    EXPECT_EQ(ports.sent[1].first, 24);
    EXPECT_EQ(ports.sent[2].first, 23);
    EXPECT_EQ(ports.sent.back().first, 20); // a deletion refills the box (the dirty banks first)
}

TEST_F(HostBarTest, OneOfAAndBStaysSelected)
{
    HostBarModel bar(&request, 1, ports);
    bar.Initialise(true);
    EXPECT_TRUE(bar.IsChecked(kBarSetupA));
    EXPECT_TRUE(bar.IsVisible(kBarCopyAToB));
    EXPECT_FALSE(bar.IsVisible(kBarCopyBToA));
    EXPECT_TRUE(bar.IsVisible(kBarReset));
    ports.sent.clear();
    bar.OnCommand(kBarSetupA);
    EXPECT_TRUE(ports.sent.empty());
    EXPECT_TRUE(bar.IsChecked(kBarSetupA));
    bar.OnCommand(kBarSetupB);
    ASSERT_EQ(ports.sent.size(), 1u);
    EXPECT_EQ(ports.sent[0].first, kBarRequestSetupB);
    EXPECT_FALSE(bar.IsChecked(kBarSetupA));
    EXPECT_FALSE(bar.IsVisible(kBarCopyAToB));
    EXPECT_TRUE(bar.IsVisible(kBarCopyBToA));
    bar.OnCommand(kBarCopyBToA);
    bar.OnCommand(kBarBypass);
    bar.OnCommand(kBarReset);
    EXPECT_EQ(ports.sent[1].first, kBarRequestCopyBToA);
    EXPECT_EQ(ports.sent[2].first, kBarRequestBypass);
    EXPECT_EQ(ports.sent[3].first, kBarRequestReset);

    // Without A/B and Reset the buttons are hidden.
    request.optionBits = 0;
    HostBarModel plain(&request, 1, ports);
    plain.Initialise(true);
    EXPECT_FALSE(plain.IsVisible(kBarSetupA));
    EXPECT_FALSE(plain.IsVisible(kBarSetupB));
    EXPECT_FALSE(plain.IsVisible(kBarReset));
}

TEST_F(HostBarTest, SkinFileNames)
{
    IAudioEffect* room = CreateAudioEffect(240, nullptr, 0);
    request.effect = room;
    request.optionBits = 0x10;
    HostBarModel bar(&request, 1, ports);
    const std::vector<std::string> names = bar.SkinFileCandidates();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Dsp_HostBar_Modern_EID202.ini");
    EXPECT_EQ(names[1], "Dsp_HostBar_Modern_FFTFilter.ini");
    EXPECT_EQ(names[2], "Dsp_HostBar_Modern.ini");
    ports.existing = {"Dsp_HostBar_Modern_FFTFilter.ini"};
    EXPECT_EQ(bar.ChooseSkinFile("/skins/yqgui.4.0"), "Dsp_HostBar_Modern_FFTFilter.ini");
    ports.existing.clear();
    EXPECT_EQ(bar.ChooseSkinFile("/skins/yqgui.4.0"), "Dsp_HostBar_Modern.ini");

    request.optionBits = 0x4; // reduced
    request.effect = effect;
    HostBarModel reduced(&request, 0, ports);
    EXPECT_EQ(reduced.SkinFileCandidates(), (std::vector<std::string>{"Dsp_HostBar_ClassicSE.ini"}));
    HostBarModel destructive(&request, 2, ports);
    EXPECT_EQ(destructive.SkinFileCandidates().back(), "Dsp_HostBar_DestructSE.ini");
    room->Release();
}

TEST_F(HostBarTest, AutomationWheelAndTheBarsBookkeeping)
{
    auto bar = std::make_unique<HostBarModel>(&request, 1, ports);
    bar->Initialise(false);
    EXPECT_EQ(bar->BackgroundColour(), 0x867467u); // no skin: the fallback colour
    ports.trackMode = 4;
    bar->OnAutomationWheel(1); // does not wrap
    EXPECT_TRUE(ports.modesSet.empty());
    bar->OnAutomationWheel(-1);
    EXPECT_EQ(ports.modesSet, std::vector<int32_t>{3});
    EXPECT_EQ(bar->Text(kBarAutomation), "O");

    ASSERT_EQ(HostBarModel::LiveBars().size(), 1u);
    ports.trackMode = 1;
    EXPECT_TRUE(HostBarModel::NotifyAutomationModeChanged(39));
    EXPECT_EQ(bar->Text(kBarAutomation), "T");
    EXPECT_FALSE(HostBarModel::NotifyAutomationModeChanged(38));
    bar->SetVisible(false);
    EXPECT_FALSE(HostBarModel::NotifyAutomationModeChanged(39));

    EXPECT_TRUE(HostBarModel::IsAutomationMenuSlot(3));
    HostBarModel::SetAutomationMenuEffect(effect);
    effect->SetParameterValueById(16389, 2.0f); // no such parameter: the slot reads 0
    EXPECT_TRUE(HostBarModel::IsAutomationMenuSlot(0));
    EXPECT_FALSE(HostBarModel::IsAutomationMenuSlot(3));
    bar.reset(); // the bar of that effect goes: the registration with it
    EXPECT_TRUE(HostBarModel::LiveBars().empty());
    EXPECT_TRUE(HostBarModel::IsAutomationMenuSlot(3));
}

TEST_F(HostBarTest, WindowAttachesAndDetachesItsBars)
{
    FakeWindowPorts wp;
    EffectWindowModel window(wp);
    window.client = {100, 100, 500, 400};
    EXPECT_TRUE(window.RunsActivationHandling());
    HostBarRequest bad = request;
    bad.id = 999;
    EXPECT_FALSE(window.AttachHostBar(true, &bad));

    request.effectKind = 5;
    request.style = -1;
    request.barKind = 7;
    ASSERT_TRUE(window.AttachHostBar(true, &request));
    EXPECT_EQ(request.effectKind, 5 + 0x20000);
    EXPECT_EQ(request.style, 1);
    EXPECT_EQ(window.HostBar()->TemplateId(), kHostBarRealtime);
    ASSERT_NE(window.SecondBar(), nullptr);
    EXPECT_EQ(window.SecondBar()->TemplateId(), kHostBarDestructive);
    EXPECT_NE(request.optionBits & 0x100u, 0u);
    EXPECT_EQ(window.ExtraHeight(), 50);
    EXPECT_EQ(window.OwnerOffset(), 30); // the bar below does not move the dialog
    EXPECT_FALSE(window.RunsActivationHandling());

    // Attaching again adds no bar; the dialog moves down by the bar's height once more.
    request.style = -1;
    ASSERT_TRUE(window.AttachHostBar(true, &request));
    EXPECT_EQ(request.style, -1);
    EXPECT_EQ(window.SubForms().GetCount(), 2);
    EXPECT_EQ(window.OwnerOffset(), 60);

    EXPECT_TRUE(window.RefreshBarBypass());
    EXPECT_TRUE(window.SetBarPresetText("Warm"));
    EXPECT_FALSE(window.SetBarLatencyText("12 ms")); // the real-time bar has no latency readout

    EXPECT_EQ(window.LayoutBars(), 400);
    EXPECT_EQ(window.SubForms().GetAt(window.SecondBarIndex())->window.bottom, 400);

    ASSERT_TRUE(window.AttachHostBar(false, &request));
    EXPECT_EQ(window.HostBar(), nullptr);
    EXPECT_EQ(window.SecondBar(), nullptr);
    EXPECT_EQ(window.ExtraHeight(), 0);
    EXPECT_FALSE(window.RunsActivationHandling()); // the slots stay
    EXPECT_FALSE(window.RefreshBarBypass());
}

TEST_F(HostBarTest, SideChainCommandsActOnTheirContextOnce)
{
    FakeWindowPorts wp;
    EffectWindowModel window(wp);
    ProjektInfo project{};
    SideChainContext context{effect, &project, 3, 2};
    window.SetSideChainContext(&context);
    window.OnCommand(34003); // input off: switched on, mode 1
    EXPECT_EQ(wp.requests, (std::vector<int32_t>{0, 2}));
    ASSERT_EQ(wp.inputs.size(), 1u);
    EXPECT_EQ(wp.inputs[0], (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(window.GetSideChainContext(), nullptr);
    window.OnCommand(34003); // no context: nothing
    EXPECT_EQ(wp.inputs.size(), 1u);

    wp.sideChainOn = 1;
    context.contextKind = 4;
    window.SetSideChainContext(&context);
    window.OnCommand(34000);
    EXPECT_EQ(wp.inputs.back(), (std::vector<int32_t>{0x20000, 0, 255}));
    window.SetSideChainContext(&context);
    window.OnCommand(kCmdSideChainFilter);
    EXPECT_EQ(wp.inputs.back(), (std::vector<int32_t>{0x20000, -2, -1}));
    context.contextKind = 3;
    context.trackIndex = -1; // a track effect without track: only the context goes
    window.SetSideChainContext(&context);
    window.OnCommand(kCmdSideChainFilter);
    EXPECT_EQ(wp.inputs.size(), 3u);
    EXPECT_EQ(window.GetSideChainContext(), nullptr);
    window.SetSideChainContext(&context);
    window.OnCommand(kCmdSideChainSolo);
    EXPECT_EQ(wp.requests.back(), 5);
}

TEST(EffectSubForms, SlotsFigureFrameAndSourceLists)
{
    EffectSubFormCollection forms;
    auto form = [] {
        auto f = std::make_unique<EffectSubForm>();
        f->window = {0, 0, 40, 10};
        return f;
    };
    forms.placement = {10, 20, 110, 60};
    EXPECT_EQ(forms.Add(form(), true), 0);
    EXPECT_EQ(forms.GetAt(0)->window, (EffectRect{10, 20, 50, 30}));
    EXPECT_EQ(forms.Add(form(), false), -1); // not made: no slot left behind
    EXPECT_EQ(forms.GetCount(), 1);
    forms.RemoveAt(0);
    EXPECT_EQ(forms.GetCount(), 1);
    EXPECT_EQ(forms.GetAt(0), nullptr);
    forms.centre = true;
    EXPECT_EQ(forms.Add(form(), true), 0);
    EXPECT_EQ(forms.GetAt(0)->window, (EffectRect{40, 35, 80, 45}));
    forms.RemoveAt(7);
    EXPECT_EQ(forms.GetAt(-1), nullptr);

    EffectFigureFrame figure;
    const EffectRect client{0, 0, 200, 100};
    EXPECT_EQ(figure.GetFigureRect(client), client);
    EXPECT_FALSE(figure.CreateBorders(false, client, {}));
    EXPECT_EQ(figure.GetFigureRect(client), client);
    ASSERT_TRUE(figure.CreateBorders(true, client, {1, 3}));
    EXPECT_EQ(figure.GetFigureRect(client), (EffectRect{4, 4, 196, 96}));
    EXPECT_EQ(figure.PieceId(5), 2); // ids 1 and 3 are taken
    EXPECT_EQ(figure.PieceId(0), 4);
    EXPECT_EQ(figure.PieceId(4), 10);
    EXPECT_EQ(EffectFigureFrame::PieceControlName(7), "IDC_FXO_FH_BORDER_7");
    figure.DestroyBorders();
    EXPECT_EQ(figure.GetFigureRect(client), client);

    EffectSourceList list;
    list.entries.push_back({"Take.wav", "/music/Take.wav"});
    EXPECT_EQ(FindSourcePath(list, "/MUSIC/take.WAV"), 0);
    EXPECT_EQ(FindSourcePath(list, ""), -1);
    ProjektInfo multitrack{};
    multitrack.pi_Kind = PI_KIND_ZEZ;
    EXPECT_FALSE(AddProjectToSourceList(list, &multitrack, true, nullptr));
    std::string name;
    EXPECT_TRUE(FormatSourceName(name, "/music/Take.wav", nullptr, 3));
    EXPECT_EQ(name, "Take.wav");
    ClearSourceList(list);
    EXPECT_TRUE(list.entries.empty());
}

namespace
{
std::vector<std::string> g_barCalls;
}

// The bar's own ports: the processing options are bits of the program's option words, the
// Automation button shows and switches the mode of the track that holds the effect.
TEST_F(HostBarTest, DefaultPortsUseTheOptionWordsAndTheOwnerTrack)
{
    namespace fs = std::filesystem;
    const fs::path profile = fs::temp_directory_path() / ("halmora-bar-" + std::to_string(getpid()) + ".ini");
    fs::remove(profile);
    halmora::model::SetSettingsProgramProfile(profile.c_str());
    HostBarPorts& own = DefaultHostBarPorts();
    // "Create Copy" of every function starts on (the word's default is all bits); "Crossfade" off.
    EXPECT_TRUE(own.GetOption(2, 0x8000));
    own.SetOption(2, 0x8000, false);
    EXPECT_FALSE(own.GetOption(2, 0x8000));
    EXPECT_EQ(halmora::model::ReadSettingsInt(nullptr, "Factors", "UndoFunctionFlags", 0), -1 & ~8);
    EXPECT_FALSE(own.GetOption(3, 0x10000000));
    own.SetOption(3, 0x10000000, true);
    EXPECT_TRUE(own.GetOption(3, 0x10000000));
    EXPECT_EQ(halmora::model::ReadSettingsInt(nullptr, "Factors", "FlagsCrossfade", 0), 0x40000000);
    // A value that selects no bit, and an unknown group, read false and write nothing.
    own.SetOption(3, 0x800000, true);
    own.SetOption(7, 32, true);
    EXPECT_FALSE(own.GetOption(3, 0x800000));
    EXPECT_FALSE(own.GetOption(7, 32));
    EXPECT_EQ(halmora::model::ReadSettingsInt(nullptr, "Factors", "FlagsCrossfade", 0), 0x40000000);
    halmora::model::SetSettingsProgramProfile(nullptr);
    fs::remove(profile);

    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    InitList(&project.pi_Tracks, nullptr);
    SampleInfo track{};
    InitList(&track.si_Objects, nullptr);
    AddTailLocked(&project.pi_Tracks, &track, &project.pi_Mode, -2);
    IAudioEffect* chains[1] = {effect};
    SetActiveProject(&project);
    EXPECT_EQ(own.OwnerTrackAutomationMode(effect), -1); // no track holds it yet
    track.si_EffectChains = chains;
    track.si_EffectChainCount = 1;
    track.si_AutomationMode = 2;
    EXPECT_EQ(own.OwnerTrackAutomationMode(effect), 2);
    track.si_AutomationMode = 0x102; // Latch, writing suspended: shown as Read
    EXPECT_EQ(own.OwnerTrackAutomationMode(effect), 0);
    track.si_AutomationMode = static_cast<DWORD>(-1);
    EXPECT_EQ(own.OwnerTrackAutomationMode(effect), -1);

    g_barCalls.clear();
    halmora::seams::ScopedInstall<halmora::seams::RoutingServices> routing([] {
        halmora::seams::RoutingServices s = halmora::seams::Routing();
        s.setTrackAutomationMode = [](ProjektInfo* p, SampleInfo* t, int32_t mode) {
            g_barCalls.push_back("mode " + std::to_string(mode));
            t->si_AutomationMode = static_cast<DWORD>(mode == -256 ? 256 : mode);
            return static_cast<int32_t>(t->si_AutomationMode) + (p != nullptr ? 0 : 1000);
        };
        return s;
    }());
    namespace model = halmora::model;
    model::DeliverChanges(); // what earlier steps left
    model::ChangeSubscription views(
        model::KindBit(model::ChangeKind::Mixer) | model::KindBit(model::ChangeKind::View),
        [](const model::Change& change)
        {
            if (change.kind == model::ChangeKind::Mixer)
                g_barCalls.push_back("mixer " + std::to_string(change.mixer.mask));
            else if (change.view.parts & model::kViewWindow)
                g_barCalls.push_back("view");
        });
    // The Automation button toggles the owner track through the routing code and refreshes
    // the mixer channel and the arrangement; the wheel steps the mode.
    HostBarModel bar(&request, 1, own);
    bar.Initialise(true);
    bar.OnCommand(kBarAutomation);
    model::DeliverChanges();
    EXPECT_EQ(g_barCalls, (std::vector<std::string>{"mode -256", "mixer 131072", "view"}));
    EXPECT_EQ(own.OwnerTrackAutomationMode(effect), 0);
    g_barCalls.clear();
    bar.OnAutomationWheel(1);
    model::DeliverChanges();
    EXPECT_EQ(g_barCalls, (std::vector<std::string>{"mode 1", "mixer 131072", "view"}));
    SetActiveProject(nullptr);
}
