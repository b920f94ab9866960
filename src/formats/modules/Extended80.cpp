#include "formats/modules/Extended80.h"

#include <cmath>
#include <cstring>

namespace halmora::formats::extended80
{
double ToDouble(const uint8_t* b)
{
    const int32_t exponent = ((b[0] & 0x7F) << 8) | b[1];
    uint32_t hi = 0, lo = 0;
    for (int i = 0; i < 4; ++i)
    {
        hi = (hi << 8) | b[2 + i];
        lo = (lo << 8) | b[6 + i];
    }
    if ((exponent == 0 && hi == 0 && lo == 0) || exponent == 0x7FFF)
        return 0.0;
    double v = std::ldexp(static_cast<double>(hi), exponent - 16414) + std::ldexp(static_cast<double>(lo), exponent - 16446);
    return (b[0] & 0x80) ? -v : v;
}

void FromDouble(double value, uint8_t* b)
{
    std::memset(b, 0, 10);
    if (value == 0.0 || std::isnan(value))
        return;
    const int sign = value < 0 ? 0x80 : 0;
    value = std::fabs(value);
    int e2 = 0;
    const double fraction = std::frexp(value, &e2); // value = fraction * 2^e2, fraction in [0.5, 1)
    int32_t exponent = e2 + 16382;
    if (std::isinf(value) || exponent > 0x7FFE)
    {
        b[0] = static_cast<uint8_t>(sign | 0x7F);
        b[1] = 0xFF;
        return;
    }
    double mantissa = fraction;
    if (exponent < 0)
    {
        mantissa = std::ldexp(mantissa, exponent); // denormal: exponent 0
        exponent = 0;
    }
    const double top = std::floor(std::ldexp(mantissa, 32));
    const double bottom = std::floor(std::ldexp(std::ldexp(mantissa, 32) - top, 32));
    const auto hi = static_cast<uint32_t>(top), lo = static_cast<uint32_t>(bottom);
    b[0] = static_cast<uint8_t>(sign | (exponent >> 8));
    b[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 4; ++i)
    {
        b[2 + i] = static_cast<uint8_t>(hi >> (24 - 8 * i));
        b[6 + i] = static_cast<uint8_t>(lo >> (24 - 8 * i));
    }
}
} // namespace halmora::formats::extended80
