// Object curves (lookup, values, copies, trimming) and the curve generator.
#include "tracks/CurveGenerator.h"
#include "tracks/ObjectCurves.h"
#include "tracks/TrackCurves.h"

#include "arranger/CurveIds.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/records/CurveRecords.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/VPointer.h"
#include "model/tracks/SampleLife.h"
#include "playback/MixerChannel.h"

#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
using PointList = std::vector<std::pair<int64_t, float>>;

PointList Points(const AutomationCurve* c)
{
    PointList out;
    for (const RubberListEntry* p = FirstPoint(c); p; p = NextPoint(p))
        out.push_back({p->rle_Position, p->rle_Value});
    return out;
}

class ObjectCurvesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::test::FreshStorePools();
        LoadSettingsTable(nullptr, 0);
        for (PlayListEntry* o : {&a_, &b_})
        {
            InitList(&o->ple_Curves, &o->ple_CurveCount);
            o->ple_CurrentCurveId = -1;
        }
        a_.ple_StartZeit = 10000;
        a_.ple_EndZeit = 20000;
        a_.ple_SourceStart = 1000;
        a_.ple_SourceEnd = 11000;
    }
    void TearDown() override
    {
        FreeObjectCurves(&a_);
        FreeObjectCurves(&b_);
    }
    AutomationCurve* Curve(PlayListEntry& o, int32_t id, PointList points, uint32_t flags = kCurveShown | kCurveActive)
    {
        AutomationCurve* c = CreateObjectCurve(&o, id);
        c->ac_Flags = flags;
        for (const auto& [at, value] : points)
            InsertPointSorted(c, at, value, 0, static_cast<double>(at), 0, false);
        return c;
    }

    PlayListEntry a_{};
    PlayListEntry b_{};
};

TEST_F(ObjectCurvesTest, LookupModesActivationAndThePanRedirect)
{
    EXPECT_EQ(FindObjectCurve(&a_, 0, 0), nullptr);
    EXPECT_EQ(FindObjectCurve(nullptr, 0, 2), nullptr);
    EXPECT_EQ(FindObjectCurve(&a_, -1, 2), nullptr);
    AutomationCurve* made = FindObjectCurve(&a_, 0, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ac_Flags & (kCurveShown | kCurveActive), 0u);
    EXPECT_TRUE(a_.ple_PlayState & kObjectCurvesChanged);
    a_.ple_PlayState = 0;
    EXPECT_EQ(FindObjectCurve(&a_, 0, 2), made);
    EXPECT_EQ(made->ac_Flags & (kCurveShown | kCurveActive), kCurveShown | kCurveActive);
    EXPECT_TRUE(a_.ple_PlayState & kObjectCurvesChanged);

    SetObjectCurveActive(&a_, 1, 4);
    EXPECT_EQ(a_.ple_CurrentCurveId, 1);
    EXPECT_TRUE(ObjectHasActiveCurve(&a_, 1));
    DisableObjectCurve(&a_, 1);
    EXPECT_FALSE(ObjectHasActiveCurve(&a_, 1));

    // Pan mode 0x10: pan follows the left/right pan curve only.
    SetObjectCurveActive(&a_, 1, 1);
    a_.ple_PanMode = kObjectPanLeftRight;
    EXPECT_FALSE(ObjectHasActiveCurve(&a_, 1));
    SetObjectCurveActive(&a_, kCurveIdPanLeft, 1);
    EXPECT_TRUE(ObjectHasActiveCurve(&a_, 1));
    EXPECT_FALSE(ObjectHasActiveCurve(&b_, 1));
}

TEST_F(ObjectCurvesTest, ValuesInObjectTime)
{
    // Curve time 1000 lies at the object's start (project 10000).
    Curve(a_, 0, {{3000, 0.0f}, {5000, 2000.0f}});
    struct Case
    {
        int64_t project;
        float value;
        bool hit;
    } const cases[] = {
        {9999, 0.0f, false},    // before the object
        {10000, 0.0f, true},    // the start value holds up to the first point
        {12000, 0.0f, true},    // the first point
        {13000, 1000.0f, true}, // halfway up the ramp
        {14000, 2000.0f, true},
        {19000, 2000.0f, true}, // the end value to the window end
        {20001, 0.0f, false},   // past the end
    };
    for (const Case& c : cases)
    {
        bool hit = !c.hit;
        EXPECT_FLOAT_EQ(ObjectCurveValueAt(&a_, c.project, 0, &hit), c.value) << c.project;
        EXPECT_EQ(hit, c.hit) << c.project;
    }
    EXPECT_FLOAT_EQ(ObjectCurveStartValue(&a_, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(ObjectCurveStartValue(&a_, 0, 4000), 0.0f); // between: the point before
    EXPECT_FLOAT_EQ(ObjectCurveStartValue(&a_, 0, 5000), 2000.0f);
    EXPECT_FLOAT_EQ(ObjectCurveEndValue(&a_, 0, 0), 2000.0f);
    EXPECT_FLOAT_EQ(ObjectCurveEndValue(&a_, 0, 4000), 2000.0f); // between: the point after
    EXPECT_FLOAT_EQ(ObjectCurveEndValue(&a_, 0, 3000), 0.0f);
    EXPECT_FLOAT_EQ(ObjectCurveStartValue(&a_, 7, 0), static_cast<float>(GetObjectCurveKindDefault(7)));
}

TEST_F(ObjectCurvesTest, PointsRangesSelectionAndInvert)
{
    AutomationCurve* c = Curve(a_, 0, {{100, 1.0f}, {200, 2.0f}, {300, 3.0f}});
    ClearObjectCurveRange(&a_, 0, 100, 300); // [100, 300)
    EXPECT_EQ(Points(c), (PointList{{300, 3.0f}}));
    InsertObjectCurvePoint(&a_, 0, 100, 7, 0, 0.0, 0, false, 1e7f, false); // the integer value
    InsertObjectCurvePoint(&a_, 0, 200, 7, 0, 0.0, 0, false, 5.5f, false);
    EXPECT_EQ(Points(c), (PointList{{100, 7.0f}, {200, 5.5f}, {300, 3.0f}}));
    ClearObjectCurveRange(&a_, 0, 300, 100); // (100, 300]
    EXPECT_EQ(Points(c), (PointList{{100, 7.0f}}));

    InvertObjectCurve(&a_, 0);
    EXPECT_EQ(Points(c), (PointList{{100, -7.0f}}));

    a_.ple_CurrentCurveId = 0;
    InsertObjectCurvePoint(&a_, 0, 400, 0, kPointSelected, 0.0, 0, false, 4.0f, false);
    EXPECT_EQ(FirstSelectedObjectPoint(&a_, 0)->rle_Position, 400);
    EXPECT_TRUE(DeleteSelectedObjectPoints(&a_));
    EXPECT_FALSE(DeleteSelectedObjectPoints(&a_));
    FirstPoint(c)->rle_Flags |= kPointSelected;
    DeselectObjectPoints(&a_);
    EXPECT_EQ(FirstSelectedObjectPoint(&a_, 0), nullptr);
}

TEST_F(ObjectCurvesTest, TrimKeepsTheLineAndResizeLeavesFadesAlone)
{
    AutomationCurve* ramp = Curve(a_, 0, {{0, 0.0f}, {1000, 1000.0f}});
    EXPECT_TRUE(TrimCurveToRange(ramp, 250, 750));
    EXPECT_EQ(Points(ramp), (PointList{{250, 250.0f}, {750, 750.0f}}));
    EXPECT_FALSE(TrimCurveToRange(ramp, 250, 750));

    // Resize: the volume curve moves by the shift (its second value too) and is trimmed; the
    // fade curve keeps its own time base.
    FreeObjectCurves(&a_);
    AutomationCurve* volume = Curve(a_, 0, {{100, 10.0f}, {900, 90.0f}});
    AutomationCurve* fade = Curve(a_, 2, {{0, 0.0f}, {500, 1.0f}});
    a_.ple_PlayState = 0;
    EXPECT_TRUE(ShiftObjectCurvesForResize(&a_, -100, 0, 400));
    EXPECT_EQ(Points(volume), (PointList{{0, 10.0f}, {400, 50.0f}}));
    EXPECT_DOUBLE_EQ(FirstPoint(volume)->rle_Relative, 0.0);
    EXPECT_EQ(Points(fade), (PointList{{0, 0.0f}, {500, 1.0f}}));
    EXPECT_TRUE(a_.ple_PlayState & kObjectCurvesChanged);

    // A pitch curve that changed gets its lead-in point and its run marks.
    AutomationCurve* pitch = Curve(a_, 4, {{100, 5.0f}, {200, 6.0f}, {300, 7.0f}});
    EXPECT_TRUE(TrimCurveToRange(pitch, 150, 300));
    ASSERT_EQ(pitch->ac_PointCount, 4);
    const RubberListEntry* lead = FirstPoint(pitch);
    EXPECT_EQ(lead->rle_Position, 149);
    EXPECT_TRUE(lead->rle_Flags & kPointDashedAfter);
    EXPECT_TRUE(NextPoint(lead)->rle_Flags & kPointPitchRunStart);
    EXPECT_TRUE(LastPoint(pitch)->rle_Flags & kPointPitchRunEnd);
    EXPECT_FALSE(NextPoint(NextPoint(lead))->rle_Flags & (kPointPitchRunStart | kPointPitchRunEnd));
}

TEST_F(ObjectCurvesTest, CopyFlags)
{
    Curve(a_, 0, {{1000, 1.0f}, {3000, 3.0f}});
    Curve(a_, 1, {{2000, 2.0f}}, kCurveShown);     // inactive
    Curve(a_, 0x10490002, {{1000, 4.0f}});        // an AUX-send curve (effect 73)
    Curve(b_, 5, {{0, 9.0f}});
    b_.ple_SourceStart = 500;

    // Active only, shifted by the source offsets, dividing by a factor, keeping b's own curve.
    ASSERT_TRUE(CopyObjectCurves(&b_, &a_, CopyCurvesActiveOnly | CopyCurvesShiftBySource | CopyCurvesDivideByFactor |
                                               CopyCurvesKeepExisting,
                                 2.0));
    EXPECT_EQ(Points(::FindObjectCurve(&b_, 0)), (PointList{{250, 1.0f}, {1250, 3.0f}}));
    EXPECT_EQ(::FindObjectCurve(&b_, 1), nullptr);
    EXPECT_NE(::FindObjectCurve(&b_, 5), nullptr);
    EXPECT_TRUE(::FindObjectCurve(&b_, 0)->ac_Flags & kCurveActive);

    // Sends only, replacing the destination's curves.
    ASSERT_TRUE(CopyObjectCurves(&b_, &a_, CopyCurvesSendsOnly, 0.0));
    EXPECT_EQ(b_.ple_CurveCount, 1);
    EXPECT_EQ(Points(::FindObjectCurve(&b_, 0x10490002)), (PointList{{1000, 4.0f}}));

    // Everything: the inactive source curve arrives inactive.
    ASSERT_TRUE(CopyObjectCurves(&b_, &a_, 0, 0.0));
    EXPECT_EQ(b_.ple_CurveCount, 3);
    EXPECT_FALSE(::FindObjectCurve(&b_, 1)->ac_Flags & kCurveActive);
    EXPECT_FALSE(CopyObjectCurves(&a_, &a_, 0, 0.0));
}

// ---- the generator --------------------------------------------------------------------------

TEST(CurveGenerator, CycleLengthsValuesAndDelays)
{
    EXPECT_EQ(GeneratorCycleLength(44100, CycleWhole, 120.0), 88200);
    EXPECT_EQ(GeneratorCycleLength(44100, CycleHalf, 120.0), 44100);
    EXPECT_EQ(GeneratorCycleLength(44100, CycleQuarter, 120.0), 22050);
    EXPECT_EQ(GeneratorCycleLength(44100, CycleEighth, 120.0), 11025);
    EXPECT_EQ(GeneratorCycleLength(48000, CycleWhole, 97.0), 118762); // truncated
    EXPECT_EQ(GeneratorCycleLength(44100, CycleWhole, 0.0), 0);
    EXPECT_EQ(GeneratorCycleLength(0, CycleWhole, 120.0), 0);
    EXPECT_EQ(GeneratorCycleLength(44100, 4, 120.0), 0);

    EXPECT_EQ(GeneratorPercentToValue(100), 31767);
    EXPECT_EQ(GeneratorPercentToValue(0), -32768);
    EXPECT_EQ(GeneratorPercentToValue(50), -501);

    EXPECT_EQ(BalanceGeneratorDelays(60, 60), 40);
    EXPECT_EQ(BalanceGeneratorDelays(30, 60), 60);

    EXPECT_FALSE(HasRememberedGeneratorSettings());
    CurveGeneratorSettings s;
    s.form = ShapeTriangle;
    RememberGeneratorSettings(s);
    EXPECT_TRUE(HasRememberedGeneratorSettings());
    EXPECT_EQ(RememberedGeneratorSettings().form, ShapeTriangle);
}

TEST(CurveGenerator, ShapesOfOneCycle)
{
    // L = 101: A = 100 * 20 / 100 = 20, W = 100 * 10 / 100 = 10, B = 101 - 10 - 20 - 1 = 70.
    CurveGeneratorSettings s;
    s.minimum = 0;
    s.maximum = 100;
    s.delayForMinimum = 20;
    s.delayForMaximum = 10;
    const int32_t lo = -32768, hi = 31767;
    struct Case
    {
        int32_t form;
        std::vector<std::pair<int64_t, int32_t>> points;
    } const cases[] = {
        {ShapeSawtoothDown, {{0, hi}, {10, hi}, {80, lo}, {100, lo}}},
        {ShapeSawtoothUp, {{0, lo}, {90, hi}, {20, hi}, {100, lo}}},
        {ShapeRectangle, {{0, lo}, {54, lo}, {55, hi}, {100, hi}}},
        {ShapeTriangle, {{0, lo}, {55, hi}, {20, lo}, {65, hi}}},
    };
    for (const Case& c : cases)
    {
        s.form = c.form;
        std::vector<std::pair<int64_t, int32_t>> got;
        for (const GeneratedPoint& p : GenerateBeatPoints(s, 101, 0, 101, false, 0, 0))
            got.push_back({p.position, p.value});
        EXPECT_EQ(got, c.points) << "form " << c.form;
    }
    // Without hold times the optional points are left out.
    s.delayForMinimum = s.delayForMaximum = 0;
    s.form = ShapeSawtoothDown;
    EXPECT_EQ(GenerateBeatPoints(s, 101, 0, 101, false, 0, 0).size(), 2u);
}

TEST(CurveGenerator, CyclesShiftingRangesAndRefusedLengths)
{
    CurveGeneratorSettings s;
    s.form = ShapeSawtoothDown;
    // Whole notes at 120 BPM over four cycles' length, shifted by half a cycle: the first cycle
    // starts at 44100 and nothing is written before it.
    s.shifting = 50;
    auto points = GenerateBeatPoints(s, 88200, 0, 4 * 88200, false, 0, 0);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().position, 44100);
    EXPECT_EQ(points.size(), 4u * 2u);
    // A range: only the cycles that start inside it (both ends included).
    s.shifting = 0;
    points = GenerateBeatPoints(s, 88200, 0, 10 * 88200, true, 88200, 3 * 88200);
    ASSERT_EQ(points.size(), 3u * 2u);
    EXPECT_EQ(points.front().position, 88200);
    EXPECT_EQ(points.back().position, 3 * 88200 + 88199);
    // A cycle of 0 or 1 sample would never advance or has no shape: nothing.
    EXPECT_TRUE(GenerateBeatPoints(s, 0, 0, 1000, false, 0, 0).empty());
    EXPECT_TRUE(GenerateBeatPoints(s, 1, 0, 1000, false, 0, 0).empty());
}

class CurveGeneratorTrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::test::FreshStorePools();
        LoadSettingsTable(nullptr, 0);
        projekt_.pi_Length = 3 * 88200;
        projekt_.pi_SampleRate = 44100;
        projekt_.pi_Tempo = 120.0;
        InitList(&projekt_.pi_Tracks, &projekt_.pi_Mode);
        for (SampleInfo* t : {&track_, &partner_})
        {
            InitList(&t->si_CurvePoints, &t->si_CurvePointCount);
            InitList(&t->si_Objects, &t->si_ObjectCount);
            t->si_CurrentCurveId = -1;
            t->si_MidiChannel = 255;
            t->si_InstrumentIndex = -1;
            AddTailLocked(&projekt_.pi_Tracks, t, &projekt_.pi_Mode, -2);
        }
    }
    void TearDown() override
    {
        for (SampleInfo* t : {&track_, &partner_})
            ClearCurveList(&t->si_CurvePoints, &t->si_CurvePointCount);
    }
    ProjektInfo projekt_{};
    SampleInfo track_{};
    SampleInfo partner_{};
};

TEST_F(CurveGeneratorTrackTest, BeatShapeOnTheTrackAndItsLinkedPartner)
{
    CurveGeneratorSettings s;
    EXPECT_FALSE(GenerateTrackCurve(&projekt_, &track_, s, 0, 0)); // no current curve
    track_.si_CurrentCurveId = 1;
    track_.si_Flags |= kTrackLinkedToNext;
    partner_.si_Flags |= kTrackLinkedToPrevious;
    AutomationCurve* old = FindTrackCurve(&track_, 1, true);
    InsertPointSorted(old, 500, 123.0f, 0, 0.0, 0, false);
    ASSERT_TRUE(GenerateTrackCurve(&projekt_, &track_, s, 0, 0));
    const AutomationCurve* c = FindTrackCurve(&track_, 1, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ac_Flags & (kCurveShown | kCurveActive), kCurveShown | kCurveActive);
    const PointList expected{{0, 31767.0f},      {88199, -32768.0f},     {88200, 31767.0f},
                             {176399, -32768.0f}, {176400, 31767.0f}, {264599, -32768.0f}};
    EXPECT_EQ(Points(c), expected);
    EXPECT_EQ(Points(FindTrackCurve(&partner_, 1, false)), expected);
}

TEST_F(CurveGeneratorTrackTest, ObjectShapeStartsAtTheObjectAndScanFollowsTheAudio)
{
    // A 16-bit mono memory sample: 0.4 s at a level of 8000, then 0.4 s at 16000.
    NewSample request{};
    request.ns_Length = 35280;
    request.ns_Bits = 16;
    request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM;
    SampleInfo* source = CreateSample(nullptr, &request, nullptr, 0);
    ASSERT_NE(source, nullptr);
    source->si_Channels = 1;
    VPointer* vp = CreateSamplePointer(source, 0, VP_WRITE, __FILE__, __LINE__, 1);
    for (int32_t i = 0; i < 35280; ++i)
        WriteSampleScaled(vp, i < 17640 ? (i % 2 ? 8000.0f : -8000.0f) : (i % 2 ? 16000.0f : -3.0f));
    FreeVPointer(vp, __FILE__, __LINE__);

    PlayListEntry object{};
    InitList(&object.ple_Curves, &object.ple_CurveCount);
    object.ple_SI = source;
    object.ple_StartZeit = 100000;
    object.ple_EndZeit = 100000 + 35280;
    object.ple_SourceStart = 0;
    object.ple_SourceEnd = 35280;
    object.ple_CurrentCurveId = 0;
    object.ple_StretchFactor = 1.0f;

    CurveGeneratorSettings s;
    s.mode = GeneratorScanEnvelope;
    ASSERT_TRUE(GenerateObjectCurve(&projekt_, &object, s, 0, 0));
    // 40 windows of 882 frames: the peaks 8000 and 16000 on the 16-bit scale, times two, less
    // 32768.
    const AutomationCurve* c = ::FindObjectCurve(&object, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->ac_PointCount, 40);
    EXPECT_EQ(FirstPoint(c)->rle_Position, 882);
    EXPECT_FLOAT_EQ(FirstPoint(c)->rle_Value, 8000.0f * 2 - 32768.0f);
    EXPECT_EQ(LastPoint(c)->rle_Position, 35280);
    EXPECT_FLOAT_EQ(LastPoint(c)->rle_Value, 16000.0f * 2 - 32768.0f);
    // Normalised: the loudest window reaches the top.
    s.normalise = true;
    ASSERT_TRUE(GenerateObjectCurve(&projekt_, &object, s, 0, 0));
    EXPECT_NEAR(LastPoint(::FindObjectCurve(&object, 0))->rle_Value, 32768.0f, 1.0f);

    // The beat shape starts at the object's window start (source offset 4410 here).
    object.ple_SourceStart = 4410;
    s.mode = GeneratorBeatBased;
    s.cycle = CycleEighth;
    ASSERT_TRUE(GenerateObjectCurve(&projekt_, &object, s, 0, 0));
    EXPECT_EQ(FirstPoint(::FindObjectCurve(&object, 0))->rle_Position, 4410);

    // An object shorter than one 20 ms window gives no envelope.
    object.ple_EndZeit = object.ple_StartZeit + 800;
    object.ple_SourceEnd = object.ple_SourceStart + 800;
    EXPECT_TRUE(ScanObjectEnvelope(&projekt_, &object, false, 0, false, 0, 0).empty());

    FreeObjectCurves(&object);
    DeleteSample(nullptr, source, 0);
}
} // namespace

// ---- converting between object and track automation ------------------------------------------
namespace
{
class ConvertAutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::test::FreshStorePools();
        LoadSettingsTable(nullptr, 0);
        projekt_.pi_Kind = PI_KIND_ZEZ;
        projekt_.pi_Length = 100000;
        InitList(&projekt_.pi_Tracks, &projekt_.pi_Mode);
        InitList(&track_.si_CurvePoints, &track_.si_CurvePointCount);
        InitList(&track_.si_Objects, &track_.si_ObjectCount);
        track_.si_CurrentCurveId = -1;
        track_.si_MidiChannel = 255;
        track_.si_InstrumentIndex = -1;
        InitMixerChannel(&channel_);
        track_.si_MixerChannel = &channel_;
        AddTailLocked(&projekt_.pi_Tracks, &track_, &projekt_.pi_Mode, -2);
        InitList(&object_.ple_Curves, &object_.ple_CurveCount);
        object_.ple_CurrentCurveId = -1;
        object_.ple_StretchFactor = 1.0f;
        object_.ple_StartZeit = 10000;
        object_.ple_EndZeit = 20000;
        object_.ple_SourceStart = 0;
        object_.ple_SourceEnd = 10000;
        AddTailLocked(&track_.si_Objects, &object_, &track_.si_ObjectCount, -2);
        previous_ = model::InstallPromptBackend(&prompts_);
        // Undo steps copy the whole project; these tests look at the curves only.
        profile_ = ::testing::TempDir() + "convert-automation.ini";
        if (FILE* f = std::fopen(profile_.c_str(), "w"))
        {
            std::fputs("[Factors]\nUndoFlags=0\n", f);
            std::fclose(f);
        }
        model::SetSettingsProgramProfile(profile_.c_str());
    }
    void TearDown() override
    {
        model::InstallPromptBackend(previous_);
        model::SetSettingsProgramProfile(nullptr);
        std::remove(profile_.c_str());
        FreeObjectCurves(&object_);
        ClearCurveList(&track_.si_CurvePoints, &track_.si_CurvePointCount);
        std::free(track_.si_Lanes);
        track_.si_Lanes = nullptr;
    }
    ProjektInfo projekt_{};
    SampleInfo track_{};
    MixerChannel channel_{};
    PlayListEntry object_{};
    model::ScriptedPromptBackend prompts_{[](const std::string& what) { ADD_FAILURE() << "unexpected " << what; }};
    model::PromptBackend* previous_ = nullptr;
    std::string profile_;
};

TEST_F(ConvertAutomationTest, OverlayOnATrackAtZeroDecibelsKeepsTheObjectsValues)
{
    EXPECT_FLOAT_EQ(CombineCurveValuesInDb(1000.0f, false, 32767.0f, false), 1000.0f);
    EXPECT_FLOAT_EQ(CombineCurveValuesInDb(-32768.0f, false, 0.0f, false), -32768.0f); // below -100 dB: left

    AutomationCurve* track = FindTrackCurve(&track_, 0, true);
    InsertPointSorted(track, 5000, 32767.0f, 0, 0.0, 0, false);
    InsertPointSorted(track, 15000, 32767.0f, 0, 0.0, 0, false);
    InsertPointSorted(track, 30000, 32767.0f, 0, 0.0, 0, false);
    AutomationCurve* oc = FindObjectCurve(&object_, 0, 2);
    InsertPointSorted(oc, 2000, 1000.0f, 0, 0.0, 0, false);
    InsertPointSorted(oc, 6000, -5000.0f, 0, 0.0, 0, false);
    model::PromptAnswer overlay;
    overlay.result = 5;
    prompts_.Expect(model::PromptKind::ThreeButton, "Overwrite existing track automation?", overlay);

    ASSERT_TRUE(ConvertObjectToTrackAutomation(&projekt_));
    EXPECT_EQ(prompts_.Remaining(), 0u);
    EXPECT_NEAR(GetCurveValueAt(&projekt_, &track_, 12000, 0, nullptr, false), 1000.0, 1.0);
    EXPECT_NEAR(GetCurveValueAt(&projekt_, &track_, 16000, 0, nullptr, false), -5000.0, 1.0);
    EXPECT_NEAR(GetCurveValueAt(&projekt_, &track_, 30000, 0, nullptr, false), 32767.0, 1.0);
    // The object's points went to the track.
    EXPECT_EQ(FirstPoint(::FindObjectCurve(&object_, 0)), nullptr);
}

TEST_F(ConvertAutomationTest, TrackToObjectLeavesTheTrackNeutralInsideTheObject)
{
    AutomationCurve* track = FindTrackCurve(&track_, 0, true);
    InsertPointSorted(track, 0, 0.0f, 0, 0.0, 0, false);
    InsertPointSorted(track, 30000, 30000.0f, 0, 0.0, 0, false);
    track_.si_CurrentCurveId = 0;
    const int32_t outside = GetCurveValueAt(&projekt_, &track_, 25000, 0, nullptr, false);

    ASSERT_TRUE(ConvertTrackToObjectAutomation(&projekt_));
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 10001, 0, nullptr, false), 32767);
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 19999, 0, nullptr, false), 32767);
    EXPECT_EQ(GetCurveValueAt(&projekt_, &track_, 25000, 0, nullptr, false), outside);
    // The object now carries the ramp in its own time: 10000 at its start, 20000 at its end.
    EXPECT_NEAR(ObjectCurveValueAt(&object_, 10000, 0, nullptr), 10000.0f, 1.0f);
    EXPECT_NEAR(ObjectCurveValueAt(&object_, 20000, 0, nullptr), 20000.0f, 1.0f);
    EXPECT_TRUE(ObjectHasActiveCurve(&object_, 0));
}
} // namespace
