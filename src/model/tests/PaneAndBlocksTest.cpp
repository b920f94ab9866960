// The pane mapping between samples, values and pixels, the extension blocks of tracks and
// objects, and the small object and track operations beside them.
#include "StoreFixture.h"

#include "model/seams/ArrangerServices.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/seams/DevicesServices.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/LeakCheck.h"
#include "model/records/PaneViewState.h"
#include "model/records/PlayListEntry.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace halmora::model::test
{
namespace
{
PaneViewState PaneMappingPane(int64_t first, int64_t last, LONG x, LONG width)
{
    PaneViewState v{};
    v.firstSample = first;
    v.lastSample = last;
    v.x = x;
    v.width = width;
    v.height = 100;
    v.valueMax = 1.0f;
    v.valueMin = -1.0f;
    return v;
}

TEST(PaneMappingTest, SamplesToPixelsAtTheEdgesAndInside)
{
    const PaneViewState v = PaneMappingPane(0, 44100, 10, 441);
    // The name maps samples to pixels, as every caller knows it.
    const std::vector<std::pair<int64_t, LONG>> cases = {
        {44100, 451}, {44101, 451}, {0, 10}, {-5, 10}, {50, 11}, {22050, 231}};
    for (const auto& [sample, pixel] : cases)
        EXPECT_EQ(v.MapPixelToSample(sample), pixel) << sample;
    EXPECT_EQ(v.MapSampleToPixel(20), 1000);
    EXPECT_EQ(v.MapSampleToPixel(-100), 0) << "clamped to the first visible sample";
    EXPECT_EQ(v.MapSampleToPixel(10000), 44100) << "clamped to the last visible sample";
    EXPECT_EQ(v.SampleToPixelClamped(44101, 5), 446);
    EXPECT_EQ(v.SampleToPixelClamped(44100, 41), 410);
    EXPECT_EQ(v.SampleToPixelLinear(88200), 451 + 441) << "no clamping";
    EXPECT_EQ(v.SamplesToPixelsDelta(4410), 44);
    EXPECT_DOUBLE_EQ(v.SamplesToPixelsDeltaExact(50), 0.5);
    EXPECT_EQ(v.PixelsToSamplesDelta(3), 300);
}

TEST(PaneMappingTest, ValuesAndYPixels)
{
    PaneViewState v = PaneMappingPane(0, 100, 0, 100);
    EXPECT_EQ(v.ValueToY(0), 50);
    EXPECT_EQ(v.ValueToY(-2), 100);
    EXPECT_EQ(v.ValueToY(2), 0);
    EXPECT_FLOAT_EQ(v.YToValue(-30), 1.0f) << "above the top: the maximum";
    EXPECT_FLOAT_EQ(v.YToValue(500), -1.0f) << "below the bottom: the minimum";
    EXPECT_FLOAT_EQ(v.YToValue(25), 0.5f);
    EXPECT_EQ(v.ValueDeltaToPixels(1), 50);
    v.valueMax = -1.0f; // an empty value range draws everything at the bottom
    EXPECT_EQ(v.ValueToY(0), 100);

    const CurveLaneViewState lane{0, 10, 50, 200, 100.0f, 0.0f};
    EXPECT_FLOAT_EQ(CurveLaneYToValue(lane, 60.0f), 75.0f);
}

TEST(PaneMappingTest, EmptyRangesNeverDivideByZero)
{
    PaneViewState v = PaneMappingPane(500, 500, 10, 0);
    v.height = 0;
    v.valueMax = v.valueMin = 0.0f;
    EXPECT_EQ(v.MapPixelToSample(500), 10);
    EXPECT_EQ(v.MapSampleToPixel(40), 500);
    EXPECT_EQ(v.SampleToPixelLinear(900), 10);
    EXPECT_EQ(v.SamplesToPixelsDelta(100), 0);
    EXPECT_EQ(v.PixelsToSamplesDelta(100), 0);
    EXPECT_EQ(v.ValueDeltaToPixels(3), 0);
    EXPECT_FLOAT_EQ(v.YToValue(3), 0.0f);
}

class PaneMusicalTest : public StoreFixture
{
};

TEST_F(PaneMusicalTest, MusicalAxisWithoutTempoMarkersMatchesTheLinearOne)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_ZEZ);
    p->pi_SampleRate = 44100;
    p->pi_Tempo = 120.0;
    p->pi_Numerator = 4;
    p->pi_Denominator = 4;
    PaneViewState linear = PaneMappingPane(0, 88200, 0, 400);
    PaneViewState musical = linear;
    musical.viewFlags = PVS_MUSICAL_AXIS;
    musical.projekt = p;
    for (int64_t sample : {1, 22050, 44100, 70000})
        EXPECT_EQ(musical.MapPixelToSample(sample), linear.MapPixelToSample(sample)) << sample;
    for (LONG pixel : {0, 100, 250, 399})
        EXPECT_NEAR(double(musical.MapSampleToPixel(pixel)), double(linear.MapSampleToPixel(pixel)), 1.0) << pixel;
}

// The probes the owner tables' slots report to (the fixture puts the stand-ins back after each test).
struct BlockProbes
{
    int initialised = 0;
    AutomationCurve* curve = nullptr;
    std::vector<std::pair<int64_t, int32_t>> points;
    std::vector<std::pair<int64_t, int64_t>> cleared;
    std::vector<int32_t> requests;
};
BlockProbes g_blockProbes;

class BlocksTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        g_blockProbes = BlockProbes{};
    }
};

TEST_F(BlocksTest, ObjectChannelBlockStartsAsDocumentedAndIsMadeOnce)
{
    const auto before = ModelLeakSnapshot::Take();
    PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(GetObjectFadeBlock(o, 0), nullptr) << "create 0 never allocates";
    EXPECT_EQ(GetObjectFadeBlock(nullptr, 1), nullptr);
    ObjectFadeBlock* b = GetObjectFadeBlock(o, 1);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(b->ofb_Transpose[i], 0);
        EXPECT_EQ(b->ofb_OutChannel[i], i);
        EXPECT_EQ(b->ofb_Program[i], 255);
        EXPECT_EQ(b->ofb_Bank[i][0], 255);
        EXPECT_EQ(b->ofb_Bank[i][1], 255);
        EXPECT_EQ(b->ofb_ValueE[i], 255);
        EXPECT_EQ(b->ofb_ValueF[i], 0);
    }
    EXPECT_EQ(b->ofb_InputChannels, 0xFFFF);
    EXPECT_EQ(b->ofb_Mask2, 0xFFFF);
    EXPECT_EQ(b->ofb_ChannelsToReset, 0);
    EXPECT_EQ(b->ofb_Flags, 0);
    b->ofb_Transpose[3] = 12;
    EXPECT_EQ(GetObjectFadeBlock(o, 1), b);
    EXPECT_EQ(b->ofb_Transpose[3], 12) << "a second call does not reset the block";
    FreePlayListEntry(o, 0);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(BlocksTest, TrackBlocksAreMadeOnDemandAndFreedWithTheTrack)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_ZEZ);
    const auto before = ModelLeakSnapshot::Take();
    SampleInfo* t = AddTrack(p);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(GetTrackCurves(t, 0), nullptr);
    TrackCurves* curves = GetTrackCurves(t, 1);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->tc_SilenceReleaseLength, 32000);
    EXPECT_TRUE(IsListEmpty(&curves->tc_Further));
    EXPECT_EQ(GetTrackCurves(t, 1), curves);

    int& initialised = g_blockProbes.initialised;
    seams::ReplaceSlot(&seams::ArrangerServices::initTrackSettingsBlock,
                       +[](TrackSettingsBlock*) { ++g_blockProbes.initialised; });
    TrackSettingsBlock* settings = GetTrackSettingsBlock(t, 1);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(GetTrackSettingsBlock(t, 1), settings);
    EXPECT_EQ(initialised, 1);

    // Neighbours that have not registered give no block, and nothing is stored.
    EXPECT_EQ(GetTrackVelocityDynamics(t, 1), nullptr);
    EXPECT_EQ(GetScoreQuantInfo(t, 1), nullptr);

    RemoveLocked(t, &p->pi_Mode, -2);
    DeleteSample(p, t, 0);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(BlocksTest, NoSettingsBlockForTracksMarkedWithoutOne)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_ZEZ);
    SampleInfo* t = AddTrack(p);
    t->si_TypeFlags |= SITY_NO_SETTINGS_BLOCK;
    EXPECT_EQ(GetTrackSettingsBlock(t, 1), nullptr);
    EXPECT_EQ(t->si_SettingsBlock, nullptr);
}

TEST_F(BlocksTest, CurveRangeKeepsTheValuesOutsideTheRange)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_ZEZ);
    p->pi_Length = 10000;
    SampleInfo* t = AddTrack(p);
    AutomationCurve curve{};
    g_blockProbes.curve = &curve;
    auto& points = g_blockProbes.points;
    auto& cleared = g_blockProbes.cleared;
    seams::TracksServices tracks = seams::Tracks();
    tracks.curveValueAt = [](ProjektInfo*, SampleInfo*, int64_t position, int32_t) {
        return position < 5000 ? 10 : 20;
    };
    tracks.findTrackCurve = [](SampleInfo*, int32_t, int32_t) { return g_blockProbes.curve; };
    tracks.setCurveValueOverRange = [](ProjektInfo*, SampleInfo*, int64_t from, int64_t to, int32_t,
                                       AutomationCurve*) { g_blockProbes.cleared.emplace_back(from, to); };
    tracks.insertCurvePoint = [](SampleInfo*, int64_t position, int32_t value, int32_t, AutomationCurve*) {
        g_blockProbes.points.emplace_back(position, value);
    };
    seams::Install(tracks);

    SetCurveRangeToValue(p, t, 1000, 8000, 2, 99);
    EXPECT_EQ(cleared, (std::vector<std::pair<int64_t, int64_t>>{{1000, 8000}}));
    EXPECT_EQ(points, (std::vector<std::pair<int64_t, int32_t>>{{1000, 10}, {1001, 99}, {7999, 99}, {8000, 20}}));

    points.clear();
    SetCurveRangeToValue(p, t, 0, 10000, 2, 99);
    EXPECT_TRUE(points.empty()) << "from the start to the project's end: no boundary points";
    points.clear();
    SetCurveRangeToValue(p, t, 0, 3000, 2, 10);
    EXPECT_TRUE(points.empty()) << "the value already holds at both ends";
}

TEST_F(BlocksTest, DrawModesAskForMissingDataOfSelectedObjectsOnly)
{
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* source = AddTrack(wave);
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    SampleInfo* track = AddTrack(zez);
    PlayListEntry* selected = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    PlayListEntry* other = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    for (PlayListEntry* o : {selected, other})
    {
        o->ple_SI = source;
        o->ple_SourceProjekt = wave;
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, 0);
    }
    selected->ple_Flags |= PLE_F_SELECTED;
    selected->ple_DrawFlags = 0x4;
    auto& requests = g_blockProbes.requests;
    seams::ReplaceSlot(&seams::OfflineFxServices::needsSpectralData, +[](ProjektInfo*) { return true; });
    seams::ReplaceSlot(&seams::ArrangerServices::hasComparisonData, +[](SampleInfo*) { return false; });
    seams::ReplaceSlot(&seams::DevicesServices::requestCacheRefresh,
                       +[](ProjektInfo*, SampleInfo*, int32_t mode) { g_blockProbes.requests.push_back(mode); });

    SetObjectDrawFlags(zez, 0x3, 0x3);
    EXPECT_EQ(GetObjectDrawFlags(selected), 0x7u);
    EXPECT_EQ(GetObjectDrawFlags(other), 0u);
    EXPECT_EQ(GetObjectDrawFlags(nullptr), 0u);
    EXPECT_EQ(requests, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(source->si_State2 & (SI_REFRESH_SPECTRAL | SI_REFRESH_COMPARISON),
              SI_REFRESH_SPECTRAL | SI_REFRESH_COMPARISON);
    SetObjectDrawFlags(zez, 0x0, 0x1);
    EXPECT_EQ(GetObjectDrawFlags(selected), 0x6u);
    EXPECT_EQ(requests.size(), 2u) << "clearing a bit asks for nothing";

    EXPECT_EQ(GetLastObject(track), other);
    EXPECT_EQ(FindZezUsingWaveProjekt(wave), zez);
    zez->pi_Flags |= PI_F_WAVE_VIEW;
    EXPECT_EQ(FindZezUsingWaveProjekt(wave), nullptr) << "wave views do not count";

    for (PlayListEntry* o : {selected, other})
    {
        RemoveLocked(o, &track->si_ObjectCount, 0);
        FreePlayListEntry(o, 0);
    }
    EXPECT_EQ(GetLastObject(track), nullptr);
}
} // namespace
} // namespace halmora::model::test
