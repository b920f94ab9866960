#include "platform/kernel/MmTimer.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace
{
struct TickLog
{
    std::atomic<int> ticks{0};
    std::atomic<UINT> lastId{0};
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> wrongArguments{false};
    int killAt = 0; // > 0: the callback kills its own timer on this tick
};

void CountTick(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2)
{
    auto* log = reinterpret_cast<TickLog*>(user);
    if (msg != 0 || dw1 != 0 || dw2 != 0)
        log->wrongArguments = true;
    log->lastId = id;
    log->threadId = GetCurrentThreadId();
    const int n = ++log->ticks;
    if (n == log->killAt)
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

// Waits (generously) until the log has `count` ticks; false when it never gets there.
bool AwaitTicks(const TickLog& log, int count)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.ticks.load() < count)
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        Sleep(1);
    }
    return true;
}

class PeriodicTimer : public testing::TestWithParam<UINT>
{
};

TEST_P(PeriodicTimer, TicksAtItsPeriodOnItsOwnThreadUntilKilled)
{
    const UINT period = GetParam();
    ASSERT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    TickLog log;
    const auto start = std::chrono::steady_clock::now();
    const MMRESULT id = timeSetEvent(period, 0, CountTick, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(AwaitTicks(log, 20));
    // Deadlines are absolute, so a tick is never early; how late it comes is not asserted.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20 * period));
    EXPECT_EQ(log.lastId.load(), id);
    EXPECT_NE(log.threadId.load(), GetCurrentThreadId());
    EXPECT_FALSE(log.wrongArguments.load());

    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int atKill = log.ticks.load();
    Sleep(5 * period);
    EXPECT_EQ(log.ticks.load(), atKill) << "no callback after timeKillEvent returned";
    EXPECT_EQ(timeKillEvent(id), 11u) << "unknown now";
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(Periods, PeriodicTimer, testing::Values(1u, 2u));

TEST(MmTimer, OneShotTicksOnce)
{
    TickLog log;
    const MMRESULT id = timeSetEvent(2, 1, CountTick, reinterpret_cast<DWORD_PTR>(&log), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(AwaitTicks(log, 1));
    Sleep(20);
    EXPECT_EQ(log.ticks.load(), 1);
    timeKillEvent(id); // may already be gone; either answer is right
}

TEST(MmTimer, ACallbackMayKillItsOwnTimer)
{
    TickLog log;
    log.killAt = 3;
    const MMRESULT id = timeSetEvent(1, 0, CountTick, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(AwaitTicks(log, 3));
    Sleep(20);
    EXPECT_EQ(log.ticks.load(), 3);
    EXPECT_EQ(timeKillEvent(id), 11u);
}

TEST(MmTimer, EventSetModeSignalsAnEvent)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const MMRESULT id = timeSetEvent(2, 0, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                                     TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    CloseHandle(event);
}

TEST(MmTimer, RefusesWhatItCannotDo)
{
    TickLog log;
    const auto user = reinterpret_cast<DWORD_PTR>(&log);
    EXPECT_EQ(timeSetEvent(0, 0, CountTick, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 0, CountTick, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1, 0, nullptr, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(0), 11u);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    TIMECAPS caps{};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(timeGetDevCaps(&caps, 4), TIMERR_STRUCT);
    EXPECT_EQ(log.ticks.load(), 0);
}
} // namespace
