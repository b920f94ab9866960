// The tempo map: lookups, the segment formula, the rebuild, the published copies and the
// project's view for the time units.
#include "model/tempo/TempoMap.h"
#include "StoreFixture.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "model/seams/ArrangerServices.h"
#include "model/projects/MarkerOrder.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace halmora::model::test
{
namespace
{
constexpr int64_t kSecond = 44100;

class TempoMapTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        p_ = MakeProjekt(PI_KIND_ZEZ);
        p_->pi_SampleRate = 44100;
        p_->pi_Tempo = 120.0;
        p_->pi_Numerator = 4;
        p_->pi_Denominator = 4;
        p_->pi_TicksPerBeat = 384;
    }
    void TearDown() override
    {
        FreeTempoMapCopies(p_);
        FreeMarkerList(&p_->pi_Markers[0], &p_->pi_MarkerCount[0]);
        StoreFixture::TearDown();
    }

    MarkerListEntry* AddTempoMarker(int64_t position, double tempo, DWORD tempoFlags = 0, int32_t n = 4,
                                    int32_t d = 4)
    {
        MarkerListEntry* m = CreateMarkerListEntry();
        m->mle_Position = position;
        m->mle_Tempo = tempo;
        m->mle_Flags = MLE_FLAG_TEMPO;
        m->mle_TempoFlags = tempoFlags;
        m->mle_Numerator = n;
        m->mle_Denominator = d;
        InsertMarkerSorted(p_, m, 0);
        return m;
    }

    ProjektInfo* p_ = nullptr;
};

TEST_F(TempoMapTest, ConstantTempoConvertsBothWays)
{
    UpdateTempoMap(p_, 0, nullptr);
    EXPECT_DOUBLE_EQ(TempoMapSamplesToBars(p_, 88200), 1.0);
    EXPECT_DOUBLE_EQ(TempoMapSamplesToQuarters(p_, 88200), 4.0);
    EXPECT_DOUBLE_EQ(TempoMapQuartersToSamples(p_, 4.0), 88200);
    EXPECT_EQ(FindTempoMarkerAt(p_, 88200), &p_->pi_BaseTempo);
    EXPECT_EQ(GetNextTempoMarker(p_, 0, nullptr), nullptr);
}

TEST_F(TempoMapTest, MarkerGovernsItsOwnPositionThroughPlusOne)
{
    MarkerListEntry* m = AddTempoMarker(88200, 60.0);
    UpdateTempoMap(p_, 0, nullptr);
    EXPECT_EQ(FindTempoMarkerAt(p_, 88200 + 1), m);
    EXPECT_EQ(FindTempoMarkerAt(p_, 88200), &p_->pi_BaseTempo);
    EXPECT_DOUBLE_EQ(GetTempoAt(p_, 88200, nullptr), 60.0);
    EXPECT_DOUBLE_EQ(GetTempoAt(p_, 88199, nullptr), 120.0);
    EXPECT_DOUBLE_EQ(m->mle_BarPosition, 1.0);
    EXPECT_DOUBLE_EQ(m->mle_QuarterPosition, 4.0);
    EXPECT_EQ(p_->pi_BaseTempo.mle_SegmentEnd, 88200);
    // One quarter at 60 BPM after the marker is a second.
    EXPECT_DOUBLE_EQ(TempoMapSamplesToQuarters(p_, 88200 + kSecond), 5.0);
    EXPECT_DOUBLE_EQ(TempoMapQuartersToSamples(p_, 5.0), 88200 + kSecond);
    EXPECT_EQ(GetNextTempoMarker(p_, 0, nullptr), m);
    EXPECT_EQ(GetNextTempoMarker(p_, 0, m), nullptr);
}

TEST_F(TempoMapTest, IgnoreAllMarkersAnswersTheBaseEntryAndPublishesItAlone)
{
    AddTempoMarker(88200, 60.0);
    AddTempoMarker(176400, 90.0);
    p_->pi_Flags2 |= PI_F2_IGNORE_TEMPO_MARKERS;
    UpdateTempoMap(p_, 0, nullptr);
    EXPECT_EQ(FindTempoMarkerAt(p_, 1000000), &p_->pi_BaseTempo);
    EXPECT_EQ(GetNextTempoMarker(p_, 0, nullptr), nullptr);
    EXPECT_DOUBLE_EQ(TempoMapSamplesToQuarters(p_, 176400 + kSecond), 10.0);
    PublishedTempoMap copy = AcquirePublishedTempoMap(p_, 1);
    ASSERT_NE(copy.first, nullptr);
    EXPECT_EQ(copy.count, 1);
    EXPECT_DOUBLE_EQ(copy.first->mle_Tempo, 120.0);
}

TEST_F(TempoMapTest, RampSlopeAndInverseOnTheFallingRoot)
{
    MarkerListEntry* a = AddTempoMarker(kSecond, 120.0);
    MarkerListEntry* b = AddTempoMarker(11 * kSecond, 60.0, MLE_TEMPO_INTERPOLATE);
    UpdateTempoMap(p_, 0, nullptr);
    EXPECT_NEAR(a->mle_Slope, -6.0, 1e-12);
    EXPECT_NEAR(GetTempoAt(p_, 6 * kSecond, nullptr), 90.0, 1e-9);
    // 10 s falling from 120 to 60 BPM: 15 quarters; plus the 2 quarters of the first second.
    EXPECT_NEAR(b->mle_QuarterPosition, 17.0, 1e-9);
    std::printf("ramp 120 -> 60 BPM over 10 s (44100 Hz):\n  second  tempo  quarters  back to samples\n");
    for (int64_t s = 1; s <= 11; s += 2)
    {
        const double q = TempoMapSamplesToQuarters(p_, double(s * kSecond));
        const double back = TempoMapQuartersToSamples(p_, q);
        std::printf("  %6lld  %5.1f  %8.4f  %.3f\n", static_cast<long long>(s), GetTempoAt(p_, s * kSecond, nullptr),
                    q, back);
        EXPECT_NEAR(back, double(s * kSecond), 1e-4);
    }
}

TEST_F(TempoMapTest, BeatMarkerOnItsPredecessorIsBypassed)
{
    AddTempoMarker(88200, 100.0);
    MarkerListEntry* beat = AddTempoMarker(88200, 100.0, MLE_TEMPO_BEAT_POSITION);
    beat->mle_BarPosition = 3.0;
    UpdateTempoMap(p_, 0, nullptr);
    EXPECT_TRUE(beat->mle_TempoFlags & MLE_TEMPO_BYPASS);
}

TEST_F(TempoMapTest, BeatMarkerDerivesTheTempoThatReachesItsBar)
{
    MarkerListEntry* beat = AddTempoMarker(4 * kSecond, 0.0, MLE_TEMPO_BEAT_POSITION);
    beat->mle_BarPosition = 1.0; // one 4/4 bar in 4 s is 60 BPM
    UpdateTempoMap(p_, 0, nullptr);
    EXPECT_FALSE(beat->mle_TempoFlags & MLE_TEMPO_BYPASS);
    EXPECT_NEAR(p_->pi_BaseTempo.mle_Tempo, 60.0, 1e-9);
    EXPECT_NEAR(beat->mle_QuarterPosition, 4.0, 1e-9);
}

TEST_F(TempoMapTest, SignatureMarkersLandOnBarLines)
{
    AddTempoMarker(kSecond, 90.0);
    // 3/4 from about bar 2.3 at 120 BPM before the tempo change.
    MarkerListEntry* sig = AddTempoMarker(170000, 0.0, MLE_TEMPO_ONLY_SIGNATURE, 3, 4);
    sig->mle_QuarterPosition = 9.0;
    UpdateTempoMap(p_, TM_KEEP_ALL, nullptr);
    std::printf("signature marker: position %lld, bar %.4f, quarter %.4f\n",
                static_cast<long long>(sig->mle_Position), sig->mle_BarPosition, sig->mle_QuarterPosition);
    EXPECT_DOUBLE_EQ(sig->mle_BarPosition, std::trunc(sig->mle_BarPosition));
    EXPECT_DOUBLE_EQ(std::fmod(sig->mle_QuarterPosition, 4.0), 0.0);
    EXPECT_NEAR(TempoMapQuartersToSamples(p_, sig->mle_QuarterPosition), double(sig->mle_Position), 0.5);
    EXPECT_DOUBLE_EQ(sig->mle_Tempo, 90.0); // signature-only markers carry the running tempo
}

TEST_F(TempoMapTest, TimeSignaturesAndBarBeatTick)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t n, d;
    };
    for (const Case& c : {Case{"7 / 8", true, 7, 8}, Case{"7 8", true, 7, 8}, Case{"3 / 5", false, 0, 0},
                          Case{"0 / 0", true, 4, 4}, Case{"x", false, 0, 0}})
    {
        int32_t n = 0, d = 0;
        EXPECT_EQ(ParseTimeSignature(c.text, &n, &d), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(n, c.n) << c.text;
            EXPECT_EQ(d, c.d) << c.text;
        }
    }
    MarkerListEntry m{};
    m.mle_Numerator = 4;
    m.mle_Denominator = 4;
    m.mle_BarPosition = 1.5;
    int32_t bar = 0, beat = 0, tick = -1;
    SplitBarBeatTick(&m, &bar, &beat, &tick, 384);
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(beat, 3);
    EXPECT_EQ(tick, 0);
    SplitBarBeatTick(nullptr, &bar, &beat, &tick, 384);
    EXPECT_EQ(bar, 0);
    EXPECT_EQ(beat, 0);
}

TEST_F(TempoMapTest, TimeUnitsFollowTheTempoChange)
{
    AddTempoMarker(88200, 60.0);
    UpdateTempoMap(p_, 0, nullptr);
    ProjektTimeView view(p_);
    char text[kTimeTextSize];
    // Bar 2 starts at the marker; a quarter at 60 BPM later is beat 2.
    FormatMusicalTime(view.Get(), 88200 + kSecond, text, sizeof text, false, 0, false, false);
    EXPECT_STREQ(text, "002:02:000");
    EXPECT_EQ(ParseMusicalTime(view.Get(), "002:02:000", false, 0), 88200 + kSecond);
    // Without the map the same position would read bar 2 beat 3.
    TimeProject plain;
    FormatMusicalTime(&plain, 88200 + kSecond, text, sizeof text, false, 0, false, false);
    EXPECT_STREQ(text, "002:03:000");
}

TEST_F(TempoMapTest, CanPlaceKeepsMarkerOrder)
{
    MarkerListEntry* a = AddTempoMarker(1000, 100.0);
    MarkerListEntry* b = AddTempoMarker(2000, 110.0);
    AddTempoMarker(3000, 120.0);
    EXPECT_EQ(CanPlaceTempoMarkerAt(p_, b, 2500), 1);
    EXPECT_EQ(CanPlaceTempoMarkerAt(p_, b, 3000), 0);
    EXPECT_EQ(CanPlaceTempoMarkerAt(p_, b, 1000), 0);
    a->mle_TempoFlags |= MLE_TEMPO_BYPASS;
    EXPECT_EQ(CanPlaceTempoMarkerAt(p_, b, 500), 1);
    EXPECT_EQ(CanPlaceTempoMarkerAt(p_, nullptr, 500), 0);
}

// A writer republishes maps whose every entry carries the same stamp while readers check that
// each copy they take is whole: one stamp throughout and the expected length.
TEST_F(TempoMapTest, ReadersNeverSeeAHalfWrittenCopy)
{
    constexpr int32_t kMarkers = 6;
    for (int32_t i = 0; i < kMarkers; ++i)
        AddTempoMarker((i + 1) * kSecond, 100.0);
    UpdateTempoMap(p_, TM_PUBLISH_ONLY, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> torn{0};
    auto reader = [&](int32_t slot) {
        while (!stop.load(std::memory_order_relaxed))
        {
            PublishedTempoMap map = AcquirePublishedTempoMap(p_, slot);
            if (!map.first || map.count != kMarkers + 1)
            {
                torn.fetch_add(1);
                continue;
            }
            const double stamp = map.first->mle_Further;
            int32_t seen = 0;
            for (auto* m = map.first; m; m = static_cast<const MarkerListEntry*>(GetSucc(m)), ++seen)
                if (double(m->mle_Further) != stamp)
                    torn.fetch_add(1);
            if (seen != kMarkers + 1)
                torn.fetch_add(1);
        }
    };
    std::thread r1(reader, 1), r2(reader, 33);
    for (int64_t round = 1; round <= 300; ++round)
    {
        p_->pi_BaseTempo.mle_Further = round; // base entry is rebuilt: stamp markers only
        for (MarkerListEntry* m = GetFirstMarker(p_, 0); m; m = static_cast<MarkerListEntry*>(GetSucc(m)))
            m->mle_Further = round;
        UpdateTempoMap(p_, TM_PUBLISH_ONLY, nullptr);
    }
    stop = true;
    r1.join();
    r2.join();
    EXPECT_EQ(torn.load(), 0);
}
} // namespace
} // namespace halmora::model::test

namespace halmora::model::test
{
namespace
{
TEST_F(TempoMapTest, SetupTakesTheGoverningSignatureAndTempo)
{
    MarkerListEntry* ramp = AddTempoMarker(4 * kSecond, 60.0, MLE_TEMPO_INTERPOLATE);
    AddTempoMarker(kSecond, 120.0, MLE_TEMPO_AND_SIGNATURE, 3, 4);
    UpdateTempoMap(p_, 0, nullptr);
    MarkerListEntry* m = CreateMarkerListEntry();
    m->mle_Position = 2 * kSecond;
    InsertMarkerSorted(p_, m, 0);
    SetupTempoMarker(p_, m, 0, false);
    EXPECT_EQ(m->mle_Numerator, 3);
    EXPECT_TRUE(m->mle_TempoFlags & MLE_TEMPO_INTERPOLATE) << "the next marker ramps";
    EXPECT_NEAR(m->mle_Tempo, 100.0, 1e-9); // a third of the way from 120 to 60
    EXPECT_TRUE(m->mle_Flags & MLE_FLAG_TEMPO);
    SetupTempoMarker(p_, m, TM_SETUP_ONLY_SIGNATURE, false);
    EXPECT_EQ(m->mle_TempoFlags & (MLE_TEMPO_ONLY_SIGNATURE | MLE_TEMPO_BEAT_POSITION), MLE_TEMPO_ONLY_SIGNATURE);
    (void)ramp;
}
} // namespace
} // namespace halmora::model::test
