// Gated statistics over lists of block powers (linear mean squares of K-weighted audio): the
// gated mean behind integrated loudness, and the loudness range between two percentiles.
// Any thread; the lists are reordered in place.
#pragma once

#include <vector>

namespace halmora
{
// The mean of the powers that pass the absolute gate (LUFS, without the 0.691 offset) and then
// the relative gate (LU below the mean of the absolutely gated ones); 0 when none passes.
double GatedMeanPower(std::vector<double>& powers, double absoluteGate, double relativeGate);

// The loudness range of the gated powers between two percentiles (fractions, e.g. 0.95 and
// 0.10) as the amplitude ratio 10^(LRA / 20); 0 when it cannot be computed. Negative powers
// count as 0.
double LoudnessRangeRatio(std::vector<double>& powers, double absoluteGate, double relativeGate, double upper,
                          double lower);
// The same over powers already sorted ascending and gated absolutely, whose mean is given.
double LoudnessRangeOfSorted(const double* begin, const double* end, double mean, double relativeGate, double upper,
                             double lower);
} // namespace halmora
