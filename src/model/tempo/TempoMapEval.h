// The segment formula of the tempo map: bars and quarter notes of a sample position under the
// marker that governs it, and the inverse. Pure arithmetic on one marker record, so the
// real-time readers of the published copies use it as well.
#pragma once

#include "model/records/MarkerListEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace halmora::model::tempo_eval
{
// Bars per sample at 1 BPM under a signature (values below 1 count as 4, a rate below 1 as 44100).
inline double BarsPerSampleAt1Bpm(int32_t numerator, int32_t denominator, int32_t rate)
{
    const double n = numerator < 1 ? 4 : numerator;
    const double d = denominator < 1 ? 4 : denominator;
    const double r = rate < 1 ? 44100 : rate;
    return d / (4.0 * n) / (60.0 * r);
}

inline double QuartersPerBar(const MarkerListEntry& m)
{
    return m.mle_Numerator < 1 || m.mle_Denominator < 1 ? 4.0 : 4.0 * m.mle_Numerator / m.mle_Denominator;
}

inline double BarsAt(const MarkerListEntry& m, double x, int32_t rate)
{
    const double r = rate < 1 ? 44100 : rate;
    const double k = BarsPerSampleAt1Bpm(m.mle_Numerator, m.mle_Denominator, rate);
    const double delta = x - double(m.mle_Position);
    const double ramp = x >= 0 ? m.mle_Slope / r * delta * delta / 2 : 0.0;
    return m.mle_BarPosition + k * (m.mle_Tempo * delta + ramp);
}

inline double QuartersFromBars(const MarkerListEntry& m, double bars)
{
    return m.mle_QuarterPosition + (bars - m.mle_BarPosition) * QuartersPerBar(m);
}

inline double BarsFromQuarters(const MarkerListEntry& m, double quarters)
{
    return m.mle_BarPosition + (quarters - m.mle_QuarterPosition) / QuartersPerBar(m);
}

// Samples of a bar position under marker m (a double; callers round).
inline double SamplesOfBars(const MarkerListEntry& m, double target, int32_t rate)
{
    const double r = rate < 1 ? 44100 : rate;
    const double c = target - m.mle_BarPosition;
    double slope = m.mle_Slope;
    if (c < 0)
    {
        if (target >= 0)
            return double(m.mle_Position);
        slope = 0;
    }
    const double k = BarsPerSampleAt1Bpm(m.mle_Numerator, m.mle_Denominator, rate);
    const double g = k * m.mle_Tempo;
    const double f = k * slope / r;
    if (slope > 1e-6 || slope < -1e-6)
    {
        // A ramp that falls to zero tempo before the target leaves the root empty: the peak.
        const double under = std::max(0.0, g * g / (f * f) + 2 * c / f);
        return double(m.mle_Position) - g / f + (slope > 0 ? std::sqrt(under) : -std::sqrt(under));
    }
    return g != 0 ? double(m.mle_Position) + c / g : double(m.mle_Position);
}
} // namespace halmora::model::tempo_eval
