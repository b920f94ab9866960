#include "metering/VisuAnalPair.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace visupair
{
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Settle(float x)
{
    x = Clamp01(x);
    return x < 1e-10f ? 0.0f : x;
}
} // namespace visupair

float VisuRiseCoefficient(int32_t rate, double milliseconds)
{
    if (rate <= 0)
        rate = 44100;
    return static_cast<float>(2.2 / rate / std::log(1.0 + milliseconds / 1000.0));
}

void VisuAnalPair::SetPairFormat(uint32_t newFlags, int32_t frames, int32_t channels)
{
    const int32_t before = channelCount;
    const bool fresh = m_values.empty();
    Configure(newFlags, frames, channels);
    if (fresh || before != channelCount)
    {
        m_values.assign(static_cast<size_t>(PairCount(channelCount)), VisuPairValues{});
        m_states.assign(m_values.size(), VisuPairValues{});
        Prepare(1);
    }
}

void VisuAnalPair::SetPairTimes(uint32_t how, int32_t rate, double valueMs, double envelopeMs)
{
    Prepare(how);
    SetCoefficients(rate, valueMs, envelopeMs);
}

bool VisuAnalPair::Prepare(uint32_t how)
{
    m_snapshotFrames = 0;
    if (how & 1)
    {
        std::fill(m_values.begin(), m_values.end(), VisuPairValues{});
        std::fill(m_states.begin(), m_states.end(), VisuPairValues{});
    }
    return true;
}

void VisuAnalPair::ProcessBlock(float* const* data, int32_t frames, std::vector<VisuPairValues>& values)
{
    size_t k = 0;
    for (int32_t i = 0; i < channelCount; ++i)
        for (int32_t j = i + 1; j < channelCount; ++j, ++k)
            if (k < values.size() && k < m_states.size())
                ProcessPair(data[i], data[j], frames, values[k], m_states[k]);
}

bool VisuAnalPair::Analyze()
{
    if (!GetEngine() || !block.data)
        return false;
    return ReadSnapshotOrBlocks(&m_snapshotFrames, [this](int32_t n) { ProcessBlock(block.data, n, m_values); });
}

bool VisuAnalPair::GetResults(VisuAnalysisRequest* request)
{
    if (!request || !request->settings || !request->pairValues)
        return false;
    if (flags & VISU_ANA_SNAPSHOT)
    {
        if (m_snapshotFrames > 0)
            ProcessBlock(block.data, m_snapshotFrames, *request->pairValues);
        return true;
    }
    if (flags & VISU_ANA_CONTINUOUS)
    {
        *request->pairValues = m_values;
        return true;
    }
    return false;
}

void VisuAnalCorr::SetCoefficients(int32_t rate, double valueMs, double envelopeMs)
{
    m_valueCoefficient = VisuRiseCoefficient(rate, valueMs);
    m_envelopeCoefficient = VisuRiseCoefficient(rate, envelopeMs);
}

void VisuAnalCorr::ProcessPair(const float* pa, const float* pb, int32_t frames, VisuPairValues& v, VisuPairValues& s)
{
    constexpr double kQuarter = 0.7853981633974475;
    constexpr double kThreeQuarters = 2.3561944901923426;
    constexpr double kHalf = 1.570796326794895;
    for (int32_t n = 0; n < frames; ++n)
    {
        double a = pa[n];
        double b = pb[n];
        const double m = std::hypot(a, b);
        if (m != 0.0)
        {
            a /= m;
            b /= m;
        }
        else
            a = b = 0.0; // no signed zeros: silence lies half-way, whatever the signs
        const double phi = std::atan2(a, b);
        double q;
        if (a >= 0 && b >= 0)
            q = std::fabs(phi - kQuarter);
        else if (a < 0 && b < 0)
            q = std::fabs(phi + kThreeQuarters);
        else if (a >= 0)
            q = kHalf - std::fabs(phi - kThreeQuarters);
        else
            q = kHalf - std::fabs(phi + kQuarter);
        const auto qf = static_cast<float>(q / kHalf);

        v.value = s.value + (qf - s.value) * m_valueCoefficient;
        if (std::fabs(qf - s.value) > 0.001f)
            s.value = v.value;
        s.value = visupair::Clamp01(s.value);

        float f = std::fabs(v.lower - s.value) > 0.05f ? 3.0f : 1.0f;
        const float lower = s.lower + (v.value + 0.1f - s.lower) * f * m_envelopeCoefficient;
        v.lower = visupair::Settle(std::min(lower, v.value));
        s.lower = v.lower;

        f = std::fabs(v.upper - s.value) > 0.05f ? 3.0f : 1.0f;
        const float upper = s.upper + (v.value - 0.1f - s.upper) * f * m_envelopeCoefficient;
        v.upper = visupair::Settle(std::max(upper, v.value));
        s.upper = v.upper;
    }
}

void VisuAnalDir::SetCoefficients(int32_t rate, double valueMs, double envelopeMs)
{
    m_valueCoefficient = 0.5f * VisuRiseCoefficient(rate, static_cast<float>(valueMs));
    m_envelopeCoefficient = 0.25f * VisuRiseCoefficient(rate, static_cast<float>(envelopeMs));
}

void VisuAnalDir::ProcessPair(const float* pa, const float* pb, int32_t frames, VisuPairValues& v, VisuPairValues& s)
{
    constexpr float kPi = 3.14159265358979f;
    for (int32_t n = 0; n < frames; n += 2)
    {
        float a = pa[n];
        float b = pb[n];
        const float m = std::sqrt(a * a + b * b);
        if (m > 0.0f)
        {
            a /= m;
            b /= m;
        }
        const float d = (std::fabs(a) - std::fabs(b)) * 0.25f + 0.5f;
        const float y = v.value;
        const float psi = ((y - 0.5f) * 2.0f + 0.5f) * -kPi * 0.5f;
        float re = a * std::cos(psi) - b * std::sin(psi);
        float im = a * std::sin(psi) + b * std::cos(psi);
        if (std::fabs(re) < 0.001f)
            re = 0.0f;
        if (std::fabs(im) < 0.001f)
            im = 0.0f;
        float t = std::fabs(std::atan2(std::fabs(im), std::fabs(re)));
        t = t < 0.001f ? 0.0f : t / kPi;

        v.value = s.value + (d - s.value) * m_valueCoefficient;
        if (std::fabs(d - s.value) > 0.001f)
            s.value = v.value;
        s.value = visupair::Clamp01(s.value);

        v.lower = visupair::Settle(std::min(s.lower + (y - t - s.lower) * m_envelopeCoefficient, v.value));
        s.lower = v.lower;
        v.upper = visupair::Settle(std::max(s.upper + (y + t - s.upper) * m_envelopeCoefficient, v.value));
        s.upper = v.upper;
    }
}
} // namespace halmora
