#include "model/base/EngineLocks.h"
#include "HookCapture.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "platform/base/Realtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace halmora::model
{
namespace
{
using detail::EngineLockId;

void WaitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        std::this_thread::yield();
}

TEST(EngineLocksTest, GuardsTakeNothingWhenDisabledOrOutOfRange)
{
    for (int32_t index : {-1, -2, 71, 1000})
    {
        LockListAccess guard(true, index);
        EXPECT_FALSE(guard.IsHeld()) << index;
    }
    LockListAccess disabled(false, 0);
    EXPECT_FALSE(disabled.IsHeld());
    LockPlay play(false);
    EXPECT_FALSE(play.IsHeld());
}

TEST(EngineLocksTest, EngineLocksAreRecursiveAndFreeAfterTheLastRelease)
{
    std::atomic<bool> otherHolds{false};
    std::thread other;
    {
        LockPlay outer(true);
        ASSERT_TRUE(outer.IsHeld());
        {
            LockPlay inner(true); // the owner takes it again at once
            EXPECT_TRUE(inner.IsHeld());
            other = std::thread([&] {
                LockPlay guard(true);
                otherHolds = guard.IsHeld();
            });
            WaitUntil([] { return detail::EngineLockWaiters(EngineLockId::Play) == 1; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(otherHolds.load()); // still held by the outer guard
        UnlockPlay(outer);
        UnlockPlay(outer); // a second release changes nothing
    }
    other.join();
    EXPECT_TRUE(otherHolds.load());
}

// A holds PageAccess and PlayLock, B blocks on PlayLock, so C must not block on PageAccess at
// once: it checks ten times, counts a deadlock, and then waits for A instead of going on
// without the lock.
TEST(EngineLocksTest, BackOffCountsADeadlockAndThenWaits)
{
    const EngineLockDeadlocks before = GetEngineLockDeadlocks();
    std::atomic<bool> cHolds{false};
    std::atomic<bool> releasedByA{false};
    std::atomic<bool> cHeldBeforeRelease{false};
    std::thread b, c;
    {
        LockPageAccess pageA(true);
        LockPlay playA(true);
        b = std::thread([] { LockPlay play(true); });
        WaitUntil([] { return detail::EngineLockWaiters(EngineLockId::Play) == 1; });
        c = std::thread([&] {
            LockPageAccess page(true);
            cHeldBeforeRelease = page.IsHeld() && !releasedByA.load();
            cHolds = page.IsHeld();
        });
        WaitUntil([&] { return GetEngineLockDeadlocks().pageAccess == before.pageAccess + 1; });
        WaitUntil([] { return detail::EngineLockWaiters(EngineLockId::PageAccess) == 1; });
        releasedByA = true;
    }
    b.join();
    c.join();
    EXPECT_TRUE(cHolds.load());
    EXPECT_FALSE(cHeldBeforeRelease.load());
    const EngineLockDeadlocks after = GetEngineLockDeadlocks();
    EXPECT_EQ(after.pageAccess, before.pageAccess + 1);
    EXPECT_EQ(after.playLock, before.playLock);
    EXPECT_EQ(after.listAccess, before.listAccess);
    EXPECT_EQ(after.dspLock, 0);
}

// The "Play" thread's block cycle (a real-time section) waits for the play-buffer lock at once,
// even while another thread waits for another engine lock: it does not sleep through the
// back-off, and no deadlock is counted.
TEST(EngineLocksTest, ARealtimeSectionWaitsForThePlayBufferLockWithoutBackingOff)
{
    const EngineLockDeadlocks before = GetEngineLockDeadlocks();
    std::atomic<bool> cWaiting{false}, cHolds{false};
    std::thread b, c;
    {
        LockPageAccess pageA(true);
        LockPlayBuffer bufferA(true);
        b = std::thread([] { LockPageAccess page(true); });
        WaitUntil([] { return detail::EngineLockWaiters(EngineLockId::PageAccess) == 1; });
        c = std::thread([&] {
            const rt::RealtimeSection section;
            cWaiting = true;
            LockPlayBuffer buffer(true);
            cHolds = buffer.IsHeld();
        });
        WaitUntil([] { return detail::EngineLockWaiters(EngineLockId::PlayBuffer) == 1; });
        EXPECT_TRUE(cWaiting.load());
        EXPECT_FALSE(cHolds.load());
    }
    b.join();
    c.join();
    EXPECT_TRUE(cHolds.load());
    EXPECT_EQ(GetEngineLockDeadlocks().playBufferLock, before.playBufferLock);
}

TEST(EngineLocksTest, ListAccessBacksOffWhileAnEngineLockHasAWaiterAndCountsRealtimeThreads)
{
    test::HookCapture hooks;
    const EngineLockDeadlocks before = GetEngineLockDeadlocks();
    std::atomic<bool> cHolds{false};
    std::thread b, c;
    {
        LockListAccess list(true, 3);
        LockListAccess again(true, 3); // recursive
        ASSERT_TRUE(again.IsHeld());
        LockPlayBuffer buffer(true);
        b = std::thread([] { LockPlayBuffer wait(true); });
        WaitUntil([] { return detail::EngineLockWaiters(EngineLockId::PlayBuffer) == 1; });
        c = std::thread([&] {
            test::HookCapture::SetThreadSlot(33);
            LockListAccess guard(true, 3);
            cHolds = guard.IsHeld();
        });
        WaitUntil([] { return GetRealtimeListAccessWaiters() == 1; });
        WaitUntil([&] { return GetEngineLockDeadlocks().listAccess == before.listAccess + 1; });
        WaitUntil([] { return detail::ListAccessWaiters() == 1; });
        EXPECT_FALSE(cHolds.load());
    }
    b.join();
    c.join();
    EXPECT_TRUE(cHolds.load());
    EXPECT_EQ(GetRealtimeListAccessWaiters(), 0);
    EXPECT_EQ(GetEngineLockDeadlocks().listAccess, before.listAccess + 1);
}

TEST(EngineLocksTest, LockedListOperationsFromManyThreadsKeepTheListWhole)
{
    struct Item
    {
        ListNode node;
        int32_t owner;
    };
    ListHeader list{};
    int32_t count = 0;
    InitList(&list, &count);
    constexpr int kThreads = 4;
    constexpr int kItems = 500;
    std::vector<Item> items(kThreads * kItems);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i)
            {
                Item& item = items[t * kItems + i];
                item.owner = t;
                if (i % 2)
                    AddTailLocked(&list, &item.node, &count, 0);
                else
                    AddHeadLocked(&list, &item.node, &count, 0);
                if (i % 3 == 0)
                    RemHeadLocked(&list, &count, 0);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    int32_t walked = 0;
    for (ListNode* n = GetHead(&list); n; n = GetSucc(n))
        ++walked;
    EXPECT_EQ(walked, count);
    EXPECT_EQ(count, kThreads * (kItems - (kItems + 2) / 3));
}

TEST(EngineLocksTest, TryEnterCountedOutcomes)
{
    struct Case
    {
        LONG start;
        int32_t tries;
        uint32_t flags;
        int32_t result;
        LONG counterAfter;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 1},                     // free: claimed at once
        {1, 0, 0, 0, 1},                     // taken, one attempt
        {1, 0, kCountedKeepOnGiveUp, 0, 2},  // gives up but keeps the counter raised
        {1, -2, 0, 1, 2},                    // shared use
        {1, 200, 0, 0, 1},                   // spins, gives up
        {1, 3, kCountedSleepFirst, 0, 1},    // sleeps once, gives up
        {1, 20001, kCountedSleepEvery, 0, 1} // sleeps again every 10000 spins
    };
    for (const Case& c : cases)
    {
        LONG counter = c.start;
        EXPECT_EQ(TryEnterCounted(&counter, c.tries, c.flags), c.result) << c.tries << " " << c.flags;
        EXPECT_EQ(counter, c.counterAfter) << c.tries << " " << c.flags;
    }
}

TEST(EngineLocksTest, TryEnterCountedWithoutLimitWaitsForTheHolder)
{
    LONG counter = 1;
    std::atomic<bool> claimed{false};
    std::thread waiter([&] { claimed = TryEnterCounted(&counter, -1, kCountedSleepEvery) == 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    LeaveCounted(&counter);
    waiter.join();
    EXPECT_TRUE(claimed.load());
    EXPECT_EQ(__atomic_load_n(&counter, __ATOMIC_SEQ_CST), 1);
}

TEST(EngineLocksTest, CountedUseGuardFlags)
{
    LONG counter = 0;
    {
        CountedUseGuard guard(&counter, 0, 0);
        EXPECT_TRUE(guard.IsHeld());
        EXPECT_EQ(counter, 1);
        CountedUseGuard second(&counter, 0, 0);
        EXPECT_FALSE(second.IsHeld());
    }
    EXPECT_EQ(counter, 0);
    counter = 1;
    {
        CountedUseGuard alreadyHeld(&counter, 0, 2); // taken as held without trying
        EXPECT_TRUE(alreadyHeld.IsHeld());
        EXPECT_EQ(counter, 1);
    }
    EXPECT_EQ(counter, 0);
    {
        CountedUseGuard kept(&counter, 0, 1);
        EXPECT_TRUE(kept.IsHeld());
    }
    EXPECT_EQ(counter, 1);
}

TEST(EngineLocksTest, InternalFailureReportForms)
{
    test::HookCapture hooks;
    ReportInternalFailure("Something broke", nullptr, 0, 0);
    ReportInternalFailure("With file", "Intern", 1234, 0);
    ReportInternalFailure(nullptr, "Prim", 7, 1);
    const EngineLockDeadlocks d = GetEngineLockDeadlocks();
    const auto log = hooks.LogEntries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "[header]Internal Failure !\n\nSomething broke\n");
    EXPECT_EQ(log[1], "[header]Internal Failure !\n\nWith file\nFile: Intern\nLine: 1234\r\n");
    EXPECT_EQ(log[2], "[header]Internal Failure !\n\n\nFile: Prim\nLine: 7\r\nDeadLocksDetected:  ListAccess " +
                          std::to_string(d.listAccess) + "   DSPLock 0   PageAccess " + std::to_string(d.pageAccess) +
                          "   PlayLock " + std::to_string(d.playLock) + "   PlayBufferLock " +
                          std::to_string(d.playBufferLock) + "\r\n");
}

TEST(EngineLocksTest, SpinCriticalSectionsTakeTheSpinCountSetting)
{
    test::HookCapture hooks;
    CRITICAL_SECTION section;
    InitSpinCriticalSection(&section, 1);
    EXPECT_EQ(section.SpinCount, 4000u);
    DeleteSpinCriticalSection(&section, 1);
    InitSpinCriticalSection(&section, 0);
    EXPECT_EQ(section.SpinCount, 0u);
    DeleteSpinCriticalSection(&section, 0);
    hooks.SetSetting(kSettingCriticalSectionSpinCount, 250);
    InitSpinCriticalSection(&section, 1);
    EXPECT_EQ(section.SpinCount, 250u);
    DeleteSpinCriticalSection(&section, 1);
}
} // namespace
} // namespace halmora::model
