// The loudness meter's display histories (rings shared by copies of a results record, sized by
// the history mode, gaps at a reset) and the hand-over of calculated loudness to the open
// loudness meter.
#include "LoudnessSignals.h"
#include "metering/LoudnessHandOver.h"
#include "metering/VisuAnalLoudness.h"
#include "metering/VisuViews.h"

#include "devices/DeviceOptions.h"
#include "playback/PlayState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace halmora
{
namespace
{
std::vector<std::vector<float>> Planar(const std::vector<float>& frames, int32_t channels)
{
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    for (size_t i = 0; i < frames.size(); ++i)
        out[i % static_cast<size_t>(channels)].push_back(frames[i]);
    return out;
}

// Feeds `seconds` of a stereo 1 kHz sine at −23 dBFS (−23 LUFS) in 100 ms blocks.
void FeedTone(VisuAnalLoudness& a, double seconds, double dbfs = -23.0)
{
    const int32_t rate = 48000;
    auto planar = Planar(loudnesstest::SineSequence(rate, {{seconds, dbfs}}, {0.0, 0.0}), 2);
    const int32_t block = rate / 10;
    for (size_t at = 0; at + static_cast<size_t>(block) <= planar[0].size(); at += static_cast<size_t>(block))
    {
        float* pointers[2] = {planar[0].data() + at, planar[1].data() + at};
        a.ProcessBlock(pointers, a.results, block, 2);
    }
}

VisuAnalLoudness& Analyser(VisuAnalLoudness& a, int32_t historyMode)
{
    LoudnessAnalyzerParas p;
    p.historyMode = historyMode;
    a.SetLoudnessParams(&p);
    a.SetRmsRate(48000);
    a.SetLoudnessFormat(0, 4800, 2, false);
    return a;
}

TEST(LoudnessHistories, RingsFollowTheModeAndAreSharedByCopies)
{
    VisuAnalLoudness a;
    Analyser(a, 4);
    ASSERT_EQ(a.results.histories.size(), 2u); // momentary and short-term
    // A minute of 30 ms refreshes, less 3 %.
    EXPECT_EQ(a.results.histories[0].Capacity(), 1940);
    EXPECT_EQ(a.results.histories[1].Capacity(), 1940);

    FeedTone(a, 5.0);
    const SharedRing<float>& m = a.results.histories[0];
    const SharedRing<float>& s = a.results.histories[1];
    EXPECT_EQ(m.WritePosition(), 50) << "one value per measured block";
    // On the relative scale the target (−23 LUFS) shows as 1.0.
    EXPECT_NEAR(m.At(m.WritePosition()), 1.0f, 0.02f);
    EXPECT_NEAR(s.At(s.WritePosition()), 1.0f, 0.02f);

    // A copy (the view's) sees the values written after it was taken, until it is resized.
    LoudnessResults view = a.results;
    FeedTone(a, 0.1, -33.0);
    EXPECT_TRUE(view.histories[0].SharesBufferWith(a.results.histories[0]));
    EXPECT_EQ(view.histories[0].At(51), a.results.histories[0].At(51));
    EXPECT_GT(view.histories[0].At(51), 0.0f);

    // Paused: no history values.
    a.SetFrozen(true);
    FeedTone(a, 0.5);
    EXPECT_EQ(m.WritePosition(), 51);
    a.SetFrozen(false);

    // A full reset leaves a gap of two zeros.
    a.Prepare(1);
    EXPECT_EQ(m.WritePosition(), 53);
    EXPECT_EQ(m.At(52), 0.0f);
    EXPECT_EQ(m.At(53), 0.0f);

    // Clearing zeros the shared buffer: the copy sees it.
    EXPECT_TRUE(a.ClearHistories());
    EXPECT_EQ(view.histories[0].At(10), 0.0f);
    EXPECT_EQ(a.results.histories[0].WritePosition(), 0);
}

TEST(LoudnessHistories, ModesOfOneRing)
{
    struct Case
    {
        int32_t mode;
        size_t rings;
        bool written;
    };
    // Without histories (−1) the one ring has no room.
    for (const Case c : {Case{0, 1, true}, Case{1, 1, true}, Case{2, 1, true}, Case{3, 1, true}, Case{-1, 1, false}})
    {
        VisuAnalLoudness a;
        Analyser(a, c.mode);
        EXPECT_EQ(a.results.histories.size(), c.rings) << "mode " << c.mode;
        FeedTone(a, 3.5);
        if (!c.written)
        {
            EXPECT_EQ(a.results.histories[0].Capacity(), 0);
            continue;
        }
        const SharedRing<float>& r = a.results.histories[0];
        EXPECT_EQ(r.WritePosition(), 35) << "mode " << c.mode;
        // Momentary, short-term and integrated read the target; the range is stored as is
        // (0 LU of a steady tone is 1.0 or a tenth above it).
        EXPECT_NEAR(r.At(35), 1.0f, c.mode == 3 ? 0.02f : 0.03f) << "mode " << c.mode;
    }
}

// A view of the playback engine that counts its repaints.
struct CountingView : VisuPainter
{
    int32_t MeterKind() const override { return kMeterLoudness; }
    uint32_t SettingsFlags() const override { return 0; }
    uint32_t ActivationStamp() const override { return 0; }
    int32_t SourceEngineIndex() const override { return 0; }
    bool RefreshTitle(bool) override { return true; }
    void Reset(bool, uint8_t) override {}
    bool Connect(CVisuDataEngine*, bool, int32_t, int32_t, uint32_t) override { return true; }
    bool Reinitialise(bool) override { return true; }
    bool LoadKind(int32_t) override { return true; }
    void Invalidate() override { ++*invalidated; }
    int32_t* invalidated = nullptr;
};

class LoudnessHandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCalculatedLoudness();
        word4_ = GetOptionWord(4);
        SetOptionBits(4, kFlags4LowLatencyMonitor, false);
        SetPlaying(0);
    }
    void TearDown() override
    {
        ResetCalculatedLoudness();
        SetOptionWord(4, word4_);
        SetPlaying(0);
    }

    // Blocks at −23 LUFS, silence and −33 LUFS (momentary), short-term 3 LU lower.
    static LoudnessResults Calculated()
    {
        LoudnessResults r;
        r.integrated = static_cast<float>(LufsToPower(-24.0));
        r.momentary = r.shortTerm = 0.5f;
        for (const double lufs : {-23.0, 0.0, -33.0})
        {
            LoudnessBlock b;
            b.momentary = lufs == 0.0 ? 0.0 : LufsToPower(lufs);
            b.shortTerm = lufs == 0.0 ? 0.0 : LufsToPower(lufs - 3.0);
            r.blocks.push_back(b);
        }
        return r;
    }

    uint32_t word4_ = 0;
};

TEST_F(LoudnessHandOverTest, AProtocolWithoutTheStreamHandsNothingOver)
{
    LoudnessProtocolList list;
    EXPECT_FALSE(HandOverProtocolToMeter(list, 0, 0));
    AddProtocolProject(list, "/tmp/a.wav");
    EXPECT_FALSE(HandOverProtocolToMeter(list, 0, 0));
    EXPECT_FALSE(HandOverProtocolToMeter(list, -1, 0));
    EXPECT_FALSE(HasPendingCalculatedLoudness());
    AddProtocolStream(list[0], LoudnessAnalyzerParas{}, Calculated());
    EXPECT_FALSE(HandOverProtocolToMeter(list, 0, 1));
    EXPECT_TRUE(HandOverProtocolToMeter(list, 0, 0));
    EXPECT_TRUE(HasPendingCalculatedLoudness());
}

TEST_F(LoudnessHandOverTest, TheViewGetsTheValuesAndHistoriesOnce)
{
    int32_t invalidated = 0;
    auto* view = new CountingView;
    view->invalidated = &invalidated;
    CVisuMain& engine = CVisuMain::Main(0);
    engine.AddPainter(view);
    EXPECT_TRUE(StoreCalculatedLoudness(Calculated(), LoudnessAnalyzerParas{}));
    EXPECT_EQ(invalidated, 1) << "the open meters are refreshed";
    engine.RemovePainter(view);
    engine.DeleteRemovedPainters();

    // The view's record shares its rings with the live analyser: those must stay untouched.
    VisuAnalLoudness live;
    Analyser(live, 4);
    FeedTone(live, 1.0);
    LoudnessResults shown = live.results;
    LoudnessAnalyzerParas paras;
    paras.historyMode = 4;
    ASSERT_TRUE(ShowCalculatedLoudness(&shown, &paras));
    EXPECT_FALSE(HasPendingCalculatedLoudness()) << "shown once, then the live meter takes over";
    EXPECT_FALSE(ShowCalculatedLoudness(&shown, &paras));

    EXPECT_EQ(shown.momentary, 0.0f);
    EXPECT_EQ(shown.shortTerm, 0.0f);
    EXPECT_EQ(shown.integrated, Calculated().integrated);
    ASSERT_EQ(shown.histories.size(), 2u);
    const std::vector<float> m = shown.histories[0].Values();
    const std::vector<float> s = shown.histories[1].Values();
    ASSERT_EQ(m.size(), 3u);
    ASSERT_EQ(s.size(), 3u);
    // Oldest first, the last block newest; silence shows 0.
    EXPECT_NEAR(m[0], 1.0f, 1e-5f);
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_NEAR(m[2], std::pow(10.0f, -10.0f / 20.0f), 1e-5f);
    EXPECT_NEAR(s[0], std::pow(10.0f, -3.0f / 20.0f), 1e-5f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(shown.histories[0].At(shown.histories[0].WritePosition()), m[2]);
    EXPECT_EQ(live.results.histories[0].Capacity(), 1940);
    EXPECT_NEAR(live.results.histories[0].At(10), 1.0f, 0.02f);
}

TEST_F(LoudnessHandOverTest, ScalesAndRingCounts)
{
    struct Case
    {
        int32_t mode;
        bool absolute;
        size_t ringsBefore;
        size_t ringsAfter;
        float first; // the first value of ring 0
    };
    const float absolute = std::pow(10.0f, -23.0f / 20.0f);
    for (const Case c : {Case{0, false, 2, 1, 1.0f}, Case{0, true, 0, 1, absolute}, Case{1, false, 0, 1, 0.707946f},
                         Case{4, true, 1, 2, absolute}, Case{2, false, 1, 1, 0.0f}, Case{3, false, 3, 3, 0.0f}})
    {
        StoreCalculatedLoudness(Calculated(), LoudnessAnalyzerParas{});
        LoudnessResults view;
        view.histories.resize(c.ringsBefore);
        LoudnessAnalyzerParas paras;
        paras.historyMode = c.mode;
        paras.isAbsolutScale = c.absolute;
        ASSERT_TRUE(ApplyCalculatedLoudnessToDisplay(&view, &paras));
        ASSERT_EQ(view.histories.size(), c.ringsAfter) << "mode " << c.mode;
        EXPECT_NEAR(view.histories[0].Values()[0], c.first, 1e-5f) << "mode " << c.mode;
    }
    LoudnessAnalyzerParas paras;
    EXPECT_FALSE(ApplyCalculatedLoudnessToDisplay(nullptr, &paras));
}

TEST_F(LoudnessHandOverTest, LowLatencyMonitoringKeepsTheValuesUntilPlaybackStarts)
{
    SetOptionBits(4, kFlags4LowLatencyMonitor, true);
    StoreCalculatedLoudness(Calculated(), LoudnessAnalyzerParas{});
    LoudnessAnalyzerParas paras;
    LoudnessResults view;
    EXPECT_TRUE(ShowCalculatedLoudness(&view, &paras));
    view = LoudnessResults{};
    EXPECT_TRUE(ShowCalculatedLoudness(&view, &paras)) << "every paint shows them again";
    EXPECT_EQ(view.integrated, Calculated().integrated);
    SetPlaying(1);
    EXPECT_FALSE(ConsumeCalculatedLoudness());
    EXPECT_FALSE(HasPendingCalculatedLoudness());
}
} // namespace
} // namespace halmora
