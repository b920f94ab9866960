#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halmora::msg;
using namespace halmora::msg::test;

namespace
{
LRESULT QueueTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return RecordingProc(hwnd, msg, wParam, lParam);
}

class Queue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DrainAll();
        TakeSeen();
        a = BareWindow("QueueTest", &QueueTestProc);
        b = BareWindow("QueueTest", &QueueTestProc);
    }
    void TearDown() override
    {
        ReleaseWindow(a);
        ReleaseWindow(b);
        DrainAll();
    }
    HWND a = nullptr;
    HWND b = nullptr;
};
} // namespace

TEST_F(Queue, PostedMessagesComeInOrderThroughTheFilters)
{
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(a, WM_USER + 3, 3, 0);
    PostThreadMessageA(CurrentThreadId(), WM_USER + 4, 4, 0);
    MSG m{};

    // PM_NOREMOVE leaves the message where it is.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);

    // Window filter: only b's message, the others stay queued in order.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    // Thread messages only.
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 4);
    EXPECT_EQ(m.hwnd, nullptr);
    // Range filter skips the first.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, DispatchCallsTheProcedureOfTheWindow)
{
    PostMessageA(b, WM_USER + 5, 11, 22);
    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(DispatchMessageA(&m), static_cast<LRESULT>(WM_USER + 5 + 1000));
    auto seen = TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, b);
    EXPECT_EQ(seen[0].wParam, 11u);
    EXPECT_EQ(seen[0].lParam, 22);
    EXPECT_EQ(GetMessageTime(), static_cast<LONG>(m.time));
}

TEST_F(Queue, QuitComesAfterThePostedMessages)
{
    PostQuitMessage(3);
    PostMessageA(a, WM_USER, 0, 0);
    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // taken once
}

TEST_F(Queue, DestroyedWindowsLoseTheirMessages)
{
    HWND gone = BareWindow("QueueTest", &QueueTestProc);
    PostMessageA(gone, WM_USER + 1, 0, 0);
    PostMessageA(a, WM_USER + 2, 0, 0);
    ReleaseWindow(gone);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageA(&m, gone, 0, 0), -1); // a bad window filter is an error, not a hang
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(Queue, PostThreadMessageReachesAWaitingThread)
{
    std::atomic<DWORD> tid{0};
    std::atomic<bool> ready{false};
    std::vector<UINT> got;
    std::thread worker([&] {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        tid = CurrentThreadId();
        ready = true;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            got.push_back(m.message);
    });
    while (!ready)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageA(tid, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostThreadMessageA(tid, WM_USER + 2, 0, 0));
    EXPECT_TRUE(PostThreadMessageA(tid, WM_QUIT, 0, 0));
    worker.join();
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0)); // the thread and its queue are gone
}
