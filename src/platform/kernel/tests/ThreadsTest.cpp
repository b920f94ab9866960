#include "platform/kernel/LastError.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <string>

namespace
{
struct Probe
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> seenId{0};
    std::atomic<int> runs{0};
    ~Probe() { CloseHandle(go); }
};

DWORD WaitThenReturn(LPVOID p)
{
    auto* probe = static_cast<Probe*>(p);
    probe->seenId = GetCurrentThreadId();
    ++probe->runs;
    WaitForSingleObject(probe->go, INFINITE);
    return 42;
}

TEST(Threads, ExitCodeAndHandleSignalFollowTheThreadsLife)
{
    Probe probe;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, &probe, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(t), id);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "stays signalled";
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(probe.seenId.load(), id) << "the id the creator got is the thread's own";
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(t));
}

unsigned RunOnce(void* p)
{
    ++static_cast<Probe*>(p)->runs;
    return 7;
}

TEST(Threads, BeginThreadExAndSmallStacks)
{
    Probe probe;
    unsigned id = 0;
    const uintptr_t t = _beginthreadex(nullptr, 1024, RunOnce, &probe, 0, &id);
    ASSERT_NE(t, 0u);
    HANDLE handle = reinterpret_cast<HANDLE>(t);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(handle, &code);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(probe.runs.load(), 1);
    CloseHandle(handle);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Threads, CreateSuspendedRunsOnlyAfterResume)
{
    Probe probe;
    HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, &probe, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(t, nullptr);
    // Settings made before the first instruction reach the thread.
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
    Sleep(10);
    EXPECT_EQ(probe.runs.load(), 0);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(ResumeThread(t), 0u) << "not suspended any more";
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(probe.runs.load(), 1);
    CloseHandle(t);
}

DWORD SuspendSelfTwice(LPVOID p)
{
    auto* probe = static_cast<Probe*>(p);
    const DWORD first = SuspendThread(GetCurrentThread());
    ++probe->runs;
    const DWORD second = SuspendThread(GetCurrentThread());
    ++probe->runs;
    return first * 10 + second;
}

TEST(Threads, AThreadSuspendsItselfUntilResumed)
{
    Probe probe;
    HANDLE t = CreateThread(nullptr, 0, SuspendSelfTwice, &probe, 0, nullptr);
    ASSERT_NE(t, nullptr);
    for (int expectedRuns = 1; expectedRuns <= 2; ++expectedRuns)
    {
        // A resume before the thread suspends does nothing (returns 0); retry until it meets it.
        while (ResumeThread(t) != 1) Sleep(1);
        while (probe.runs.load() < expectedRuns) Sleep(1);
    }
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0u) << "each suspend saw a previous count of 0";

    SetLastError(0);
    EXPECT_EQ(SuspendThread(t), static_cast<DWORD>(-1)) << "only a thread itself may suspend";
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(t);
}

int PolicyOf(DWORD tid)
{
    return sched_getscheduler(static_cast<pid_t>(tid));
}

DWORD ReportPolicy(LPVOID p)
{
    static_cast<std::atomic<int>*>(p)->store(PolicyOf(GetCurrentThreadId()));
    return 0;
}

TEST(Threads, PrioritiesAreAcceptedEvenWhenTheSystemRefusesThem)
{
    Probe probe;
    HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, &probe, 0, nullptr);
    // Back to normal from the top leaves neither the real-time policy nor a raised nice value
    // behind. (The way back up from a low priority is the system's to refuse.)
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_NORMAL));
    const DWORD id = GetThreadId(t);
    EXPECT_EQ(PolicyOf(id), SCHED_OTHER);
    EXPECT_GE(getpriority(PRIO_PROCESS, id), 0);

    for (int p : {THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_ABOVE_NORMAL,
                  THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_IDLE})
    {
        EXPECT_TRUE(SetThreadPriority(t, p)) << p;
        EXPECT_EQ(GetThreadPriority(t), p);
    }
    for (int p : {3, -3, 14, -16, 100})
    {
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(t, p)) << p;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetEvent(probe.go);
    WaitForSingleObject(t, INFINITE);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_HIGHEST)) << "an ended thread is not an error";
    CloseHandle(t);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

DWORD CreateChildFromTimeCritical(LPVOID p)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    HANDLE child = CreateThread(nullptr, 0, ReportPolicy, p, 0, nullptr);
    WaitForSingleObject(child, INFINITE);
    CloseHandle(child);
    return 0;
}

TEST(Threads, NewThreadsStartAtNormalPriorityWhateverTheCreators)
{
    std::atomic<int> childPolicy{-1};
    HANDLE t = CreateThread(nullptr, 0, CreateChildFromTimeCritical, &childPolicy, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(childPolicy.load(), SCHED_OTHER);
}

TEST(Threads, AffinityMasksAreClampedToTheProcessorsPresent)
{
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    ASSERT_NE(process, 0u);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(__builtin_popcountll(process)));
    EXPECT_EQ(info.dwActiveProcessorMask, process);

    Probe probe;
    HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, &probe, 0, nullptr);
    const DWORD_PTR lowest = process & (~process + 1);
    EXPECT_EQ(SetThreadAffinityMask(t, lowest | ~process), process) << "previous mask; absent processors dropped";
    EXPECT_EQ(SetThreadAffinityMask(t, process), lowest);
    if (~process != 0)
    {
        SetLastError(0);
        EXPECT_EQ(SetThreadAffinityMask(t, ~process), 0u) << "no processor present";
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetEvent(probe.go);
    WaitForSingleObject(t, INFINITE);
    SetLastError(0);
    EXPECT_EQ(SetThreadAffinityMask(t, process), 0u) << "an ended thread's id may be another's now";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(t);
}

TEST(Threads, NamesAreCutToFifteenBytesOnACharacterBoundary)
{
    Probe probe;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, &probe, 0, &id);
    struct Case
    {
        const char* name;
        const char* kept;
    } cases[] = {
        {"Play", "Play"},
        {"PlayMultiCPU01-02", "PlayMultiCPU01-"},
        {"Abcdefghijklm\xC3\xA4z", "Abcdefghijklm\xC3\xA4"},
        {"Abcdefghijklmn\xC3\xA4", "Abcdefghijklmn"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(halmora::kernel::SetThreadName(id, c.name)) << c.name;
        EXPECT_EQ(halmora::kernel::GetThreadName(id), c.kept);
    }
    EXPECT_EQ(SetThreadDescription(t, u"Worker"), S_OK);
    EXPECT_EQ(halmora::kernel::GetThreadName(id), "Worker");
    SetEvent(probe.go);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}
} // namespace

namespace
{
TEST(Threads, TheProcessMaskReachesEveryThreadAndCanBeRestored)
{
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    Probe probe;
    HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, &probe, 0, nullptr);
    const DWORD_PTR lowest = system & (~system + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    DWORD_PTR now = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    EXPECT_EQ(now, lowest);
    EXPECT_EQ(SetThreadAffinityMask(t, lowest), lowest) << "the other thread got the process mask";
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), process), process);
    EXPECT_FALSE(SetProcessAffinityMask(reinterpret_cast<HANDLE>(uintptr_t{4}), process));
    SetEvent(probe.go);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}
} // namespace
