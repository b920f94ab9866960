#include "model/program/CurrentProject.h"

#include "StoreFixture.h"
#include "model/base/ChangeChannel.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/seams/ArrangerServices.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
#include <optional>
#include <vector>

namespace halmora::model::test
{
namespace
{
SampleInfo* g_flaggedTrack = nullptr;
int g_projectTitleUpdates = 0;
int g_displayBlanks = 0;

class CurrentProjectTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        if (!QCoreApplication::instance())
        {
            static int argc = 1;
            static char name[] = "model_tests";
            static char* argv[] = {name, nullptr};
            // Lives to the end of the test program: timers of earlier tests may still be due.
            static QCoreApplication app(argc, argv);
        }
        g_flaggedTrack = nullptr;
        g_projectTitleUpdates = 0;
        g_displayBlanks = 0;
        seams::PlaybackServices playback{};
        playback.firstChannelFlags = [](SampleInfo* track) -> DWORD { return track == g_flaggedTrack ? 0x20000 : 0; };
        seams::Install(playback);
        DeliverChanges(); // what earlier tests left
        titles_.emplace(KindBit(ChangeKind::View),
                        [](const Change& change)
                        {
                            if (change.view.parts & kViewTitle) ++g_projectTitleUpdates;
                        });
        seams::MixerServices mixer{};
        mixer.clearHardwareDisplay = [] { ++g_displayBlanks; };
        seams::Install(mixer);
        SetContextMenuKind(0, 0);
    }
    void TearDown() override
    {
        SetActiveProject(nullptr);
        SetCurrentProject(nullptr);
        titles_.reset();
        StoreFixture::TearDown();
    }
    std::optional<ChangeSubscription> titles_;
    static void RunEventsUntil(const std::function<bool()>& done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

};

TEST_F(CurrentProjectTest, TrackIndicesAndTheirReservedForms)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    std::vector<SampleInfo*> tracks;
    for (int i = 0; i < 4; ++i)
        tracks.push_back(AddTrack(projekt));
    projekt->pi_CurrentTrack = 2;

    EXPECT_EQ(GetTrackByIndex(projekt, 0), tracks[0]);
    EXPECT_EQ(GetTrackByIndex(projekt, kTrackIndexCurrent), tracks[2]);
    EXPECT_EQ(GetTrackByIndex(projekt, 0x01000003), tracks[3]);
    EXPECT_EQ(GetTrackByIndex(projekt, 4), nullptr);
    EXPECT_EQ(GetTrackByIndex(projekt, kTrackIndexNone), nullptr);
    EXPECT_EQ(GetTrackByIndex(projekt, kTrackIndexFlagged), nullptr);
    g_flaggedTrack = tracks[1];
    EXPECT_EQ(GetTrackByIndex(projekt, kTrackIndexFlagged), tracks[1]);
    EXPECT_EQ(GetTrackByIndex(projekt, kTrackIndexByContext), tracks[2]);
    SetContextMenuKind(28, 0);
    EXPECT_EQ(GetTrackByIndex(projekt, kTrackIndexByContext), tracks[1]);
    EXPECT_EQ(GetLastTrack(projekt), tracks[3]);
    EXPECT_EQ(GetTrackByIndex(MakeProjekt(PI_KIND_WAVE), 0), nullptr);
}

TEST_F(CurrentProjectTest, FirstChangeUpdatesTheTitleOnce)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    SetProjektModified(projekt);
    DeliverChanges();
    SetProjektModified(projekt);
    DeliverChanges();
    EXPECT_EQ(projekt->pi_Changes, 2);
    EXPECT_EQ(g_projectTitleUpdates, 1);
    projekt->pi_Flags |= kProjektModifyLocked;
    SetProjektModified(projekt);
    EXPECT_EQ(projekt->pi_Changes, 2);
    SetProjektModified(nullptr);
}

TEST_F(CurrentProjectTest, DeferredCallsRunLaterInDueOrder)
{
    std::vector<int> ran;
    std::function<void()> late = [&] { ran.push_back(30); };
    PostDeferredCall(std::move(late), 30);
    EXPECT_FALSE(late);
    PostDeferredCall([&] { ran.push_back(0); }, 0);
    PostDeferredCall([&] { ran.push_back(10); }, 10);
    EXPECT_TRUE(ran.empty()); // never inside the posting call
    RunEventsUntil([&] { return ran.size() == 3; });
    EXPECT_EQ(ran, (std::vector<int>{0, 10, 30}));
}

TEST_F(CurrentProjectTest, ClearingTheActiveProjectPostsOnce)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    SetActiveProject(MakeProjekt(PI_KIND_WAVE)); // not a multitrack project: ignored
    EXPECT_EQ(GetActiveProject(), nullptr);
    SetActiveProject(projekt);
    SetActiveProject(nullptr);
    SetActiveProject(nullptr);
    bool marker = false;
    PostDeferredCall([&] { marker = true; }, 600);
    RunEventsUntil([&] { return marker; });
    EXPECT_EQ(g_displayBlanks, 1);
}
} // namespace
} // namespace halmora::model::test
