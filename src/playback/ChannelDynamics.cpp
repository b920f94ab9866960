#include "playback/ChannelDynamics.h"

#include "dsp/EngineFormat.h"
#include "playback/KernelUtil.h"
#include "playback/LevelKernels.h"
#include "playback/MixBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace halmora
{
namespace
{
// Integer output factor of the section: 65535 is 0 dB.
int32_t OutputGainFactor(float db)
{
    const double f = std::pow(10.0, db / 20.0) * 65535.1;
    return static_cast<int32_t>(f > 2147483647.0 ? 2147483647.0 : f);
}

// Segment end: the target gain E for the segment's peak H (full scale 1) and the new slope.
void EndDynamicsSegment(DynamicsParams& p, float H)
{
    const int32_t mode = p.mode;
    float E = (mode == 3 || mode == 5) ? p.law2 : p.kA * H + p.kB;
    if (p.law2 < H)
    {
        if (mode != 7)
        {
            E /= H;
            if (mode == 5) E *= p.k5;
        }
        else
            E = std::fabs(p.law2 - 1.0f) <= 0.000001f
                    ? 1.0f
                    : ((H - p.law2) / ((1.0f - p.law2) * p.ratio) + p.law2) / H;
    }
    else
    {
        E = p.law0;
        if (mode == 5) E *= p.k5;
    }
    // Both sides of the gate test on the full-scale-1 scale, also for 16-bit data.
    if (p.gate > -100.0f && H < p.gateLinear / p.scale) E = 0.0f;
    p.gainStep = (E - p.gain) / (p.peak > p.lastPeak ? p.attackSamples : p.releaseSamples);
    p.lastPeak = p.peak;
    p.peak = 0.0f;
    p.remaining = p.segment;
    p.reductionSum += E;
    ++p.reductionCount;
}

uint32_t DynamicsMagnitudeBits(float x)
{
    const uint32_t bits = kernel::FloatBits(x) & 0x7FFFFFFFu;
    return bits > 0x7F800000u ? 0u : bits;
}

void DynamicsCore(DynamicsParams& p, float* block, int32_t samples)
{
    if (p.gain < 1e-20f) p.gain = 0.0f;
    const bool limit = p.mode == 3;
    const float ceiling = p.law2;
    int32_t i = 0;
    while (i < samples)
    {
        const int32_t run = std::min(std::max(p.remaining, 1), samples - i);
        float* x = block + i;
        const float g = p.gain, dg = p.gainStep;
        // Within a segment the gain is linear, so each sample is an independent multiply. The
        // peak is kept as the bits of |x| (ordered like the magnitudes), which vectorises; NaN
        // counts as 0.
        uint32_t peakBits = kernel::FloatBits(p.peak);
        if (limit)
            for (int32_t k = 0; k < run; ++k)
            {
                peakBits = std::max(peakBits, DynamicsMagnitudeBits(x[k]));
                x[k] = std::clamp(x[k] * (g + static_cast<float>(k) * dg), -ceiling, ceiling);
            }
        else
            for (int32_t k = 0; k < run; ++k)
            {
                peakBits = std::max(peakBits, DynamicsMagnitudeBits(x[k]));
                x[k] *= g + static_cast<float>(k) * dg;
            }
        p.peak = std::bit_cast<float>(peakBits);
        p.gain = g + static_cast<float>(run) * dg;
        p.remaining -= run;
        i += run;
        if (p.remaining <= 0) EndDynamicsSegment(p, p.peak);
    }
}

void ApplyDynamicsOutputGainFloat(const DynamicsParams& p, float* block, int32_t samples)
{
    const int32_t factor = OutputGainFactor(p.outputGain);
    if (factor != 65535) ScaleBlockFloat(block, samples, static_cast<float>(factor) / 65535.0f);
}
} // namespace

void DynamicsStereo(DynamicsParams& params, float* block, int32_t frames)
{
    if (!block || frames < 1) return;
    DynamicsCore(params, block, 2 * frames);
    ApplyDynamicsOutputGainFloat(params, block, 2 * frames);
}

void DynamicsFloat(DynamicsParams& params, float* block, int32_t samples, int32_t channels)
{
    if (!block || samples < 1) return;
    if (channels != 1)
    {
        DynamicsCore(params, block, samples);
        ApplyDynamicsOutputGainFloat(params, block, samples);
        return;
    }
    const int32_t segment = params.segment;
    const float attack = params.attackSamples, release = params.releaseSamples;
    params.segment = std::max(1, segment / 2);
    params.remaining = std::max(1, params.remaining / 2);
    params.attackSamples = std::max(1.0f, attack * 0.5f);
    params.releaseSamples = std::max(1.0f, release * 0.5f);
    DynamicsCore(params, block, samples);
    params.segment = segment;
    params.remaining = std::min(segment, params.remaining * 2);
    params.attackSamples = attack;
    params.releaseSamples = release;
    ApplyDynamicsOutputGainFloat(params, block, samples);
}

void Dynamics16(DynamicsParams& p, int16_t* block, int32_t frames)
{
    if (!block || frames < 1) return;
    if (p.gain < 1e-20f) p.gain = 0.0f;
    const int32_t samples = 2 * frames;
    const bool limit = p.mode == 3;
    const float hi = limit ? std::min(32767.0f, p.law2 * 32767.0f) : 32767.0f;
    const float lo = limit ? std::max(-32768.0f, -p.law2 * 32767.0f) : -32768.0f;
    int32_t clipped = 0;
    int32_t i = 0;
    while (i < samples)
    {
        const int32_t run = std::min(std::max(p.remaining, 1), samples - i);
        int16_t* x = block + i;
        const float g = p.gain, dg = p.gainStep;
        int32_t peak = static_cast<int32_t>(p.peak);
        for (int32_t k = 0; k < run; ++k)
        {
            const int32_t in = x[k];
            peak = std::max(peak, in < 0 ? -in : in);
            const float y = std::trunc(static_cast<float>(in) * (g + static_cast<float>(k) * dg));
            clipped += (y > hi) | (y < lo);
            x[k] = static_cast<int16_t>(kernel::ClampForInt(y, lo, hi));
        }
        p.peak = static_cast<float>(peak);
        p.gain = g + static_cast<float>(run) * dg;
        p.remaining -= run;
        i += run;
        if (p.remaining <= 0)
        {
            const float raw = p.peak, rawLast = p.lastPeak;
            // The segment test compares raw peaks; the law works on the full-scale-1 scale.
            p.peak = raw / 32767.0f;
            p.lastPeak = rawLast / 32767.0f;
            EndDynamicsSegment(p, p.peak);
            p.lastPeak = raw;
        }
    }
    if (clipped) GetClipCounters().gainStage.fetch_add(clipped, std::memory_order_relaxed);
    const int32_t factor = OutputGainFactor(p.outputGain);
    if (factor != 65535) ScaleFixed16(block, samples, factor, 1);
}

void DistortionFloat(const int16_t* table, int32_t amount, float* block, int32_t frames,
                     int32_t channels)
{
    if (!table || amount == 0 || !block || frames < 1) return;
    const int32_t count = channels == 1 ? frames : 2 * frames;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t w = static_cast<int32_t>(kernel::ClampForInt(block[i] * 32767.0f, -32767.0f, 32767.0f));
        block[i] = (w >= 0 ? table[w] : -table[-w]) / 32767.0f;
    }
}

void Distortion16(const int16_t* table, int32_t amount, int16_t* block, int32_t frames,
                  int32_t channels)
{
    if (!table || amount == 0 || !block || frames < 1) return;
    const int32_t count = channels == 1 ? frames : 2 * frames;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = block[i];
        block[i] = x >= 0 ? table[x] : kernel::Saturate16(-int32_t{table[std::min(-x, 32767)]});
    }
}
} // namespace halmora
