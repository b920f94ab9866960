#include "metering/VisuBlockHistory.h"

#include <gtest/gtest.h>

namespace halmora
{
namespace
{
TEST(VisuBlockHistory, RingOfBlocksAndPastBlocks)
{
    VisuBlockHistory h;
    EXPECT_EQ(h.NextBlock(true), nullptr);
    EXPECT_EQ(h.GetPastBlock(0), nullptr);
    ASSERT_TRUE(h.SetFormat(510, 0));
    EXPECT_EQ(h.BlockFloats(), 512);
    EXPECT_EQ(h.BlockCount(), 5);
    std::vector<float*> order;
    for (int32_t i = 0; i < 6; ++i)
        order.push_back(h.NextBlock(false));
    EXPECT_EQ(order[5], order[0]); // 0, 1, ... 4, then 0 again
    EXPECT_NE(order[1], order[0]);

    h.Clear();
    float* b0 = h.NextBlock(false);
    b0[0] = 1.0f;
    h.NextBlock(false);
    float* b2 = h.NextBlock(false);
    EXPECT_EQ(h.GetPastBlock(0), b2);
    EXPECT_EQ(h.GetPastBlock(2), b0);
    EXPECT_EQ(h.GetPastBlock(3), order[4]); // not written yet
    EXPECT_EQ(h.GetPastBlock(3)[0], 0.0f);
    EXPECT_EQ(h.GetPastBlock(5), nullptr);
    EXPECT_EQ(h.GetPastBlock(-1), nullptr);

    // More blocks: the five are kept, three added, all zeroed, the ring restarts at block 0.
    ASSERT_TRUE(h.SetFormat(510, 8));
    EXPECT_EQ(h.BlockCount(), 8);
    float* first = h.NextBlock(false);
    EXPECT_EQ(first, b0);
    EXPECT_EQ(first[0], 0.0f);
    int32_t floats = 0;
    EXPECT_NE(h.GetWorkBuffer(&floats), nullptr);
    EXPECT_EQ(floats, 512);

    // A length that is not positive changes nothing but the work buffer and the contents.
    first[3] = 2.0f;
    ASSERT_TRUE(h.SetFormat(-2, 0));
    EXPECT_EQ(h.BlockFloats(), 512);
    EXPECT_EQ(h.BlockCount(), 8);
    EXPECT_EQ(h.NextBlock(false), b0);
    EXPECT_EQ(b0[3], 0.0f);

    // Fewer blocks: the oldest-allocated go.
    ASSERT_TRUE(h.SetFormat(510, 2));
    EXPECT_EQ(h.BlockCount(), 2);
    EXPECT_NE(h.NextBlock(false), b0);
    EXPECT_NE(h.GetPastBlock(1), nullptr);
    EXPECT_EQ(h.GetPastBlock(2), nullptr);
}
} // namespace
} // namespace halmora
