#include "routing/CurveAutomationState.h"
#include "routing/TrackChannels.h"

#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/SampleInfo.h"
#include "model/seams/RoutingServices.h"

#include <gtest/gtest.h>

using namespace halmora;
using namespace halmora::routing;

namespace
{
class CurveAutomationState : public ::testing::Test
{
protected:
    void SetUp() override { InitList(&track_.si_CurvePoints, &track_.si_CurvePointCount); }
    void TearDown() override
    {
        SetAutomationPreview(false);
        ClearCurveList(&track_.si_CurvePoints, &track_.si_CurvePointCount);
        seams::ResetAllTables();
    }
    SampleInfo track_{};
};
} // namespace

TEST_F(CurveAutomationState, MarksCountOnlyWhileThePreviewIsOn)
{
    seams::Install(ProvidedServices());
    EXPECT_FALSE(FlagCurveEdited(&track_, 0)) << "no marks without the preview";
    SetAutomationPreview(true);
    ASSERT_TRUE(FlagCurveEdited(&track_, 0));
    AutomationCurve* curve = FindCurveInList(&track_.si_CurvePoints, &track_.si_CurvePointCount, 0, 0);
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(IsTrackCurveEditFlagged(&track_, 0));
    EXPECT_TRUE(TrackHasEditFlaggedCurve(&track_));
    EXPECT_TRUE(seams::Routing().isEntryEditFlagged(curve)) << "what the render asks";
    SetAutomationPreview(false);
    EXPECT_FALSE(seams::Routing().isEntryEditFlagged(curve));
    SetAutomationPreview(true);
    ClearTrackCurveEditFlags(&track_);
    EXPECT_FALSE(IsTrackCurveEditFlagged(&track_, 0));
}

TEST_F(CurveAutomationState, ModeCyclesThroughSuspendAndOff)
{
    struct Step
    {
        int32_t from, to;
    };
    for (const Step& s : {Step{-1, 256}, Step{0, 1}, Step{256, -1}, Step{2, 0x102}, Step{0x102, 2}})
    {
        track_.si_AutomationMode = static_cast<DWORD>(s.from);
        EXPECT_EQ(CycleTrackAutomationMode(&track_, kCycleAutomationMode), s.to) << s.from;
        EXPECT_EQ(static_cast<int32_t>(track_.si_AutomationMode), s.to);
    }
    SetAutomationPreview(true);
    FlagCurveEdited(&track_, 1);
    EXPECT_EQ(CycleTrackAutomationMode(&track_, 4), 4);
    EXPECT_FALSE(IsTrackCurveEditFlagged(&track_, 1)) << "a changed mode clears the marks";
}

TEST_F(CurveAutomationState, LogarithmicSwitchKeepsTheGains)
{
    AutomationCurve* c = FindCurveInList(&track_.si_CurvePoints, &track_.si_CurvePointCount, 0, 2);
    c->ac_Flags &= ~kCurveFaderLaw;
    AppendPointToCurve(c, 0, 0.0f, 0, 0.0, 0);
    SetCurveLogarithmic(c, true, true);
    EXPECT_TRUE(c->ac_Flags & kCurveFaderLaw);
    EXPECT_NEAR(FirstPoint(c)->rle_Value, 24876.0f, 1.0f);
    SetCurveLogarithmic(c, false, true);
    EXPECT_NEAR(FirstPoint(c)->rle_Value, 0.0f, 2.0f);
}
