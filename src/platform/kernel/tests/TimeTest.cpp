#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"

#include <gtest/gtest.h>

namespace
{
struct ClockOffsetGuard
{
    ~ClockOffsetGuard() { halmora::kernel::SetClockOffsetForTesting(0); }
};

TEST(Clocks, TheMillisecondCounterWrapsAndUnsignedDifferencesStayRight)
{
    ClockOffsetGuard restore;
    constexpr ULONGLONG kWrap = ULONGLONG{1} << 32;
    // Put the counter 100 ms before 2^32 (again, if this thread was held up past the wrap).
    DWORD before = 0;
    ULONGLONG before64 = 0;
    do
    {
        halmora::kernel::SetClockOffsetForTesting(0);
        const int64_t now = static_cast<int64_t>(GetTickCount64());
        halmora::kernel::SetClockOffsetForTesting(static_cast<int64_t>(kWrap) - 100 - now);
        before = GetTickCount();
        before64 = GetTickCount64();
    } while (before64 >= kWrap);
    const DWORD beforeMm = timeGetTime();
    EXPECT_GE(before, 0xFFFFFFFFu - 100);
    while (GetTickCount64() < kWrap + 20) Sleep(5);
    const DWORD after = GetTickCount();
    const ULONGLONG after64 = GetTickCount64();
    EXPECT_LT(after, before) << "wrapped";
    EXPECT_GT(after64, kWrap) << "the 64-bit counter does not wrap";
    EXPECT_LE(static_cast<DWORD>(static_cast<DWORD>(after64) - after), 1u) << "the low half of the 64-bit counter";
    const DWORD elapsed = after - before;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 600000u) << "an unsigned difference across the wrap, not a huge value";
    EXPECT_GE(static_cast<DWORD>(timeGetTime() - beforeMm), 20u);
}

TEST(Clocks, PerformanceCounterIsMonotonicAtItsStatedFrequency)
{
    LARGE_INTEGER frequency{}, first{}, second{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GE((second.QuadPart - first.QuadPart) * 1000 / frequency.QuadPart, 20);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
} // namespace
