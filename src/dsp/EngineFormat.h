// Program-wide values the render kernels read: the engine's sample resolution, the silence
// threshold chosen at playback start, the clip counters, and the floating-point mode of a
// render thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace halmora
{
// Engine resolution (`EngineSampleFormat`): 1 = 16-bit integer samples (a stereo frame is
// 4 bytes), 2 = 32-bit float samples with full scale +-1.0 (8 bytes).
enum : int32_t
{
    kEngine16Bit = 1,
    kEngineFloat = 2,
};

// Any thread. Switched only while nothing plays; render threads read it once per call.
int32_t GetEngineSampleFormat();
void SetEngineSampleFormat(int32_t format);
// The engine renders 32-bit float samples (else 16-bit).
bool EngineIsFloat();

// Silence threshold of the engine tests, as a biased float exponent: a value is silent when
// its exponent field is below it. 96 (magnitude below 2^-31) when the setting
// `DenormalisationCheck` is -180, else 80 (below 2^-47). Main thread, at playback start.
void ChooseEngineSilenceThreshold(int32_t denormalisationCheck);
uint32_t GetEngineSilenceExponent();

// Display-only counters, updated by render threads with whole-word atomic adds.
// Mix: sums of the 16-bit scaled mix that left the 16-bit range.
// GainStage: samples clipped by the 16-bit gain, dynamics and crossfeed kernels.
struct ClipCounters
{
    std::atomic<int32_t> mix{0};
    std::atomic<int32_t> gainStage{0};
};
ClipCounters& GetClipCounters();
// Sets both counters back to 0. Every channel pass does this on every render thread: a counter
// that is already 0 is only read, so the threads do not fight over the counters' cache line.
inline void ResetClipCountersIfSet()
{
    ClipCounters& c = GetClipCounters();
    if (c.mix.load(std::memory_order_relaxed) != 0)
        c.mix.store(0, std::memory_order_relaxed);
    if (c.gainStage.load(std::memory_order_relaxed) != 0)
        c.gainStage.store(0, std::memory_order_relaxed);
}

// Render thread, once at its start: flush denormal results and operands to zero (FTZ and DAZ
// in MXCSR on x86-64), so that decaying filter and reverb tails never fall onto the slow
// denormal path. Returns the previous mode for RestoreRenderThreadFloatMode.
uint32_t EnterRenderThreadFloatMode();
void RestoreRenderThreadFloatMode(uint32_t previous);
} // namespace halmora
