#include "metering/TruePeakOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace halmora
{
namespace
{
constexpr int32_t kTruePeakHalfLength = 8; // a filter of 16 input samples
constexpr float kTruePeakRollOff = 0.95f;
constexpr float kTruePeakAlpha = 9.0f;

float TruePeakSamplePeak(const float* data, int32_t n)
{
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(data[i]));
    return peak;
}
} // namespace

bool TruePeakOversampler::Setup(int32_t rate, int32_t frames)
{
    int32_t factor = m_factor;
    if (rate < 88200)
        factor = 4;
    else if (rate < 192000)
        factor = 2;
    if (factor != m_factor || !m_filter.taps)
    {
        m_factor = 0;
        if (factor > 1 && !DspPolyphase_Init(&m_filter, 1000, factor * 1000, kTruePeakHalfLength, kTruePeakRollOff,
                                             kTruePeakAlpha, 1.0f))
            return false;
        // All phases of one input position at once: four lanes of one multiply-add per tap.
        std::fill(std::begin(m_taps), std::end(m_taps), 0.0f);
        for (int32_t p = 0; p < factor && m_filter.taps; ++p)
            for (int32_t j = 0; j < 2 * kTruePeakHalfLength; ++j)
                m_taps[j * 4 + p] = m_filter.taps[p * 2 * kTruePeakHalfLength + j];
        m_factor = factor;
    }
    if (m_factor < 2)
        return true;
    m_capacity = std::max(frames, 1);
    m_input.reset(new (std::nothrow) float[static_cast<size_t>(m_capacity + 2 * kTruePeakHalfLength)]());
    if (!m_input)
    {
        m_factor = 0;
        return false;
    }
    // The history starts as silence; the first output period lies on the first new sample.
    m_buffered = kTruePeakHalfLength;
    m_next = kTruePeakHalfLength;
    return true;
}

float TruePeakOversampler::Process(float* data, int32_t n) { return Run(data, data, n); }

float TruePeakOversampler::Peak(const float* data, int32_t n) { return Run(data, nullptr, n); }

float TruePeakOversampler::Run(const float* data, float* replaced, int32_t n)
{
    if (m_factor < 2 || !m_input)
        return TruePeakSamplePeak(data, n);
    float peak = 0.0f;
    for (int32_t done = 0; done < n; done += m_capacity)
    {
        const int32_t chunk = std::min(n - done, m_capacity);
        RunChunk(data + done, replaced ? replaced + done : nullptr, chunk, &peak);
    }
    return peak;
}

void TruePeakOversampler::RunChunk(const float* data, float* replaced, int32_t n, float* peak)
{
    constexpr int32_t H = kTruePeakHalfLength;
    std::memcpy(m_input.get() + m_buffered, data, sizeof(float) * static_cast<size_t>(n));
    m_buffered += n;
    int32_t w = m_next;
    int32_t period = 0;
    for (; w < m_buffered - H; ++w, ++period)
    {
        const float* in = m_input.get() + (w - H + 1);
        float acc[4] = {};
        for (int32_t j = 0; j < 2 * H; ++j)
            for (int32_t p = 0; p < 4; ++p)
                acc[p] += m_taps[j * 4 + p] * in[j];
        float best = 0.0f;
        for (int32_t p = 0; p < m_factor; ++p)
            if (std::fabs(acc[p]) > std::fabs(best))
                best = acc[p];
        if (replaced)
            replaced[period] = best;
        *peak = std::max(*peak, std::fabs(best));
    }
    // Keep what the next periods still read: from H - 1 samples before the next position on.
    const int32_t keepFrom = std::max(0, w - H + 1);
    m_buffered -= keepFrom;
    std::memmove(m_input.get(), m_input.get() + keepFrom, sizeof(float) * static_cast<size_t>(m_buffered));
    m_next = w - keepFrom;
}
} // namespace halmora
