#include "metering/GatedLoudness.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace halmora
{
namespace
{
double GatedLoudnessMean(std::vector<double>::const_iterator from, std::vector<double>::const_iterator to)
{
    if (from == to)
        return 0.0;
    return std::accumulate(from, to, 0.0) / static_cast<double>(to - from);
}
} // namespace

double GatedMeanPower(std::vector<double>& powers, double absoluteGate, double relativeGate)
{
    std::stable_sort(powers.begin(), powers.end());
    const auto absolute = std::lower_bound(powers.begin(), powers.end(), std::pow(10.0, absoluteGate / 10.0));
    const double m1 = GatedLoudnessMean(absolute, powers.end());
    const auto relative = std::lower_bound(absolute, powers.end(), std::pow(10.0, relativeGate / 10.0) * m1);
    return GatedLoudnessMean(relative, powers.end());
}

double LoudnessRangeRatio(std::vector<double>& powers, double absoluteGate, double relativeGate, double upper,
                          double lower)
{
    for (double& p : powers)
        p = std::max(p, 0.0);
    std::sort(powers.begin(), powers.end());
    const auto absolute = std::lower_bound(powers.begin(), powers.end(), std::pow(10.0, absoluteGate / 10.0));
    if (absolute == powers.end())
        return 0.0;
    const double m1 = GatedLoudnessMean(absolute, powers.end());
    return LoudnessRangeOfSorted(&*absolute, powers.data() + powers.size(), m1, relativeGate, upper, lower);
}

double LoudnessRangeOfSorted(const double* begin, const double* end, double mean, double relativeGate, double upper,
                             double lower)
{
    const double* gated = std::lower_bound(begin, end, std::pow(10.0, relativeGate / 10.0) * mean);
    if (gated >= end)
        return 0.0;
    const std::ptrdiff_t n = end - gated;
    // The percentile positions of the loudness-range recommendation, round((n − 1) × p): n × p
    // truncated lies up to one value higher, which on a spread programme moved the range by
    // half an LU.
    const auto at = [&](double fraction)
    {
        const auto index = static_cast<std::ptrdiff_t>(static_cast<double>(n - 1) * fraction + 0.5);
        return gated[std::clamp<std::ptrdiff_t>(index, 0, n - 1)];
    };
    const double hi = at(upper);
    const double lo = at(lower);
    if (!(hi > 0.0) || !(lo > 0.0))
        return 0.0;
    return std::pow(10.0, (10.0 * std::log10(hi) - 10.0 * std::log10(lo)) / 20.0);
}
} // namespace halmora
