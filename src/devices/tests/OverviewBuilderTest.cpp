// The overview builder thread: a request during a load, or for a project whose tracks are still
// being made, is built once that is over; a
// project that is about to change waits until the builder is out of it, however long that takes;
// requests never get lost while the worker ends.
#include "DeviceTestSupport.h"

#include "devices/OverviewBuilder.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektMaking.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "osal/seams/AppServices.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace
{
using namespace halmora;

std::atomic<bool> g_loading{false};
std::atomic<int32_t> g_redraws{0};
std::atomic<int32_t> g_colourBuilds{0};
// Colour steps wait for their turn: call n goes on once the phase is above n.
std::atomic<int32_t> g_colourCalls{0};
std::atomic<int32_t> g_colourPhase{1000};
std::atomic<bool> g_insideColour{false};

bool WaitUntil(const std::function<bool()>& c, int32_t ms)
{
    for (int32_t i = 0; i < ms; ++i)
    {
        if (c())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return c();
}

class OverviewBuilderTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_loading = false;
        g_redraws = 0;
        model::DeliverChanges(); // what earlier tests left
        redraws_.emplace(model::KindBit(model::ChangeKind::View),
                         [](const model::Change& change)
                         {
                             if (change.view.parts & model::kViewWindow) ++g_redraws;
                         });
        g_colourBuilds = 0;
        g_colourCalls = 0;
        g_colourPhase = 1000;
        g_insideColour = false;
        InitList(&store_.sb_Projekts.cl_List, &store_.sb_Projekts.cl_Count);
        InitList(&store_.sb_PLProjekts.cl_List, &store_.sb_PLProjekts.cl_Count);
        g_ProjectStore = &store_;
        seams::AppServices life{};
        life.overviewBuildingDeferred = [] { return g_loading.load(); };
        life.workProgressBegin = [](const char*, int64_t) {};
        life.workProgressStep = [](int64_t) {};
        life.workProgressEnd = [] {};
        savedApp_ = seams::Install(life);
        seams::ArrangerServices arranger{};
        arranger.needsSampleColourData = [](SampleInfo*) { return true; };
        arranger.buildSampleColourData = [](ProjektInfo*, SampleInfo*) {
            g_insideColour = true;
            const int32_t call = g_colourCalls++;
            while (g_colourPhase.load() <= call)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++g_colourBuilds;
            g_insideColour = false;
        };
        savedArranger_ = seams::Install(arranger);
        project_ = std::make_unique<ProjektInfo>();
        project_->pi_Kind = PI_KIND_WAVE;
        InitList(&project_->pi_Tracks, &project_->pi_Mode);
        for (auto& t : tracks_)
        {
            t = std::make_unique<SampleInfo>();
            t->si_Flags = SI_FILE;
            t->si_Projekt = project_.get();
            AddTailLocked(&project_->pi_Tracks, t.get(), &project_->pi_Mode, -2);
        }
        AddTailLocked(&store_.sb_Projekts.cl_List, project_.get(), &store_.sb_Projekts.cl_Count, -2);
    }
    void TearDown() override
    {
        g_colourPhase = 1000;
        StopOverviewThread();
        seams::Install(savedArranger_);
        seams::Install(savedApp_);
        g_ProjectStore = nullptr;
        model::DeliverChanges();
        redraws_.reset();
        DeviceFixture::TearDown();
    }
    // The builder changes these words atomically while the test reads them.
    static DWORD Word(DWORD& word) { return std::atomic_ref<DWORD>(word).load(); }
    bool Pending(int32_t t) const { return (Word(tracks_[t]->si_State) & SIS_OVERVIEW_PENDING) != 0; }
    bool ProjectMarked() const { return (Word(project_->pi_Flags) & 0x20000000u) != 0; }
    bool BuilderInside() const { return (Word(project_->pi_DrawLock) & 0x8) != 0; }

    ProjectStore store_{};
    std::unique_ptr<ProjektInfo> project_;
    std::unique_ptr<SampleInfo> tracks_[2];
    seams::AppServices savedApp_{};
    seams::ArrangerServices savedArranger_{};
    std::optional<model::ChangeSubscription> redraws_;
};

TEST_F(OverviewBuilderTest, ARequestDuringALoadIsBuiltOnceTheLoadEnds)
{
    g_loading = true;
    RequestOverviewRebuild(project_.get(), tracks_[0].get(), 0, 0);
    EXPECT_TRUE(Pending(0));
    EXPECT_TRUE(ProjectMarked());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(Pending(0)) << "nothing is built while a project loads";
    EXPECT_TRUE(OverviewThreadRuns()) << "the worker stays for the pending work";
    g_loading = false;
    // The track's mark goes first; the project's mark and the redraw follow it.
    // The worker posts the redraw; the test's thread delivers it as the main frame's timer would.
    ASSERT_TRUE(WaitUntil(
        [this]
        { return model::DeliverChanges() >= 0 && !Pending(0) && !ProjectMarked() && g_redraws.load() > 0; },
        3000))
        << "built within a second of the load's end";
    // With nothing more to do the worker ends after an idle second; a request starts it again.
    ASSERT_TRUE(WaitUntil([] { return !OverviewThreadRuns(); }, 4000));
    RequestOverviewRebuild(project_.get(), tracks_[1].get(), 0, 0);
    EXPECT_TRUE(OverviewThreadRuns());
    ASSERT_TRUE(WaitUntil([this] { return !Pending(1); }, 3000));
}

// A new project is listed before its tracks are complete: the builder keeps out of it and
// builds what was asked for meanwhile once it is complete.
TEST_F(OverviewBuilderTest, AProjectBeingMadeIsBuiltOnceItIsComplete)
{
    model::BeginProjektMaking(project_.get());
    RequestOverviewRebuild(project_.get(), tracks_[0].get(), 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(Pending(0)) << "nothing is built while the project is being made";
    EXPECT_EQ(g_colourBuilds.load(), 0);
    EXPECT_TRUE(OverviewThreadRuns()) << "the worker stays for the pending work";
    model::EndProjektMaking(project_.get());
    ASSERT_TRUE(WaitUntil([this] { return !Pending(0) && g_colourBuilds.load() == 1; }, 3000))
        << "built within a second of the project's completion";
}

TEST_F(OverviewBuilderTest, AProjectAboutToChangeWaitsUntilTheBuilderIsOutOfIt)
{
    g_colourPhase = 0;
    RequestOverviewRebuild(project_.get(), tracks_[0].get(), 0, 0);
    RequestOverviewRebuild(project_.get(), tracks_[1].get(), 0, 0);
    ASSERT_TRUE(WaitUntil([] { return g_insideColour.load(); }, 3000));
    EXPECT_TRUE(BuilderInside()) << "the builder is inside the project";
    // The waiter waits for the builder however long its step takes (no time limit).
    std::atomic<int32_t> waited{-1};
    std::atomic<int32_t> buildsAtReturn{-1};
    std::thread waiter([&] {
        waited = WaitForProjectOverview(project_.get());
        buildsAtReturn = g_colourBuilds.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waited.load(), -1) << "still inside";
    g_colourPhase = 1; // the step ends; the next colour step waits for phase 2
    waiter.join();
    EXPECT_EQ(waited.load(), 1);
    EXPECT_EQ(buildsAtReturn.load(), 1) << "it left after the step it was in, before the next one";
    // What it left undone is done in its next pass.
    g_colourPhase = 1000;
    ASSERT_TRUE(WaitUntil([this] { return !Pending(1) && g_colourBuilds.load() == 2; }, 3000));
    ASSERT_TRUE(WaitUntil([this] { return !BuilderInside(); }, 3000));
    EXPECT_EQ(WaitForProjectOverview(project_.get()), 0) << "not inside: no wait";
}

TEST_F(OverviewBuilderTest, RequestsThatMeetTheWorkerEndingAreNotLost)
{
    // Requests at the moment the idle worker decides to end: each one is built.
    for (int32_t round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(WaitUntil([] { return !OverviewThreadRuns(); }, 4000));
        RequestOverviewRebuild(project_.get(), tracks_[round % 2].get(), 0, 0);
        ASSERT_TRUE(WaitUntil([this, round] { return !Pending(round % 2); }, 3000)) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(990));
        RequestOverviewRebuild(project_.get(), tracks_[(round + 1) % 2].get(), 0, 0);
        ASSERT_TRUE(WaitUntil([this, round] { return !Pending((round + 1) % 2); }, 3000)) << "round " << round;
    }
}
} // namespace
