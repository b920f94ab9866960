#include "platform/kernel/Time.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<int64_t> clockOffsetNanoseconds{0};
}

namespace halmora::kernel
{
void SetClockOffsetForTesting(int64_t offsetMilliseconds)
{
    clockOffsetNanoseconds.store(offsetMilliseconds * 1000000, std::memory_order_relaxed);
}

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec +
           clockOffsetNanoseconds.load(std::memory_order_relaxed);
}
} // namespace halmora::kernel

ULONGLONG GetTickCount64()
{
    return static_cast<ULONGLONG>(halmora::kernel::MonotonicNanoseconds() / 1000000);
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());
}

DWORD timeGetTime()
{
    return static_cast<DWORD>(GetTickCount64());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (lpPerformanceCount == nullptr)
        return FALSE;
    lpPerformanceCount->QuadPart = halmora::kernel::MonotonicNanoseconds() / (1000000000 / halmora::kernel::kPerformanceFrequency);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (lpFrequency == nullptr)
        return FALSE;
    lpFrequency->QuadPart = halmora::kernel::kPerformanceFrequency;
    return TRUE;
}
