#include "metering/VisuAnalScope.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace visuscope
{
// More bits than any float needs to become whole (2^149 times its smallest value): a sample
// that never does (NaN, infinity) stops there instead of looping.
constexpr int32_t kMaxBits = 160;

bool Whole(double v) { return std::isfinite(v) && v == std::floor(v); }
} // namespace visuscope

void VisuAnalOsci::SetScopeFormat(uint32_t newFlags, int32_t frames, int32_t channels)
{
    const int32_t oldChannels = channelCount;
    const int32_t oldFrames = blockFrames;
    Configure(newFlags, frames, channels);
    if (oldChannels != channelCount || oldFrames != blockFrames)
        Prepare(1);
}

void VisuAnalPhase::SetScopeFormat(uint32_t newFlags, int32_t frames, int32_t channels)
{
    const int32_t oldChannels = channelCount;
    Configure(newFlags, frames, channels);
    if (oldChannels != channelCount)
        Prepare(1);
}

bool VisuAnalOsci::Analyze()
{
    CVisuDataEngine* engine = GetEngine();
    if (!engine || !block.data || !(flags & VISU_ANA_SNAPSHOT) || std::min(channelCount, engine->Channels()) <= 0)
        return false;
    const int32_t n = ReadBlock();
    if (!(flags & VISU_ANA_CAUGHT_UP))
        m_lastFrames = n;
    return n > 0;
}

bool VisuAnalOsci::GetResults(VisuAnalysisRequest* request)
{
    if (!request || !request->settings || !request->wave || request->waveFrames == 0 ||
        request->waveFrames != m_lastFrames || !block.data)
        return false;
    int32_t channels = channelCount;
    if (LimitToEngineChannels())
    {
        if (!GetEngine())
            return false;
        channels = std::min(channels, GetEngine()->Channels());
    }
    for (int32_t f = 0; f < m_lastFrames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            request->wave[static_cast<size_t>(f) * channelCount + c] = block.data[c][f];
    return true;
}

bool VisuAnalOsci::Prepare(uint32_t)
{
    m_lastFrames = 0;
    return true;
}

void VisuAnalBit::SetBitTimes(uint32_t how, int32_t rate, double, double windowMs)
{
    Prepare(how);
    m_windowSamples = static_cast<float>(windowMs / 1000.0 * rate * channelCount);
}

bool VisuAnalBit::Prepare(uint32_t how)
{
    m_lastFrames = 0;
    if (how & 1)
    {
        m_values = VisuBitValues{};
        m_counter = 0;
    }
    return true;
}

void VisuAnalBit::ProcessBlock(float* const* data, int32_t frames, VisuBitValues& values)
{
    const double w = m_windowSamples;
    for (int32_t c = 0; c < channelCount; ++c)
        for (int32_t i = 0; i < frames; ++i)
        {
            const double s = data[c][i];
            double v;
            if (w - values.bits > m_counter)
            {
                ++m_counter;
                v = std::ldexp(s, values.bits - 1);
            }
            else if (w > m_counter)
            {
                ++m_counter;
                --values.bits;
                v = std::ldexp(s, values.bits - 1);
            }
            else
            {
                values.bits = 0;
                v = 2.0 * s;
            }
            v = std::fabs(v);
            if (!visuscope::Whole(v))
            {
                m_counter = 0;
                while (!visuscope::Whole(v) && values.bits < visuscope::kMaxBits)
                {
                    ++values.bits;
                    v = std::fabs(std::ldexp(s, values.bits - 1));
                }
            }
        }
    values.overflow = values.bits > 32;
    values.maxBits = std::max(values.maxBits, values.bits);
    values.maxOverflow = values.maxBits > 32;
}

bool VisuAnalBit::Analyze()
{
    if (!GetEngine() || !block.data)
        return false;
    return ReadSnapshotOrBlocks(&m_lastFrames, [this](int32_t n) { ProcessBlock(block.data, n, m_values); });
}

bool VisuAnalBit::GetResults(VisuAnalysisRequest* request)
{
    if (!request || !request->settings || !request->bitValues)
        return false;
    bool result = true;
    if (flags & VISU_ANA_SNAPSHOT)
    {
        if (m_lastFrames > 0)
            ProcessBlock(block.data, m_lastFrames, *request->bitValues);
    }
    else if (flags & VISU_ANA_CONTINUOUS)
        *request->bitValues = m_values;
    else
        result = false;
    m_values.delivered = 1;
    return result;
}
} // namespace halmora
