// Ripple: which objects, curve points and markers an edit carries along, in each linking mode,
// and how the move commands and range inserts move them.
#include "arranger/CurveIds.h"
#include "arranger/model/ArrangerState.h"
#include "arranger/MoveCommands.h"
#include "arranger/Ripple.h"
#include "arranger/tests/ArrangerFixture.h"

#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/PoolRecords.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using arrtest::TestProject;

bool Linked(const PlayListEntry* o) { return (o->ple_Flags & PLE_F_LINKED) != 0; }

class RippleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRippleOverride(0);
        SetAltKeyOverride(0);
        SetObjectLockDefinitions(kLockNoMove | kLockNoLength | kLockNoRipple);
        ResetMoveAspects();
    }
    void TearDown() override
    {
        SetObjectEditModeSetting(kEditModeNormal);
        SetAltKeyOverride(-1);
        ResetMoveAspects();
    }
    // A's start is the link start of an object move.
    DWORD RippleFromObjectMove(PlayListEntry* anchor)
    {
        ResetMoveAspects();
        GetMoveAspects().object = 1;
        return ApplyRippleMode(project.Get(), anchor, 0);
    }
    TestProject project{3};
};

// One track to the right: the objects behind the moved one follow, other tracks stay; markers
// from the link start on follow (CD track indices from one CD frame before it).
TEST_F(RippleTest, LinkOneTrackMovesFollowersAndMarkers)
{
    SetObjectEditModeSetting(kEditModeLinkOneRight);
    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(0, {3000, 1000});
    PlayListEntry* c = project.Add(0, {5000, 1000});
    PlayListEntry* d = project.Add(1, {2500, 1000});
    MarkerListEntry* before = project.AddMarker(500, "before");
    MarkerListEntry* cd = project.AddMarker(1000 - 588, "cd", MLE_FLAG_CD_TRACK);
    MarkerListEntry* after = project.AddMarker(2500, "after");
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 100, nullptr), 100);
    EXPECT_EQ(a->ple_StartZeit, 1100);
    EXPECT_EQ(b->ple_StartZeit, 3100);
    EXPECT_EQ(c->ple_StartZeit, 5100);
    EXPECT_EQ(d->ple_StartZeit, 2500);
    EXPECT_EQ(before->mle_Position, 500);
    EXPECT_EQ(cd->mle_Position, 1000 - 588 + 100);
    EXPECT_EQ(after->mle_Position, 2600);
    // The marks are cleared after the move.
    EXPECT_FALSE(Linked(b) || Linked(c));
}

TEST_F(RippleTest, LinkAllTracksCarriesEveryTrack)
{
    SetObjectEditModeSetting(kEditModeLinkAllRight);
    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* early = project.Add(1, {200, 300});
    PlayListEntry* d = project.Add(1, {2500, 1000});
    PlayListEntry* e = project.Add(2, {1500, 100});
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 250, nullptr), 250);
    EXPECT_EQ(a->ple_StartZeit, 1250);
    EXPECT_EQ(d->ple_StartZeit, 2750);
    EXPECT_EQ(e->ple_StartZeit, 1750);
    EXPECT_EQ(early->ple_StartZeit, 200);
}

// Linking all tracks on a project wider than the move walks at once, with tracks of different
// lengths and empty ones: every object from the link start on moves, on every track, each
// list keeps its order, and the markers behind the link start follow.
TEST_F(RippleTest, LinkAllTracksOnAWideProjectMovesEveryObjectBehindTheLinkStart)
{
    SetObjectEditModeSetting(kEditModeLinkAllRight);
    constexpr int32_t kTracks = 37;
    constexpr int64_t kLinkStart = 1000;
    constexpr int64_t kStep = 250;
    TestProject wide(kTracks);
    PlayListEntry* anchor = wide.Add(0, {kLinkStart, 100, 0, 0, 0, 1.0f, 0x1});
    std::vector<std::vector<int64_t>> starts(kTracks);
    starts[0].push_back(kLinkStart);
    for (int32_t t = 0; t < kTracks; ++t)
    {
        const int32_t count = (t % 5) * 7 + (t == 20 ? 300 : 0); // every fifth track empty
        for (int32_t i = 0; i < count; ++i)
        {
            const int64_t start = (t == 0 ? kLinkStart + 200 : 0) + 3 * t + 137 * i + 1;
            wide.Add(t, {start, 100});
            starts[static_cast<size_t>(t)].push_back(start);
        }
    }
    MarkerListEntry* early = wide.AddMarker(kLinkStart - 400, "early");
    MarkerListEntry* late = wide.AddMarker(kLinkStart + 1500, "late");
    EXPECT_EQ(ExecuteObjectMoveCommand(wide.Get(), 33913, kStep, nullptr), kStep);
    EXPECT_EQ(anchor->ple_StartZeit, kLinkStart + kStep);
    for (int32_t t = 0; t < kTracks; ++t)
    {
        const std::vector<int64_t>& before = starts[static_cast<size_t>(t)];
        const std::vector<PlayListEntry*> objects = wide.Objects(t);
        ASSERT_EQ(objects.size(), before.size()) << "track " << t;
        EXPECT_EQ(wide.Track(t)->si_ObjectCount, static_cast<int32_t>(before.size()));
        EXPECT_EQ(wide.Track(t)->si_MovedCount, 0);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const int64_t expected = before[i] >= kLinkStart ? before[i] + kStep : before[i];
            EXPECT_EQ(objects[i]->ple_StartZeit, expected) << "track " << t << " object " << i;
            EXPECT_EQ(objects[i]->ple_EndZeit, expected + 100);
        }
    }
    EXPECT_EQ(early->mle_Position, kLinkStart - 400);
    EXPECT_EQ(late->mle_Position, kLinkStart + 1500 + kStep);
}

TEST_F(RippleTest, NormalModeClearsMarksAndLinksNothing)
{
    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(0, {3000, 1000});
    b->ple_Flags |= PLE_F_LINKED;
    a->ple_Handles |= 0x2;
    ApplyRippleMode(project.Get(), nullptr, kRippleMarkPhase);
    EXPECT_FALSE(Linked(b));
}

TEST_F(RippleTest, LinkUntilSilenceStopsAtTheFirstGap)
{
    SetObjectEditModeSetting(kEditModeUntilSilence);
    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(0, {2500, 500});
    PlayListEntry* c = project.Add(0, {5000, 1000});
    RippleFromObjectMove(a);
    EXPECT_TRUE(Linked(b));
    EXPECT_FALSE(Linked(c));
    EXPECT_EQ(GetTrackCurves(project.Track(0), 0)->tc_LinkEnd, 3000);
}

TEST_F(RippleTest, GroupStartingBeforeTheLinkEndsIt)
{
    SetObjectEditModeSetting(kEditModeLinkOneRight);
    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(0, {3000, 1000});
    PlayListEntry* c = project.Add(0, {5000, 1000});
    PlayListEntry* g = project.Add(1, {500, 300});
    b->ple_GroupNumber = g->ple_GroupNumber = 7;
    RippleFromObjectMove(a);
    EXPECT_FALSE(Linked(b) || Linked(c));
    EXPECT_EQ(GetTrackCurves(project.Track(0), 0)->tc_LinkEnd, 2000);
    // A locked object that forbids rippling ends the run at its own start when nothing
    // before it reaches past the link start.
    b->ple_GroupNumber = 0;
    b->ple_Flags |= 0x4;
    a->ple_StartZeit = 2500;
    a->ple_EndZeit = 2800;
    RippleFromObjectMove(a);
    EXPECT_FALSE(Linked(b) || Linked(c));
}

TEST_F(RippleTest, LeftDirectionFlipsTheMarksOnOneTrack)
{
    SetObjectEditModeSetting(kEditModeLinkOneLeft);
    PlayListEntry* a = project.Add(0, {0, 500});
    PlayListEntry* b = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* c = project.Add(0, {3000, 1000});
    RippleFromObjectMove(b);
    EXPECT_TRUE(Linked(a));
    EXPECT_FALSE(Linked(b) || Linked(c));
}

TEST_F(RippleTest, CurvePointsBehindTheLinkStartAreLinkedOnEveryActiveCurve)
{
    SetObjectEditModeSetting(kEditModeLinkOneRight);
    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    SampleInfo* track = project.Track(0);
    RubberListEntry points[4]{};
    AutomationCurve* curves[2] = {};
    const int64_t positions[4] = {500, 3500, 800, 4000};
    for (int curve = 0; curve < 2; ++curve)
    {
        curves[curve] = FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, curve, 2);
        ASSERT_NE(curves[curve], nullptr);
        AutomationCurve& c = *curves[curve];
        c.ac_Flags = kCurveActive;
        for (int i = 0; i < 2; ++i)
        {
            RubberListEntry& p = points[curve * 2 + i];
            p.rle_Position = positions[curve * 2 + i];
            AddTailLocked(&c.ac_Points, reinterpret_cast<ListNode*>(&p), &c.ac_PointCount, -2);
        }
    }
    RippleFromObjectMove(a);
    EXPECT_FALSE(points[0].rle_Flags & PLE_F_LINKED);
    EXPECT_TRUE(points[1].rle_Flags & PLE_F_LINKED);
    EXPECT_FALSE(points[2].rle_Flags & PLE_F_LINKED);
    EXPECT_TRUE(points[3].rle_Flags & PLE_F_LINKED);
    // The points are the test's own: the curves forget them before they are freed.
    for (AutomationCurve* c : curves)
        InitList(&c->ac_Points, &c->ac_PointCount);
}

TEST_F(RippleTest, RangeInsertShiftsByTheOverlapOnly)
{
    PlayListEntry* x = project.Add(0, {5000, 1000});
    MarkerListEntry* range = CreateMarkerListEntry();
    range->mle_Kind = MLE_KIND_RANGE;
    range->mle_FirstTrack = 0;
    range->mle_LastTrack = 0;
    auto insert = [&](int64_t from, int64_t to) {
        range->mle_Position = from;
        range->mle_End = to;
        ApplyRippleMode(project.Get(), reinterpret_cast<PlayListEntry*>(range),
                        kRippleFromRangeStart | kRippleShiftByOverlap | kRippleForceLink);
    };
    insert(1000, 2000);
    EXPECT_EQ(x->ple_StartZeit, 5000);
    insert(4500, 5500);
    EXPECT_EQ(x->ple_StartZeit, 5500);
    FreeMarkerListEntry(range);
}
} // namespace

namespace
{
// The track code's value of a curve (installed at start-up by the track code).
TEST_F(RippleTest, CurvesFollowTheirObjectsWhenCurvesAreLinkedToObjects)
{
    SetObjectEditModeSetting(kEditModeCurvesWithObjects);

    PlayListEntry* a = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    SampleInfo* track = project.Track(0);
    AutomationCurve* volume = FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, 0, 2);
    ASSERT_NE(volume, nullptr);
    volume->ac_Flags |= kCurveActive;
    for (auto [position, value] : {std::pair<int64_t, float>{0, 100.0f}, {1500, 2000.0f}, {4000, 100.0f}})
        InsertPointSorted(volume, position, value, 0, 0.0, 0, false);
    std::vector<double> under;
    for (int64_t k = 0; k <= 1000; k += 250)
        under.push_back(CurveValueAt(volume, 1000 + k));
    const double before = CurveValueAt(volume, 600);

    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 500, nullptr), 500);
    EXPECT_EQ(a->ple_StartZeit, 1500);
    // The curve under the object moved with it; before the old place nothing changed.
    for (size_t i = 0; i < under.size(); ++i)
        EXPECT_NEAR(CurveValueAt(volume, 1500 + static_cast<int64_t>(i) * 250), under[i], 1e-3) << i;
    EXPECT_NEAR(CurveValueAt(volume, 600), before, 1e-3);
    EXPECT_NEAR(CurveValueAt(volume, 1000), under[0], 1e-3);
    // No point is left marked, and the object keeps no segments.
    for (RubberListEntry* p = FirstPoint(volume); p; p = NextPoint(p))
        EXPECT_FALSE(p->rle_Flags & kPointMarkedForRemoval) << p->rle_Position;
    ASSERT_NE(a->ple_Extension, nullptr);
    EXPECT_EQ(GetHead(&a->ple_Extension->oe_List), nullptr);
}
} // namespace
