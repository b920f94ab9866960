#include "platform/kernel/LastError.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Blocks until `count` threads wait on the handle, so that a signal is known to meet them.
void AwaitWaiters(HANDLE handle, size_t count)
{
    while (halmora::kernel::WaitingThreadCount(handle) < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct EventHandles
{
    explicit EventHandles(std::initializer_list<BOOL> manualReset)
    {
        for (BOOL m : manualReset) handles.push_back(CreateEventA(nullptr, m, FALSE, nullptr));
    }
    ~EventHandles()
    {
        for (HANDLE h : handles) CloseHandle(h);
    }
    HANDLE operator[](size_t i) const { return handles[i]; }
    std::vector<HANDLE> handles;
};

// ---- critical sections --------------------------------------------------------------------
class CriticalSectionTest : public testing::TestWithParam<DWORD>
{
};

TEST_P(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, GetParam()));
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "the owner enters again";
    EnterCriticalSection(&cs);
    auto otherCanEnter = [&] {
        BOOL entered = FALSE;
        std::thread([&] {
            entered = TryEnterCriticalSection(&cs);
            if (entered) LeaveCriticalSection(&cs);
        }).join();
        return entered != FALSE;
    };
    EXPECT_FALSE(otherCanEnter());
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(otherCanEnter()) << "still entered once";
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherCanEnter());

    // Under contention no increment is lost.
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                EnterCriticalSection(&cs);
                ++shared;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared, 20000);
    DeleteCriticalSection(&cs);
}

INSTANTIATE_TEST_SUITE_P(SpinCounts, CriticalSectionTest, testing::Values(0u, 4000u, 0x80000FA0u));

TEST(CriticalSection, LeaveByANonOwnerDoesNotReleaseIt)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::thread([&] { LeaveCriticalSection(&cs); }).join();
    BOOL entered = TRUE;
    std::thread([&] { entered = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

// ---- events ----------------------------------------------------------------------------
struct EventCase
{
    BOOL manualReset;
    BOOL initialState;
    DWORD firstWait;
    DWORD secondWait;
};

class EventResetKinds : public testing::TestWithParam<EventCase>
{
};

TEST_P(EventResetKinds, WaitConsumesOnlyAutoResetSignals)
{
    const EventCase& c = GetParam();
    HANDLE e = CreateEventA(nullptr, c.manualReset, c.initialState, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait);
    ASSERT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(e));
    ASSERT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(PulseEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "a pulse without waiters leaves nothing behind";
    CloseHandle(e);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventResetKinds,
                         testing::Values(EventCase{FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
                                         EventCase{TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
                                         EventCase{FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
                                         EventCase{TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT}));

TEST(Event, TimedWaitReturnsTimeoutNoEarlierThanAsked)
{
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    CloseHandle(e);
}

// One set of an auto-reset event releases exactly one of the blocked threads; a manual-reset
// event releases all; a pulse releases the waiters of the moment and leaves the event clear.
struct WakeCase
{
    BOOL manualReset;
    bool pulse;
    int released;
};

class EventWakes : public testing::TestWithParam<WakeCase>
{
};

TEST_P(EventWakes, ReleaseTheRightNumberOfWaiters)
{
    const WakeCase& c = GetParam();
    HANDLE e = CreateEventA(nullptr, c.manualReset, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
            ++woken;
        });
    AwaitWaiters(e, 3);
    ASSERT_TRUE(c.pulse ? PulseEvent(e) : SetEvent(e));
    // The released waiters are counted out within the signalling call itself.
    EXPECT_EQ(halmora::kernel::WaitingThreadCount(e), static_cast<size_t>(3 - c.released));
    EXPECT_EQ(WaitForSingleObject(e, 0), (c.manualReset && !c.pulse) ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    while (halmora::kernel::WaitingThreadCount(e) > 0) SetEvent(e);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 3);
    CloseHandle(e);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventWakes,
                         testing::Values(WakeCase{FALSE, false, 1}, WakeCase{TRUE, false, 3}, WakeCase{FALSE, true, 1},
                                         WakeCase{TRUE, true, 3}));

// ---- waits on several objects ------------------------------------------------------------
TEST(WaitForMultipleObjects, WaitAnyTakesTheLowestSignalledIndexOnly)
{
    EventHandles e({FALSE, FALSE, FALSE});
    SetEvent(e[2]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, e.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, e.handles.data(), FALSE, 0), WAIT_TIMEOUT);

    // A blocked wait-any is released by a later signal of any of its objects.
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(3, e.handles.data(), FALSE, INFINITE); });
    AwaitWaiters(e[0], 1);
    SetEvent(e[2]);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForSingleObject(e[2], 0), WAIT_TIMEOUT) << "consumed by the waiter";
}

TEST(WaitForMultipleObjects, WaitAllTakesNothingUntilEverythingIsSignalled)
{
    EventHandles e({FALSE, FALSE});
    SetEvent(e[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), TRUE, 20), WAIT_TIMEOUT);

    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, e.handles.data(), TRUE, INFINITE); });
    AwaitWaiters(e[1], 1);
    // The first event is still set: a partial wait-all must not have taken it.
    EXPECT_EQ(halmora::kernel::WaitingThreadCount(e[0]), 1u);
    SetEvent(e[1]);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_TIMEOUT) << "both taken together";
    EXPECT_EQ(WaitForSingleObject(e[1], 0), WAIT_TIMEOUT);

    // While the wait-all waits, a wait-any on one of its objects takes that one alone.
    SetEvent(e[0]);
    EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_OBJECT_0);
}

TEST(WaitForMultipleObjects, RejectsBadArguments)
{
    EventHandles e({TRUE});
    HANDLE twice[2] = {e[0], e[0]};
    HANDLE many[65];
    for (HANDLE& h : many) h = e[0];
    HANDLE withNull[2] = {e[0], nullptr};
    struct Case
    {
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    } cases[] = {
        {0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {65, many, FALSE, ERROR_INVALID_PARAMETER},
        {2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {2, withNull, FALSE, ERROR_INVALID_HANDLE},
        {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.count;
        EXPECT_EQ(GetLastError(), c.error) << c.count;
    }
    SetEvent(e[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "a wait-any may repeat a handle";
    EXPECT_EQ(WaitForMultipleObjects(64, many, FALSE, 0), WAIT_OBJECT_0);
}

// ---- semaphores and mutexes --------------------------------------------------------------
TEST(Semaphore, CountsDownOnWaitAndRefusesToPassItsMaximum)
{
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE s = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST(Mutex, IsRecursiveAndOnlyItsOwnerReleasesIt)
{
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again";
    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    DWORD otherError = 0;
    std::thread([&] {
        otherWait = WaitForSingleObject(m, 0);
        otherRelease = ReleaseMutex(m);
        otherError = GetLastError();
    }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "released as often as taken";
    std::thread([&] { otherWait = WaitForSingleObject(m, 0); ReleaseMutex(m); }).join();
    EXPECT_EQ(otherWait, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(Mutex, AnOwnerThatEndsAbandonsIt)
{
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE other = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    // In a wait-any the index of the abandoned mutex is reported, ahead of a later object.
    HANDLE both[2] = {m, other};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_ABANDONED_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "abandonment is reported once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    CloseHandle(other);
}

// ---- names -----------------------------------------------------------------------------
TEST(NamedObjects, ShareOneObjectWithinTheProcess)
{
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "HalmoraKernelTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "HalmoraKernelTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE c = OpenEventA(EVENT_ALL_ACCESS, FALSE, "HalmoraKernelTestEvent");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT) << "the existing object keeps its state";
    SetEvent(c);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);

    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "HalmoraKernelTestEvent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "HalmoraKernelTestEvent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "HalmoraKernelTestEvent"), nullptr) << "gone with its last handle";
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const char16_t wide[] = u"HalmoraKernelTestWide";
    HANDLE w = CreateEventW(nullptr, TRUE, TRUE, wide);
    HANDLE n = OpenEventA(EVENT_ALL_ACCESS, FALSE, "HalmoraKernelTestWide");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(WaitForSingleObject(n, 0), WAIT_OBJECT_0);
    CloseHandle(w);
    CloseHandle(n);
}
} // namespace
