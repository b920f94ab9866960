// Small run-time services: the slot numbers of the real-time threads (per-thread arrays of
// kThreadSlotCount entries are indexed by them), an overlap-safe memory copy, a stopwatch on
// the performance counter, the fixed processor description, the start-up choice of the
// memory-copy routine and the hyper-threading test.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// ---- thread slots -----------------------------------------------------------------------
//   0       any other thread (main thread, file and user-interface workers)
//   1       the "Play" thread
//   1 + k   the k-th render worker of the multimedia-device path (k from 1, at most 31)
//   33      the ASIO driver's buffer-switch thread
//   33 + k  the k-th ASIO render worker (k from 1, at most 30)
constexpr int32_t kThreadSlotCount = 64;
constexpr int32_t kMaxRenderWorkerSlots = 31;
constexpr int32_t kMaxAsioWorkerSlots = 30;

// The slot of the calling thread. Any thread, real-time safe (no lock, no allocation).
int32_t GetCurrentThreadSlot();

// Recorded by the owners of those threads when they start them, and cleared (0 ids, count 0)
// when they stop them. Ids beyond the maximum counts are ignored.
void SetPlayThreadId(DWORD threadId);
void SetAsioBufferSwitchThreadId(DWORD threadId);
void SetRenderWorkerThreadIds(const DWORD* threadIds, int32_t count);
void SetAsioWorkerThreadIds(const DWORD* threadIds, int32_t count);

// ---- memory ----------------------------------------------------------------------------
// memmove semantics: the result equals a copy through a temporary buffer. Nothing is copied
// when the destination or source is null or the length is not positive. Returns destination.
void* CopyMemoryOverlapSafe(void* destination, const void* source, int32_t length);
// Truncates toward zero; values beyond the int32 range saturate, NaN gives 0.
int32_t FloatToInt(float value);
// The address rounded up to the next multiple of `alignment` (a power of two, e.g. 128).
void* AlignUp128(void* address, int32_t alignment);

// ---- stopwatch --------------------------------------------------------------------------
class PerformanceStopwatch
{
public:
    explicit PerformanceStopwatch(const char* name = nullptr);

    void Start();
    // Milliseconds since Start; -1 when not running. Each Start adds one sample.
    double Stop();
    void Reset();

    // The next Stop ends at this counter value instead of the counter's present value.
    void SetPresetStopCount(int64_t count)
    {
        m_presetStopCount = count;
        m_usePresetStop = true;
    }
    // In accumulate mode intervals add up in ticks instead of being samples.
    void SetAccumulate(bool on) { m_accumulate = on; }
    // The next sample sets the peak and restarts the window.
    void RestartPeak() { m_restartPeak = true; }

    int64_t GetStartCount() const { return m_startCount; }
    int64_t GetFrequency() const { return m_frequency; }
    int32_t GetSampleCount() const { return m_sampleCount; }
    double GetLast() const { return m_last; }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    double GetAverage() const { return m_average; }
    double GetPeak() const { return m_peak; }
    double GetWindowAverage() const { return m_windowAverage; }
    double GetTotal() const { return m_total; }
    double GetAccumulatedMs() const;
    bool IsRunning() const { return m_running; }
    const char* GetName() const { return m_name; }

private:
    void AddSample(int64_t ticks);
    static int64_t ReadCounter();

    int64_t m_frequency = 0;
    int32_t m_pendingStarts = 0;
    int64_t m_startCount = 0;
    int64_t m_stopCount = 0;
    int64_t m_presetStopCount = 0;
    int32_t m_sampleCount = 0;
    double m_total = 0.0;
    double m_last = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_average = 0.0;
    bool m_restartPeak = false;
    double m_peak = 0.0;
    int32_t m_windowCount = 0;
    double m_windowTotal = 0.0;
    double m_windowAverage = 0.0;
    int64_t m_lastTicks = 0;
    int64_t m_accumulatedTicks = 0;
    bool m_running = false;
    bool m_usePresetStop = false;
    bool m_accumulate = false;
    bool m_valid = false;
    char m_name[64] = {};
};

// ---- processor description ------------------------------------------------------------
struct CpuDescription
{
    int32_t family;
    bool mmx;
    char vendor[16];
    char model[64];
};

struct ProcessorInformation
{
    uint8_t features[4]; // two feature bytes, copied twice
    int32_t model;
    bool amdProcessor;
    bool amdFamily6;
};

// Fills both with fixed values (family 15, no MMX, no vendor, model "Pentium 4"); nothing is
// read from the processor, so every flag of the information is clear.
void DetectCpuVendor(ProcessorInformation* information, CpuDescription* description);

// ---- memory-copy routine ----------------------------------------------------------------
constexpr int32_t kMemoryCopyRoutineCount = 6;
// "MyCopyMemory()", "AMD optimized", "Standard memcpy()", "MMX NoCache 16 Bytes",
// "MMX NoCache 16 Bytes Prefetch", "SSE C-Linux"; null outside 0..5.
const char* MemoryCopyRoutineName(int32_t index);
// Times CopyMemoryOverlapSafe against memcpy on a 720 x 576 RGB picture and returns the
// routine index to show: 0, or 2 when memcpy was clearly faster. Main thread, start-up only.
int32_t CheckMemoryCopyRoutine();

// ---- hyper-threading test ---------------------------------------------------------------
// Sends a request to the 32-bit companion process and gives its int32 answer; installed by
// the companion's client. Returns false when the client cannot be created.
using CompanionRequestFunction = bool (*)(int32_t request, int32_t* answer);
void SetCompanionRequestFunction(CompanionRequestFunction function);
// The companion's answer to request 15 (1: use a single processor), 0 without a companion.
int32_t RunHyperThreadingTest();
