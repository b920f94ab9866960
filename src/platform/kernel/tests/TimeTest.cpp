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
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    // Put the counter 20 ms before 2^32, then let 40 ms pass.
    halmora::kernel::SetClockOffsetForTesting((int64_t{1} << 32) - 20 - now);
    const DWORD before = GetTickCount();
    const DWORD beforeMm = timeGetTime();
    EXPECT_GE(before, 0xFFFFFFFFu - 25);
    Sleep(40);
    const DWORD after = GetTickCount();
    const ULONGLONG after64 = GetTickCount64();
    EXPECT_LT(after, before) << "wrapped";
    EXPECT_GT(after64, ULONGLONG{1} << 32) << "the 64-bit counter does not wrap";
    EXPECT_GE(static_cast<DWORD>(after - before), 40u);
    EXPECT_LE(static_cast<DWORD>(static_cast<DWORD>(after64) - after), 1u) << "the low half of the 64-bit counter";
    EXPECT_GE(static_cast<DWORD>(timeGetTime() - beforeMm), 40u);
    EXPECT_LT(static_cast<DWORD>(after - before), 60000u) << "not a huge unsigned value";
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
