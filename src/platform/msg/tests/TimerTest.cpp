#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halmora::msg;
using namespace halmora::msg::test;

namespace
{
LRESULT TimerTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return RecordingProc(hwnd, msg, wParam, lParam);
}

std::vector<UINT_PTR> gCallbackIds;
void TimerCallback(HWND, UINT msg, UINT_PTR id, DWORD)
{
    if (msg == WM_TIMER)
        gCallbackIds.push_back(id);
}

class Timers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DrainAll();
        TakeSeen();
        gCallbackIds.clear();
        hwnd = BareWindow("TimerTest", &TimerTestProc);
    }
    void TearDown() override
    {
        ReleaseWindow(hwnd);
        DrainAll();
    }
    HWND hwnd = nullptr;
};
} // namespace

TEST_F(Timers, WindowTimerFiresRepeatedlyUntilKilled)
{
    EXPECT_EQ(SetTimer(hwnd, 7, 10, nullptr), 7u);
    MSG m{};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        EXPECT_EQ(m.hwnd, hwnd);
        EXPECT_EQ(m.message, WM_TIMER);
        EXPECT_EQ(m.wParam, 7u);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(TakeSeen().size(), 3u);
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Timers, PostedMessagesGoFirstAndMissedPeriodsMerge)
{
    SetTimer(hwnd, 1, 10, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // several periods pass
    PostMessageA(hwnd, WM_USER, 0, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // one WM_TIMER for all of them
    KillTimer(hwnd, 1);
}

TEST_F(Timers, CallbackTimersAndThreadTimers)
{
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, &TimerCallback);
    ASSERT_NE(threadTimer, 0u);
    SetTimer(hwnd, 3, 10, &TimerCallback);
    MSG m{};
    while (gCallbackIds.size() < 4)
    {
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        ASSERT_EQ(m.message, WM_TIMER);
        DispatchMessageA(&m);
    }
    EXPECT_TRUE(TakeSeen().empty()); // callbacks run instead of the window procedure
    EXPECT_NE(std::find(gCallbackIds.begin(), gCallbackIds.end(), threadTimer), gCallbackIds.end());
    EXPECT_NE(std::find(gCallbackIds.begin(), gCallbackIds.end(), UINT_PTR{3}), gCallbackIds.end());

    // A WM_TIMER taken before KillTimer does not run the callback once the timer is gone.
    while (!PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    KillTimer(m.hwnd, m.wParam);
    gCallbackIds.clear();
    DispatchMessageA(&m);
    EXPECT_TRUE(gCallbackIds.empty());
    KillTimer(nullptr, threadTimer);
    KillTimer(hwnd, 3);
    EXPECT_FALSE(KillTimer(nullptr, threadTimer));
}
