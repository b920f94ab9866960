// Posting from a real-time thread while the owner is busy: nothing is lost up to the ring's
// size, the overflow is refused and counted, and order is kept.
#include "platform/msg/RealtimePost.h"

#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halmora::msg;
using namespace halmora::msg::test;

namespace
{
LRESULT RingTestProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
} // namespace

TEST(RealtimePost, FullRingRefusesAndCountsWhileOwnerIsBusy)
{
    DrainAll();
    HWND hwnd = BareWindow("RingTest", &RingTestProc);
    constexpr size_t kCapacity = 64;
    RealtimePostRing ring(kCapacity);
    ASSERT_TRUE(ring.Valid());
    EXPECT_EQ(ring.Capacity(), kCapacity);

    // This thread is "busy": it does not look at its queue while the producer posts.
    int accepted = 0, refused = 0;
    std::thread producer([&] {
        for (size_t i = 0; i < kCapacity + 10; ++i)
            (ring.Post(hwnd, WM_USER, i, 0) ? accepted : refused)++;
    });
    producer.join();
    EXPECT_EQ(accepted, static_cast<int>(kCapacity));
    EXPECT_EQ(refused, 10);
    EXPECT_EQ(ring.Overflows(), 10u);

    MSG m{};
    for (WPARAM i = 0; i < kCapacity; ++i)
    {
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(m.wParam, i);
    }
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Drained: there is room again.
    EXPECT_TRUE(ring.Post(hwnd, WM_USER, 99, 0));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 99u);
    ReleaseWindow(hwnd);
}

TEST(RealtimePost, ConcurrentProducerLosesNothingAndLeftoversSurviveTheRing)
{
    DrainAll();
    HWND hwnd = BareWindow("RingTest", &RingTestProc);
    constexpr WPARAM kCount = 20000;
    std::vector<WPARAM> got;
    {
        RealtimePostRing ring(128);
        std::thread producer([&] {
            for (WPARAM i = 0; i < kCount;)
                if (ring.Post(hwnd, WM_USER, i, 0))
                    ++i;
                else
                    std::this_thread::yield(); // a real producer would drop; here we retry
        });
        MSG m;
        while (got.size() < kCount)
        {
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                got.push_back(m.wParam);
            else
                std::this_thread::yield();
        }
        producer.join();
        // Post a few more and let the ring go before the owner looked: they are handed over.
        ring.Post(hwnd, WM_USER, kCount, 0);
        ring.Post(hwnd, WM_USER, kCount + 1, 0);
    }
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        got.push_back(m.wParam);
    ASSERT_EQ(got.size(), kCount + 2);
    for (WPARAM i = 0; i < kCount + 2; ++i)
        ASSERT_EQ(got[i], i);
    ReleaseWindow(hwnd);
}

TEST(RealtimePost, RingForAThreadWithoutQueueIsInvalid)
{
    RealtimePostRing ring(8, 0x7FFFFFF0);
    EXPECT_FALSE(ring.Valid());
    EXPECT_FALSE(ring.Post(nullptr, WM_USER, 0, 0));
    RealtimePostRing empty(0);
    EXPECT_FALSE(empty.Valid());
}
