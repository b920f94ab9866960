#include "metering/VisuAnalyzer.h"
#include "metering/VisuDataEngine.h"
#include "platform/testing/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Counts allocations of the calling thread while it is armed: feeds must not allocate.
namespace visu_data_engine_test
{
thread_local bool t_countAllocations = false;
thread_local int64_t t_allocations = 0;
void CountAllocation()
{
    if (t_countAllocations)
        ++t_allocations;
}
} // namespace visu_data_engine_test
HALMORA_COUNTING_ALLOCATOR(visu_data_engine_test::CountAllocation)

namespace halmora
{
namespace
{
// Collects what the engine delivers. Registered analysers belong to their engine.
class CollectingAnalyzer : public VisuAnalyzer
{
public:
    CollectingAnalyzer(CVisuDataEngine* engine, int32_t frames, int32_t channels) : VisuAnalyzer(engine)
    {
        Configure(VISU_ANA_CONTINUOUS, frames, channels);
    }
    bool Analyze() override
    {
        const int32_t n = ReadBlock();
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channelCount; ++c)
                received.push_back(block.data[c][i]);
        return n > 0;
    }
    bool Prepare(uint32_t how) override
    {
        ++prepares;
        if (how & 1)
            received.clear();
        return true;
    }
    std::vector<float> received;
    int32_t prepares = 0;
};

std::vector<float> Ramp(int32_t frames, int32_t channels, int64_t from = 0)
{
    std::vector<float> v;
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            v.push_back(static_cast<float>((from + i) * 10 + c) / 1e7f);
    return v;
}

int32_t FeedFloat(CVisuDataEngine& e, const std::vector<float>& v, int32_t channels, int32_t blockFrames,
                  int64_t position = 0)
{
    return e.Feed(false, false, v.data(), kVisuFormatFloat, channels, blockFrames, 0,
                  static_cast<int32_t>(v.size()) / channels, 0, position);
}

TEST(VisuDataEngine, FeedAppliesANewFormatOnlyThroughRefresh)
{
    CVisuDataEngine e(2);
    EXPECT_EQ(e.SetRingFormat(88200, 2), kVisuMinRingFrames * 2 * 4); // the minimum length
    const std::vector<float> block = Ramp(32768, 2);
    EXPECT_EQ(FeedFloat(e, block, 2, 32768), 0); // needs 8 x 32768 frames
    EXPECT_EQ(FeedFloat(e, block, 2, 32768), 0); // still pending
    EXPECT_EQ(e.RingFrames(), kVisuMinRingFrames);
    e.Refresh();
    EXPECT_EQ(e.RingFrames(), 8 * 32768);
    EXPECT_EQ(FeedFloat(e, block, 2, 32768), 32768);
    // Another channel count: pending again, and the channel names follow.
    const std::vector<float> six = Ramp(1024, 6);
    EXPECT_EQ(FeedFloat(e, six, 6, 1024), 0);
    e.Refresh();
    EXPECT_EQ(e.Channels(), 6);
    EXPECT_EQ(e.GetChannelNameCount(), 6);
    EXPECT_EQ(FeedFloat(e, six, 6, 1024), 1024);
}

TEST(VisuDataEngine, SampleFormatsGiveTheSameFloats)
{
    const std::vector<double> values = {0.5, -0.25, 0.999, -1.0};
    std::vector<int16_t> s16;
    std::vector<uint8_t> s24;
    std::vector<int32_t> s32;
    std::vector<float> f32;
    for (const double v : values)
    {
        s16.push_back(static_cast<int16_t>(std::max(-32768.0, std::round(v * 32768.0 - (v > 0 ? 1 : 0)))));
        const auto i24 = static_cast<int32_t>(std::max(-8388608.0, std::round(v * 8388608.0 - (v > 0 ? 1 : 0))));
        s24.push_back(static_cast<uint8_t>(i24 & 0xFF));
        s24.push_back(static_cast<uint8_t>((i24 >> 8) & 0xFF));
        s24.push_back(static_cast<uint8_t>((i24 >> 16) & 0xFF));
        s32.push_back(static_cast<int32_t>(std::max(-2147483648.0, std::round(v * 2147483648.0 - (v > 0 ? 1 : 0)))));
        f32.push_back(static_cast<float>(v));
    }
    struct Case
    {
        int32_t format;
        const void* data;
        double tolerance;
    };
    for (const Case c : {Case{kVisuFormat16, s16.data(), 1.0 / 16384}, Case{kVisuFormat24Packed, s24.data(), 1e-6},
                         Case{kVisuFormat32, s32.data(), 1e-7}, Case{kVisuFormatFloat, f32.data(), 1e-7},
                         Case{-1, f32.data(), -1.0}})
    {
        SCOPED_TRACE(c.format);
        CVisuDataEngine e(2);
        e.SetRingFormat(0, 1);
        auto& a = *new CollectingAnalyzer(&e, 16, 1);
        ASSERT_NE(e.RegisterAnalyzer(&a, 0), 0);
        ASSERT_GT(e.Feed(false, false, c.data, c.format, 1, 4, 0, 4, 0, 0), 0);
        ASSERT_GT(e.Feed(false, false, c.data, c.format, 1, 4, 0, 4, 0, 0), 0); // the newest frame waits
        a.Analyze();
        ASSERT_GE(a.received.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a.received[i], c.tolerance < 0 ? 0.0 : values[i], std::max(c.tolerance, 0.0));
    }
}

int64_t g_testClock = 0;
int64_t TestClock() { return g_testClock; }

TEST(VisuDataEngine, PlaybackDeliversUpToThePlayClock)
{
    CVisuDataEngine e(1);
    e.SetClockSource(&TestClock);
    e.SetRingFormat(0, 2);
    auto& a = *new CollectingAnalyzer(&e, 20000, 2);
    e.RegisterAnalyzer(&a, 0);
    for (int32_t b = 0; b < 10; ++b)
        ASSERT_EQ(FeedFloat(e, Ramp(1000, 2, b * 1000), 2, 1000, 5000 + b * 1000), 1000);
    EXPECT_EQ(e.GetStartReference(), 5000);
    g_testClock = 6500; // the clock at the second block
    a.Analyze();
    EXPECT_EQ(a.received.size(), 1500u * 2);
    EXPECT_TRUE(a.flags & VISU_ANA_AT_LIMIT);
    g_testClock = 0; // stopped: nothing more
    a.received.clear();
    a.Analyze();
    EXPECT_TRUE(a.received.empty());
    // Unclocked, it reads up to what was written.
    e.SetUnclocked(true, false);
    a.Analyze();
    EXPECT_EQ(a.received.size(), (9999u - 1500u) * 2);
}

TEST(VisuDataEngine, ReadersOverlapAndCatchUpAfterFallingARingBehind)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 1);
    auto& slow = *new CollectingAnalyzer(&e, 1000, 1);
    e.RegisterAnalyzer(&slow, 0);
    auto& overlapping = *new CollectingAnalyzer(&e, 1000, 1);
    const int32_t id = e.RegisterAnalyzer(&overlapping, 80);
    EXPECT_EQ(e.FindReader(id)->overlapPercent, 80);
    for (int32_t b = 0; b < 10; ++b)
        FeedFloat(e, Ramp(16384, 1, int64_t{b} * 16384), 1, 16384);
    // 163840 frames into a ring of 131072: the slow reader resumes at the oldest frames held
    // that the next feed block (an eighth of the ring at most) does not overwrite.
    slow.Analyze();
    EXPECT_FLOAT_EQ(slow.received.front(), static_cast<float>((163840 - 131072 + 16384) * 10) / 1e7f);
    // Overlap 80 behaves as 75: each block starts 750 frames before the end of the previous one.
    overlapping.Analyze();
    overlapping.Analyze();
    EXPECT_EQ(e.FindReader(id)->overlapPercent, 75);
    ASSERT_EQ(overlapping.received.size(), 2000u);
    EXPECT_FLOAT_EQ(overlapping.received[1000], overlapping.received[250]);
}

TEST(VisuDataEngine, DeliveryAdaptsTheChannelCount)
{
    struct Case
    {
        int32_t ring;
        int32_t block;
    };
    for (const Case c : {Case{1, 2}, Case{2, 4}, Case{6, 2}})
    {
        SCOPED_TRACE(c.ring);
        CVisuDataEngine e(2);
        e.SetRingFormat(0, c.ring);
        auto& a = *new CollectingAnalyzer(&e, 8, c.block);
        e.RegisterAnalyzer(&a, 0);
        FeedFloat(e, Ramp(8, c.ring), c.ring, 8);
        a.Analyze();
        ASSERT_EQ(a.received.size(), static_cast<size_t>(7 * c.block));
        for (int32_t f = 0; f < 7; ++f)
            for (int32_t ch = 0; ch < c.block; ++ch)
            {
                const float expected = ch < c.ring        ? static_cast<float>(f * 10 + ch) / 1e7f
                                       : c.ring == 1 ? static_cast<float>(f * 10) / 1e7f
                                                     : 0.0f;
                EXPECT_FLOAT_EQ(a.received[static_cast<size_t>(f * c.block + ch)], expected);
            }
    }
}

TEST(VisuDataEngine, RegistrationAndParking)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto* a = new CollectingAnalyzer(&e, 8, 2);
    auto* b = new CollectingAnalyzer(&e, 8, 2);
    const int32_t idA = e.RegisterAnalyzer(a, 0);
    EXPECT_EQ(e.RegisterAnalyzer(a, 0), 0);
    const int32_t idB = e.RegisterAnalyzer(b, 0);
    EXPECT_EQ(idB, idA + 1);
    delete e.UnregisterAnalyzer(idA);
    auto* c = new CollectingAnalyzer(&e, 8, 2);
    EXPECT_EQ(e.RegisterAnalyzer(c, 0), idB + 1);

    // A parked analyser keeps its state over a reset unless the reset unparks it.
    ASSERT_TRUE(e.ParkAnalyzer(11, idB));
    EXPECT_FALSE(e.ParkAnalyzer(11, idB));
    e.ResetRing(false);
    EXPECT_TRUE(b->flags & VISU_ANA_PARKED);
    EXPECT_EQ(b->prepares, 1);
    FeedFloat(e, Ramp(8, 2), 2, 8);
    e.Refresh(); // parked analysers go on reading
    EXPECT_FALSE(b->received.empty());
    e.ResetRing(false);
    EXPECT_FALSE(b->received.empty()); // not cleared
    int32_t id = 0;
    EXPECT_EQ(e.UnparkAnalyzer(11, &id), b);
    EXPECT_EQ(id, idB);
    EXPECT_EQ(e.UnparkAnalyzer(11, &id), nullptr);
    e.ResetRing(false);
    EXPECT_TRUE(b->received.empty());
}

TEST(VisuDataEngine, ResetsAskedForByAFeedWaitForRefresh)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    const std::vector<float> block = Ramp(64, 2);
    ASSERT_EQ(FeedFloat(e, block, 2, 64), 64);
    // A new latency offset resets the ring; the feed leaves that to the main thread.
    EXPECT_EQ(e.Feed(false, false, block.data(), kVisuFormatFloat, 2, 64, 0, 64, 32, 0), 0);
    EXPECT_EQ(e.Feed(false, false, block.data(), kVisuFormatFloat, 2, 64, 0, 64, 32, 0), 0);
    e.Refresh();
    EXPECT_EQ(e.Feed(false, false, block.data(), kVisuFormatFloat, 2, 64, 0, 64, 32, 0), 64);
    // A block that does not fit its own length writes nothing.
    EXPECT_EQ(e.Feed(false, false, block.data(), kVisuFormatFloat, 2, 64, 10, 64, 32, 0), 0);
}

TEST(VisuDataEngine, FeedsAllocateNothing)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 8);
    const std::vector<float> block = Ramp(512, 8);
    EXPECT_EQ(e.GetScratchBuffer(8, 512), nullptr); // grown by Refresh, not here
    using visu_data_engine_test::t_allocations;
    using visu_data_engine_test::t_countAllocations;
    t_allocations = 0;
    t_countAllocations = true;
    for (int32_t i = 0; i < 100; ++i)
        FeedFloat(e, block, 8, 512);
    e.GetScratchBuffer(16, 4096);
    t_countAllocations = false;
    if (HALMORA_COUNTING_ALLOCATOR_ACTIVE)
        EXPECT_EQ(t_allocations, 0);
    e.Refresh();
    EXPECT_NE(e.GetScratchBuffer(16, 4096), nullptr);
}

TEST(VisuDataEngine, FormatChangesWhileAnotherThreadFeeds)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& a = *new CollectingAnalyzer(&e, 4096, 2);
    e.RegisterAnalyzer(&a, 0);
    std::atomic<bool> stop{false};
    std::thread feeder(
        [&]
        {
            const std::vector<float> two = Ramp(256, 2);
            const std::vector<float> four = Ramp(256, 4);
            // At a device's pace: the reader keeps up, so only the format changes meet.
            for (int32_t i = 0; !stop.load(); ++i)
            {
                if (i % 64 < 32)
                    FeedFloat(e, two, 2, 256);
                else
                    FeedFloat(e, four, 4, 256);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    for (int32_t i = 0; i < 200; ++i)
    {
        e.Refresh();
        while (a.Analyze())
            a.received.clear();
        if (i % 50 == 0)
            e.SetRingFormat(0, 2);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop.store(true);
    feeder.join();
    SUCCEED();
}

// A main thread that stalls lets the writer overtake its readers: they resume at a distance
// from the writer and never receive frames that were overwritten while they copied (checked
// under the thread sanitizer).
TEST(VisuDataEngine, AStalledReaderNeverReadsWhatIsBeingWritten)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& a = *new CollectingAnalyzer(&e, 4096, 2);
    e.RegisterAnalyzer(&a, 0);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> fed{0};
    std::thread feeder(
        [&]
        {
            // About 20 times a device's pace, the value of each frame its number.
            int64_t n = 0;
            while (!stop.load())
            {
                const std::vector<float> block = Ramp(1024, 2, n);
                n += 1024;
                fed += FeedFloat(e, block, 2, 1024);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    int64_t received = 0;
    bool ordered = true;
    float previous = -1.0f;
    // Short and long stalls: the long ones fall more than a ring behind.
    for (const int32_t stall : {10, 180, 10, 180})
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        e.Refresh();
        while (a.Analyze())
        {
            for (size_t i = 0; i < a.received.size(); i += 2)
            {
                ordered = ordered && a.received[i] > previous;
                previous = a.received[i];
            }
            received += static_cast<int64_t>(a.received.size()) / 2;
            a.received.clear();
        }
    }
    stop.store(true);
    feeder.join();
    EXPECT_TRUE(ordered) << "frames only move forward";
    EXPECT_GT(received, 0);
    EXPECT_LT(received, fed.load()) << "the overtaken frames are skipped";
}
} // namespace
} // namespace halmora

#include "metering/VisuAnalLoudness.h"

namespace halmora
{
namespace
{
TEST(VisuDataEngine, LoudnessMeterReadsWhatTheRecordUnitFeeds)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& meter = *new VisuAnalLoudness(&e);
    meter.SetRmsRate(48000);
    meter.SetLoudnessFormat(VISU_ANA_CONTINUOUS, 4800, 2, false);
    ASSERT_NE(e.RegisterAnalyzer(&meter, 0), 0);
    const double a = std::pow(10.0, -23.0 / 20.0);
    std::vector<float> block;
    for (int32_t i = 0; i < 48000 * 4; ++i)
    {
        const auto v = static_cast<float>(a * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        block.push_back(v);
        block.push_back(v);
        if (block.size() == 2 * 4096)
        {
            ASSERT_EQ(FeedFloat(e, block, 2, 4096), 4096);
            block.clear();
            meter.Analyze();
        }
    }
    EXPECT_NEAR(PowerToLufs(meter.results.momentary), -23.0, 0.1);
    EXPECT_NEAR(PowerToLufs(meter.results.integrated), -23.0, 0.1);
}
} // namespace
} // namespace halmora
