#include "metering/VisuAnalFft.h"

#include "metering/VisuAnalPeak.h"
#include "platform/kernel/Time.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace visufft
{
constexpr int32_t kBandMode = 0x10;
constexpr int32_t kBandAverage = 0x20;
constexpr int32_t kBandSum = 0x40;
constexpr int32_t kBandSmoothing = 0x2000;
constexpr int32_t kBandInterpolation = 0x400000;
constexpr float kTwoPi = 6.283185f;

uint32_t SystemClock() { return timeGetTime(); }
} // namespace visufft

VisuAnalFft::VisuAnalFft(CVisuDataEngine* home) : VisuAnalyzer(home), m_clock(&visufft::SystemClock) {}

VisuAnalFft::~VisuAnalFft() { FreeBuffers(); }

void VisuAnalFft::SetViewSettings(int32_t viewFlags, int32_t windowType)
{
    m_viewFlags = viewFlags;
    m_windowType = windowType;
}

void VisuAnalFft::Configure(uint32_t newFlags, int32_t fftSize, int32_t bands, int32_t slots)
{
    if (fftSize < 1)
        return;
    VisuAnalyzer::Configure(newFlags, fftSize, 2);
    channelCount = bands; // the base's channel count holds the bands
    m_fftSize = fftSize;
    m_history.SetFormat(fftSize, slots);
    if (static_cast<int32_t>(m_bands.size()) != bands)
    {
        FreeBuffers();
        m_bands.assign(static_cast<size_t>(std::max(bands, 0)), BandState{});
    }
    DspFFT_Free(&m_fft);
    DspFFT_Init(&m_fft, fftSize, true);
    m_window.assign(static_cast<size_t>(fftSize) + 1, 1.0f);
    m_builtWindowType = -2;
    BuildWindow();
    Prepare(1);
}

bool VisuAnalFft::SetSampleRate(int32_t rate)
{
    if (rate == m_rate)
        return false;
    m_rate = rate;
    m_rmsCoefficient = VisuTimeCoefficient(rate, 2500, 9);
    return true;
}

bool VisuAnalFft::FreeBuffers()
{
    m_bands.clear();
    m_builtWindowType = -2;
    return true;
}

bool VisuAnalFft::Prepare(uint32_t how)
{
    m_rmsCoefficient = VisuTimeCoefficient(m_rate > 0 ? m_rate : 44100, 2500, 9);
    for (BandState& b : m_bands)
    {
        if (how & 1)
        {
            const int32_t group = b.group;
            b = BandState{};
            b.group = group;
            b.marks[1] = -1.0f;
            b.marks[3] = 1.0f;
            b.reset = 1e-5f;
        }
        b.marks[0] = -1.0f;
        b.marks[2] = 1.0f;
        b.level = 1e-5f;
    }
    return true;
}

void VisuAnalFft::BuildWindow()
{
    const int32_t n = m_fftSize;
    if (m_window.size() != static_cast<size_t>(n) + 1)
        return;
    // A window choice this analyser does not know is measured without one: an unfilled table
    // would weight the blocks with whatever it held.
    const int32_t type = m_windowType >= -1 && m_windowType <= 3 ? m_windowType : -1;
    for (int32_t i = 0; i <= n; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(n);
        float w = 1.0f;
        switch (type)
        {
        case 0:
        {
            const int32_t a = n / 2;
            w = i < a ? static_cast<float>(i) / a : i > n - a ? static_cast<float>(n - i) / a : 1.0f;
            break;
        }
        case 1: w = 0.42f - 0.5f * std::cos(visufft::kTwoPi * x) + 0.08f * std::cos(2.0f * visufft::kTwoPi * x); break;
        case 2: w = 0.5f * (1.0f - std::cos(visufft::kTwoPi * x)); break;
        case 3: w = 0.54f - 0.46f * std::cos(visufft::kTwoPi * x); break;
        default: break;
        }
        m_window[static_cast<size_t>(i)] = w;
    }
    m_builtWindowType = m_windowType;
}

void VisuAnalFft::PrepareBlock(float* const* data, int32_t n, float* slot)
{
    if (m_windowType != m_builtWindowType)
        BuildWindow();
    const int32_t choice = (m_viewFlags >> 8) & 3;
    const auto signal = [&](int32_t i) {
        const float l = data[0][i];
        const float r = data[1][i];
        return choice == 0 ? (l + r) * 0.5f : choice == 1 ? l : choice == 2 ? r : (l - r) * 0.5f;
    };
    const int32_t size = m_fftSize;
    const bool windowed = m_windowType >= 0 && m_windowType <= 3;
    if (n == size)
    {
        for (int32_t i = 0; i < size; ++i)
            slot[i] = windowed ? signal(i) * m_window[static_cast<size_t>(i)] : signal(i);
    }
    else if (n > 0 && n < size)
    {
        const float gain = static_cast<float>(size) / static_cast<float>(n);
        const int32_t h = n / 2;
        for (int32_t i = 0; i < n; ++i)
        {
            float x = signal(i) * gain;
            if (m_windowType == 0 && h > 0)
                x = i < h ? x * i / h : i > n - h ? x * (n - i) / h : x;
            slot[i] = x;
        }
        std::fill(slot + n, slot + size, 0.0f);
    }
}

void VisuAnalFft::Transform(float* slot)
{
    const int32_t n = m_fftSize;
    DspFFT_ForwardInPlace(&m_fft, slot, n);
    // |X(k)| / N into the first half, in place: bin k reads 2k and 2k + 1, never a written one.
    for (int32_t k = 0; k <= n / 2; ++k)
        slot[k] = std::hypot(slot[2 * k], slot[2 * k + 1]) / static_cast<float>(n);
    std::fill(slot + n / 2 + 1, slot + n + 2, 0.0f);
}

bool VisuAnalFft::Analyze()
{
    CVisuDataEngine* engine = GetEngine();
    if (!engine || !block.data || m_fftSize < 1)
        return false;
    const int32_t n = m_fftSize;
    if (flags & VISU_ANA_SNAPSHOT)
    {
        flags &= ~VISU_ANA_STATUS;
        m_history.m_nFilled = 0;
        const int32_t got = engine->DeliverBlocks(this, &block, 2, n);
        if (got <= 0)
            return false;
        if (float* slot = m_history.NextBlock(true))
        {
            PrepareBlock(block.data, got, slot);
            m_history.m_nFilled = 1;
        }
        return true;
    }
    if (!(flags & VISU_ANA_CONTINUOUS))
        return false;
    VisuReader* reader = engine->FindReaderOf(this, false);
    int32_t averageFloats = 0;
    float* average = m_history.GetWorkBuffer(&averageFloats);
    if (!reader || !average)
        return false;
    std::fill(average, average + averageFloats, 0.0f);
    m_history.m_nFilled = 0;
    int32_t blocks = 0;
    for (;;)
    {
        flags &= ~VISU_ANA_STATUS;
        const int64_t cursor = reader->frame;
        const int32_t got = engine->DeliverBlocks(this, &block, 2, n);
        if (got == n)
        {
            if (float* slot = m_history.NextBlock(true))
            {
                PrepareBlock(block.data, got, slot);
                ++m_history.m_nFilled;
                Transform(slot);
                for (int32_t i = 0; i < n && i < averageFloats; ++i)
                    average[i] += slot[i];
                ++blocks;
            }
        }
        else
            reader->frame = cursor; // the incomplete block is read again next time
        if ((flags & VISU_ANA_CAUGHT_UP) || got < n)
            break;
    }
    if (blocks == 0 || averageFloats < n)
        return false;
    if (blocks > 1)
        for (int32_t i = 0; i < n; ++i)
            average[i] /= static_cast<float>(blocks);
    // A DC magnitude above 10 is no signal a meter should show.
    return average[0] <= 10.0f;
}

void VisuAnalFft::MapBands(const float* x, const float* edges, int32_t rate)
{
    const int32_t n = m_fftSize;
    const int32_t half = n / 2;
    const auto bands = static_cast<int32_t>(m_bands.size());
    const int32_t fl = m_viewFlags;
    const bool summing = (fl & (visufft::kBandAverage | visufft::kBandSum)) != 0;
    const bool averaging = (fl & visufft::kBandAverage) != 0;
    const bool interpolate = (fl & visufft::kBandInterpolation) != 0;
    const bool smooth = (fl & visufft::kBandSmoothing) != 0;
    const float w = m_rmsCoefficient;
    const auto freq = [&](int32_t k) { return static_cast<float>(k) * static_cast<float>(rate) / static_cast<float>(n); };
    float h = 0.0f, g = 0.0f;
    int32_t f = 0, d = -1, e = 0, group = 0, run = half;
    bool first = true;
    const auto add = [&](int32_t k) { h = summing ? h + x[k] : std::max(h, x[k]); };
    for (int32_t k = 0; k <= half && f < bands; ++k)
    {
        add(k);
        if (!(freq(k + 1) > edges[f]))
            continue;
        float o = averaging ? h / static_cast<float>(k - d) : h;
        if (e > 1)
        {
            int32_t r = 1;
            for (int32_t v = 1; v < e; ++v)
            {
                BandState& b = m_bands[static_cast<size_t>(f - e + v)];
                const float level = interpolate ? g + static_cast<float>(v) * (o - g) / static_cast<float>(e) : g;
                if (interpolate)
                    ++group;
                else if (r == run)
                {
                    ++group;
                    r = 1;
                }
                else
                    ++r;
                b.group = group;
                b.level = level;
                if (smooth)
                    b.meanSquare = w * level * level + (1.0f - w) * b.meanSquare;
            }
            if (!interpolate && run < half - 1)
                run = std::min(run, r);
        }
        BandState& band = m_bands[static_cast<size_t>(f)];
        const float before = band.meanSquare;
        band.level = o;
        band.group = ++group;
        if (smooth)
            band.meanSquare = (1.0f - w) * before + w * o * o;
        e = 0;
        while (f + e < bands && edges[f + e] < freq(k + 1))
            ++e;
        e = std::clamp(e, 1, bands - f);
        run = first ? std::min(run, half - 1) : std::min(run, e);
        first = false;
        if (e == 1 && f < bands - 1)
        {
            bool added = false;
            while (k + 1 <= half && freq(k + 2) < edges[f + 1])
            {
                ++k;
                add(k);
                added = true;
            }
            if (added)
            {
                o = averaging ? h / static_cast<float>(k - d) : h;
                band.level = o;
                if (smooth)
                    band.meanSquare = (1.0f - w) * before + w * o * o;
            }
        }
        f += e;
        d = k;
        g = o;
        h = 0.0f;
    }
}

void VisuAnalFft::Ballistics(const VisuSettings& s)
{
    if (!s.hasSpectrumRecord || (s.OsciType != 3 && s.OsciType != 4))
        return;
    const uint32_t now = m_clock();
    for (BandState& b : m_bands)
    {
        const float c = b.level;
        const float r = std::sqrt(b.meanSquare);
        ++b.windowRmsCount;
        b.windowRmsSum += r;
        if (c >= b.falling)
        {
            b.fallCaught = b.falling = c;
            b.fallAt = now;
        }
        else if (now > b.fallAt + 100 && s.OsciPeakDecayTime > 0)
            b.falling = b.fallCaught * std::exp(-static_cast<float>(now - b.fallAt - 100) / s.OsciPeakDecayTime);
        if (c >= b.held)
        {
            b.holdCaught = b.held = c;
            b.holdAt = now;
        }
        else
        {
            const bool kind3 = s.OsciType == 3;
            const double hold = kind3 ? s.osciPeakHoldTimeInMs : s.OsciPeakHoldTime;
            const double decay = kind3 ? s.osciPeakHoldDecayTimeInMs : s.OsciPeakHoldDecayTime;
            const bool forever = kind3 ? hold >= 4294967295.0 : s.OsciPeakHoldTime == -1;
            if (!forever && b.holdCaught != 0.0f && static_cast<double>(now) > b.holdAt + hold)
            {
                if (b.windowMax == 0.0f && b.windowRunningMax == 0.0f)
                    b.holdCaught = b.held = 0.0f;
                else if (decay > 0)
                    b.held = b.holdCaught * static_cast<float>(std::exp(-std::trunc(now - b.holdAt - hold) / decay));
                else
                {
                    b.holdCaught = b.held = c;
                    b.holdAt = now;
                }
            }
        }
        b.windowRunningMax = std::max(b.windowRunningMax, c);
        if (now >= b.windowEnd)
        {
            b.windowMax = b.windowRunningMax;
            b.windowRunningMax = 0.0f;
            if (b.windowRmsCount > 0)
                b.windowRms = b.windowRmsSum / static_cast<float>(b.windowRmsCount);
            b.windowRmsSum = 0.0f;
            b.windowRmsCount = 0;
            b.windowEnd = now + 500;
        }
    }
}

bool VisuAnalFft::GetResults(VisuAnalysisRequest* request)
{
    if (!request)
        return false;
    if (request->settings)
    {
        m_viewFlags = request->settings->OsciFlags;
        m_windowType = request->settings->lOsciFftSmoothingId;
        if (CVisuDataEngine* engine = GetEngine())
            if (VisuReader* reader = engine->FindReaderOf(this, false))
                reader->overlapPercent = std::clamp(request->settings->lOsciFftOverlap, 0, 75);
    }
    if (m_bands.empty() || !request->settings ||
        std::min(m_history.m_nFilled, m_history.BlockCount()) <= 0)
        return false;
    const float* source = nullptr;
    if (flags & VISU_ANA_SNAPSHOT)
    {
        float* newest = m_history.GetPastBlock(0);
        if (newest)
            Transform(newest);
        source = newest;
    }
    else if (flags & VISU_ANA_CONTINUOUS)
        source = m_history.GetWorkBuffer(nullptr);
    if (!source)
        return false;
    if (!(m_viewFlags & visufft::kBandMode))
    {
        if (request->spectrumOut && request->spectrumLength > 0)
            std::copy(source, source + std::min(request->spectrumLength, m_fftSize + 2), request->spectrumOut);
        return request->spectrumLength > 0;
    }
    if (!request->meterValues || !request->bandEdges)
        return false;
    const int32_t rate = request->sampleRate > 0 ? request->sampleRate : (m_rate > 0 ? m_rate : 44100);
    MapBands(source, request->bandEdges, rate);
    Ballistics(*request->settings);
    for (int32_t i = 0; i < request->meterCount && i < static_cast<int32_t>(m_bands.size()); ++i)
    {
        const BandState& b = m_bands[static_cast<size_t>(i)];
        VisuMeterValues& v = request->meterValues[i];
        v.level = b.falling;
        v.heldPeak = b.held;
        v.rms = std::sqrt(b.meanSquare);
        v.bandGroup = b.group;
    }
    return request->meterCount > 0;
}
} // namespace halmora
