// Curve records, track curves and the block stages that render them.
#include "tracks/TrackCurves.h"
#include "tracks/AutomationWriter.h"
#include "tracks/CurveValueMapping.h"
#include "tracks/TracksInstall.h"

#include "arranger/CurveIds.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/CurveRecords.h"
#include "model/records/PaneViewState.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/CurveTimeEdits.h"
#include "model/seams/TracksServices.h"
#include "playback/CurveStages.h"
#include "playback/MixerChannel.h"

#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
// A track and a project of their own: the track's curve list, a mixer channel with a fader and a
// pan, and the settings table at its built-in defaults.
class TrackCurvesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::test::FreshStorePools();
        LoadSettingsTable(nullptr, 0);
        projekt_.pi_Length = 100000;
        InitList(&track_.si_CurvePoints, &track_.si_CurvePointCount);
        InitMixerChannel(&channel_);
        channel_.mc_Volume = 0.0f;
        channel_.mc_Pan = 1000.0f;
        track_.si_MixerChannel = &channel_;
        track_.si_MidiChannel = 255;
        track_.si_InstrumentIndex = -1;
    }
    void TearDown() override { ClearCurveList(&track_.si_CurvePoints, &track_.si_CurvePointCount); }

    AutomationCurve* Curve(int32_t id, std::initializer_list<std::pair<int64_t, float>> points, uint32_t flags = 0x3)
    {
        AutomationCurve* c = FindCurveInList(&track_.si_CurvePoints, &track_.si_CurvePointCount, id, 2);
        c->ac_Flags = flags;
        for (const auto& [at, value] : points)
            InsertPointSorted(c, at, value, 0, 0.0, 0, false);
        return c;
    }

    static std::vector<std::pair<int64_t, float>> Points(const AutomationCurve* c)
    {
        std::vector<std::pair<int64_t, float>> out;
        for (const RubberListEntry* p = FirstPoint(c); p; p = NextPoint(p))
            out.push_back({p->rle_Position, p->rle_Value});
        return out;
    }

    ProjektInfo projekt_{};
    SampleInfo track_{};
    MixerChannel channel_{};
};

// The evaluation as written down, walking from the head every time: the reference the cached
// walk and the block stages must agree with.
float ReferenceValue(const AutomationCurve* c, int64_t x, int64_t end, float startValue, float endValue)
{
    std::vector<std::pair<int64_t, float>> steps;
    for (const RubberListEntry* p = FirstPoint(c); p; p = NextPoint(p))
        steps.push_back({p->rle_Position, p->rle_Value});
    const bool hold = c->ac_Flags & kCurveHoldEnds;
    if (hold && !steps.empty())
        startValue = steps.front().second;
    const float after = hold && !steps.empty() ? steps.back().second : endValue;
    steps.push_back({end < 0 ? INT64_MAX : end, after});
    int64_t lp = 0;
    double lv = startValue;
    for (const auto& [at, value] : steps)
    {
        if (at < x || at == lp)
        {
            lp = at;
            lv = value;
            continue;
        }
        if (lp >= x || std::fabs(value - lv) < 0.5)
            return static_cast<float>(lv);
        return static_cast<float>(lv + static_cast<double>(x - lp) * (value - lv) / static_cast<double>(at - lp));
    }
    return static_cast<float>(lv);
}
} // namespace

TEST_F(TrackCurvesTest, ListsFindCreateAndReuseCurves)
{
    ListHeader* list = &track_.si_CurvePoints;
    int32_t* count = &track_.si_CurvePointCount;
    EXPECT_EQ(FindCurveInList(list, count, 5, 0), nullptr);
    EXPECT_EQ(FindCurveInList(list, count, -1, 2), nullptr);
    AutomationCurve* c = FindCurveInList(list, count, 5, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ac_Flags, 0x3u);
    EXPECT_EQ(c->ac_LinkCount, 1);
    EXPECT_EQ(c->ac_ConstantValue, kCurveConstantUnset);
    EXPECT_EQ(c->ac_Colour, kCurveDefaultColour);
    EXPECT_EQ(FindCurveInList(list, count, 5, 2), c);
    InsertPointSorted(c, 10, 1.0f, 0, 0.0, 0, false);
    EXPECT_EQ(CreateListCurve(list, count, 5, true), c) << "an existing id is emptied, not added";
    EXPECT_EQ(c->ac_Flags, 0u);
    EXPECT_EQ(c->ac_PointCount, 0);
    EXPECT_EQ(*count, 1);

    // A new volume curve takes the fader scale from the setting; other ids never do.
    const int32_t logVolume = FindSettingRow(317)->value;
    for (int32_t setting : {1, 0})
    {
        FindSettingRow(317)->value = setting;
        DeleteCurveById(list, count, 0);
        EXPECT_EQ((FindCurveInList(list, count, 0, 2)->ac_Flags & kCurveFaderLaw) != 0, setting == 1);
        DeleteCurveById(list, count, 1);
        EXPECT_FALSE(FindCurveInList(list, count, 1, 2)->ac_Flags & kCurveFaderLaw);
    }
    FindSettingRow(317)->value = logVolume;
    EXPECT_TRUE(DeleteCurveById(list, count, 5));
    EXPECT_FALSE(DeleteCurveById(list, count, 5));
}

TEST_F(TrackCurvesTest, CopiesCompareAndUndoSharing)
{
    AutomationCurve* a = Curve(30, {{0, 1.0f}, {100, 2.0f}});
    AutomationCurve* b = Curve(31, {});
    EXPECT_EQ(CurvesDiffer(nullptr, nullptr), 1);
    EXPECT_EQ(CurvesDiffer(b, Curve(32, {})), 0);
    ASSERT_EQ(CopyCurvePoints(b, a, 50), 1);
    EXPECT_EQ(Points(b), (std::vector<std::pair<int64_t, float>>{{50, 1.0f}, {150, 2.0f}}));
    EXPECT_EQ(CurvesDiffer(a, b), 1);

    CurveList shared;
    InitCurveList(&shared);
    AutomationCurve* d1 = Curve(40, {});
    AutomationCurve* d2 = Curve(41, {});
    EXPECT_EQ(ShareCurveForUndo(&shared.cl_List, &shared.cl_Count, d1, a, 0), 1);
    EXPECT_EQ(ShareCurveForUndo(&shared.cl_List, &shared.cl_Count, d2, a, 0), 1);
    EXPECT_EQ(shared.cl_Count, 1);
    EXPECT_TRUE(d1->ac_Flags & kCurveSharedIndex);
    EXPECT_STREQ(d1->ac_Name, d2->ac_Name);
    EXPECT_EQ(d1->ac_PointCount, 0);
    AutomationCurve* back = Curve(42, {});
    EXPECT_EQ(ShareCurveForUndo(&shared.cl_List, &shared.cl_Count, back, d2, kShareRestore), 1);
    EXPECT_EQ(Points(back), Points(a));
    std::snprintf(d2->ac_Name, sizeof d2->ac_Name, "%5d", 7);
    EXPECT_EQ(ShareCurveForUndo(&shared.cl_List, &shared.cl_Count, back, d2, kShareRestore), 0) << "index out of range";
    ClearCurveList(&shared.cl_List, &shared.cl_Count);
}

TEST_F(TrackCurvesTest, FaderLawAndValueEncoding)
{
    EXPECT_EQ(FaderPosToGainValue(32767.0f), 32767.0f);
    EXPECT_EQ(FaderPosToGainValue(-32768.0f), -32768.0f);
    EXPECT_EQ(GainValueToFaderPos(32767.0f), 32767.0f);
    EXPECT_NEAR(FaderPosToGainValue(0.0f), -29082.5f, 1.0f);
    EXPECT_NEAR(GainValueToFaderPos(0.0f), 24876.0f, 1.0f);
    EXPECT_DOUBLE_EQ(FaderLawPosToDb(0.0), -100.0);
    EXPECT_NEAR(FaderLawPosToDb(0.4), -30.0, 1e-5);
    EXPECT_NEAR(FaderLawDbToPos(FaderLawPosToDb(0.7)), 0.7, 1e-9);
    EXPECT_TRUE(IsGainCurve(0));
    EXPECT_TRUE(IsGainCurve(0x10490003)); // an AUX send level
    EXPECT_FALSE(IsGainCurve(1));
}

TEST_F(TrackCurvesTest, StepsAndFlatSegmentsEvaluateAsWritten)
{
    AutomationCurve* c = Curve(30, {{100, 0.0f}, {200, 1000.0f}, {200, 5000.0f}, {300, 5000.4f}});
    EXPECT_EQ(c->ac_PointCount, 4);
    EXPECT_EQ(EvaluateCurveAt(c, 200, -1, 0, 0, nullptr, false), 1000.0f) << "the first point at a step";
    EXPECT_EQ(EvaluateCurveAt(c, 201, -1, 0, 0, nullptr, false), 5000.0f);
    EXPECT_EQ(EvaluateCurveAt(c, 250, -1, 0, 0, nullptr, false), 5000.0f) << "0.4 apart: flat";
    EXPECT_EQ(EvaluateCurveAt(c, 150, -1, 0, 0, nullptr, false), 500.0f);
    InsertPointSorted(c, 200, 7000.0f, 0, 0.0, 0, false);
    EXPECT_EQ(c->ac_PointCount, 4) << "a third write at a step overwrites its second point";
    EXPECT_EQ(Points(c), (std::vector<std::pair<int64_t, float>>{{100, 0.0f}, {200, 1000.0f}, {200, 7000.0f},
                                                                 {300, 5000.4f}}));

    // Constant curves: the evaluation gives 0 for an unset constant, the track's value the
    // default (the pan setting negated).
    AutomationCurve* pan = Curve(1, {{0, 100.0f}}, 0x3 | kCurveConstant);
    EXPECT_EQ(EvaluateCurveAt(pan, 10, -1, 0, 0, nullptr, false), 0.0f);
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 10, 1, nullptr, false), -1000);
    pan->ac_ConstantValue = 40000;
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 10, 1, nullptr, false), 32767);
}

TEST_F(TrackCurvesTest, CachedWalkAgreesWithTheReferenceInAnyOrder)
{
    AutomationCurve* c = Curve(30, {});
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i)
        InsertPointSorted(c, static_cast<int64_t>(random() % 5000) * 3, static_cast<float>(random() % 60000) - 30000.0f,
                          0, 0.0, 0, false);
    for (uint32_t flags : {0x3u, 0x3u | kCurveHoldEnds})
    {
        c->ac_Flags = flags;
        for (int i = 0; i < 2000; ++i)
        {
            const int64_t x = static_cast<int64_t>(random() % 16000) - 100;
            ASSERT_EQ(EvaluateCurveAt(c, x, 15500, -7.0f, 9.0f, nullptr, false), ReferenceValue(c, x, 15500, -7.0f, 9.0f))
                << "at " << x << " flags " << flags;
        }
    }
}

TEST_F(TrackCurvesTest, ValuesAreClampedByKindAndDefaultsFollowTheTrack)
{
    Curve(0, {{0, 40000.0f}}, 0x3);
    Curve(1, {{0, 40000.0f}});
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 500, 0, nullptr, false), 40000) << "gain curves keep values above";
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 500, 1, nullptr, false), 32767);
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 500, 2, nullptr, false), 0) << "no curve";
    EXPECT_EQ(GetCurveValueAt(nullptr, &track_, 500, 0, nullptr, false), 0);
    EXPECT_EQ(GetCurveDefaultValue(&projekt_, &track_, 21), 0);
    EXPECT_EQ(GetCurveDefaultValue(&projekt_, &track_, 0x20000107), 0);
    EXPECT_EQ(GetCurveDefaultValue(&projekt_, &track_, 1), -1000);
    EXPECT_EQ(GetCurveDefaultValue(&projekt_, &track_, 18), -750);

    // The end value of a volume curve with points: its last point, or the fader with
    // AutomationEndPoint on (the fader in the curve's scale).
    FindCurveInList(&track_.si_CurvePoints, &track_.si_CurvePointCount, 0, 0)->ac_Flags = 0x3;
    FindSettingRow(kSettingAutomationEndPoint)->value = 0;
    EXPECT_EQ(CurveEndValue(&projekt_, &track_, 0), 40000.0f);
    FindSettingRow(kSettingAutomationEndPoint)->value = 1;
    EXPECT_EQ(CurveEndValue(&projekt_, &track_, 0), 0.0f);
    FindSettingRow(kSettingAutomationEndPoint)->value = 0;
}

TEST_F(TrackCurvesTest, ActiveCurvesFollowTheModeAndThePanPairs)
{
    Curve(1, {{0, 5.0f}});
    Curve(0x104B0001, {}, 0x1);
    Curve(0x104B0002, {}, 0x3);
    EXPECT_TRUE(IsTrackCurveActive(&track_, 1));
    channel_.mc_PanFlags |= 0x10;
    EXPECT_TRUE(IsTrackCurveActive(&track_, 1)) << "the second side's curve is active";
    FindTrackCurve(&track_, 0x104B0002, false)->ac_Flags = 0x1;
    EXPECT_FALSE(IsTrackCurveActive(&track_, 1)) << "curve 1 itself no longer counts";
    channel_.mc_PanFlags &= ~0x10u;

    track_.si_AutomationMode = static_cast<DWORD>(-1);
    EXPECT_FALSE(IsTrackCurveActive(&track_, 1));
    EXPECT_EQ(InsertCurvePoint(&track_, 10, 1.0f, 0, 1, 0, nullptr, false), nullptr);
    track_.si_AutomationMode = 0x100; // writing suspended: still read
    EXPECT_TRUE(IsTrackCurveActive(&track_, 1));
    RubberListEntry* p = InsertCurvePoint(&track_, 10, 1.0f, 0, 1, 0, nullptr, false);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->rle_Relative, 1001.0) << "value plus the track's pan";
}

TEST_F(TrackCurvesTest, RangeOperationsKeepTheRampAroundTheirEnds)
{
    struct Case
    {
        int64_t a, b;
        uint32_t flags;
        std::vector<std::pair<int64_t, float>> expected;
    };
    const Case cases[] = {
        {600, 400, RangeKeepShape | RangeKeepStartValue, {{0, 0.0f}, {400, 4000.0f}, {600, 6000.0f}, {1000, 10000.0f}}},
        {400, 600, RangeKeepShape | RangeKeepStartValue, {{0, 0.0f}, {400, 4000.0f}, {1000, 10000.0f}}},
        {400, 1000, RangeInclusive, {{0, 0.0f}}},
        {0, 400, RangeCloseGap, {{600, 10000.0f}}},
    };
    for (const Case& c : cases)
    {
        DeleteCurveById(&track_.si_CurvePoints, &track_.si_CurvePointCount, 30);
        AutomationCurve* curve = Curve(30, {{0, 0.0f}, {500, 5000.0f}, {1000, 10000.0f}});
        RemovePoint(curve, NextPoint(FirstPoint(curve)));
        SetCurveValueOverRange(&projekt_, &track_, c.a, c.b, 30, c.flags, nullptr);
        EXPECT_EQ(Points(curve), c.expected) << c.a << ".." << c.b << " flags " << c.flags;
    }
}

TEST_F(TrackCurvesTest, SnapshotCopiesThePlayedRangeWithHoldEnds)
{
    FindSettingRow(317)->value = 0;
    Curve(0, {{0, 1.0f}, {100, 2.0f}, {200, 3.0f}, {300, 4.0f}, {400, 5.0f}});
    Curve(1, {}); // empty pan: a constant at the default
    Curve(7, {}); // empty and not mixer-bound: left out
    CurveList snapshot, reuse;
    InitCurveList(&snapshot);
    InitCurveList(&reuse);
    for (int pass = 0; pass < 2; ++pass)
    {
        SnapshotTrackCurves(&projekt_, &track_, 150, 100, &snapshot, &reuse, false);
        EXPECT_EQ(snapshot.cl_Count, 2);
        AutomationCurve* volume = FindCurveInList(&snapshot.cl_List, &snapshot.cl_Count, 0, 0);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(Points(volume), (std::vector<std::pair<int64_t, float>>{{100, 2.0f}, {200, 3.0f}, {300, 4.0f}}));
        EXPECT_TRUE(volume->ac_Flags & kCurveHoldEnds);
        EXPECT_EQ(volume->ac_Shared, FindTrackCurve(&track_, 0, false));
        AutomationCurve* pan = FindCurveInList(&snapshot.cl_List, &snapshot.cl_Count, 1, 0);
        ASSERT_NE(pan, nullptr);
        EXPECT_TRUE(pan->ac_Flags & kCurveConstant);
        EXPECT_EQ(EvaluateCurveAt(pan, 0, -1, 0, 0, nullptr, true), -1000.0f);
    }
    EXPECT_EQ(FindCurveInList(&reuse.cl_List, &reuse.cl_Count, kCurveIdTemp, 0)->ac_PointCount, 0)
        << "the second pass took the first pass's points back";
    SnapshotTrackCurves(&projekt_, &track_, 1000, 100, &snapshot, &reuse, false);
    EXPECT_EQ(Points(FindCurveInList(&snapshot.cl_List, &snapshot.cl_Count, 0, 0)),
              (std::vector<std::pair<int64_t, float>>{{400, 5.0f}}));
    ClearCurveList(&snapshot.cl_List, &snapshot.cl_Count);
    ClearCurveList(&reuse.cl_List, &reuse.cl_Count);
    FindSettingRow(317)->value = 1;
}

// The stages run every frame through the evaluation: blocks cut inside ramps and at steps give
// the values of one pass over the whole range.
TEST_F(TrackCurvesTest, BlockStagesEqualTheEvaluationWhereverBlocksAreCut)
{
    AutomationCurve* volume = Curve(0, {{100, -20000.0f}, {1000, 30000.0f}, {1000, -5000.0f}, {1500, 0.0f}},
                                    0x3 | kCurveHoldEnds);
    AutomationCurve* fader = Curve(60, {{0, -32768.0f}, {2000, 32767.0f}}, 0x3 | kCurveHoldEnds | kCurveFaderLaw);
    AutomationCurve* pan = Curve(1, {{300, -30000.0f}, {700, 30000.0f}, {1200, 30000.0f}, {1200, -10000.0f}},
                                 0x3 | kCurveHoldEnds);
    const CurveEnv env;
    for (int32_t block : {64, 100, 1000, 333})
    {
        for (AutomationCurve* c : {volume, fader})
        {
            std::vector<float> b(2 * 2200, 1.0f);
            for (int32_t at = 0; at < 2200; at += block)
                ApplyVolumeCurve(c, env, b.data() + 2 * at, std::min(block, 2200 - at), 2, at, 0xFFFF, nullptr);
            for (int64_t x = 0; x < 2200; ++x)
            {
                const float v = ReferenceValue(c, x, -1, 0, 0);
                const double g = ((c->ac_Flags & kCurveFaderLaw) ? FaderPosToGainValue(v) : v) / 65535.0 +
                                 32768.0 / 65535.0;
                ASSERT_NEAR(b[2 * x], g, 1e-6) << "frame " << x << " block " << block;
            }
        }
        std::vector<float> b(2 * 2200, 1.0f);
        for (int32_t at = 0; at < 2200; at += block)
            ApplyPanCurve(pan, env, b.data() + 2 * at, std::min(block, 2200 - at), at, -32768.0f, 32767.0f, nullptr);
        for (int64_t x = 0; x < 2200; ++x)
        {
            const float v = ReferenceValue(pan, x, -1, 0, 0);
            ASSERT_NEAR(b[2 * x], v < 0 ? (v + 32768.0) / 32768.0 : 1.0, 1e-6) << "frame " << x;
            ASSERT_NEAR(b[2 * x + 1], v < 0 ? 1.0 : (32767.0 - v) / 32768.0, 1e-6) << "frame " << x;
        }
    }
}

TEST_F(TrackCurvesTest, InstalledSlotsReachTheTrackCurves)
{
    InstallTracksServices();
    Curve(0, {{0, 100.0f}, {1000, 200.0f}});
    EXPECT_EQ(seams::Tracks().curveValueAt(&projekt_, &track_, 500, 0), 150);
    EXPECT_EQ(seams::Tracks().findTrackCurve(&track_, 0, 0), FindTrackCurve(&track_, 0, false));
    seams::Tracks().insertCurvePoint(&track_, 2000, 300, 0, nullptr);
    seams::Tracks().setCurveValueOverRange(&projekt_, &track_, 0, 500, 0, nullptr);
    EXPECT_EQ(Points(FindTrackCurve(&track_, 0, false)),
              (std::vector<std::pair<int64_t, float>>{{1000, 200.0f}, {2000, 300.0f}}));

    // Object curves (records): fade partners for the object copy, and the stretch curve's removal.
    PlayListEntry object{};
    InitList(&object.ple_Curves, &object.ple_CurveCount);
    int32_t partner = 0;
    EXPECT_EQ(FadePartnerOf(CreateObjectCurve(&object, 3)->ac_Id, &partner), 1);
    EXPECT_EQ(partner, 18);
    EXPECT_EQ(FadePartnerOf(CreateObjectCurve(&object, 0)->ac_Id, &partner), 0);
    EXPECT_EQ(partner, -1);
    ASSERT_NE(CreateObjectCurve(&object, 23), nullptr);
    DeleteObjectCurve(&object, 23);
    EXPECT_EQ(FindObjectCurve(&object, 23), nullptr);
    EXPECT_NE(FindObjectCurve(&object, 3), nullptr);
    FreeObjectCurves(&object);
    seams::ResetAllTables();
}

TEST_F(TrackCurvesTest, TimeEditsMoveEveryPoint)
{
    InitList(&projekt_.pi_Tracks, nullptr);
    AddTailLocked(&projekt_.pi_Tracks, &track_, nullptr, -2);
    projekt_.pi_Kind = PI_KIND_ZEZ;
    struct Case
    {
        int32_t kind;
        double factor;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {TimeEditDelete, 0.0, {100, 200, 200, 300}},   // 250 falls into the cut, 500 moves left by 200
        {TimeEditInsert, 0.0, {100, 200, 450, 700}},   // after 200: right by 200
        {TimeEditCrop, 0.0, {0, 0, 50, 100000}},       // kept inside 200..400, others to the ends
        {TimeEditHalve, 0.0, {50, 100, 125, 250}},
        {TimeEditDouble, 0.0, {200, 400, 500, 1000}},
        {TimeEditScale, 1.5, {150, 300, 375, 750}},
        {TimeEditScale, 0.0, {100, 200, 250, 500}},    // no usable factor: unchanged
    };
    for (const Case& c : cases)
    {
        DeleteCurveById(&track_.si_CurvePoints, &track_.si_CurvePointCount, 30);
        AutomationCurve* curve = Curve(30, {{100, 1.0f}, {200, 2.0f}, {250, 3.0f}, {500, 4.0f}});
        // The whole-project edit's own path: the model's view-range update calls the curve code.
        InstallTracksServices();
        UpdateCurvesAfterEdit(&projekt_, 200, 400, c.kind, c.factor);
        std::vector<int64_t> got;
        for (const auto& [at, value] : Points(curve))
            got.push_back(at);
        EXPECT_EQ(got, c.expected) << "kind " << c.kind;
    }
    seams::ResetAllTables();
    Remove_NoProtection(&track_, nullptr, -2);
}

TEST_F(TrackCurvesTest, CopiesAndPastesBetweenTracks)
{
    SampleInfo other{};
    InitList(&other.si_CurvePoints, &other.si_CurvePointCount);
    other.si_CurrentCurveId = -1;
    Curve(0, {{100, 1.0f}, {200, 2.0f}, {300, 3.0f}})->ac_Colour = 0x123456;
    CopyTrackCurvesInRange(&track_, &other, 150, 300, 0, 1000);
    AutomationCurve* copied = FindTrackCurve(&other, 0, false);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Points(copied), (std::vector<std::pair<int64_t, float>>{{1050, 2.0f}, {1150, 3.0f}}));
    EXPECT_EQ(copied->ac_Colour, 0x123456u);

    // Pasting at 2000: the target's value is kept at 1999, the pasted points follow.
    other.si_CurrentCurveId = 1;
    Curve(21, {{0, 50000.0f}});
    Curve(1, {});
    EXPECT_FALSE(PasteCurvesIntoTrack(&projekt_, &track_, &other, 2000, false));
    EXPECT_EQ(Points(FindTrackCurve(&track_, 0, false)).size(), 6u);
    EXPECT_TRUE(PasteCurvesIntoTrack(&projekt_, &other, &track_, 0, false)) << "tempo points pasted";
    track_.si_CurrentCurveId = 1;
    PasteCurvesIntoTrack(&projekt_, &track_, &other, 5000, true);
    const auto pan = Points(FindTrackCurve(&track_, 1, false));
    ASSERT_FALSE(pan.empty());
    EXPECT_EQ(pan.back().second, 3.0f);
    ClearCurveList(&other.si_CurvePoints, &other.si_CurvePointCount);
}

TEST(CurveValueMapping, RowsFollowTheZoomAndTheRange)
{
    SetVolumeAutomationZoom(0.5);
    PaneViewState pane{};
    pane.y = 100;
    pane.height = 200;
    float bottom = 0.0f, top = 0.0f;
    CurveValueRange(0, nullptr, &bottom, &top);
    EXPECT_EQ(top, 98302.0f) << "gain 2.0 on the top row at zoom 0.5";
    EXPECT_EQ(CurveValueToY(pane, 32767.0f, 0, nullptr), 200) << "0 dB in the middle";
    EXPECT_EQ(CurveValueToY(pane, -40000.0f, 0, nullptr), 300);
    EXPECT_EQ(CurveValueToY(pane, 200000.0f, 0, nullptr), 100);
    EXPECT_EQ(CurveYToValue(pane, 100, 1, nullptr), 32767.0f);
    EXPECT_EQ(CurveYToValue(pane, 400, 1, nullptr), -32768.0f) << "clamped";
    CurveValueRange(0x10020004, nullptr, &bottom, &top);
    EXPECT_EQ(bottom, -18768.0f);
    ZoomVolumeAutomation(AutomationZoom::In);
    EXPECT_EQ(GetVolumeAutomationZoom(), 1.0);
    for (int i = 0; i < 20; ++i)
        ZoomVolumeAutomation(AutomationZoom::In);
    EXPECT_EQ(GetVolumeAutomationZoom(), 1024.0);
    SetVolumeAutomationZoom(0.00001);
    EXPECT_EQ(GetVolumeAutomationZoom(), 1.0) << "a stored zoom too small reads as 1";
    ZoomVolumeAutomation(AutomationZoom::Default);
    EXPECT_EQ(GetVolumeAutomationZoom(), 0.5);
    EXPECT_EQ(TempoCurveValueToBpm(BpmToTempoCurveValue(120.0)), 120);
    EXPECT_EQ(TempoCurveValueToBpm(-32768.0f), 0);
}

// A scripted control in an offline render: one value per 1024-frame block through the control
// path's queue, written on the main thread after each block.
TEST_F(TrackCurvesTest, ScriptedControlWritesPointsThroughTheQueue)
{
    projekt_.pi_SampleRate = 44100;
    InitList(&projekt_.pi_Tracks, nullptr);
    AddTailLocked(&projekt_.pi_Tracks, &track_, nullptr, -2);
    track_.si_AutomationMode = 3; // overwrite
    AutomationCurve* curve = FindTrackCurve(&track_, 1, true);
    ASSERT_NE(curve, nullptr);
    AutomationWriterUnit unit;
    unit.blockLength = 1024;
    const int32_t values[] = {100, 100, 100, 2000, 3000, 3000};
    int64_t previous = 0;
    int32_t written = 0;
    for (int32_t b = 1; b <= 6; ++b)
    {
        const int64_t at = static_cast<int64_t>(b) * 1024;
        ASSERT_TRUE(PostAutomationValue(curve, previous, at, values[b - 1]));
        written += DrainAutomationValues(&projekt_, unit);
        previous = at;
    }
    EXPECT_EQ(written, 6);
    EXPECT_TRUE(curve->ac_Flags & kCurveTouchedThisPass);
    EXPECT_TRUE(curve->ac_Flags & kCurveWrittenThisTake);
    EXPECT_EQ(projekt_.pi_Changes, 1) << "the change counter goes up once per take";
    EXPECT_EQ(curve->ac_LastWrittenPosition, 6144);
    // The start and end points (the first write anchors the old value at its previous position,
    // 0, once more), the written values without the redundant middle one of three equal values,
    // and the curve's old line restored after the cleared hold time (200 ms past the last write).
    EXPECT_EQ(Points(curve), (std::vector<std::pair<int64_t, float>>{{0, -1000.0f},
                                                                     {0, -1000.0f},
                                                                     {1024, 100.0f},
                                                                     {3072, 100.0f},
                                                                     {4096, 2000.0f},
                                                                     {5120, 3000.0f},
                                                                     {6144, 3000.0f},
                                                                     {6144 + 8820, -1000.0f},
                                                                     {99999, -1000.0f}}));

    // A step the writer does not take (a jump without a loop), a curve that is gone, a full
    // queue.
    ASSERT_TRUE(PostAutomationValue(curve, 6144, 100, 5));
    EXPECT_EQ(DrainAutomationValues(&projekt_, unit), 0);
    AutomationCurve gone{};
    ASSERT_TRUE(PostAutomationValue(&gone, 0, 1024, 5));
    EXPECT_EQ(DrainAutomationValues(&projekt_, unit), 0);
    const int64_t dropped = DroppedAutomationValues();
    int32_t posted = 0;
    while (PostAutomationValue(&gone, 0, 1024, 5))
        ++posted;
    EXPECT_EQ(posted, 4096);
    EXPECT_EQ(DroppedAutomationValues(), dropped + 1);
    DrainAutomationValues(&projekt_, unit);
    Remove_NoProtection(&track_, nullptr, -2);
}

TEST(ObjectTime, StoredPositionsMapThroughTheTimeFactorAndTheWindow)
{
    struct Case
    {
        int64_t stored;
        float factor;
        int64_t objectTime;
    } const cases[] = {
        {2000, 2.0f, 1000},
        {2001, 2.0f, 1000},            // truncated
        {2000, 1.0000005f, 2000},      // within 0.000001 of 1: unchanged
        {2000, 1.000002f, 1999},
        {2000, 0.0f, 2000},            // no usable factor
        {2000, -2.0f, 2000},
        {(1LL << 40) + 3, 3.0f, 366503875926}, // exact in double; single precision would move it
        {-3000, 2.0f, -1500},
        {INT64_MAX / 2, 1e-30f, static_cast<int64_t>(9.2e18)}, // held inside the 64-bit range
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectPointTime(c.stored, c.factor), c.objectTime) << c.stored << " / " << c.factor;
    EXPECT_EQ(ScaleObjectTime(1000, 2.0f), 2000);
    EXPECT_EQ(ScaleObjectTime(1000, 1.0000005f), 1000);
    EXPECT_EQ(ScaleObjectTime(1001, 0.5f), 500);
    EXPECT_EQ(ObjectPointTime(ScaleObjectTime(123456789012LL, 4.0f), 4.0f), 123456789012LL);

    PlayListEntry object{};
    object.ple_StartZeit = 10000;
    object.ple_EndZeit = 30000;
    object.ple_SourceStart = 500;
    object.ple_SourceEnd = 20500;
    EXPECT_EQ(ObjectCurveWindowStart(object), 500);
    EXPECT_EQ(ObjectCurveWindowEnd(object), 20500);
    EXPECT_EQ(ProjectToObjectPos(object, 10000), 500);
    EXPECT_EQ(ProjectToObjectPos(object, 30000), 20500);
    EXPECT_EQ(ProjectToObjectPos(object, -1), 0);
    EXPECT_EQ(ObjectToProjectPos(object, 500), 10000);
    EXPECT_EQ(ObjectToProjectPos(object, -1), 0);
    const int64_t far = 3000000000LL;
    object.ple_StartZeit = far;
    EXPECT_EQ(ObjectToProjectPos(object, ProjectToObjectPos(object, far + 77)), far + 77);
}

TEST(ObjectTime, FadeKindsAndTheirPartners)
{
    struct Case
    {
        int32_t id, answer, partner;
    } const cases[] = {{2, 1, 17}, {3, 1, 18}, {17, -1, 2}, {18, -1, 3}, {10, 1, 6},  {13, 1, 9},
                       {6, -1, 10}, {9, -1, 13}, {0, 0, -1},  {1, 0, -1},  {5, 0, -1}, {14, 0, -1},
                       {20, 0, -1}, {-1, 0, -1}};
    for (const Case& c : cases)
    {
        int32_t partner = 99;
        EXPECT_EQ(FadePartnerOf(c.id, &partner), c.answer) << c.id;
        EXPECT_EQ(partner, c.partner) << c.id;
    }
    EXPECT_EQ(FadePartnerOf(2, nullptr), 1);
}
