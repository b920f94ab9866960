// Curve lanes below tracks: the feature switch, the one-lane rule of kind 21, heights and
// their distribution, hit tests, kinds, selection and moves.
#include "StoreFixture.h"
#include "model/base/ProgramState.h"

#include "model/base/ChangeChannel.h"
#include "model/base/seams/MixerServices.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/seams/GuiServices.h"
#include "model/tracks/TrackLanes.h"

#include <optional>
#include <vector>

using halmora::model::test::StoreFixture;

namespace
{
struct LaneProbe
{
    static inline bool featureOn = true;
    static inline int32_t redraws = 0;
    static inline std::vector<SampleInfo*> refreshed;
};

class TrackLanesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        LaneProbe::featureOn = true;
        LaneProbe::redraws = 0;
        LaneProbe::refreshed.clear();
        halmora::model::SetFeatureSwitchesForTesting(
            [](int32_t feature) { return LaneProbe::featureOn && feature == 136; });
        halmora::seams::GuiServices gui{};
        gui.getSkinMetric = [](int32_t metric) { return metric == 39 ? 60 : metric == 40 ? 10 : 0; };
        halmora::seams::Install(gui);
        halmora::model::DeliverChanges(); // what earlier tests left
        using halmora::model::ChangeKind;
        views_.emplace(halmora::model::KindBit(ChangeKind::View) | halmora::model::KindBit(ChangeKind::Mixer),
                       [](const halmora::model::Change& change)
                       {
                           if (change.kind == ChangeKind::View &&
                               (change.view.parts & halmora::model::kViewWindow))
                               ++LaneProbe::redraws;
                           if (change.kind == ChangeKind::Mixer && change.mixer.track)
                               LaneProbe::refreshed.push_back(change.mixer.track);
                       });
        projekt_ = MakeProjekt(PI_KIND_ZEZ);
        for (int i = 0; i < 3; ++i)
        {
            SampleInfo* t = AddTrack(projekt_, 100, SI_KIND_PLACEHOLDER | SI_LENGTH_ONLY);
            t->si_Panes[0].y = 200 * i;
            t->si_Panes[0].height = 100;
            tracks_.push_back(t);
        }
    }
    void TearDown() override
    {
        halmora::model::SetFeatureSwitchesForTesting(nullptr);
        StoreFixture::TearDown();
    }

    std::vector<int32_t> Kinds(SampleInfo* t)
    {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < GetTrackLaneCount(t); ++i)
            kinds.push_back(GetLaneKind(t, i));
        return kinds;
    }

    ProjektInfo* projekt_ = nullptr;
    std::optional<halmora::model::ChangeSubscription> views_;
    std::vector<SampleInfo*> tracks_;
};
} // namespace

TEST_F(TrackLanesTest, NothingChangesWhileTheFeatureIsOff)
{
    LaneProbe::featureOn = false;
    EXPECT_EQ(AddTrackLane(projekt_, tracks_[0], 5, true, -1, 0), nullptr);
    ShowCurveInTrackLane(projekt_, tracks_[0], 5, false, false);
    EXPECT_EQ(GetTrackLaneCount(tracks_[0]), 0);
    EXPECT_FALSE(SelectLaneByIndex(projekt_, tracks_[0], 0));
}

TEST_F(TrackLanesTest, AddingKeepsOneLanePerKindAndKind21OncePerProject)
{
    ASSERT_NE(AddTrackLane(projekt_, tracks_[0], 21, false, -1, 0), nullptr);
    EXPECT_EQ(GetTrackLane(tracks_[0], 0)->tl_Height, 60); // skin metric 39
    AddTrackLane(projekt_, tracks_[1], 3, false, -1, 40);
    TrackLane* again = AddTrackLane(projekt_, tracks_[1], 3, false, -1, 0);
    EXPECT_EQ(again, GetTrackLane(tracks_[1], 0));
    EXPECT_EQ(GetTrackLaneCount(tracks_[1]), 1);

    AddTrackLane(projekt_, tracks_[1], 21, false, 0, 0); // inserted at the top
    EXPECT_EQ(Kinds(tracks_[0]), (std::vector<int32_t>{-1}));
    EXPECT_EQ(Kinds(tracks_[1]), (std::vector<int32_t>{21, 3}));
    EXPECT_EQ(GetTrackLane(tracks_[1], 0)->tl_Height, 40); // height of the lane it displaced
    EXPECT_EQ(GetProjectLaneCount(projekt_), 3);

    // Empty lanes may repeat.
    AddTrackLane(projekt_, tracks_[0], -1, false, -1, 0);
    EXPECT_EQ(Kinds(tracks_[0]), (std::vector<int32_t>{-1, -1}));
}

TEST_F(TrackLanesTest, RelativeHeightsAndTheirDistribution)
{
    SampleInfo* t = tracks_[0];
    AddTrackLane(projekt_, t, 1, false, -1, 40);
    AddTrackLane(projekt_, t, 2, false, -1, 60);
    EXPECT_FLOAT_EQ(GetTrackLane(t, 0)->tl_Relative, 0.2f);
    EXPECT_FLOAT_EQ(GetTrackLane(t, 1)->tl_Relative, 0.3f);
    EXPECT_EQ(GetTrackLanesHeight(t), 100);

    GetTrackLane(t, 0)->tl_Relative = 0.5f;
    GetTrackLane(t, 1)->tl_Relative = 0.5f;
    EXPECT_TRUE(DistributeLaneHeights(t, 101));
    EXPECT_EQ(GetTrackLane(t, 0)->tl_Height, 50);
    EXPECT_EQ(GetTrackLane(t, 1)->tl_Height, 51);

    GetTrackLane(t, 0)->tl_Relative = 0.01f;
    GetTrackLane(t, 1)->tl_Relative = 0.01f;
    EXPECT_FALSE(DistributeLaneHeights(t, 100)); // both raised to the minimum (metric 40)
    EXPECT_EQ(GetTrackLane(t, 0)->tl_Height, 10);
}

TEST_F(TrackLanesTest, HitTestsStartBelowTheTrackAndIgnoreFoldedOrHiddenLanes)
{
    SampleInfo* t = tracks_[1];
    AddTrackLane(projekt_, t, 1, false, -1, 30);
    AddTrackLane(projekt_, t, 2, false, -1, 20);
    const PaneViewState& view = t->si_Panes[0]; // y 200, height 100: bottom 300
    int32_t top = 0;
    int32_t index = -1;
    EXPECT_EQ(HitTestLane(t, &view, 302, &top, &index), nullptr);
    EXPECT_EQ(HitTestLane(t, &view, 303, &top, &index), GetTrackLane(t, 0));
    EXPECT_EQ(top, 303);
    EXPECT_EQ(HitTestLane(t, &view, 333, &top, &index), GetTrackLane(t, 1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(HitTestLane(t, &view, 353, &top, &index), nullptr);
    EXPECT_EQ(HitTestLaneBorder(t, &view, 332), 0); // border at 300 + 2 + 30
    EXPECT_EQ(HitTestLaneBorder(t, &view, 355), 1);
    EXPECT_EQ(HitTestLaneBorder(t, &view, 342), -1);

    int32_t laneTop = 0;
    EXPECT_EQ(FindLaneByKind(t, 2, &laneTop, &index), GetTrackLane(t, 1));
    EXPECT_EQ(laneTop, 330);

    PaneViewState folded = view;
    folded.displayState = PVS_FOLDED;
    EXPECT_EQ(HitTestLane(t, &folded, 310, nullptr, nullptr), nullptr);
    SetTrackLanesHidden(projekt_, t, true);
    EXPECT_TRUE(AreTrackLanesHidden(t));
    EXPECT_EQ(GetTrackLanesHeight(t), 0);
    EXPECT_EQ(HitTestLane(t, &view, 310, nullptr, nullptr), nullptr);
}

TEST_F(TrackLanesTest, KindsSwapOrStayAndSelectionFollowsTheCurrentCurve)
{
    SampleInfo* t = tracks_[2];
    for (int32_t kind : {4, 5, 6})
        AddTrackLane(projekt_, t, kind, false, -1, 20);
    bool changed = false;
    EXPECT_EQ(SetLaneKind(projekt_, t, 0, 6, false, &changed), GetTrackLane(t, 2)); // already shown
    EXPECT_FALSE(changed);
    SetLaneKind(projekt_, t, 0, 6, true, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Kinds(t), (std::vector<int32_t>{6, 5, 4}));

    EXPECT_TRUE(SelectLaneByKind(projekt_, t, 5));
    EXPECT_EQ(GetSelectedLaneIndex(t), 1);
    EXPECT_EQ(t->si_CurrentCurveId, 5);
    EXPECT_FALSE(SelectLaneByKind(projekt_, t, 5));
    EXPECT_TRUE(SelectLaneByIndex(projekt_, tracks_[0], 0)); // no lane there: the old one is deselected
    EXPECT_EQ(GetSelectedLaneIndex(t), -1);

    MoveLane(projekt_, t, 0, t, 2);
    EXPECT_EQ(Kinds(t), (std::vector<int32_t>{5, 4, 6}));
    RemoveTrackLane(projekt_, t, 1);
    EXPECT_EQ(Kinds(t), (std::vector<int32_t>{5, 6}));
    EXPECT_TRUE(ReplaceLaneKind(t, 6, 9));
    EXPECT_EQ(FindLaneIndexByKind(t, 9), 1);
}

TEST_F(TrackLanesTest, ShowingACurveUsesAnEmptyLaneBeforeAddingOne)
{
    SampleInfo* t = tracks_[0];
    ShowCurveInTrackLane(projekt_, t, 7, false, false);
    EXPECT_EQ(GetTrackLaneCount(t), 0); // no lanes and the display option is off

    AddTrackLane(projekt_, t, -1, false, -1, 20);
    halmora::model::DeliverChanges();
    LaneProbe::refreshed.clear();
    ShowCurveInTrackLane(projekt_, t, 7, false, false);
    EXPECT_EQ(Kinds(t), (std::vector<int32_t>{7}));
    halmora::model::DeliverChanges();
    ShowCurveInTrackLane(projekt_, t, 8, false, false);
    EXPECT_EQ(Kinds(t), (std::vector<int32_t>{7, 8}));
    halmora::model::DeliverChanges();
    EXPECT_EQ(LaneProbe::refreshed.size(), 2u);
}

TEST_F(TrackLanesTest, GrowingAndShrinkingTheViewRescalesItAndRedraws)
{
    SampleInfo* t = tracks_[0];
    AddTrackLane(projekt_, t, 1, true, -1, 50); // 100 -> 149 pixels of 32768 units
    EXPECT_EQ(t->si_Panes[0].verticalScale, static_cast<LONG>(149.0 / (100.0 / 32768.0)));
    halmora::model::DeliverChanges();
    EXPECT_EQ(LaneProbe::redraws, 1);
    RemoveTrackLane(projekt_, t, 0);
    EXPECT_EQ(GetTrackLaneCount(t), 0);
    halmora::model::DeliverChanges();
    EXPECT_EQ(LaneProbe::redraws, 2);
}
