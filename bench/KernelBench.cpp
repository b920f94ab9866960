// Costs of the kernel stand-in's hot calls: the wake-up path from a device callback to a
// worker (SetEvent + wait), critical sections, clocks, and the lateness of a 1 ms timer.
#include "platform/kernel/Kernel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
void BM_CriticalSectionUncontended(benchmark::State& state)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 4000);
    for (auto _ : state)
    {
        EnterCriticalSection(&cs);
        LeaveCriticalSection(&cs);
    }
    DeleteCriticalSection(&cs);
}
BENCHMARK(BM_CriticalSectionUncontended);

void BM_WaitOnSignalledEvent(benchmark::State& state)
{
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForSingleObject(e, 0));
    CloseHandle(e);
}
BENCHMARK(BM_WaitOnSignalledEvent);

// One round trip: this thread sets the worker's auto-reset event and waits for its answer.
void BM_EventPingPong(benchmark::State& state)
{
    HANDLE work = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (WaitForSingleObject(work, INFINITE) == WAIT_OBJECT_0 && !stop.load())
            SetEvent(done);
    });
    for (auto _ : state)
    {
        SetEvent(work);
        WaitForSingleObject(done, INFINITE);
    }
    stop = true;
    SetEvent(work);
    worker.join();
    CloseHandle(work);
    CloseHandle(done);
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_QueryPerformanceCounter(benchmark::State& state)
{
    LARGE_INTEGER now;
    for (auto _ : state)
    {
        QueryPerformanceCounter(&now);
        benchmark::DoNotOptimize(now.QuadPart);
    }
}
BENCHMARK(BM_QueryPerformanceCounter);

void BM_InterlockedIncrement(benchmark::State& state)
{
    LONG counter = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(InterlockedIncrement(&counter));
}
BENCHMARK(BM_InterlockedIncrement);

// How late the ticks of a 1 ms periodic timer come, against their ideal times.
struct TimerLateness
{
    LARGE_INTEGER start{};
    std::atomic<int> ticks{0};
    std::atomic<int64_t> worstMicroseconds{0};
    std::atomic<int64_t> totalMicroseconds{0};
};

void RecordTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* t = reinterpret_cast<TimerLateness*>(user);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int n = ++t->ticks;
    const int64_t ideal = t->start.QuadPart + int64_t{n} * (halmora::kernel::kPerformanceFrequency / 1000);
    const int64_t late = std::max<int64_t>(0, (now.QuadPart - ideal) / (halmora::kernel::kPerformanceFrequency / 1000000));
    t->totalMicroseconds += late;
    int64_t worst = t->worstMicroseconds.load();
    while (late > worst && !t->worstMicroseconds.compare_exchange_weak(worst, late)) {}
}

void BM_MmTimerLateness1ms(benchmark::State& state)
{
    for (auto _ : state)
    {
        TimerLateness t;
        QueryPerformanceCounter(&t.start);
        const MMRESULT id = timeSetEvent(1, 0, RecordTick, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
        while (t.ticks.load() < 500) Sleep(5);
        timeKillEvent(id);
        state.counters["worst_us"] = static_cast<double>(t.worstMicroseconds.load());
        state.counters["mean_us"] = static_cast<double>(t.totalMicroseconds.load()) / t.ticks.load();
    }
}
BENCHMARK(BM_MmTimerLateness1ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
