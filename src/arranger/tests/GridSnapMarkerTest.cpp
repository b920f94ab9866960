// Grid steps and their tables, snapping in every mode, and markers: setting, finding and the
// disc times of CD tracks.
#include "arranger/GridSteps.h"
#include "arranger/Markers.h"
#include "arranger/model/Snapping.h"
#include "arranger/tests/ArrangerFixture.h"

#include "model/base/ExecListOps.h"
#include "model/records/PaneViewState.h"
#include "model/records/PoolRecords.h"
#include "model/seams/TempoServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using arrtest::TestProject;

TEST(GridSteps, NiceStepsAndUnitSteps)
{
    EXPECT_EQ(RoundToNiceStep(37, false), 20);
    EXPECT_EQ(RoundToNiceStep(37, true), 50);
    EXPECT_EQ(RoundToNiceStep(1, false), 1);
    EXPECT_EQ(RoundToNiceStep(9999, false), 5000);
    EXPECT_EQ(RoundToNiceStep(150, false), 100);
    EXPECT_EQ(RoundToNiceStep(300, false), 200);

    // 441,000 samples on 1500 pixels in milliseconds: one label every 1000 ms.
    TestProject p(1);
    EXPECT_EQ(GridStepForUnit(p.Get(), 441000 * 150 / 1500, nullptr, 2), 44100);
    // A beat at every rate and tempo.
    for (int32_t rate : {44100, 48000, 96000})
        for (double tempo : {60.0, 90.0, 120.0, 180.0, 240.0})
        {
            p.Get()->pi_SampleRate = rate;
            p.Get()->pi_Tempo = tempo;
            double exact = 0;
            EXPECT_EQ(GridStepForUnit(p.Get(), 12345, &exact, 6), std::llround(rate * 60.0 / tempo)) << rate << " " << tempo;
            EXPECT_DOUBLE_EQ(exact, rate * 60.0 / tempo);
            const GridStepTable& table = BuildGridStepTables(p.Get());
            EXPECT_DOUBLE_EQ(table[6][4], 240000.0 / tempo); // one 4/4 bar in milliseconds
            EXPECT_DOUBLE_EQ(table[6][0], 240000.0 / tempo / 16);
        }
    EXPECT_EQ(GridStepForUnit(p.Get(), 777, nullptr, 18), 777); // no rule: the span
}

TEST(GridSteps, TablesSpansAndSimplestPositions)
{
    TestProject p(1);
    p.Get()->pi_Tempo = 120.0;
    p.Get()->pi_VideoFrameRate = 0.0;
    const GridStepTable& table = BuildGridStepTables(p.Get());
    EXPECT_EQ(p.Get()->pi_VideoFrameRate, 25.0);
    EXPECT_DOUBLE_EQ(table[6][0], 125.0);
    EXPECT_DOUBLE_EQ(table[6][1], 250.0);
    EXPECT_DOUBLE_EQ(table[6][3], 1000.0);
    EXPECT_DOUBLE_EQ(table[13][0], 40.0);
    EXPECT_DOUBLE_EQ(table[1][17], 500000.0);
    EXPECT_DOUBLE_EQ(table[20][0], kGridNoStep);
    p.Get()->pi_TimeUnit = 1;
    int32_t index = -1;
    EXPECT_EQ(GridStepForSpan(p.Get(), 300, &index), 500);
    EXPECT_EQ(index, 8);
    EXPECT_EQ(NextGridPosition(p.Get(), 1234, 1000), 2000);
    EXPECT_EQ(NextGridPosition(p.Get(), 0, 1000), 0);
    p.Get()->pi_TimeUnit = 2;
    EXPECT_EQ(GridStepForSpan(p.Get(), 44100, &index), 88200); // 1000 ms: the next step is 2 s
    EXPECT_DOUBLE_EQ(GridStepByIndex(p.Get(), 99), kGridNoStep);
    p.Get()->pi_TimeUnit = 7;
    EXPECT_EQ(GridStepByIndex(p.Get(), 0), -1.0);
}

TEST(GridSteps, LabelCosts)
{
    EXPECT_EQ(RankTimeLabel("1000", 1, nullptr), 5u);
    EXPECT_EQ(RankTimeLabel("1200", 1, nullptr), 37u);
    EXPECT_EQ(RankTimeLabel("1250", 1, nullptr), 293u);
    EXPECT_EQ(RankTimeLabel("20", 2, nullptr), 2u);
    EXPECT_EQ(RankTimeLabel("20", 2, "20"), 1u);
    EXPECT_EQ(RankTimeLabel("20", 2, "200"), 2u); // shorter than its reference: no hint
    // Weights grow by 16 per character, separators excepted; a '5' opening a field costs 4.
    EXPECT_EQ(RankTimeLabel("00:01.5", 13, nullptr), 5u * 4096 + 4u * 65536);
    EXPECT_EQ(RankTimeLabel("00:01.25", 13, nullptr), 5u * 4096 + 2u * 65536 + 1u * 1048576);
    EXPECT_EQ(RankTimeLabel("12345", 10, nullptr), 0u);
}

class Snapping : public ::testing::Test
{
protected:
    TestProject project{1};
    ProjektInfo* P() { return project.Get(); }
};

TEST_F(Snapping, ObjectEdgesWithinTenPixels)
{
    // The edges are the edit library's nearest object edge: an object starting at 10000.
    project.Add(0, {10000, 5000, 0, 0, 0, 1.0f, 0x1});
    P()->pi_SnapMode = 1;
    PaneViewState pane{};
    pane.width = 1000;
    pane.lastSample = 100000;
    EXPECT_EQ(SnapPosition(P(), &pane, 9100, 0), 10000); // 9 pixels
    EXPECT_EQ(SnapPosition(P(), &pane, 9000, 0), 9000);  // 10 pixels
    EXPECT_EQ(SnapPosition(P(), nullptr, 9100, 0), 9100);
}

TEST_F(Snapping, GridLinesBeatsAndFrames)
{
    P()->pi_SampleRate = 44100;
    P()->pi_Tempo = 120.0;
    P()->pi_SnapMode = 3;
    P()->pi_GridResolution = 8;
    P()->pi_GridFlags = PI_GRID_SNAP;
    EXPECT_EQ(SnapPosition(P(), nullptr, 1000, 0), 0);      // eighths of a quarter: 2756.25 samples
    EXPECT_EQ(SnapPosition(P(), nullptr, 2000, 0), 2756);
    EXPECT_EQ(SnapPosition(P(), nullptr, 2000, 1), 5513);
    P()->pi_GridFlags |= PI_GRID_QUARTERS;                    // multiples of two beats
    EXPECT_EQ(SnapPosition(P(), nullptr, 30000, 0), 44100);
    EXPECT_EQ(SnapPosition(P(), nullptr, 20000, 0), 0);
    EXPECT_EQ(IsGridSnapActive(P()), 1);

    P()->pi_SnapMode = 8;
    P()->pi_TimeUnit = 7; // CD frames of 588 samples
    EXPECT_EQ(SnapPosition(P(), nullptr, 600, 0), 588);
    EXPECT_EQ(SnapPosition(P(), nullptr, 0, 1), 588);
    EXPECT_EQ(IsFrameSnapActive(P()), 1);
    P()->pi_SnapMode = 16;
    P()->pi_TimeUnit = 2;
    EXPECT_EQ(SnapPosition(P(), nullptr, 600, 0), 600);
    EXPECT_EQ(IsFrameSnapActive(P()), 0);
    for (int32_t mode : {0, 5, 32, -1})
    {
        P()->pi_SnapMode = mode;
        EXPECT_EQ(SnapPosition(P(), nullptr, 12345, 1), 12345) << mode;
    }
}

class Markers : public ::testing::Test
{
protected:
    TestProject project{1};
    ProjektInfo* P() { return project.Get(); }
    const char* Name(const MarkerListEntry* m) { return m->mle_Name ? m->mle_Name : m->mle_NameBuffer; }
};

TEST_F(Markers, NumberedMarkersMoveOrTakeTheFirstFreeNumber)
{
    MarkerListEntry* three = project.AddMarker(100, "3");
    MarkerListEntry* intro = project.AddMarker(200, "3 intro");
    P()->pi_RangeInfo.ri_Left = 5000;
    EXPECT_EQ(SetNumberedMarker(P(), 3, false, false, -1, false, false, nullptr), three);
    EXPECT_EQ(three->mle_Position, 5000);
    EXPECT_EQ(intro->mle_Position, 200);
    EXPECT_EQ(GetFirstMarker(P(), 0), intro); // re-sorted

    project.AddMarker(300, "1");
    project.AddMarker(400, "2");
    project.AddMarker(500, "4");
    MarkerListEntry* made = SetNumberedMarker(P(), -1, false, false, 700, false, false, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(Name(made), "5"); // "3" exists (moved above), so the first free is 5
    EXPECT_EQ(made->mle_Position, 700);

    // A named marker whose dialog is cancelled leaves nothing behind; a given name is used.
    const LONG count = P()->pi_MarkerCount[0];
    EXPECT_EQ(SetNumberedMarker(P(), -2, false, false, 10, false, false, nullptr), nullptr);
    EXPECT_EQ(P()->pi_MarkerCount[0], count);
    MarkerListEntry* bar = SetNumberedMarker(P(), -2, false, false, 10, true, false, "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->mle_Flags & 0x10000);
}

TEST_F(Markers, PlayPositionUnderATimeStretchSpeed)
{
    const auto previous = halmora::seams::ReplaceSlot(&halmora::seams::TempoServices::timeStretchSpeedFactor,
                                                      +[]() { return 2.0; });
    MarkerListEntry* m = SetNumberedMarker(P(), 9, false, false, 88200, false, false, nullptr);
    halmora::seams::ReplaceSlot(&halmora::seams::TempoServices::timeStretchSpeedFactor, previous);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mle_Position, 44100);
}

TEST_F(Markers, PrefixSearchAndKinds)
{
    MarkerListEntry* word = project.AddMarker(100, "1 intro");
    project.AddMarker(200, "12");
    EXPECT_EQ(FindMarkerByNameInSection(P(), "1", true, false), word);
    EXPECT_EQ(FindNumberedMarker(P(), 1, 0), word);
    word->mle_Flags |= MLE_FLAG_CD_SUBINDEX;
    EXPECT_EQ(FindMarkerByNameInSection(P(), "1", true, false), nullptr);
    EXPECT_EQ(FindMarkerByNameInSection(P(), "1 intro", true, false), word);
    EXPECT_EQ(FindMarkerByKindNear(P(), 150, 1, MLE_KIND_MARKER, -1)->mle_Position, 200);
    EXPECT_EQ(FindMarkerByKindNear(P(), 150, -1, MLE_KIND_MARKER, -1), word);
    EXPECT_EQ(FindMarkerByKindNear(P(), 200, 0, MLE_KIND_RANGE, -1), nullptr);
}

TEST_F(Markers, CdTracksGiveDiscTimes)
{
    P()->pi_Kind = PI_KIND_WAVE;
    MarkerListEntry* tracks[2];
    const int64_t bounds[2][2] = {{1000, 5000}, {6000, 9000}};
    for (int i = 0; i < 2; ++i)
    {
        tracks[i] = CreateMarkerListEntry();
        tracks[i]->mle_Kind = MLE_KIND_RANGE;
        tracks[i]->mle_PartWord = 0x200;
        tracks[i]->mle_Position = bounds[i][0];
        tracks[i]->mle_End = bounds[i][1];
        tracks[i]->mle_Further = i == 0 ? 88200 : 200000;
        AddTailLocked(&P()->pi_RangeList, tracks[i], &P()->pi_RangeCount, -2);
    }
    MarkerListEntry* found = nullptr;
    int32_t number = 0;
    EXPECT_EQ(FindCdTrackAt(P(), nullptr, 500, &found, nullptr, true, &number), 88200 - 500);
    EXPECT_EQ(found, tracks[0]);
    EXPECT_EQ(FindCdTrackAt(P(), nullptr, 6500, &found, nullptr, true, &number), 200500);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(FindCdTrackAt(P(), nullptr, 5500, &found, nullptr, true, &number), 88200 + 4500); // past track 1
    int32_t count = 0;
    EXPECT_EQ(GetCdTrackStart(P(), 3, &count, nullptr, true), -1);
    EXPECT_EQ(count, 2);
    P()->pi_Kind = PI_KIND_ZEZ;
}
} // namespace
