#include "model/base/Rounding.h"

#include <cmath>

namespace
{
// The value moved so that truncation toward zero gives the wanted rounding.
double RoundingBiased(double x, double mode)
{
    constexpr double kSlack = 0.000001;
    constexpr double kAlmostOne = 0.999999;
    if (mode == 0.0)
        return x >= 0.0 ? x + kSlack : x - kAlmostOne;
    if (mode == 1.0)
        return x >= 0.0 ? x + kAlmostOne : x - kSlack;
    return x >= 0.0 ? x + 0.5 : x - 0.5;
}
} // namespace

int32_t RoundToInt(double value, double mode)
{
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0 || std::isnan(value))
        return INT32_MIN;
    const double biased = RoundingBiased(value, mode);
    // The bias can carry a value just inside the limits outside them.
    if (biased >= 2147483647.0)
        return INT32_MAX;
    if (biased <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(biased));
}

int64_t RoundToInt64(double value, double mode)
{
    constexpr double kTwo63 = 9223372036854775808.0; // the double nearest to 2^63 - 1
    if (value >= kTwo63)
        return INT64_MAX;
    if (value <= -kTwo63 || std::isnan(value))
        return INT64_MIN;
    const double biased = RoundingBiased(value, mode);
    if (biased >= kTwo63)
        return INT64_MAX;
    if (biased <= -kTwo63)
        return INT64_MIN;
    return static_cast<int64_t>(std::trunc(biased));
}
