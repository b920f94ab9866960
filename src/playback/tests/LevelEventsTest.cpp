#include "playback/LevelEvents.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

TEST(LevelEvents, ChunkLengths)
{
    EXPECT_EQ(LevelChunkFrames(64), 64);
    EXPECT_EQ(LevelChunkFrames(1024), 102); // ten chunks and a short last one
    EXPECT_EQ(LevelChunkFrames(2048), 128); // sixteen chunks
    EXPECT_EQ(LevelChunkFrames(150), 150);
}

TEST(LevelEvents, MeasuresChunksAndStampsForward)
{
    LevelEventRing ring(64);
    std::vector<float> block(2 * 1024, 0.0f);
    block[2 * 500] = 0.5f;     // left peak in chunk 4 (408..509)
    block[2 * 1020 + 1] = 1.0f; // right full scale in the short last chunk
    LevelMeasure m;
    m.queue = &ring;
    m.clockPosition = 10000;
    m.positionOffset = -256; // display delay: stamps later
    m.meterId = 3;
    float left = 0.0f, right = 0.0f;
    EXPECT_EQ(MeasureAndQueueLevels(m, block.data(), 0, 1024, &left, &right), 1020);
    EXPECT_EQ(left, 16384.0f);
    EXPECT_EQ(right, 32768.0f);
    std::vector<LevelEvent> events;
    LevelEvent e;
    while (ring.Pop(&e))
        events.push_back(e);
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[0].position, 10256 + 102);
    EXPECT_EQ(events[4].left, 16384);
    EXPECT_EQ(events[10].right, 32768);
    EXPECT_EQ(events[10].meterId, 3);

    // Backwards play still moves the stamp forward; a bounce queues nothing.
    m.playFactor = -2.0f;
    MeasureAndQueueLevels(m, block.data(), 0, 1024, &left, &right);
    ASSERT_TRUE(ring.Pop(&e));
    EXPECT_EQ(e.position, 10256 + 51);
    while (ring.Pop(&e))
    {
    }
    m.bouncing = true;
    MeasureAndQueueLevels(m, block.data(), 0, 1024, &left, &right);
    EXPECT_FALSE(ring.Pop(&e));
}

// An output's meter (the complement of its number, all high bits set) is stereo over the whole
// block; only a track id with the extra-channel marks measures one channel.
TEST(LevelEvents, OutputMetersAreStereoExtraChannelMetersMono)
{
    std::vector<float> block(2 * 1024, 0.0f);
    block[2 * 1000] = 0.25f;    // left, in the block's second half
    block[2 * 1000 + 1] = 0.5f; // right
    const struct
    {
        int32_t meterId;
        float left, right;
    } cases[] = {{~0, 8192.0f, 16384.0f}, {~5, 8192.0f, 16384.0f}, {2, 8192.0f, 16384.0f},
                 // one channel of 2048 values: the block's values are that channel's
                 {2 | 0x1000000, 16384.0f, 16384.0f}};
    for (const auto& k : cases)
    {
        LevelMeasure m;
        m.meterId = k.meterId;
        float left = 0.0f, right = 0.0f;
        MeasureAndQueueLevels(m, block.data(), 0, k.meterId >= 0 && (k.meterId & kSingleChannelMeterBits) ? 2048 : 1024,
                              &left, &right);
        EXPECT_EQ(left, k.left) << k.meterId;
        EXPECT_EQ(right, k.right) << k.meterId;
    }
}

TEST(LevelEvents, RingReportsFull)
{
    LevelEventRing ring(2);
    EXPECT_TRUE(ring.Push(LevelEvent{1, 0, 0, 0}));
    EXPECT_TRUE(ring.Push(LevelEvent{2, 0, 0, 0}));
    EXPECT_FALSE(ring.Push(LevelEvent{3, 0, 0, 0}));
    LevelEvent e;
    ASSERT_TRUE(ring.Pop(&e));
    EXPECT_EQ(e.position, 1);
    EXPECT_TRUE(ring.Push(LevelEvent{3, 0, 0, 0}));
}

TEST(LevelEvents, SlotListsAndTheCappedMainList)
{
    LevelEventRing play(4), worker(4);
    LevelEventRing* rings[2] = {&play, &worker};
    MainLevelEventList main(3);
    LevelEventLists lists{rings, 2, &main};
    EXPECT_TRUE(QueueLevelEvent(lists, 1, LevelEvent{10, 0, 0, 0}));
    EXPECT_TRUE(QueueLevelEvent(lists, 2, LevelEvent{20, 0, 0, 0}));
    EXPECT_FALSE(QueueLevelEvent(lists, 3, LevelEvent{30, 0, 0, 0})) << "no list for the slot";
    LevelEvent e;
    ASSERT_TRUE(play.Pop(&e));
    EXPECT_EQ(e.position, 10);
    ASSERT_TRUE(worker.Pop(&e));
    EXPECT_EQ(e.position, 20);
    // Threads without a slot share the locked main list; past its cap the oldest goes.
    for (int64_t p = 1; p <= 5; ++p)
        EXPECT_TRUE(QueueLevelEvent(lists, 0, LevelEvent{p, 0, 0, 0}));
    EXPECT_EQ(main.Dropped(), 2);
    ASSERT_TRUE(main.Pop(&e));
    EXPECT_EQ(e.position, 3);
    ASSERT_TRUE(main.Pop(&e));
    ASSERT_TRUE(main.Pop(&e));
    EXPECT_EQ(e.position, 5);
    EXPECT_FALSE(main.Pop(&e));
    EXPECT_FALSE(play.Pop(&e)) << "nothing of slot 0 lands in the play thread's list";
}
