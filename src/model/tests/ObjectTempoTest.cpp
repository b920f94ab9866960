// Musical positions of objects and objects that follow the project tempo.
#include "StoreFixture.h"
#include "model/base/ProgramState.h"
#include "model/base/OptionWords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/tempo/MusicalPositions.h"
#include "model/tempo/TempoMap.h"
#include "model/tempo/TempoObjects.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/TracksServices.h"
#include "model/tracks/ObjectRecords.h"
#include "model/projects/MarkerOrder.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace halmora::model::test
{
namespace
{
bool ObjFeatureOn(int32_t) { return true; }

struct CurvePoint
{
    int64_t position;
    double value;
};
std::vector<CurvePoint>* g_points = nullptr;
void ObjAddPoint(PlayListEntry*, int64_t position, double value, DWORD, double)
{
    if (g_points)
        g_points->push_back({position, value});
}

class ObjectTempoTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        SetOptionWordValue(6, 0);
        g_points = &points_;
        seams::TracksServices tracks{};
        tracks.addStretchCurvePoint = ObjAddPoint;
        seams::Install(tracks);
        SetFeatureSwitchesForTesting(ObjFeatureOn);
        p_ = MakeProjekt(PI_KIND_ZEZ);
        p_->pi_SampleRate = 44100;
        p_->pi_Tempo = 120.0;
        p_->pi_Numerator = 4;
        p_->pi_Denominator = 4;
        track_ = AddTrack(p_);
    }
    void TearDown() override
    {
        for (PlayListEntry* o : objects_)
        {
            RemoveLocked(o, &track_->si_ObjectCount, 0);
            FreePlayListEntry(o, 0);
        }
        track_->si_Flags &= ~SI_MIDI;
        FreeTempoMapCopies(p_);
        FreeMarkerList(&p_->pi_Markers[0], &p_->pi_MarkerCount[0]);
        g_points = nullptr;
        SetFeatureSwitchesForTesting(nullptr);
        SetOptionWordValue(6, 0);
        StoreFixture::TearDown();
    }

    PlayListEntry* AddObject(int64_t start, int64_t end, int64_t sourceStart = 0)
    {
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
        o->ple_StartZeit = start;
        o->ple_EndZeit = end;
        o->ple_SourceStart = sourceStart;
        o->ple_SourceEnd = sourceStart + (end - start);
        o->ple_SI = track_;
        AddTailLocked(&track_->si_Objects, o, &track_->si_ObjectCount, 0);
        objects_.push_back(o);
        return o;
    }

    PlayListEntry* AddFollowingObject(int64_t start, int64_t end, float sourceTempo)
    {
        PlayListEntry* o = AddObject(start, end);
        o->ple_Flags3 |= PLE_F3_FOLLOWS_TEMPO;
        o->ple_SourceTempo = sourceTempo;
        return o;
    }

    void ChangeProjectTempo(double tempo)
    {
        UpdateObjectBeatPositions(p_, nullptr, 0, nullptr, nullptr);
        p_->pi_Tempo = tempo;
        UpdateTempoMap(p_, 0, nullptr);
        AdjustObjectsToTempo(p_, nullptr, nullptr, 0, 0.0);
    }

    ProjektInfo* p_ = nullptr;
    SampleInfo* track_ = nullptr;
    std::vector<PlayListEntry*> objects_;
    std::vector<CurvePoint> points_;
};

TEST_F(ObjectTempoTest, ObjectsFollowOrKeepTheirTimeWhenTheTempoHalves)
{
    std::printf("120 -> 60 BPM, object at sample 88200:\n");
    for (const bool follow : {true, false})
    {
        SetOptionWordValue(6, follow ? FLAGS6_AUDIO_KEEP_MUSICAL : 0);
        p_->pi_Tempo = 120.0;
        PlayListEntry* o = AddObject(88200, 132300);
        UpdateObjectBeatPositions(p_, nullptr, 0, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(o->ple_Extension->oe_StartQuarter, 4.0);
        ChangeProjectTempo(60.0);
        std::printf("  %-9s start %lld, stored start %.3f quarters\n", follow ? "follows" : "stays",
                    static_cast<long long>(o->ple_StartZeit), o->ple_Extension->oe_StartQuarter);
        EXPECT_EQ(o->ple_StartZeit, follow ? 176400 : 88200);
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 44100) << "audio following by option keeps its length";
        EXPECT_DOUBLE_EQ(o->ple_Extension->oe_StartQuarter, follow ? 4.0 : 2.0);
        RemoveLocked(o, &track_->si_ObjectCount, 0);
        FreePlayListEntry(o, 0);
        objects_.pop_back();
    }
}

TEST_F(ObjectTempoTest, StartIsStoredOnTheGridOnlyWithinOneSample)
{
    // At 120 BPM one 1/960 quarter is 22.97 samples.
    struct Case
    {
        int64_t start;
        double expected;
    };
    for (const Case& c : {Case{23, 1.0 / 960}, Case{34, 34.0 / 22050}, Case{22050, 1.0}})
    {
        PlayListEntry* o = AddObject(c.start, c.start + 100);
        UpdateObjectBeatPositions(p_, o, 0, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(o->ple_Extension->oe_StartQuarter, c.expected) << c.start;
    }
}

TEST_F(ObjectTempoTest, FollowingObjectIsNotMovedBelowSampleOne)
{
    SetOptionWordValue(6, FLAGS6_AUDIO_KEEP_MUSICAL);
    PlayListEntry* o = AddObject(100, 200);
    GetObjectExtension(o, 1)->oe_StartQuarter = 0.00001; // 0.22 samples
    AdjustObjectsToTempo(p_, nullptr, o, 0, 0.0);
    EXPECT_EQ(o->ple_StartZeit, 100);
}

TEST_F(ObjectTempoTest, MidiSourceOffsetBelowThreeSamplesBecomesZero)
{
    track_->si_Flags |= SI_MIDI;
    struct Case
    {
        int64_t sourceStart;
        int64_t expected; // doubled by the halved tempo
    };
    for (const Case& c : {Case{1, 0}, Case{2, 4}})
    {
        p_->pi_Tempo = 120.0;
        PlayListEntry* o = AddObject(88200, 132300, c.sourceStart);
        ChangeProjectTempo(60.0);
        EXPECT_EQ(o->ple_StartZeit, 176400);
        EXPECT_EQ(o->ple_EndZeit, 264600) << "a MIDI object's end follows its stored end";
        EXPECT_EQ(o->ple_SourceStart, c.expected) << c.sourceStart;
        RemoveLocked(o, &track_->si_ObjectCount, 0);
        FreePlayListEntry(o, 0);
        objects_.pop_back();
    }
}

TEST_F(ObjectTempoTest, ObjectMovedByTheCallerKeepsItsNewBar)
{
    PlayListEntry* o = AddFollowingObject(88200, 132300, 120.0f);
    UpdateObjectBeatPositions(p_, o, 0, nullptr, nullptr);
    o->ple_StartZeit += 88200; // one bar at 120 BPM
    o->ple_EndZeit += 88200;
    AdjustObjectsToTempo(p_, nullptr, o, ADJ_CALLER_MOVED, 0.0);
    EXPECT_DOUBLE_EQ(o->ple_Extension->oe_StartQuarter, 8.0);
    EXPECT_DOUBLE_EQ(o->ple_Extension->oe_EndQuarter, 10.0);
    EXPECT_EQ(o->ple_StartZeit, 176400);
}

TEST_F(ObjectTempoTest, StretchNumbers)
{
    struct Case
    {
        double ratio, signedStep, curve;
    };
    for (const Case& c : {Case{2, 1, 1820.3888}, Case{0.5, -1, -1820.3888}, Case{1, 0, 0}, Case{10, 9, 16383.5}})
    {
        EXPECT_DOUBLE_EQ(RatioToSigned(c.ratio), c.signedStep) << c.ratio;
        EXPECT_NEAR(StretchRatioToCurveValue(c.ratio), c.curve, 1e-3) << c.ratio;
    }
    EXPECT_DOUBLE_EQ(SolveRampTime(1, 1, 5, 10), 5);
    EXPECT_DOUBLE_EQ(SolveRampTime(0, 2, 4, 1), 2);
    EXPECT_DOUBLE_EQ(SolveRampTime(0, 0, 4, 1), 0);
    EXPECT_DOUBLE_EQ(SolveRampTime(1, 2, 4, 0), 0);
}

TEST_F(ObjectTempoTest, ConstantTempoStretchAndTheDisableSetting)
{
    p_->pi_Tempo = 60.0;
    PlayListEntry* o = AddFollowingObject(0, 88200, 120.0f);
    ApplyObjectCurveChange(p_, nullptr, 0);
    EXPECT_FLOAT_EQ(o->ple_StretchFactor, 0.5f);
    EXPECT_TRUE(points_.empty());
    hooks_.SetSetting(kSettingDisableTempoAutomationAdaptions, 3);
    ApplyObjectCurveChange(p_, nullptr, 0);
    EXPECT_FLOAT_EQ(o->ple_StretchFactor, 1.0f);
}

TEST_F(ObjectTempoTest, SourceTempoLimitUnlessForced)
{
    PlayListEntry* o = AddFollowingObject(0, 100, 2400.0f);
    EXPECT_TRUE(IsTempoFollowingObject(p_, o, false));
    o->ple_SourceTempo = 2400.5f;
    EXPECT_FALSE(IsTempoFollowingObject(p_, o, false));
    EXPECT_TRUE(IsTempoFollowingObject(p_, o, true));
    o->ple_Flags |= 0x40; // cannot stretch
    EXPECT_FALSE(IsTempoFollowingObject(p_, o, true));
    EXPECT_FALSE(IsTempoFollowingObject(nullptr, o, true));
}

TEST_F(ObjectTempoTest, TempoMapGivesAStretchCurve)
{
    MarkerListEntry* m = CreateMarkerListEntry();
    m->mle_Position = 44100;
    m->mle_Tempo = 60.0;
    m->mle_Flags = MLE_FLAG_TEMPO;
    InsertMarkerSorted(p_, m, 0);
    UpdateTempoMap(p_, 0, nullptr);
    // Two seconds of 120 BPM material: the first plays as is, the second at half speed.
    PlayListEntry* o = AddFollowingObject(0, 88200, 120.0f);
    ApplyObjectCurveChange(p_, nullptr, 0);
    std::printf("stretch curve of a 120 BPM object, project 120 then 60 BPM from 1 s:\n");
    for (const CurvePoint& pt : points_)
        std::printf("  source %6lld  value %9.2f\n", static_cast<long long>(pt.position), pt.value);
    std::printf("  factor %.6f\n", double(o->ple_StretchFactor));
    ASSERT_GE(points_.size(), 2u);
    EXPECT_EQ(points_.front().position, 44100);
    EXPECT_NEAR(points_.front().value, StretchRatioToCurveValue(0.5), 1e-9);
    EXPECT_EQ(points_.back().position, 88200);
    EXPECT_NEAR(o->ple_StretchFactor, 88200.0 / 132300.0, 1e-6);
}
} // namespace
} // namespace halmora::model::test

namespace halmora::model::test
{
namespace
{
TEST_F(ObjectTempoTest, OrdinaryMarkersKeepTheirQuarterOnlyWithTheOption)
{
    MarkerListEntry* m = CreateMarkerListEntry();
    m->mle_Position = 88200;
    InsertMarkerSorted(p_, m, 0);
    UpdateObjectBeatPositions(p_, nullptr, 0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(m->mle_QuarterPosition, 4.0);
    p_->pi_Tempo = 60.0;
    UpdateTempoMap(p_, TM_KEEP_MUSICAL, nullptr);
    EXPECT_EQ(m->mle_Position, 88200);
    SetOptionWordValue(6, FLAGS6_MARKERS_KEEP_MUSICAL);
    UpdateTempoMap(p_, TM_KEEP_MUSICAL, nullptr);
    EXPECT_EQ(m->mle_Position, 176400);
    EXPECT_EQ(GetMarkerCount(p_, 0), 1);
}
} // namespace
} // namespace halmora::model::test
