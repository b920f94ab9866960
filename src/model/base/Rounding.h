// Rounding of floating-point positions and factors to integers with an explicit mode and
// saturation. Mode 0 rounds down, mode 1 up, any other mode half away from zero; modes 0 and 1
// forgive a difference of less than 0.000001 from a whole number. Any thread.
#pragma once

#include <cstdint>

int32_t RoundToInt(double value, double mode);
int64_t RoundToInt64(double value, double mode);
