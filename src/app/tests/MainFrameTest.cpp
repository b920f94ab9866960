// The program with its main window, started as the main program starts it: the start choice
// without files, a saved project opened from the command line with its tracks in the title,
// the question to save a changed project on closing (and its cancel), the window placement and
// the projects left open restored at the next start, the main frame's messages and greyed
// commands, the interactive prompts, hand-over between instances and undo groups.
#include "app/AppDialogs.h"
#include "app/AppPrompts.h"
#include "app/Splash.h"
#include "app/AppProfile.h"
#include "app/AppResources.h"
#include "app/AutoSave.h"
#include "app/MainFrame.h"
#include "app/ProjectDocument.h"
#include "app/SingleInstance.h"
#include "app/Tav4App.h"
#include "model/projects/UndoGroup.h"
#include "app/WaitWindows.h"

#include "edit/ObjectEditing.h"
#include "effects/AudioHost.h"
#include "metering/VisuViews.h"
#include "mixer/TrackVolume.h"
#include "model/base/ChangeChannel.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/ProgramStart.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleStoreSeams.h"
#include "model/tracks/EmptyObjects.h"
#include "osal/seams/AppServices.h"
#include "platform/base/ServiceTable.h"
#include "platform/controls/MessageBox.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessagePump.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/ModalScript.h"
#include "platform/testing/ToolRunner.h"
#include "platform/win/WinMetrics.h"
#include "projectio/ZezFile.h"

#include "StartupTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using namespace halmora;
using namespace halmora::app;
using halmora::testing::ModalScript;
using halmora::testing::PumpUntil;
using halmora::testing::PumpUntilIdle;

// Records what the update handlers say of a command.
struct CommandProbe : CCmdUI
{
    bool enabled = true;
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetText(LPCSTR) override {}
};

bool CommandEnabled(CCmdTarget* target, UINT id)
{
    CommandProbe probe;
    probe.m_nID = id;
    probe.DoUpdate(target, TRUE);
    return probe.enabled;
}

// A meter view that counts its repaints.
class TimerTestPainter : public VisuPainter
{
public:
    explicit TimerTestPainter(int32_t* repaints) : repaints_(repaints) {}
    int32_t MeterKind() const override { return kMeterPeak; }
    uint32_t SettingsFlags() const override { return 0; }
    uint32_t ActivationStamp() const override { return 0; }
    int32_t SourceEngineIndex() const override { return 0; }
    bool RefreshTitle(bool) override { return true; }
    void Reset(bool, uint8_t) override {}
    bool Connect(CVisuDataEngine*, bool, int32_t, int32_t, uint32_t) override { return true; }
    bool Reinitialise(bool) override { return true; }
    bool LoadKind(int32_t) override { return true; }
    void Invalidate() override { ++*repaints_; }

private:
    int32_t* repaints_;
};

class MainFrameTest : public halmora::testing::GuiTest
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("HALMORA_MACHINE_REGISTRY_DIR");
        oldMachineDir_ = old ? old : "";
        ::setenv("HALMORA_MACHINE_REGISTRY_DIR", dir_.path().c_str(), 1);
        model::SetSettingsProgramProfile((dir_ / "program.ini").c_str());
        seams::ResetAllTables();
    }
    void TearDown() override
    {
        if (app_)
            CloseApp(false);
        model::InstallPromptBackend(nullptr);
        seams::ResetAllTables();
        model::ResetSeams();
        model::SetSettingsProgramProfile(nullptr);
        model::ResetSettingsTable();
        profile::DropProfileCache();
        if (oldMachineDir_.empty())
            ::unsetenv("HALMORA_MACHINE_REGISTRY_DIR");
        else
            ::setenv("HALMORA_MACHINE_REGISTRY_DIR", oldMachineDir_.c_str(), 1);
        GuiTest::TearDown();
    }

    // Starts the program as main() does; the start choice is closed when it comes.
    void StartApp(std::vector<std::string> files, bool startChoice)
    {
        CommandLineInfo info;
        info.files = std::move(files);
        app_ = std::make_unique<CTav4App>(info);
        ModalScript script;
        if (startChoice)
            script.Dialog("Welcome to Halmora", nullptr, IDCANCEL);
        ASSERT_TRUE(app_->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return app_->IsAppStarted() && script.Remaining() == 0; }));
        PumpUntilIdle();
        model::InstallPromptBackend(&prompts_);
        model::SetPromptMainThread();
    }

    // Closes the main window as the user does (through WM_CLOSE) and ends the program.
    void CloseApp(bool expectClosed = true)
    {
        if (CMainFrame* frame = GetMainFrame())
            frame->SendMessage(WM_CLOSE);
        PumpUntilIdle();
        if (expectClosed)
            EXPECT_EQ(GetMainFrame(), nullptr);
        if (CMainFrame* frame = GetMainFrame())
        {
            // A test that kept the window: no question any more.
            model::InstallPromptBackend(&silent_);
            frame->SendMessage(WM_CLOSE);
            PumpUntilIdle();
        }
        app_->ExitInstance();
        app_.reset();
    }

    // A saved project of three tracks named here; the open project is closed again.
    std::string SaveProject(const std::string& name)
    {
        char title[MAX_PATH];
        char folder[MAX_PATH];
        std::snprintf(title, sizeof title, "%s", name.c_str());
        std::snprintf(folder, sizeof folder, "%s/", dir_.path().c_str());
        NewProjekt request{};
        request.np_Kind = PI_KIND_ZEZ;
        request.np_Tracks = 2;
        request.np_Bits = 16;
        request.np_SampleRate = 44100;
        request.np_Tempo = 120.0;
        request.np_Name = title;
        request.np_ProjektDir = folder;
        ProjektInfo* project = CreateProjekt(&request);
        if (!project)
            return {};
        const char* names[] = {"Drums", "Bass", "Master"};
        int i = 0;
        for (ListNode* node = GetHead(&project->pi_Tracks); node && i < 3; node = GetSucc(node), ++i)
            SetTrackName(static_cast<SampleInfo*>(node), names[i]);
        const std::string path = dir_ / name;
        const int saved = SaveZezFile(project, path.c_str(), 0);
        DeleteProjekt(project);
        return saved == 1 ? path : std::string();
    }

    apptest::TempFolder dir_;
    std::string oldMachineDir_;
    std::unique_ptr<CTav4App> app_;
    model::ScriptedPromptBackend prompts_{[](const std::string& what) { ADD_FAILURE() << what; }};
    model::SilentPromptBackend silent_;
};

TEST_F(MainFrameTest, StartsWithItsWindowAndTheStartChoiceAndServesItsMessages)
{
    StartApp({}, true);
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetMainFrameHwnd(), frame->m_hWnd);
    EXPECT_EQ(seams::App().mainFrameWindow(), frame->m_hWnd);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_FALSE(SplashVisible()); // the start-up window goes when the main window is up
    // Effect modules ask the host for the interface font: the desktop's.
    char face[64] = {};
    CAudioHost::Instance().GetHostFontName(face, sizeof face, 4);
    EXPECT_STRNE(face, "");
    // The frame's 30 ms timer refreshes the meter engines and their views.
    int32_t repaints = 0;
    auto* painter = new TimerTestPainter(&repaints);
    ASSERT_TRUE(CVisuMain::Main(0).AddPainter(painter));
    frame->SendMessage(WM_TIMER, kMainFrameTimerId, 0);
    EXPECT_GE(repaints, 1);
    CVisuMain::Main(0).RemovePainter(painter);
    CVisuMain::Main(0).DeleteRemovedPainters();
    ASSERT_NE(g_ProjectStore, nullptr);
    EXPECT_EQ(g_ProjectStore->sb_PageLimit, 256); // "MaxBlockNumber" of "Special"

    // Status texts posted from anywhere, the shared status text and the progress.
    static const char kScan[] = "Scanning plug-ins";
    ASSERT_TRUE(PostToMainFrame(WM_MAINFRAME_STATUS_TEXT, MAKEWPARAM(1, 0), reinterpret_cast<LPARAM>(kScan)));
    SetStatusText("Loading Track 2");
    PumpUntilIdle();
    EXPECT_EQ(frame->StatusText(1), kScan);
    EXPECT_EQ(frame->StatusText(0), "Loading Track 2");
    frame->ShowStatusMessage("lower", 1, 0); // the same slot within a second, lower priority: dropped
    ASSERT_TRUE(PostToMainFrame(WM_MAINFRAME_STATUS_TEXT, MAKEWPARAM(1, 5), reinterpret_cast<LPARAM>("urgent")));
    PumpUntilIdle();
    EXPECT_EQ(frame->StatusText(1), "urgent");
    seams::App().beginStatusProgress(0, 200, "Analysing");
    seams::App().setStatusProgress(100, false);
    EXPECT_EQ(frame->StatusText(0), "Analysing (50%)");
    seams::App().closeStatusProgress();
    EXPECT_EQ(frame->StatusText(0), "Ready");

    // A worker's message box is shown by the frame.
    prompts_.Expect(model::PromptKind::MessageBox, "Disk full", {});
    PostMessageBoxRequest("Disk full", MB_OK);
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u);

    // Commands of owners not built yet are greyed; the frame's own are not.
    for (UINT id : {ID_TRANSPORT_PLAY, ID_VIEW_MIXER, ID_OPTIONS_ADMINISTRATION, ID_FILE_NEW, ID_EDIT_UNDO})
        EXPECT_FALSE(CommandEnabled(frame, id)) << id;
    EXPECT_TRUE(CommandEnabled(frame, ID_HELP_INDEX));
    EXPECT_TRUE(CommandEnabled(frame, ID_APP_ABOUT));
    EXPECT_TRUE(CommandEnabled(frame, ID_APP_EXIT));
    EXPECT_TRUE(CommandEnabled(frame, ID_FILE_OPEN));
    // Help says that no help files are installed.
    prompts_.Expect(model::PromptKind::MessageBox, "No help files", {});
    frame->SendMessage(WM_COMMAND, ID_HELP_INDEX, 0);
    EXPECT_EQ(prompts_.Remaining(), 0u);
    // The run's temporary files go at exit.
    const std::string leftover = std::string(GetTempFolder()) + "undo_0001.tmp";
    std::FILE* file = std::fopen(leftover.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    CloseApp();
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(MainFrameTest, OpensAProjectFromTheCommandLineAndAsksToSaveItsChanges)
{
    StartApp({}, true);
    const std::string path = SaveProject("Song.ZEZ");
    ASSERT_FALSE(path.empty());
    CloseApp();

    StartApp({path}, false);
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* doc = dynamic_cast<CProjectDocument*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ProjektInfo* project = doc->Projekt();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(HasDocView(project));
    EXPECT_NE(GetDocViewWindow(project), nullptr);
    CString title;
    frame->GetWindowText(title);
    EXPECT_NE(std::string(title).find("Song.ZEZ [Drums, Bass"), std::string::npos) << title;

    // A change: closing asks; Cancel keeps the program running with the project.
    SetTrackName(static_cast<SampleInfo*>(GetHead(&project->pi_Tracks)), "Percussion");
    ++project->pi_Changes;
    model::PromptAnswer cancel;
    cancel.result = IDCANCEL_RESULT;
    prompts_.Expect(model::PromptKind::MessageBox, "Save changes to Song.ZEZ?", cancel);
    frame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    ASSERT_EQ(GetMainFrame(), frame);
    EXPECT_EQ(doc->Projekt(), project);

    // Yes: the project is saved, then the program ends.
    model::PromptAnswer yes;
    yes.result = IDYES_RESULT;
    prompts_.Expect(model::PromptKind::MessageBox, "Save changes to Song.ZEZ?", yes);
    CloseApp();
    EXPECT_EQ(prompts_.Remaining(), 0u);

    // The saved file holds the renamed track (read with the program's own loader).
    StartApp({path}, false);
    auto* again = dynamic_cast<CProjectDocument*>(GetMainFrame()->GetActiveDocument());
    ASSERT_NE(again, nullptr);
    ASSERT_FALSE(again->TrackNames().empty());
    EXPECT_EQ(again->TrackNames().front(), "Percussion");
    CloseApp();
}

// What a view hears of one delivery: each change as one text.
std::vector<std::string> DescribeChanges(const std::vector<model::Change>& changes, ProjektInfo* project)
{
    std::vector<std::string> texts;
    for (const model::Change& c : changes)
    {
        const std::string of = c.project == project ? "" : c.project ? " (other project)" : " (no project)";
        switch (c.kind)
        {
        case model::ChangeKind::Object:
            texts.push_back("object " + std::to_string(c.object.detail) + " " +
                            std::to_string(c.object.start) + ".." + std::to_string(c.object.end) + of);
            break;
        case model::ChangeKind::Position:
            texts.push_back("position display " + std::to_string(c.position.display) + of);
            break;
        case model::ChangeKind::Track:
            texts.push_back("track " + std::to_string(c.track.detail) + " source " +
                            std::to_string(c.track.source) + of);
            break;
        case model::ChangeKind::Mixer:
            texts.push_back("mixer " + std::to_string(c.mixer.mask) + of);
            break;
        case model::ChangeKind::Transport:
            texts.push_back("transport " + std::to_string(c.transport.detail) + of);
            break;
        default:
            texts.push_back("kind " + std::to_string(static_cast<int>(c.kind)) + of);
            break;
        }
    }
    return texts;
}

// The views' side of the change channel as the program runs it: a loaded project, an object
// move, a mixer change and the stop command reach a subscriber as typed changes with their
// payloads, on the main thread, when the frame's timer delivers, and not before.
TEST_F(MainFrameTest, ViewsLearnOfALoadAndAStopThroughTheChangeChannel)
{
    StartApp({}, true);
    const std::string path = SaveProject("Song.ZEZ");
    ASSERT_FALSE(path.empty());
    CloseApp();
    model::DeliverChanges();

    std::vector<model::Change> seen;
    std::vector<DWORD> threads;
    model::ChangeSubscription all(model::kAllChangeKinds, [&](const model::Change& c) {
        seen.push_back(c);
        threads.push_back(GetCurrentThreadId());
    });
    StartApp({path}, false);
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* doc = dynamic_cast<CProjectDocument*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ProjektInfo* project = doc->Projekt();
    frame->SendMessage(WM_TIMER, kMainFrameTimerId, 0);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const model::Change& c) {
        return c.kind == model::ChangeKind::Project && c.project == project;
    }));

    // An object move: the edit layer shifts the track's objects by a second; the views hear of
    // the objects and of the time displays that show them.
    SampleInfo* track = nullptr;
    PlayListEntry* object = AddEmptyObjectToTrack(project, 1000, 0, 0, 0, 0, nullptr, 0, &track, 0, 0, 500);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(track, nullptr);
    frame->SendMessage(WM_TIMER, kMainFrameTimerId, 0);
    seen.clear();
    edit::ShiftTrackForInsert(project, track, 0, 44100, 0);
    EXPECT_EQ(object->ple_StartZeit, 45100);
    EXPECT_TRUE(seen.empty()); // waits for the timer
    frame->SendMessage(WM_TIMER, kMainFrameTimerId, 0);
    EXPECT_EQ(DescribeChanges(seen, project),
              (std::vector<std::string>{"position display -1", "object -1 -1..-1"}));

    // A mixer change: the track's volume as the mixer sets it.
    seen.clear();
    mixer::SetTrackVolumeWord(project, track, 0.5f, false, 0);
    frame->SendMessage(WM_TIMER, kMainFrameTimerId, 0);
    EXPECT_EQ(DescribeChanges(seen, project), (std::vector<std::string>{"track 9 source 0"}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].track.track, track);

    seen.clear();
    frame->SendMessage(WM_COMMAND, ID_TRANSPORT_STOP_REQUEST, 0);
    EXPECT_TRUE(seen.empty()); // waits for the timer
    frame->SendMessage(WM_TIMER, kMainFrameTimerId, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, model::ChangeKind::Transport);
    EXPECT_EQ(seen[0].project, nullptr);
    EXPECT_EQ(seen[0].transport.detail, 7);
    for (DWORD thread : threads)
        EXPECT_EQ(thread, GetCurrentThreadId());
    // The move and the volume changed the project; it is closed without saving.
    model::PromptAnswer no;
    no.result = IDNO_RESULT;
    prompts_.Expect(model::PromptKind::MessageBox, "Save changes to Song.ZEZ?", no);
    CloseApp();
    EXPECT_EQ(prompts_.Remaining(), 0u);
}

TEST_F(MainFrameTest, PlacementAndOpenProjectsComeBackAtTheNextStart)
{
    StartApp({}, true);
    const std::string path = SaveProject("Live.ZEZ");
    ASSERT_FALSE(path.empty());
    ASSERT_NE(app_->OpenDocumentFile(path.c_str()), nullptr);
    GetMainFrame()->MoveWindow(70, 40, 500, 400);
    PumpUntilIdle();
    CloseApp();
    EXPECT_EQ(GetIniInt("Windows", "MainLeftEdge", -1), 70);

    // No file named, the project left open comes back and no start choice is shown.
    StartApp({}, false);
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CRect r;
    frame->GetWindowRect(&r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.Width(), 500);
    EXPECT_EQ(r.Height(), 400);
    CDocument* doc = frame->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(std::string(doc->GetPathName()), path);
    EXPECT_EQ(app_->GetRecentFile(0), CString(path.c_str()));

    // A placement beyond the screens comes back onto the nearest one, whole.
    WriteIniInt("Windows", "TestLeftEdge", 5000);
    WriteIniInt("Windows", "TestTopEdge", 4000);
    WriteIniInt("Windows", "TestRightEdge", 5300);
    WriteIniInt("Windows", "TestBottomEdge", 4200);
    ASSERT_EQ(RestoreWindowPlacement(frame->m_hWnd, "Test", 1), SW_SHOWNORMAL);
    frame->GetWindowRect(&r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(frame->m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor));
    EXPECT_EQ(r.Width(), 300);
    EXPECT_EQ(r.Height(), 200);
    EXPECT_LE(r.right, monitor.rcWork.right);
    EXPECT_LE(r.bottom, monitor.rcWork.bottom);
    EXPECT_EQ(RestoreWindowPlacement(frame->m_hWnd, "Nothing", 1), -1);
    CloseApp();
}

TEST_F(MainFrameTest, AFileThatIsNoProjectIsReportedAndNothingOpens)
{
    StartApp({}, true);
    const std::string bad = dir_ / "notes.ZEZ";
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a project", f);
    std::fclose(f);
    // The opener names what is wrong with the file, then the document says it did not open.
    prompts_.Expect(model::PromptKind::MessageBox, "Wrong file format!", {});
    prompts_.Expect(model::PromptKind::MessageBox, "could not be opened", {});
    EXPECT_EQ(app_->OpenDocumentFile(bad.c_str()), nullptr);
    EXPECT_EQ(GetMainFrame()->GetActiveDocument(), nullptr);
    EXPECT_EQ(prompts_.Remaining(), 0u);
    CloseApp();
}

// An edit list opened as a file becomes a new project named after it.
TEST_F(MainFrameTest, AnEditListOpensAsANewProject)
{
    StartApp({}, true);
    const std::string edl = dir_ / "Cut.edl";
    std::FILE* f = std::fopen(edl.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Corvelane EDL File Format Version 1.7 \r\nSample Rate: 48000 \r\n\r\nSource Table Entries: 0 \r\n"
               "\r\nTrack 1: \"Dialogue\" Solo: 0 Mute: 0 \r\n\r\nTrack 2: \"Music\" Solo: 0 Mute: 1 \r\n",
               f);
    std::fclose(f);
    auto* doc = dynamic_cast<CProjectDocument*>(app_->OpenDocumentFile(edl.c_str()));
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> names = doc->TrackNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Dialogue");
    EXPECT_EQ(names[1], "Music");
    CloseApp();
}

TEST_F(MainFrameTest, InteractivePromptsUseTheMessageBoxAndTheQuestionDialog)
{
    StartApp({}, true);
    model::InstallPromptBackend(&AppInteractivePrompts());
    {
        ModalScript script;
        script.MessageBox("Routing conflict", IDYES);
        EXPECT_EQ(MessageBoxText("Routing conflict.\nAdapt devices?", MB_YESNO), IDYES_RESULT);
    }
    {
        // Two buttons with the "do not ask again" box: ticked, then the first button.
        ModalScript script;
        script.Dialog("Halmora",
                      [](HWND dialog) { halmora::testing::ClickControl(dialog, IDC_QUESTION_DONT_ASK); },
                      IDC_QUESTION_BUTTON1);
        int32_t ask = 1;
        EXPECT_EQ(ShowMessageDialogText("Delete the take?", "Delete", "Keep", &ask, 0, nullptr), 1);
        EXPECT_EQ(ask, 0);
    }
    {
        // Three buttons: the third answers 5.
        ModalScript script;
        script.Dialog("Halmora", nullptr, IDC_QUESTION_BUTTON1 + 2);
        EXPECT_EQ(ShowTextDialog("Project changed", "Save", "Cancel", "Discard", 0, 0, nullptr), 5);
    }
    {
        // File requesters: a save dialog hands back the full path and the folder and name
        // apart; a cancelled one changes nothing.
        const std::string folder = dir_.path();
        char chosenFolder[MAX_PATH] = {};
        std::snprintf(chosenFolder, sizeof chosenFolder, "%s", folder.c_str());
        char name[MAX_PATH] = "Old.wav";
        char result[MAX_PATH] = {};
        ModalScript script;
        script.FileDialog("Take.wav");
        EXPECT_EQ(FileRequester(0, chosenFolder, name, "Wave files|*.wav||", kFileRequestSave, nullptr, result,
                                "Save the take", nullptr),
                  1);
        EXPECT_EQ(std::string(result), folder + "/Take.wav");
        EXPECT_STREQ(name, "Take.wav");
        script.FileDialog("");
        EXPECT_EQ(FileRequester(0, chosenFolder, name, "Wave files|*.wav||", 0, nullptr, result, "Open", nullptr), 0);
        EXPECT_STREQ(name, "Take.wav");
    }
    {
        ModalScript script;
        script.ColorDialog(RGB(10, 20, 30));
        COLORREF colour = RGB(1, 2, 3);
        EXPECT_TRUE(ChooseColorDialog(colour));
        EXPECT_EQ(colour, RGB(10, 20, 30));
    }
    model::InstallPromptBackend(&prompts_);
    CloseApp();
}

TEST_F(MainFrameTest, TheAbortWindowShowsProgressAndItsButtonStopsTheOperation)
{
    StartApp({}, true);
    seams::App().abortWindow(true);
    CAbortWindow* window = CAbortWindow::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seams::App().cancelWindow(), window->m_hWnd); // message pumping serves it
    EXPECT_EQ(GetSampleCancelState().continueFlag.load(), 1);
    seams::App().abortProgress("take 3.wav", 1, 4);
    char text[64] = {};
    GetDlgItemTextA(window->m_hWnd, IDC_ABORT_PERCENT, text, sizeof text);
    EXPECT_STREQ(text, "25 %");
    GetDlgItemTextA(window->m_hWnd, IDC_ABORT_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "take 3.wav");
    EXPECT_FALSE(seams::App().abortButtonClicked());
    halmora::testing::ClickControl(window->m_hWnd, IDC_ABORT_BUTTON);
    PumpUntilIdle();
    EXPECT_EQ(GetSampleCancelState().continueFlag.load(), 0);
    EXPECT_TRUE(seams::App().abortButtonClicked());
    GetDlgItemTextA(window->m_hWnd, IDC_ABORT_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "Action was aborted by the user !");
    seams::App().abortWindow(false);
    EXPECT_EQ(CAbortWindow::Current(), nullptr);
    EXPECT_EQ(seams::App().cancelWindow(), nullptr);
    ResetSampleCancelState();

    seams::App().pleaseWait(true);
    CPleaseWait wait("Scanning");
    EXPECT_TRUE(IsWindowVisible(wait.GetSafeHwnd()));
    seams::App().pleaseWait(false);

    // The file layer's questions go through the program's prompts.
    model::PromptAnswer first;
    first.result = 1;
    prompts_.Expect(model::PromptKind::TwoButton, "exists", first);
    EXPECT_EQ(model::Seams().askTwoButtons("The file exists", model::kButtonOverwrite, model::kButtonCancel),
              model::kButtonOverwrite);
    prompts_.Expect(model::PromptKind::TwoButton, "exists", {});
    EXPECT_EQ(model::Seams().askTwoButtons("The file exists", model::kButtonOverwrite, model::kButtonCancel),
              model::kButtonCancel);
    CloseApp();
}

TEST_F(MainFrameTest, BackupsOfChangedProjectsNeverTouchTheirFile)
{
    StartApp({}, true);
    const std::string path = SaveProject("Take.ZEZ");
    ASSERT_NE(app_->OpenDocumentFile(path.c_str()), nullptr);
    auto* doc = dynamic_cast<CProjectDocument*>(GetMainFrame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ProjektInfo* project = doc->Projekt();
    WriteIniInt("Factors", "AutoSaveMaxFiles", 2);
    auto there = [](const std::string& p) {
        std::FILE* f = std::fopen(p.c_str(), "rb");
        if (f)
            std::fclose(f);
        return f != nullptr;
    };
    EXPECT_EQ(RunAutoSave(), 0) << "nothing changed";
    ++project->pi_Changes;
    EXPECT_EQ(RunAutoSave(), 1);
    EXPECT_TRUE(there(dir_ / "Take_BAK0.ZEZ"));
    EXPECT_EQ(RunAutoSave(), 0) << "no change since the backup";
    ++project->pi_Changes;
    EXPECT_EQ(RunAutoSave(), 1);
    EXPECT_TRUE(there(dir_ / "Take_BAK1.ZEZ"));
    // All numbers taken: the oldest goes, the newest takes the highest number.
    SetTrackName(static_cast<SampleInfo*>(GetHead(&project->pi_Tracks)), "Newest");
    ++project->pi_Changes;
    EXPECT_EQ(RunAutoSave(), 1);
    EXPECT_FALSE(there(dir_ / "Take_BAK2.ZEZ"));
    ProjektInfo* backup = LoadZez((dir_ / "Take_BAK1.ZEZ").c_str(), 0, nullptr);
    ASSERT_NE(backup, nullptr);
    EXPECT_STREQ(static_cast<SampleInfo*>(GetHead(&backup->pi_Tracks))->si_Name, "Newest");
    DeleteProjekt(backup);
    // The project's own file still holds what was saved.
    ProjektInfo* own = LoadZez(path.c_str(), 0, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(static_cast<SampleInfo*>(GetHead(&own->pi_Tracks))->si_Name, "Drums");
    DeleteProjekt(own);
    // With the option, backups go into the sub-folder "Backup".
    SetFactorsWord(9, FactorsWord(9) | (1u << 10));
    ++project->pi_Changes;
    EXPECT_EQ(RunAutoSave(), 1);
    EXPECT_TRUE(there(dir_ / "Backup/Take_BAK0.ZEZ"));
    project->pi_Changes = 0;
    model::InstallPromptBackend(&silent_);
    CloseApp();
}

TEST_F(MainFrameTest, ResourceIdsAgreeWithTheScripts)
{
    struct Id
    {
        const char* name;
        UINT id;
    };
    for (const Id& i : {Id{"IDR_MAINFRAME", IDR_MAINFRAME}, Id{"IDR_PROJECTTYPE", IDR_PROJECTTYPE},
                        Id{"IDD_APP_START", IDD_APP_START}, Id{"IDD_APP_QUESTION", IDD_APP_QUESTION},
                        Id{"IDC_QUESTION_BUTTON1", IDC_QUESTION_BUTTON1}, Id{"IDC_QUESTION_DONT_ASK", IDC_QUESTION_DONT_ASK},
                        Id{"IDC_START_OPEN", IDC_START_OPEN}, Id{"ID_FILE_OPEN", ID_FILE_OPEN},
                        Id{"ID_FILE_MRU_FILE1", ID_FILE_MRU_FILE1}, Id{"ID_TRANSPORT_PLAY", ID_TRANSPORT_PLAY},
                        Id{"ID_HELP_INDEX", ID_HELP_INDEX}, Id{"ID_APP_EXIT", ID_APP_EXIT},
                        Id{"IDD_PLEASE_WAIT", IDD_PLEASE_WAIT}, Id{"IDD_ABORT_PROGRESS", IDD_ABORT_PROGRESS},
                        Id{"IDC_ABORT_BUTTON", IDC_ABORT_BUTTON}, Id{"ID_FILE_SAVE_COPY", ID_FILE_SAVE_COPY},
                        Id{"ID_FILE_SAVE_TEMPLATE", ID_FILE_SAVE_TEMPLATE}})
        EXPECT_EQ(halmora::res::ResourceIdByName(i.name).value_or(0u), i.id) << i.name;
}

TEST_F(MainFrameTest, ASecondStartHandsItsFilesToTheFirst)
{
    std::vector<std::string> got;
    SingleInstance first("key-" + dir_.path(), [&got](std::vector<std::string> files) { got = std::move(files); });
    ASSERT_TRUE(first.Listen());
    SingleInstance second("key-" + dir_.path(), nullptr);
    EXPECT_FALSE(second.Listen()) << "one listener per user and settings folder";
    EXPECT_FALSE(SingleInstance::HandOver("other-" + dir_.path(), {"a.zez"}));
    ASSERT_TRUE(SingleInstance::HandOver("key-" + dir_.path(), {"/music/a.ZEZ", "b.ZEZ"}));
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "/music/a.ZEZ");
    EXPECT_EQ(got[1].front(), '/') << "relative paths are made absolute by the sender";
    EXPECT_NE(got[1].find("/b.ZEZ"), std::string::npos);
}

TEST_F(MainFrameTest, AnUndoGroupMakesOneStep)
{
    StartApp({}, true);
    const std::string path = SaveProject("Undo.ZEZ");
    ASSERT_NE(app_->OpenDocumentFile(path.c_str()), nullptr);
    auto* doc = dynamic_cast<CProjectDocument*>(GetMainFrame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ProjektInfo* project = doc->Projekt();
    const LONG before = project->pi_UndoCount[0];
    {
        model::CUndoGroupGuard outer(project, 584);
        {
            model::CUndoGroupGuard inner(project, 421);
            EXPECT_EQ(model::UndoGroupDepth(project), 2);
            EXPECT_EQ(CreateUndoProjekt(project, 1, UNDO_FORCE, 0, nullptr), nullptr);
        }
        EXPECT_EQ(CreateUndoProjekt(project, 2, UNDO_FORCE, 0, nullptr), nullptr);
        EXPECT_EQ(project->pi_UndoCount[0], before);
    }
    EXPECT_EQ(model::UndoGroupDepth(project), 0);
    EXPECT_EQ(project->pi_UndoCount[0], before + 1);
    {
        model::CUndoGroupGuard cancelled(project, 613);
        cancelled.Cancel();
    }
    EXPECT_EQ(project->pi_UndoCount[0], before + 1);
    // A pending label is written when asked, once, and only after a change.
    model::SetPendingUndoLabel(project, 507);
    EXPECT_FALSE(model::FlushPendingUndo(project));
    model::SetPendingUndoLabel(project, 507);
    ++project->pi_Changes;
    EXPECT_TRUE(model::FlushPendingUndo(project));
    EXPECT_FALSE(model::FlushPendingUndo(project));
    EXPECT_EQ(project->pi_UndoCount[0], before + 2);
    project->pi_Changes = 0; // nothing to ask on closing
    model::InstallPromptBackend(&silent_);
    CloseApp();
}
// The recent-file list: projects opened go on top, the list comes back from the profile at the
// next start, and an entry whose file went is taken off when it is chosen.
TEST_F(MainFrameTest, TheRecentFileListComesBackFromTheProfileAndLosesFilesThatWent)
{
    StartApp({}, true);
    const std::string first = SaveProject("First.ZEZ");
    const std::string second = SaveProject("Second.ZEZ");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_NE(app_->OpenDocumentFile(first.c_str()), nullptr);
    ASSERT_NE(app_->OpenDocumentFile(second.c_str()), nullptr);
    EXPECT_EQ(app_->GetRecentFile(0), CString(second.c_str()));
    EXPECT_EQ(app_->GetRecentFile(1), CString(first.c_str()));
    app_->CloseAllDocuments(FALSE);
    CloseApp();

    StartApp({}, true);
    ASSERT_EQ(app_->GetRecentFileCount(), 2);
    EXPECT_EQ(app_->GetRecentFile(0), CString(second.c_str()));
    EXPECT_EQ(app_->GetRecentFile(1), CString(first.c_str()));
    std::filesystem::remove(second);
    prompts_.Expect(model::PromptKind::MessageBox, "could not be opened", {});
    GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u);
    ASSERT_EQ(app_->GetRecentFileCount(), 1);
    EXPECT_EQ(app_->GetRecentFile(0), CString(first.c_str()));
    GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    PumpUntilIdle();
    EXPECT_NE(GetMainFrame()->GetActiveDocument(), nullptr);
    EXPECT_EQ(app_->GetRecentFile(0), CString(first.c_str()));
    CloseApp();
    EXPECT_EQ(GetIniString("Recent File List", "File1", ""), first);
    EXPECT_EQ(GetIniString("Recent File List", "File2", ""), "");
}

// The File menu's "Save &As..." takes the project under the new name (the document follows it);
// a wave project saved as a new name is a wave file that sox reads with all its samples.
TEST_F(MainFrameTest, SaveAsFromTheFileMenuForProjectsAndWaveProjects)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    StartApp({}, true);
    const std::string path = SaveProject("Song.ZEZ");
    ASSERT_FALSE(path.empty());
    auto* doc = dynamic_cast<CProjectDocument*>(app_->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    const std::string renamed = dir_ / "Renamed.ZEZ";
    model::PromptAnswer chosen;
    chosen.result = 1;
    chosen.path = renamed;
    prompts_.Expect(model::PromptKind::FileDialog, "", chosen);
    EXPECT_TRUE(CommandEnabled(GetMainFrame(), ID_FILE_SAVE_AS));
    GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u);
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_EQ(std::string(doc->GetPathName()), renamed);
    EXPECT_STREQ(doc->Projekt()->pi_Name, "Renamed.ZEZ");
    EXPECT_EQ(app_->GetRecentFile(0), CString(renamed.c_str()));

    const std::string source = dir_ / "Take.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", source, "synth", "0.25",
                                           "sine", "440", "sine", "660"})
                    .has_value());
    const auto sourceSamples = halmora::testing::RunTool({"sox", source, "-t", "s16", "-"});
    ASSERT_TRUE(sourceSamples.has_value());
    auto* waveDoc = dynamic_cast<CProjectDocument*>(app_->OpenDocumentFile(source.c_str()));
    ASSERT_NE(waveDoc, nullptr);
    ASSERT_EQ(waveDoc->Projekt()->pi_Kind, PI_KIND_WAVE);
    chosen.path = dir_ / "Copy.wav";
    prompts_.Expect(model::PromptKind::FileDialog, "", chosen);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u);
    const auto info = halmora::testing::RunTool({"sox", "--i", dir_ / "Copy.wav"});
    ASSERT_TRUE(info.has_value()) << "no wave file under the new name";
    EXPECT_NE(info->find("Channels       : 2"), std::string::npos) << *info;
    EXPECT_NE(info->find("Sample Rate    : 48000"), std::string::npos) << *info;
    const auto samples = halmora::testing::RunTool({"sox", "--i", "-s", dir_ / "Copy.wav"});
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(std::stol(*samples), 12000);
    // The copy holds the source's samples; the window shows the copy and the source's audio is
    // as it was.
    EXPECT_EQ(halmora::testing::RunTool({"sox", dir_ / "Copy.wav", "-t", "s16", "-"}), sourceSamples);
    EXPECT_EQ(std::string(waveDoc->GetPathName()), dir_ / "Copy.wav");
    ASSERT_NE(waveDoc->Projekt(), nullptr);
    EXPECT_STREQ(GetProjektFileName(waveDoc->Projekt(), 0, 0), (dir_ / "Copy.wav").c_str());
    // Saving over an existing wave file asks first; "&Cancel" leaves it.
    model::PromptAnswer cancel;
    cancel.result = 0;
    chosen.path = dir_ / "Other.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", source, chosen.path}).has_value());
    const auto otherSamples = halmora::testing::RunTool({"md5sum", chosen.path});
    prompts_.Expect(model::PromptKind::FileDialog, "", chosen);
    prompts_.Expect(model::PromptKind::TwoButton, "already exists", cancel);
    auto* other = dynamic_cast<CProjectDocument*>(app_->OpenDocumentFile(source.c_str()));
    ASSERT_NE(other, nullptr);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u);
    EXPECT_EQ(std::string(other->GetPathName()), source);
    EXPECT_EQ(halmora::testing::RunTool({"md5sum", chosen.path}), otherSamples);
    EXPECT_EQ(halmora::testing::RunTool({"sox", source, "-t", "s16", "-"}), sourceSamples);
    CloseApp();
}

// Closing the program while an open's message shows (here: the file is no project) ends the
// program as asked: the document being opened goes with the others and the projects already
// open let go of their locks.
TEST_F(MainFrameTest, ClosingTheMainWindowWhileAnOpenIsReportedEndsTheProgramCleanly)
{
    StartApp({}, true);
    const std::string path = SaveProject("Held.ZEZ");
    ASSERT_FALSE(path.empty());
    ASSERT_NE(app_->OpenDocumentFile(path.c_str()), nullptr);
    ASSERT_TRUE(std::filesystem::exists(dir_ / "Held.ze~"));
    const std::string bad = dir_ / "notes.ZEZ";
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a project", f);
    std::fclose(f);
    model::InstallPromptBackend(&AppInteractivePrompts());
    const HWND mainWindow = GetMainFrameHwnd();
    {
        ModalScript script;
        script.MessageBox("Wrong file format!", IDOK);
        // The desktop's close button gives the system command; the message's loop carries it out.
        script.MessageBox("could not be opened", IDOK,
                          [mainWindow](HWND) { ::SendMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); });
        EXPECT_EQ(app_->OpenDocumentFile(bad.c_str()), nullptr);
        PumpUntilIdle();
        EXPECT_EQ(script.Remaining(), 0u);
    }
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Held.ze~")) << "a lock left behind";
    model::InstallPromptBackend(&prompts_);
    CloseApp(false);
}

// The main frame's keys: Ctrl+O asks for a project to open, F1 opens the help.
TEST_F(MainFrameTest, TheMainFramesKeysGiveTheirCommands)
{
    StartApp({}, true);
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->SetActiveWindow();
    frame->SetFocus();
    PumpUntilIdle();
    // Every message passes the application first, as in the program's loop (CWinThread::Run).
    halmora::msg::SetMessageFilter(+[](MSG* msg) -> BOOL { return AfxGetThread()->PreTranslateMessage(msg); });
    struct Unfilter
    {
        ~Unfilter() { halmora::msg::SetMessageFilter(nullptr); }
    } unfilter;
    prompts_.Expect(model::PromptKind::FileDialog, "", {});
    halmora::testing::PressKeys(frame->m_hWnd, {Qt::Key_O}, Qt::ControlModifier);
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u) << "Ctrl+O";
    prompts_.Expect(model::PromptKind::MessageBox, "No help files", {});
    halmora::testing::PressKeys(frame->m_hWnd, {Qt::Key_F1});
    PumpUntilIdle();
    EXPECT_EQ(prompts_.Remaining(), 0u) << "F1";
    CloseApp();
}

// A wave file opened as a project exists: saving it unchanged asks for no name and makes no
// ".rap" of it, and Save As under a ".wav" name writes that wave file.
TEST_F(MainFrameTest, AWaveFileOpenedIsSavedAsAWaveFile)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    StartApp({}, true);
    // 24-bit values are read into memory (a RAM wave project).
    for (const char* bits : {"24"})
    {
        SCOPED_TRACE(std::string(bits) + " bits");
        const std::string source = dir_ / (std::string("Take") + bits + ".wav");
        ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "48000", "-b", bits, "-c", "1", source, "synth", "0.1",
                                               "sine", "440"})
                        .has_value());
        const auto sourceSamples = halmora::testing::RunTool({"sox", source, "-t", "s32", "-"});
        auto* doc = dynamic_cast<CProjectDocument*>(app_->OpenDocumentFile(source.c_str()));
        ASSERT_NE(doc, nullptr);
        GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0); // no name is asked (prompts_ would fail)
        PumpUntilIdle();
        EXPECT_EQ(halmora::testing::RunTool({"sox", source, "-t", "s32", "-"}), sourceSamples);
        for (const char* companion : {".rap", ".RAP"})
            EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string("Take") + bits + companion))) << companion;

        model::PromptAnswer chosen;
        chosen.result = 1;
        chosen.path = dir_ / (std::string("copy") + bits + ".wav");
        prompts_.Expect(model::PromptKind::FileDialog, "", chosen);
        GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
        PumpUntilIdle();
        EXPECT_EQ(prompts_.Remaining(), 0u);
        EXPECT_EQ(halmora::testing::RunTool({"sox", chosen.path, "-t", "s32", "-"}), sourceSamples);
        EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string("copy") + bits + ".rap")));
    }
    model::InstallPromptBackend(&silent_);
    CloseApp();
}
} // namespace
