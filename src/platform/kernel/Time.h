// Clocks: the millisecond tick counters and the performance counter, all read from the
// system's monotonic clock (it never jumps with the wall clock).
//
// GetTickCount and timeGetTime are 32-bit milliseconds that wrap after 2^32 ms (49.7 days);
// callers compare them by unsigned difference. The performance counter runs at 10 MHz, the
// frequency the original reports on current systems, so arithmetic written for it (ticks
// times a million over the frequency) keeps its range.
// Threads: any thread; lock-free and allocation-free, so real-time threads may call them.
#pragma once

#include "platform/base/WinTypes.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

namespace halmora::kernel
{
constexpr int64_t kPerformanceFrequency = 10000000;

// Test hook: every clock above reads `offsetMilliseconds` later than the system clock (may
// be negative), so a test can put the 32-bit counters just before their wrap. 0 restores.
void SetClockOffsetForTesting(int64_t offsetMilliseconds);

// The monotonic clock in nanoseconds, with the test offset; the base of the calls above.
int64_t MonotonicNanoseconds();
} // namespace halmora::kernel
