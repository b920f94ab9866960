// Small inline helpers shared by the kernels of this library (not a public interface).
#pragma once

#include <bit>
#include <cstdint>

namespace halmora::kernel
{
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

// Clamps to [lo, hi] and maps NaN to 0, so that the float-to-integer conversion after it is
// always defined. Written as selects so that loops around it vectorise.
inline float ClampForInt(float v, float lo, float hi)
{
    v = v == v ? v : 0.0f;
    v = v > hi ? hi : v;
    return v < lo ? lo : v;
}
inline double ClampForInt(double v, double lo, double hi)
{
    v = v == v ? v : 0.0;
    v = v > hi ? hi : v;
    return v < lo ? lo : v;
}

// Integer factor G = gain * 32768 of the 16-bit mix, limited so that products stay in 64 bits.
inline int64_t GainQ15(float gain)
{
    return static_cast<int64_t>(ClampForInt(gain, -65536.0f, 65536.0f) * 32768.0f);
}
} // namespace halmora::kernel
