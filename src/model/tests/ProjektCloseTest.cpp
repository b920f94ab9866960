// Closing and deleting projects: the folder offer of a new virtual project, wave projects in
// use, the wave projects that close with a virtual project, the files a deleted project takes
// along (only its own), undo steps and the deferred plug-in deletion.
#include "ProjektLifeFixture.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/SettingsTable.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/tracks/SampleLife.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
namespace fs = std::filesystem;

class ProjektCloseTest : public ProjektLifeFixture
{
protected:
    void Touch(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    // A virtual project with a document and a folder made for it.
    ProjektInfo* NewZezInFolder(const std::string& folder)
    {
        fs::create_directories(folder);
        NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, "Song.ZEZ");
        std::snprintf(folder_, sizeof folder_, "%s", folder.c_str());
        ProjektInfo* pi = CreateProjekt(&request);
        if (pi)
        {
            pi->pi_Doc = reinterpret_cast<CTav4Doc*>(&documentStandIn_);
            pi->pi_PathFlags |= PI_P_NEW_FOLDER;
        }
        return pi;
    }
    ProjektInfo* NewRamWave(const char* name, int32_t channels = 1)
    {
        NewProjekt request = Request(PI_KIND_WAVE, channels, 1000, NPS_RAM, name);
        return CreateProjekt(&request);
    }
    // An undo step as the undo code adds it: a project record at the head of list 0.
    static ProjektInfo* AddUndoStep(ProjektInfo* pi)
    {
        auto* step = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(sizeof(ProjektInfo), 7));
        std::memset(static_cast<void*>(step), 0, sizeof(ProjektInfo));
        InitList(&step->pi_Tracks, &step->pi_Mode);
        InitList(&step->pi_BlockList, &step->pi_BlockCount);
        InitList(&step->pi_Markers[0], &step->pi_MarkerCount[0]);
        InitList(&step->pi_Markers[1], &step->pi_MarkerCount[1]);
        NewSample track{};
        track.ns_Length = 100;
        track.ns_Bits = 16;
        track.ns_Flags = SI_KIND_MEMORY;
        if (SampleInfo* si = CreateSample(step, &track, nullptr, 0))
            AddTailLocked(&step->pi_Tracks, si, &step->pi_Mode, 0);
        AddHeadLocked(&pi->pi_Undo[0], step, &pi->pi_UndoCount[0], 0);
        return step;
    }
    int documentStandIn_ = 0;
};
} // namespace

TEST_F(ProjektCloseTest, ForeignFilesAreAnythingButBackupsAndFreezeData)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        int32_t expected;
    };
    const Case cases[] = {
        {"backups and freeze data", {"Song_bak.zez", "Song_bak1.ZEZ", "Song_bak12.zez", "FreezeData/t1.wav"}, 0},
        {"a project file", {"Song_bak.zez", "Song.zez"}, 1},
        {"a wave file", {"take.wav"}, 1},
        {"three digits after _bak", {"Song_bak123.zez"}, 1},
        {"a bare _bak title", {"_bak.zez"}, 1},
        {"a file in a subfolder", {"Audio/take.wav"}, 1},
        {"an empty folder", {}, 0},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = dir_ / ("case" + std::to_string(n++));
        fs::create_directories(folder);
        for (const std::string& file : c.files)
            Touch(folder + "/" + file);
        EXPECT_EQ(FolderHoldsForeignFiles(folder.c_str()), c.expected);
    }
    EXPECT_EQ(FolderHoldsForeignFiles((dir_ / "missing").c_str()), 0);
}

TEST_F(ProjektCloseTest, NewProjectFolderGoesWithItsProjectUnlessTheUserKeepsIt)
{
    // Only backups: deleted without a question.
    const std::string quiet = dir_ / "Quiet";
    Touch(quiet + "/Song_bak.zez");
    ProjektInfo* pi = NewZezInFolder(quiet);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_FALSE(fs::exists(quiet));

    // A project file in it: the question comes; the file browser shows it and asks again.
    const std::string kept = dir_ / "Kept";
    Touch(kept + "/Song.zez");
    pi = NewZezInFolder(kept);
    ASSERT_NE(pi, nullptr);
    script_.Expect(PromptKind::ThreeButton, "contains additional files", Answer(5));
    script_.Expect(PromptKind::ThreeButton, "contains additional files", Answer(2));
    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_TRUE(fs::exists(kept + "/Song.zez"));
    ASSERT_EQ(probe_.shownFolders.size(), 1u);
    EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 0);

    // "Delete" takes the folder and closes the wave projects inside it.
    const std::string gone = dir_ / "Gone";
    Touch(gone + "/take.wav");
    pi = NewZezInFolder(gone);
    ASSERT_NE(pi, nullptr);
    NewProjekt inside = Request(PI_KIND_WAVE, 1, 1000, NPS_RAM, "Inner.RAP");
    std::snprintf(folder_, sizeof folder_, "%s/", gone.c_str());
    ASSERT_NE(CreateProjekt(&inside), nullptr);
    script_.Expect(PromptKind::ThreeButton, "contains additional files", Answer(1));
    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 0);
}

TEST_F(ProjektCloseTest, DeletedFolderClosesEveryWaveProjectInsideNotOnlyThoseBeforeOneInUse)
{
    const std::string gone = dir_ / "Gone";
    Touch(gone + "/take.wav");
    ProjektInfo* pi = NewZezInFolder(gone);
    ASSERT_NE(pi, nullptr);
    NewProjekt first = Request(PI_KIND_WAVE, 1, 1000, NPS_RAM, "Used.RAP");
    std::snprintf(folder_, sizeof folder_, "%s/", gone.c_str());
    ProjektInfo* used = CreateProjekt(&first);
    NewProjekt second = Request(PI_KIND_WAVE, 1, 1000, NPS_RAM, "Free.RAP");
    std::snprintf(folder_, sizeof folder_, "%s/", gone.c_str());
    ProjektInfo* kept = CreateProjekt(&second);
    ASSERT_TRUE(used && kept);
    Tracks(used).at(0)->si_Users = 1;
    // Kept open when the last virtual project goes: only the folder's own walk closes it.
    kept->pi_DrawLock |= PI_DL_KEEP_OPEN;
    script_.Expect(PromptKind::ThreeButton, "contains additional files", Answer(1));
    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 1) << "only the project in use stays";
    EXPECT_EQ(static_cast<ProjektInfo*>(GetHead(&g_ProjectStore->sb_Projekts.cl_List)), used);
    Tracks(used).at(0)->si_Users = 0;
    EXPECT_EQ(CloseProjekt(used, 1), 1);
}

TEST_F(ProjektCloseTest, CloseAllWalksPastAWaveProjectThatStaysOpen)
{
    ProjektInfo* older = NewRamWave("Older.RAP");
    ProjektInfo* newer = NewRamWave("Newer.RAP");
    ASSERT_TRUE(older && newer);
    // Closed newest first: the newer one, still played, heads the walk and stays.
    Tracks(newer).at(0)->si_Users = 1;
    EXPECT_EQ(CloseAllProjekte(0, nullptr), 0);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 1);
    EXPECT_EQ(static_cast<ProjektInfo*>(GetHead(&g_ProjectStore->sb_Projekts.cl_List)), newer);
    Tracks(newer).at(0)->si_Users = 0;
    EXPECT_EQ(CloseAllProjekte(0, nullptr), 1);
}

TEST_F(ProjektCloseTest, StoredFolderThatReachesElsewhereIsNeverRemoved)
{
    const std::string outside = dir_ / "Outside";
    Touch(outside + "/keep.wav");
    fs::create_directories(dir_ / "Made");
    ProjektInfo* pi = NewZezInFolder(dir_ / "Made");
    ASSERT_NE(pi, nullptr);
    std::snprintf(pi->pi_Folder, sizeof pi->pi_Folder, "%s", (dir_ / "Made/../Outside/").c_str());
    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_TRUE(fs::exists(outside + "/keep.wav"));
}

TEST_F(ProjektCloseTest, WaveProjectInUseStaysOpen)
{
    ProjektInfo* wave = NewRamWave("Used.RAP");
    ASSERT_NE(wave, nullptr);
    SampleInfo* channel = Tracks(wave).at(0);
    channel->si_Users = 1;
    EXPECT_EQ(IsWaveProjektInUse(wave), 1);
    EXPECT_EQ(CloseProjekt(wave, 1), 1);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 1);
    EXPECT_EQ(wave->pi_PathFlags & PI_P_CLOSING, 0u);
    channel->si_Users = 0;
    EXPECT_EQ(CloseProjekt(wave, 1), 1);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 0);
    EXPECT_EQ(CloseProjekt(wave, 1), 0) << "a freed pointer is no project";
}

TEST_F(ProjektCloseTest, DeletingAVirtualProjectClosesTheWaveProjectsNoLongerUsed)
{
    ProjektInfo* unused = NewRamWave("Unused.RAP");
    ProjektInfo* kept = NewRamWave("Kept.RAP");
    ProjektInfo* shown = NewRamWave("Shown.RAP");
    ProjektInfo* used = NewRamWave("Used.RAP");
    ASSERT_TRUE(unused && kept && shown && used);
    kept->pi_DrawLock |= PI_DL_KEEP_OPEN;
    shown->pi_Doc = reinterpret_cast<CTav4Doc*>(&documentStandIn_);
    Tracks(used).at(0)->si_Users = 1;
    static int window = 0;
    seams::DockingServices docked{};
    docked.dockedWindowOf = [](ProjektInfo* p) -> void* { return p->pi_Doc ? &window : nullptr; };
    seams::Install(docked);

    NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, "Mix.ZEZ");
    ProjektInfo* zez = CreateProjekt(&request);
    ASSERT_NE(zez, nullptr);
    DeleteProjekt(zez);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 3);
    Tracks(used).at(0)->si_Users = 0;
    shown->pi_Doc = nullptr;
}

TEST_F(ProjektCloseTest, DeletedProjectIsNeitherCurrentNorActiveAfterwards)
{
    if (!QCoreApplication::instance())
    {
        static int argc = 1;
        static char name[] = "model_tests";
        static char* argv[] = {name, nullptr};
        // Lives to the end of the test program: the display reset it posts may still be due.
        static QCoreApplication app(argc, argv);
    }
    NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, "Live.ZEZ");
    ProjektInfo* zez = CreateProjekt(&request);
    ASSERT_NE(zez, nullptr);
    SetCurrentProject(zez);
    SetActiveProject(zez);
    ASSERT_EQ(GetActiveProject(), zez);
    DeleteProjekt(zez);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetActiveProject(), nullptr);
    // Let the posted display reset run here, not in a later test that counts them.
    QEventLoop loop;
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_F(ProjektCloseTest, DeletedProjectTakesOnlyItsOwnFiles)
{
    // A wave project made over an existing file, marked for deletion as an undo copy: the
    // file is not the project's and stays.
    {
        NewProjekt make = Request(PI_KIND_WAVE, 1, 1000, kLifeHardDisk | SI_KIND_NEW_FILE, "Mine.wav");
        std::snprintf(make.np_SourcePath, MAX_PATH, "%s", (dir_ / "Mine.wav").c_str());
        ProjektInfo* own = CreateProjekt(&make);
        ASSERT_NE(own, nullptr);
        DeleteProjekt(own);
    }
    ASSERT_TRUE(fs::exists(dir_ / "Mine.wav"));
    NewProjekt open = Request(PI_KIND_WAVE, 1, 1000, kLifeHardDisk | SI_KIND_EXISTING_FILE, "Mine.wav");
    std::snprintf(open.np_SourcePath, MAX_PATH, "%s", (dir_ / "Mine.wav").c_str());
    ProjektInfo* over = CreateProjekt(&open);
    ASSERT_NE(over, nullptr);
    over->pi_DrawLock |= PI_DL_UNDO_STEP | PI_DL_DELETE_WAV;
    DeleteProjekt(over);
    EXPECT_TRUE(fs::exists(dir_ / "Mine.wav"));
    EXPECT_TRUE(probe_.deletedWithCompanions.empty());

    // A copy the program made itself goes with its channel and overview files.
    const auto before = ModelLeakSnapshot::Take();
    NewProjekt copy = Request(PI_KIND_WAVE, 2, 1000, kLifeHardDisk | SI_KIND_NEW_FILE, "Copy.wav");
    ProjektInfo* made = CreateProjekt(&copy);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(fs::exists(dir_ / "Copy.wa1"));
    made->pi_DrawLock |= PI_DL_UNDO_STEP;
    DeleteProjekt(made);
    EXPECT_FALSE(fs::exists(dir_ / "Copy.wa0"));
    EXPECT_FALSE(fs::exists(dir_ / "Copy.wa1"));
    EXPECT_FALSE(fs::exists(dir_ / "Copy.H2"));
    EXPECT_TRUE(fs::exists(dir_ / "Mine.wav"));
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(ProjektCloseTest, UndoStepsAreDeletedOldestFirst)
{
    for (const int32_t all : {0, 1})
    {
        SCOPED_TRACE(all);
        const auto before = ModelLeakSnapshot::Take();
        ProjektInfo* pi = NewRamWave("Undo.RAP");
        ASSERT_NE(pi, nullptr);
        std::vector<ProjektInfo*> steps;
        for (int32_t i = 0; i < 5; ++i)
            steps.push_back(AddUndoStep(pi));
        pi->pi_UndoPosition[0] = 3;
        EXPECT_EQ(GetOldestUndoStep(pi, 0), steps.front());
        DeleteUndoSteps(pi, all, 0);
        EXPECT_EQ(pi->pi_UndoCount[0], all ? 0 : 1);
        EXPECT_EQ(pi->pi_UndoPosition[0], 0);
        EXPECT_EQ(GetOldestUndoStep(pi, 0), all ? nullptr : steps.back());
        AddUndoStep(pi); // the rest goes with the project
        DeleteProjekt(pi);
        EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    }
}

TEST_F(ProjektCloseTest, MasterCurveBlockGoesWithTheProjectAndItsUndoSteps)
{
    const auto before = ModelLeakSnapshot::Take();
    NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, "Curves.ZEZ");
    ProjektInfo* zez = CreateProjekt(&request);
    ASSERT_NE(zez, nullptr);
    AutomationCurve* curve = GetProjektCurve(zez, 0, kCurveKindCreate | 1, 0);
    ASSERT_NE(curve, nullptr);
    for (int32_t i = 0; i < 4; ++i)
        AddTailLocked(&curve->ac_Points, &CreateRubberListEntry(__FILE__, __LINE__)->rle_Node, &curve->ac_PointCount, 0);
    // An undo step owns a block of its own.
    ProjektInfo* step = AddUndoStep(zez);
    ASSERT_NE(GetProjektCurveBlock(step, 1), nullptr);
    DeleteProjekt(zez);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(ProjektCloseTest, NullArgumentsAreReportedAndIgnored)
{
    DeleteProjekt(nullptr);
    DeleteOneSample(nullptr, nullptr, 0, 0);
    DeleteUndoProjekt(nullptr, nullptr, 0);
    EXPECT_TRUE(hooks_.Logged("No PI in DeleteProjekt"));
    EXPECT_TRUE(hooks_.Logged("List Error in DeleteOneSample"));
    EXPECT_TRUE(hooks_.Logged("No ProjektInfo in DeleteUndoProjekt"));
}

TEST_F(ProjektCloseTest, DeferredPluginDeletionKeepsPluginsStillReferenced)
{
    int a = 0;
    int b = 0;
    EXPECT_EQ(DeferPluginDeletion(&a), 0) << "deferral is off";
    BeginDeferredPluginDeletion();
    EXPECT_EQ(DeferPluginDeletion(&a), 1);
    EXPECT_EQ(DeferPluginDeletion(&b), 1);
    EXPECT_EQ(CancelDeferredPluginDeletion(&a), 1); // a copied plug-in array still holds it
    FlushDeferredPluginDeletion();
    EXPECT_EQ(probe_.deletedPlugins, std::vector<void*>{&b});
    EXPECT_EQ(CancelDeferredPluginDeletion(&b), 0);
}

TEST_F(ProjektCloseTest, CloseAllClosesEverythingButTheExceptedProject)
{
    NewProjekt first = Request(PI_KIND_ZEZ, 1, 0, 0, "First.ZEZ");
    ProjektInfo* except = CreateProjekt(&first);
    NewProjekt second = Request(PI_KIND_ZEZ, 1, 0, 0, "Second.ZEZ");
    ASSERT_NE(CreateProjekt(&second), nullptr);
    ASSERT_NE(NewRamWave("Wave.RAP"), nullptr);
    EXPECT_EQ(CloseAllProjekte(0, except), 0);
    EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 1);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 0);
    EXPECT_EQ(CloseAllProjekte(0, nullptr), 1);
}
} // namespace halmora::model::test

namespace halmora::model::test
{
TEST_F(ProjektCloseTest, UndoStepKeepsTheViewOfTheTracksItHas)
{
    NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, "View.ZEZ");
    ProjektInfo* pi = CreateProjekt(&request);
    ASSERT_NE(pi, nullptr);
    ProjektInfo* older = AddUndoStep(pi);
    ProjektInfo* newer = AddUndoStep(pi);
    PaneViewState& pane = Tracks(pi).at(0)->si_Panes[0];
    pane.firstSample = 1000;
    pane.lastSample = 9000;
    pane.valueMax = 0.5f;
    pane.scale = 2.0f;
    pi->pi_RangeInfo.ri_Left = 77;
    pi->pi_UndoPosition[0] = 0;
    StoreViewInUndoStep(pi);
    const PaneViewState& copied = Tracks(newer).at(0)->si_Panes[0];
    EXPECT_EQ(copied.firstSample, 1000);
    EXPECT_EQ(copied.lastSample, 9000);
    EXPECT_FLOAT_EQ(copied.valueMax, 0.5f);
    EXPECT_FLOAT_EQ(copied.scale, 2.0f);
    EXPECT_EQ(newer->pi_RangeInfo.ri_Left, 77);
    EXPECT_EQ(Tracks(older).at(0)->si_Panes[0].firstSample, 0);
    pi->pi_UndoPosition[0] = 5; // beyond the list: nothing
    StoreViewInUndoStep(pi);

    // With multitrack undo off in the profile ("UndoFlags" bit 0) no view is copied.
    const std::string profile = std::string(folder_) + "/program.ini";
    std::ofstream(profile) << "[Factors]\nUndoFlags=34\n";
    SetSettingsProgramProfile(profile.c_str());
    pane.firstSample = 2000;
    pi->pi_UndoPosition[0] = 0;
    StoreViewInUndoStep(pi);
    SetSettingsProgramProfile(nullptr);
    EXPECT_EQ(copied.firstSample, 1000);
    StoreViewInUndoStep(pi);
    EXPECT_EQ(copied.firstSample, 2000);
}
} // namespace halmora::model::test

namespace halmora::model::test
{
TEST_F(ProjektCloseTest, RefusedDocumentCloseKeepsTheProjectAndItsWindow)
{
    int window = 0;
    probe_.dockedWindow = &window;
    NewProjekt request = Request(PI_KIND_ZEZ, 1, 0, 0, "Doc.ZEZ");
    ProjektInfo* pi = CreateProjekt(&request);
    ASSERT_NE(pi, nullptr);
    pi->pi_Doc = reinterpret_cast<CTav4Doc*>(&documentStandIn_);
    probe_.refuseClose = true;
    probe_.windowExists = true;
    EXPECT_EQ(CloseProjekt(pi, 1), 0);
    EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 1);
    EXPECT_EQ(pi->pi_PathFlags & PI_P_CLOSING, 0u);

    probe_.refuseClose = false;
    probe_.windowExists = false;
    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 0);
    EXPECT_EQ(probe_.windowsDropped, 1);
}
} // namespace halmora::model::test
