#include "model/base/PostRing.h"
#include "HookCapture.h"
#include "model/base/Memory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace halmora::model
{
namespace
{
HWND TestWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

class PostRingTest : public ::testing::Test
{
protected:
    void SetUp() override { CreatePostRing(); }
    void TearDown() override { FreePostRing(); }

    std::vector<UINT> PostedMessages() const
    {
        std::vector<UINT> messages;
        for (const test::PostedMessage& m : hooks_.Posted())
            messages.push_back(m.message);
        return messages;
    }

    test::HookCapture hooks_;
};

TEST_F(PostRingTest, RealtimeThreadsStoreAndSlotZeroFlushesBeforeItsOwnPost)
{
    test::HookCapture::SetThreadSlot(33);
    PostMessageDeferred(TestWindow(1), 1001, 7, -7);
    PostMessageDeferred(TestWindow(1), 1002, 0, 0);
    PostMessageDeferred(nullptr, 1003, 0, 0); // ignored
    EXPECT_TRUE(hooks_.Posted().empty());
    EXPECT_EQ(GetPostRingPending(), 2);

    test::HookCapture::SetThreadSlot(0);
    PostMessageDeferred(TestWindow(2), 2001, 0, 0);
    EXPECT_EQ(PostedMessages(), (std::vector<UINT>{1001, 1002, 2001}));
    const test::PostedMessage first = hooks_.Posted()[0];
    EXPECT_EQ(first.window, TestWindow(1));
    EXPECT_EQ(first.wParam, 7u);
    EXPECT_EQ(first.lParam, -7);

    // A render worker of the other path (slot 1..32) posts at once.
    test::HookCapture::SetThreadSlot(5);
    PostMessageDeferred(TestWindow(2), 2002, 0, 0);
    EXPECT_EQ(PostedMessages().back(), 2002u);
}

TEST_F(PostRingTest, TheSettingChoosesWhoFlushes)
{
    struct Case
    {
        int32_t setting;
        int32_t slot;
        bool flushes;
    };
    const Case cases[] = {{2, 0, true},  {3, 0, true},  {1, 0, false}, {1, 33, true},
                          {2, 33, false}, {1, 34, true}, {2, 7, true}};
    for (const Case& c : cases)
    {
        hooks_.SetSetting(kSettingIndirectAsioPost, c.setting);
        test::HookCapture::SetThreadSlot(33);
        PostMessageDeferred(TestWindow(1), 3000, 0, 0);
        test::HookCapture::SetThreadSlot(0);
        const size_t before = hooks_.Posted().size();
        FlushPostRing(c.slot);
        EXPECT_EQ(hooks_.Posted().size(), before + (c.flushes ? 1 : 0)) << c.setting << " " << c.slot;
        FlushPostRing(99); // any other slot always flushes
    }
}

TEST_F(PostRingTest, SettingZeroOrNoRingPostsDirectly)
{
    hooks_.SetSetting(kSettingIndirectAsioPost, 0);
    test::HookCapture::SetThreadSlot(33);
    PostMessageDeferred(TestWindow(1), 4001, 0, 0);
    hooks_.SetSetting(kSettingIndirectAsioPost, 2);
    FreePostRing();
    PostMessageDeferred(TestWindow(1), 4002, 0, 0);
    EXPECT_EQ(PostedMessages(), (std::vector<UINT>{4001, 4002}));
    EXPECT_EQ(GetPostRingPending(), 0);
}

TEST_F(PostRingTest, RingIsAllocatedOnceUnderType50)
{
    FreePostRing();
    const int64_t before = GetMemTypeUsage(50);
    CreatePostRing();
    CreatePostRing();
    EXPECT_EQ(GetMemTypeUsage(50), before + kPostRingBytes);
    FreePostRing();
    EXPECT_EQ(GetMemTypeUsage(50), before);
    CreatePostRing();
}

TEST_F(PostRingTest, AFullRingDropsAndCountsInsteadOfOverwriting)
{
    test::HookCapture::SetThreadSlot(33);
    const int64_t dropsBefore = GetPostRingDropCount();
    for (int32_t i = 0; i < kPostRingEntries + 3; ++i)
        PostMessageDeferred(TestWindow(1), static_cast<UINT>(i), 0, 0);
    EXPECT_EQ(GetPostRingDropCount(), dropsBefore + 3);
    std::vector<UINT> drained;
    static std::vector<UINT>* sink;
    sink = &drained;
    FlushPostRing(99, [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
        sink->push_back(message);
        return TRUE;
    });
    ASSERT_EQ(drained.size(), static_cast<size_t>(kPostRingEntries));
    for (int32_t i = 0; i < kPostRingEntries; ++i)
        ASSERT_EQ(drained[i], static_cast<UINT>(i));
    EXPECT_TRUE(hooks_.Posted().empty());
}

TEST_F(PostRingTest, SeveralRealtimeWritersAndAFlushingReaderLoseNothing)
{
    constexpr int kWriters = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            test::HookCapture::SetThreadSlot(34 + w);
            for (int i = 0; i < kEach; ++i)
                PostMessageDeferred(TestWindow(1), static_cast<UINT>(w * kEach + i), static_cast<WPARAM>(w), 0);
        });
    std::vector<test::PostedMessage> seen;
    static std::vector<test::PostedMessage>* sink;
    sink = &seen;
    auto collect = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        sink->push_back({window, message, wParam, lParam});
        return TRUE;
    };
    while (seen.size() < static_cast<size_t>(kWriters * kEach))
    {
        FlushPostRing(99, collect);
        std::this_thread::yield();
    }
    for (std::thread& writer : writers)
        writer.join();
    // Each writer's messages arrive whole and in its order.
    int next[kWriters] = {};
    for (const test::PostedMessage& m : seen)
    {
        const auto w = static_cast<int>(m.wParam);
        ASSERT_EQ(m.message, static_cast<UINT>(w * kEach + next[w]));
        ++next[w];
    }
    EXPECT_EQ(GetPostRingPending(), 0);
}
} // namespace
} // namespace halmora::model
