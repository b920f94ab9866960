// Clamping before a float-to-integer conversion, shared by the converters and the render kernels.
#pragma once

namespace halmora::kernel
{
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
} // namespace halmora::kernel
