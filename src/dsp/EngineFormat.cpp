#include "dsp/EngineFormat.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define HALMORA_HAVE_MXCSR 1
#endif

namespace halmora
{
namespace
{
std::atomic<int32_t> g_EngineSampleFormat{kEngineFloat};
std::atomic<uint32_t> g_EngineSilenceExponent{80};
ClipCounters g_ClipCounters;
} // namespace

int32_t GetEngineSampleFormat() { return g_EngineSampleFormat.load(std::memory_order_relaxed); }

bool EngineIsFloat() { return GetEngineSampleFormat() == kEngineFloat; }

void SetEngineSampleFormat(int32_t format)
{
    if (format == kEngine16Bit || format == kEngineFloat)
        g_EngineSampleFormat.store(format, std::memory_order_relaxed);
}

void ChooseEngineSilenceThreshold(int32_t denormalisationCheck)
{
    g_EngineSilenceExponent.store(denormalisationCheck == -180 ? 96u : 80u,
                                  std::memory_order_relaxed);
}

uint32_t GetEngineSilenceExponent()
{
    return g_EngineSilenceExponent.load(std::memory_order_relaxed);
}

ClipCounters& GetClipCounters() { return g_ClipCounters; }

uint32_t EnterRenderThreadFloatMode()
{
#ifdef HALMORA_HAVE_MXCSR
    const uint32_t previous = _mm_getcsr();
    // Bit 15 flush-to-zero, bit 6 denormals-are-zero.
    _mm_setcsr(previous | 0x8000u | 0x0040u);
    return previous;
#else
    return 0;
#endif
}

void RestoreRenderThreadFloatMode(uint32_t previous)
{
#ifdef HALMORA_HAVE_MXCSR
    _mm_setcsr(previous);
#else
    (void)previous;
#endif
}
} // namespace halmora
