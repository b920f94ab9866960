// Small inline helpers shared by the kernels of this library (not a public interface).
#pragma once

#include "dsp/SampleClamp.h"

#include <bit>
#include <cstdint>

// The hottest float kernels are built twice, for AVX2 and for the x86-64 baseline, and pick
// one per call from a flag set at start-up. The AVX2 build uses no FMA, so both give the same
// bits (each lane does the same IEEE operation in the same order); the "Plain" twins in the
// headers always run the baseline build so that tests can hold the two against each other.
#if defined(__x86_64__) && defined(__clang__)
#define HALMORA_KERNEL_AVX2 1
#define HALMORA_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define HALMORA_KERNEL_AVX2 0
#define HALMORA_TARGET_AVX2
#endif
// Body of a kernel built twice: inlined into each build so that each is vectorised for its own
// target.
#define HALMORA_KERNEL_BODY __attribute__((always_inline)) inline

namespace halmora::kernel
{
// True when the processor runs AVX2 (false until static initialisation has decided it).
bool CpuHasAvx2();

inline int16_t Saturate16(int64_t v)
{
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

inline bool IsUnityGain(float gain)
{
    const float d = gain - 1.0f;
    return d <= 1e-6f && d >= -1e-6f;
}

inline uint32_t FloatBits(float v) { return std::bit_cast<uint32_t>(v); }

// Integer factor G = gain * 32768 of the 16-bit mix, limited so that products stay in 64 bits.
inline int64_t GainQ15(float gain)
{
    return static_cast<int64_t>(ClampForInt(gain, -65536.0f, 65536.0f) * 32768.0f);
}
} // namespace halmora::kernel
