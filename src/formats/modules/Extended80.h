// IEEE 754 80-bit extended numbers as AIFF stores its sample rate: big-endian sign and 15-bit
// exponent (bias 16383), then a 64-bit mantissa with an explicit integer bit. Shared by the
// format layer and the AIFF library loaded by name, so that both read them alike.
#pragma once

#include <cstdint>

namespace halmora::formats::extended80
{
// 0 for zero, infinities and NaNs (exponent 0x7FFF).
double ToDouble(const uint8_t* bytes);
// Ten zero bytes for 0 and NaN; exponent 0x7FFF with a zero mantissa past the range.
void FromDouble(double value, uint8_t* bytes);
} // namespace halmora::formats::extended80
