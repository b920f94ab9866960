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
