#include "metering/VisuAnalPeak.h"

#include "platform/kernel/Time.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace visupeak
{
constexpr float kIecGain = 1.41253754462275f;

uint32_t SystemClock() { return timeGetTime(); }

// Decayed filter output and NaNs become 0: the rest of the meter never meets denormals.
void Scrub(float* data, int32_t n)
{
    bool changed = false;
    const auto scrub = [&changed](float& x) {
        if (std::isnan(x) || std::fabs(x) < 7.105427357601002e-15f) // 2^-47
        {
            changed = changed || x != 0.0f;
            x = 0.0f;
        }
    };
    for (int32_t i = 0; i < n && i < 8; ++i)
        scrub(data[i]);
    if (changed)
        for (int32_t i = 8; i < n; ++i)
            scrub(data[i]);
}
} // namespace visupeak

float VisuTimeCoefficient(int32_t rate, double milliseconds, double ratio)
{
    if (rate <= 0)
        rate = 44100;
    if (milliseconds <= 0.0 || ratio <= 0.0)
        return 1.0f;
    return static_cast<float>(1.0 - std::exp(-std::log(ratio) * (1000.0 / rate) / milliseconds));
}

VisuAnalPeak::VisuAnalPeak(CVisuDataEngine* home) : VisuAnalyzer(home), m_clock(&visupeak::SystemClock) {}

VisuAnalPeak::~VisuAnalPeak() { FreeBuffers(); }

VisuAnalSurround::VisuAnalSurround(CVisuDataEngine* home) : VisuAnalPeak(home) { m_params.m_fDcCutOffFreq = 0.0f; }

int32_t VisuAnalPeak::OversamplerFactor(int32_t channel) const
{
    return channel >= 0 && channel < static_cast<int32_t>(m_oversamplers.size())
               ? m_oversamplers[static_cast<size_t>(channel)]->Factor()
               : 0;
}

void VisuAnalPeak::SetPeakFormat(uint32_t newFlags, int32_t frames, int32_t channels)
{
    const int32_t before = static_cast<int32_t>(m_states.size());
    Configure(newFlags, frames, channels);
    const bool changed = before != channelCount;
    if (changed)
    {
        FreeBuffers();
        m_states.assign(static_cast<size_t>(channelCount), ChannelState{});
        Prepare(1);
    }
    if (m_params.m_bInterSamplePeak && (changed || static_cast<int32_t>(m_oversamplers.size()) != channelCount))
        SetupOversamplers();
    UpdateFilters(false);
}

bool VisuAnalPeak::SetPeakParams(const PeakmeterAnalyzerParas* params)
{
    if (!params)
        return false;
    const bool differs = !(*params == m_params);
    m_params = *params;
    return differs;
}

bool VisuAnalPeak::SetSampleRate(int32_t rate)
{
    if (rate == m_rate)
        return false;
    m_rate = rate;
    UpdateCoefficients();
    UpdateFilters(true);
    return true;
}

void VisuAnalPeak::UpdateCoefficients()
{
    const int32_t rate = Rate();
    // Millisecond values count in whole milliseconds.
    m_rmsCoefficient = VisuTimeCoefficient(rate, std::trunc(m_params.m_fRmsTime), 9.0);
    m_attackCoefficient = VisuTimeCoefficient(rate, std::trunc(m_params.m_fAttackTime), 2000.0);
    m_releaseCoefficient = VisuTimeCoefficient(rate, std::trunc(m_params.m_fReleaseTime), 10.0);
    m_holdSamples = m_params.m_lAtRtHoldCountSamples != -1
                        ? m_params.m_lAtRtHoldCountSamples
                        : static_cast<int32_t>(rate * std::max(m_params.m_fAttackTime / 1000.0, 0.0));
    m_dcFilterOn = m_params.m_fDcCutOffFreq > 0.0f && std::fabs(m_params.m_fDcCutOffFreq) >= 1e-6f;
}

void VisuAnalPeak::UpdateFilters(bool reset)
{
    UpdateCoefficients();
    if (!m_dcFilterOn)
    {
        m_dcFilters.clear();
        m_dcFilterRate = 0;
        m_dcFilterFrequency = 0.0f;
        return;
    }
    const int32_t rate = Rate();
    const bool redesign = static_cast<int32_t>(m_dcFilters.size()) != channelCount || m_dcFilterRate != rate ||
                          m_dcFilterFrequency != m_params.m_fDcCutOffFreq;
    if (redesign)
    {
        double cutoff = m_params.m_fDcCutOffFreq;
        if (rate == 96000 && std::fabs(cutoff - 5.0) < 0.001)
            cutoff = 5.01;
        DspDesignHighpass(cutoff / rate, 2, m_dcTaps);
        m_dcFilters.clear();
        for (int32_t c = 0; c < channelCount; ++c)
        {
            auto filter = std::make_unique<DspIIR>();
            DspIIR_InitDirect(filter.get(), 2, m_dcTaps);
            m_dcFilters.push_back(std::move(filter));
        }
        m_dcFilterRate = rate;
        m_dcFilterFrequency = m_params.m_fDcCutOffFreq;
    }
    else if (reset)
        for (auto& filter : m_dcFilters)
            DspIIR_SetTaps(filter.get(), m_dcTaps, true);
}

void VisuAnalPeak::SetupOversamplers()
{
    m_oversamplers.resize(static_cast<size_t>(channelCount));
    for (auto& o : m_oversamplers)
    {
        if (!o)
            o = std::make_unique<TruePeakOversampler>();
        o->Setup(Rate(), std::max(blockFrames, 1));
    }
}

bool VisuAnalPeak::Prepare(uint32_t how)
{
    for (ChannelState& s : m_states)
    {
        s.refreshMax = s.refreshMin = 0.0f;
        s.level = 1e-5f;
        if (how & 1)
        {
            const ChannelState fresh;
            s = fresh;
            s.level = 1e-5f;
            s.overallMax = 1e-5f;
        }
    }
    UpdateFilters(true);
    if (m_params.m_bInterSamplePeak && static_cast<int32_t>(m_oversamplers.size()) != channelCount)
        SetupOversamplers();
    return true;
}

bool VisuAnalPeak::FreeBuffers()
{
    m_states.clear();
    return true;
}

void VisuAnalPeak::ProcessBlock(float* const* data, int32_t n, int32_t channels)
{
    if (std::fabs(m_params.m_fHeadRoom) >= 1e-6f)
    {
        const float g = std::pow(10.0f, m_params.m_fHeadRoom / 20.0f);
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t i = 0; i < n; ++i)
                data[c][i] *= g;
    }
    if (m_dcFilterOn)
        for (int32_t c = 0; c < channels && c < static_cast<int32_t>(m_dcFilters.size()); ++c)
        {
            DspIIR_Process(m_dcFilters[static_cast<size_t>(c)].get(), data[c], n);
            visupeak::Scrub(data[c], n);
        }
    if (m_params.m_bInterSamplePeak)
        for (int32_t c = 0; c < channels && c < static_cast<int32_t>(m_oversamplers.size()); ++c)
            m_oversamplers[static_cast<size_t>(c)]->Process(data[c], n);

    const float threshold = std::pow(10.0f, m_params.m_fClipThresHoldindB / 20.0f);
    for (int32_t c = 0; c < channels && c < static_cast<int32_t>(m_states.size()); ++c)
    {
        ChannelState& s = m_states[static_cast<size_t>(c)];
        const float* x = data[c];
        for (int32_t i = 0; i < n; ++i)
        {
            if (m_params.m_bCalcRms)
                s.meanSquare = (1.0f - m_rmsCoefficient) * s.meanSquare + m_rmsCoefficient * x[i] * x[i];
            const float a = std::fabs(x[i]);
            if (a >= threshold)
            {
                ++s.overThreshold;
                ++s.run;
                if (s.run > m_params.m_lClipCountSamples)
                {
                    ++s.clipped;
                    // The whole run counts, from its first sample.
                    if (s.run == m_params.m_lClipCountSamples + 1)
                        s.clipped += m_params.m_lClipCountSamples;
                }
            }
            else
                s.run = 0;
            if (a >= s.envelope)
            {
                s.holdCounter = 0;
                s.envelope = (1.0f - m_attackCoefficient) * s.envelope + m_attackCoefficient * a;
            }
            else if (s.holdCounter < m_holdSamples)
                ++s.holdCounter;
            else
                s.envelope = (1.0f - m_releaseCoefficient) * s.envelope + m_releaseCoefficient * a;
            s.refreshMax = std::max(s.refreshMax, s.envelope);
            s.refreshMin = std::min(s.refreshMin, s.envelope);
        }
        if (s.envelope < 1e-10f)
            s.envelope = 0.0f;
    }
}

bool VisuAnalPeak::Analyze()
{
    CVisuDataEngine* engine = GetEngine();
    if (!engine || !block.data || m_states.empty() || !(flags & VISU_ANA_CONTINUOUS))
        return false;
    const int32_t channels = std::min(channelCount, engine->Channels());
    bool first = true;
    int64_t sum = 0;
    for (;;)
    {
        const int32_t n = ReadBlock();
        if (n > 0)
        {
            if (first)
                for (ChannelState& s : m_states)
                    s.refreshMax = s.refreshMin = 0.0f;
            first = false;
            ProcessBlock(block.data, n, channels);
            sum += n;
        }
        if (n < blockFrames || (flags & (VISU_ANA_CAUGHT_UP | VISU_ANA_AT_LIMIT)))
            break;
    }
    for (ChannelState& s : m_states)
    {
        s.maxSinceReset = std::max(s.maxSinceReset, s.refreshMax);
        s.minSinceReset = std::min(s.minSinceReset, s.refreshMin);
    }
    return sum > 0;
}

bool VisuAnalPeak::GetResults(VisuAnalysisRequest* request)
{
    CVisuDataEngine* engine = GetEngine();
    if (!engine || m_states.empty() || !request || !request->settings || !request->meterValues)
        return false;
    const uint32_t now = m_clock();
    const int32_t channels = std::min({channelCount, engine->Channels(), static_cast<int32_t>(m_states.size())});
    for (int32_t c = 0; c < channels; ++c)
    {
        ChannelState& s = m_states[static_cast<size_t>(c)];
        s.level = std::max(std::fabs(s.refreshMax), std::fabs(s.refreshMin));
        s.overallMax = std::max(std::fabs(s.maxSinceReset), std::fabs(s.minSinceReset));
        const float level = s.level;
        const float r = std::sqrt(s.meanSquare);
        s.reported = level;
        s.reportedAt = now;
        ++s.windowRmsCount;
        s.windowRmsSum += r;
        const bool forever = m_params.m_fPeakHoldTime == kPeakHoldForever;
        const auto hold = forever ? 0u : static_cast<uint32_t>(std::clamp(m_params.m_fPeakHoldTime, 0.0f, 4.0e9f));
        if (level >= s.holdReported)
        {
            s.holdCaught = s.holdReported = level;
            s.holdAt = now;
        }
        else if (!forever && s.holdCaught != 0.0f && now > s.holdAt + hold)
        {
            if (s.windowMax == 0.0f && s.windowRunningMax == 0.0f)
                s.holdCaught = s.holdReported = 0.0f;
            else if (const int32_t d = request->settings->OsciPeakHoldDecayTime; d > 0)
                s.holdReported = s.holdCaught * std::exp(-static_cast<float>(now - s.holdAt - hold) / d);
            else
            {
                s.holdCaught = s.holdReported = level;
                s.holdAt = now;
            }
        }
        s.windowRunningMax = std::max(s.windowRunningMax, level);
        if (now >= s.windowEnd)
        {
            s.windowMax = s.windowRunningMax;
            s.windowRunningMax = 0.0f;
            if (s.windowRmsCount > 0)
            {
                s.windowRms = s.windowRmsSum / static_cast<float>(s.windowRmsCount);
                s.windowRmsSum = 0.0f;
                s.windowRmsCount = 0;
            }
            s.windowEnd = now + 500;
        }
    }
    const float iec = m_params.m_b3dB_IEC ? visupeak::kIecGain : 1.0f;
    for (int32_t c = 0; c < request->meterCount && c < channelCount && c < static_cast<int32_t>(m_states.size()); ++c)
    {
        const ChannelState& s = m_states[static_cast<size_t>(c)];
        VisuMeterValues& v = request->meterValues[c];
        v.level = s.reported;
        v.heldPeak = s.holdReported;
        v.rms = std::sqrt(s.meanSquare) * iec;
        v.windowRms = s.windowRms * iec;
        v.windowMax = s.windowMax;
        v.maxSinceReset = s.overallMax;
        v.clipped = s.clipped;
        v.iec = m_params.m_b3dB_IEC ? 1 : 0;
    }
    return request->meterCount > 0;
}
} // namespace halmora
