#include "osal/ThreadSlots.h"

#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// Written by the engines while they start or stop their threads, read by every real-time
// thread: plain atomics, no lock.
std::atomic<DWORD> g_playThreadId{0};
std::atomic<DWORD> g_asioSwitchThreadId{0};
std::atomic<DWORD> g_renderWorkerIds[kMaxRenderWorkerSlots];
std::atomic<int32_t> g_renderWorkerCount{0};
std::atomic<DWORD> g_asioWorkerIds[kMaxAsioWorkerSlots];
std::atomic<int32_t> g_asioWorkerCount{0};
std::atomic<CompanionRequestFunction> g_companionRequest{nullptr};

void SlotStoreThreadIds(std::atomic<DWORD>* slots, std::atomic<int32_t>& count, int32_t max, const DWORD* ids,
                        int32_t n)
{
    if (!ids || n < 0) n = 0;
    if (n > max) n = max;
    count.store(0, std::memory_order_release);
    for (int32_t i = 0; i < max; ++i)
        slots[i].store(i < n ? ids[i] : 0, std::memory_order_relaxed);
    count.store(n, std::memory_order_release);
}

int32_t SlotFindThreadId(const std::atomic<DWORD>* slots, const std::atomic<int32_t>& count, DWORD id)
{
    int32_t n = count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < n; ++i)
        if (slots[i].load(std::memory_order_relaxed) == id) return i + 1;
    return 0;
}
} // namespace

int32_t GetCurrentThreadSlot()
{
    DWORD id = GetCurrentThreadId();
    if (id == 0) return 0;
    if (g_asioSwitchThreadId.load(std::memory_order_acquire) == id) return 33;
    if (int32_t k = SlotFindThreadId(g_asioWorkerIds, g_asioWorkerCount, id)) return 33 + k;
    if (int32_t k = SlotFindThreadId(g_renderWorkerIds, g_renderWorkerCount, id)) return 1 + k;
    if (g_playThreadId.load(std::memory_order_acquire) == id) return 1;
    return 0;
}

void SetPlayThreadId(DWORD threadId)
{
    g_playThreadId.store(threadId, std::memory_order_release);
}

void SetAsioBufferSwitchThreadId(DWORD threadId)
{
    g_asioSwitchThreadId.store(threadId, std::memory_order_release);
}

void SetRenderWorkerThreadIds(const DWORD* threadIds, int32_t count)
{
    SlotStoreThreadIds(g_renderWorkerIds, g_renderWorkerCount, kMaxRenderWorkerSlots, threadIds, count);
}

void SetAsioWorkerThreadIds(const DWORD* threadIds, int32_t count)
{
    SlotStoreThreadIds(g_asioWorkerIds, g_asioWorkerCount, kMaxAsioWorkerSlots, threadIds, count);
}

void* CopyMemoryOverlapSafe(void* destination, const void* source, int32_t length)
{
    if (!destination || !source || length <= 0) return destination;
    return std::memmove(destination, source, static_cast<size_t>(length));
}

int32_t FloatToInt(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void* AlignUp128(void* address, int32_t alignment)
{
    if (alignment <= 0) return address;
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    uintptr_t m = static_cast<uintptr_t>(alignment);
    return reinterpret_cast<void*>((a + m - 1) / m * m);
}

// ---- stopwatch --------------------------------------------------------------------------

int64_t PerformanceStopwatch::ReadCounter()
{
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

PerformanceStopwatch::PerformanceStopwatch(const char* name)
{
    if (name) std::strncpy(m_name, name, sizeof m_name - 1);
    LARGE_INTEGER f{};
    m_valid = QueryPerformanceFrequency(&f) && f.QuadPart > 0;
    m_frequency = f.QuadPart;
    Reset();
}

void PerformanceStopwatch::Reset()
{
    if (m_running) Stop();
    m_startCount = m_stopCount = 0;
    m_pendingStarts = 0;
    m_sampleCount = 0;
    m_windowCount = 0;
    m_total = m_windowTotal = 0.0;
    m_lastTicks = m_accumulatedTicks = 0;
    m_last = m_minimum = m_average = m_windowAverage = DBL_MAX;
    m_maximum = -DBL_MAX;
    m_peak = DBL_MIN;
    m_restartPeak = false;
}

void PerformanceStopwatch::Start()
{
    ++m_pendingStarts;
    m_running = true;
    m_lastTicks = 0;
    m_startCount = ReadCounter();
}

double PerformanceStopwatch::Stop()
{
    if (m_usePresetStop)
    {
        m_stopCount = m_presetStopCount;
        m_usePresetStop = false;
    }
    else
    {
        m_stopCount = ReadCounter();
    }
    if (!m_running || !m_valid)
    {
        m_running = false;
        return -1.0;
    }
    int64_t ticks = m_stopCount - m_startCount;
    m_lastTicks = ticks;
    if (m_accumulate)
        m_accumulatedTicks += ticks;
    else
        AddSample(ticks);
    m_running = false;
    return double(ticks) / double(m_frequency) * 1000.0;
}

void PerformanceStopwatch::AddSample(int64_t ticks)
{
    if (m_pendingStarts <= 0) return; // one sample per start
    --m_pendingStarts;
    double ms = double(ticks) / double(m_frequency) * 1000.0;
    m_last = ms;
    if (ms < 0) return;
    if (ms < m_minimum) m_minimum = ms;
    if (ms > m_maximum) m_maximum = ms;
    if (ms > m_peak || m_restartPeak)
    {
        m_peak = ms;
        if (m_restartPeak)
        {
            m_windowTotal = 0.0;
            m_windowCount = 0;
            m_restartPeak = false;
        }
    }
    ++m_sampleCount;
    m_total += ms;
    ++m_windowCount;
    m_windowTotal += ms;
    m_average = m_total / m_sampleCount;
    m_windowAverage = m_windowTotal / m_windowCount;
}

double PerformanceStopwatch::GetAccumulatedMs() const
{
    return m_frequency > 0 ? double(m_accumulatedTicks) / double(m_frequency) * 1000.0 : 0.0;
}

// ---- processor description ------------------------------------------------------------

void DetectCpuVendor(ProcessorInformation* information, CpuDescription* description)
{
    CpuDescription d{};
    d.family = 15;
    d.mmx = false;
    std::strncpy(d.model, "Pentium 4", sizeof d.model - 1);
    if (description) *description = d;
    if (information)
    {
        ProcessorInformation info{};
        uint8_t feature0 = d.mmx ? 1 : 0, feature1 = 0;
        info.features[0] = info.features[2] = feature0;
        info.features[1] = info.features[3] = feature1;
        info.model = d.family;
        info.amdProcessor = std::strcmp(d.vendor, "AuthenticAMD") == 0;
        info.amdFamily6 = info.amdProcessor && d.family == 6;
        *information = info;
    }
}

// ---- memory-copy routine ----------------------------------------------------------------

const char* MemoryCopyRoutineName(int32_t index)
{
    static const char* const kNames[kMemoryCopyRoutineCount] = {
        "MyCopyMemory()",
        "AMD optimized",
        "Standard memcpy()",
        "MMX NoCache 16 Bytes",
        "MMX NoCache 16 Bytes Prefetch",
        "SSE C-Linux",
    };
    return index >= 0 && index < kMemoryCopyRoutineCount ? kNames[index] : nullptr;
}

namespace
{
// Milliseconds per copy of one picture, from 50 rounds of two copies.
double SlotTimeCopyRoutine(bool useMemcpy)
{
    constexpr size_t kBlock = 720 * 576 * 3;
    constexpr size_t kBufferSize = kBlock + 128 < (1u << 20) ? (1u << 20) : kBlock + 128;
    std::unique_ptr<uint8_t[]> raw[4];
    uint8_t* buffers[4];
    for (int i = 0; i < 4; ++i)
    {
        raw[i].reset(new uint8_t[kBufferSize + 128]);
        buffers[i] = static_cast<uint8_t*>(AlignUp128(raw[i].get(), 128));
        std::memset(buffers[i], i < 2 ? 0xAA : 0x55, kBufferSize);
    }
    PerformanceStopwatch watch("MemCopy");
    watch.Start();
    for (int round = 0; round < 50; ++round)
    {
        if (useMemcpy)
        {
            std::memcpy(buffers[2], buffers[0], kBlock);
            std::memcpy(buffers[3], buffers[1], kBlock);
        }
        else
        {
            CopyMemoryOverlapSafe(buffers[2], buffers[0], int32_t(kBlock));
            CopyMemoryOverlapSafe(buffers[3], buffers[1], int32_t(kBlock));
        }
    }
    return watch.Stop() / 100.0;
}
} // namespace

int32_t CheckMemoryCopyRoutine()
{
    double own = SlotTimeCopyRoutine(false);
    double plain = SlotTimeCopyRoutine(true);
    // The own routine stays unless memcpy wins by a clear margin; the choice only changes
    // what the settings show.
    return plain >= 0.0 && own > 0.0 && plain < own * 0.8 ? 2 : 0;
}

// ---- hyper-threading test ---------------------------------------------------------------

void SetCompanionRequestFunction(CompanionRequestFunction function)
{
    g_companionRequest.store(function, std::memory_order_release);
}

int32_t RunHyperThreadingTest()
{
    CompanionRequestFunction request = g_companionRequest.load(std::memory_order_acquire);
    if (!request) return 0;
    int32_t answer = 0;
    if (!request(15, &answer)) return 0;
    return answer;
}
