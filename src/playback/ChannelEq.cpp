#include "playback/ChannelEq.h"

#include "playback/KernelUtil.h"
#include "playback/LevelKernels.h"
#include "playback/MixBuffer.h"

#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
int32_t EqChannels(int32_t channels) { return channels == 1 ? 1 : 2; }
int64_t EqStride(int32_t channels, int32_t stride) { return stride < channels ? channels : stride; }

template <typename Fn, typename Set>
Fn PickEqFilter(const Set& set, uint8_t type)
{
    switch (type)
    {
    case 1: return set.low;
    case 2: return set.high;
    case 4:
    case 5: return set.cut;
    default: return set.general;
    }
}

bool EqBandRuns(const EqBandSettings& band)
{
    return band.type == 4 || band.type == 5 || band.gain != 0.0f;
}

void ZeroEqHistory(EqFilterState& s, int32_t c) { s.h[c] = s.l[c] = s.g[c] = s.m[c] = 0.0f; }

void ResetEqHistoryIfNaN(EqFilterState& s)
{
    for (int32_t c = 0; c < 2; ++c)
        if (std::isnan(s.h[c]) || std::isnan(s.l[c]) || std::isnan(s.g[c]) || std::isnan(s.m[c]))
        {
            ZeroEqHistory(s, 0);
            ZeroEqHistory(s, 1);
            return;
        }
}

void FlushEqHistoryDenormals(EqFilterState& s, int32_t c)
{
    for (float* v : {&s.h[c], &s.l[c], &s.g[c], &s.m[c]})
        if (std::fpclassify(*v) == FP_SUBNORMAL) *v = 0.0f;
}

int32_t EqGainFactor(float db)
{
    const double f = std::pow(10.0, db / 20.0) * 65535.1;
    return static_cast<int32_t>(f > 2147483647.0 ? 2147483647.0 : f);
}

// One channel of the bell filter; state kept in registers over the block.
template <typename Sample, bool Pcm>
void BellChannel(EqFilterState& s, Sample* x, int32_t frames, int64_t step, int32_t c)
{
    const float r = s.r, t = s.t, u = s.u, o = s.o, v = s.v;
    float h = s.h[c], l = s.l[c], g = s.g[c], m = s.m[c];
    for (int32_t i = 0; i < frames; ++i)
    {
        Sample& sample = x[i * step];
        const float A = static_cast<float>(sample) * r;
        float B;
        if constexpr (Pcm)
        {
            B = t * h + u * A + l - g * t - m * u;
            const float y = (B + A) * o + (A - B) * v;
            sample = kernel::Saturate16(static_cast<int64_t>(kernel::ClampForInt(y, -65536.0f, 65536.0f)));
            if (std::fabs(B) <= 0.001f) B = 0.0f;
        }
        else
        {
            // The same grouping as the stereo path, so that both give identical results.
            B = (t * h + u * (A - m) + l) - t * g;
            sample = A * (o + v) + B * (o - v);
        }
        l = h;
        h = A;
        m = g;
        g = B;
    }
    s.h[c] = h, s.l[c] = l, s.g[c] = g, s.m[c] = m;
}

// Both channels of interleaved float stereo as one two-lane vector. The all-pass recursion is
// written as B = P - t * g, with P computed from values known a sample ahead, so that only one
// multiply and one subtract stand between two outputs.
using EqLanes = float __attribute__((vector_size(8)));

void BellStereoFloat(EqFilterState& s, float* x, int32_t frames, int64_t step)
{
    const float r = s.r, t = s.t, u = s.u, ov = s.o + s.v, omv = s.o - s.v;
    EqLanes h = {s.h[0], s.h[1]}, l = {s.l[0], s.l[1]}, g = {s.g[0], s.g[1]}, m = {s.m[0], s.m[1]};
    for (int32_t i = 0; i < frames; ++i)
    {
        float* f = x + i * step;
        EqLanes in;
        std::memcpy(&in, f, sizeof in);
        const EqLanes A = in * r;
        const EqLanes P = t * h + u * (A - m) + l;
        const EqLanes B = P - t * g;
        const EqLanes y = A * ov + B * omv;
        std::memcpy(f, &y, sizeof y);
        l = h;
        h = A;
        m = g;
        g = B;
    }
    s.h[0] = h[0], s.h[1] = h[1], s.l[0] = l[0], s.l[1] = l[1];
    s.g[0] = g[0], s.g[1] = g[1], s.m[0] = m[0], s.m[1] = m[1];
}

// Cleans both sides of a stereo block in one contiguous pass; reports which side is all zero.
void CleanStereoSides(float* block, int32_t frames, bool zeroSide[2])
{
    const int32_t zeros = CleanFloatBlock(block, 2 * frames, 1);
    zeroSide[0] = zeroSide[1] = false;
    if (zeros < frames) return; // neither side can be all zero
    int32_t anyL = 0, anyR = 0;
    for (int32_t i = 0; i < frames; ++i)
    {
        anyL |= block[2 * i] != 0.0f;
        anyR |= block[2 * i + 1] != 0.0f;
    }
    zeroSide[0] = !anyL;
    zeroSide[1] = !anyR;
}
} // namespace

void BellFilterFloat(EqFilterState& state, float* samples, int32_t frames, int32_t channels,
                     int32_t stride)
{
    if (!samples || frames < 1) return;
    channels = EqChannels(channels);
    const int64_t step = EqStride(channels, stride);
    if (channels == 2)
        BellStereoFloat(state, samples, frames, step);
    else
        BellChannel<float, false>(state, samples, frames, step, 0);
}

void BellFilter16(EqFilterState& state, int16_t* samples, int32_t frames, int32_t channels,
                  int32_t stride)
{
    if (!samples || frames < 1) return;
    channels = EqChannels(channels);
    const int64_t step = EqStride(channels, stride);
    for (int32_t c = 0; c < channels; ++c) BellChannel<int16_t, true>(state, samples + c, frames, step, c);
}

void EqCascadeFloat(const EqFilterSetFloat& filters, EqFilterState* states,
                    const EqBandSettings* bands, int32_t bandCount, float* block, int32_t frames,
                    int32_t channels, float outputGainDb, int32_t stride)
{
    if (!states || !bands || !block || frames < 1) return;
    channels = EqChannels(channels);
    const int64_t step = EqStride(channels, stride);
    for (int32_t b = 0; b < bandCount; ++b)
    {
        EqFilterState& s = states[b];
        ResetEqHistoryIfNaN(s);
        if (!EqBandRuns(bands[b])) continue;
        const EqFilterFloatFn fn = PickEqFilter<EqFilterFloatFn>(filters, bands[b].type);
        if (!fn) continue;
        fn(s, block, frames, channels, static_cast<int32_t>(step));
        bool zeroSide[2];
        if (channels == 2 && step == 2)
            CleanStereoSides(block, frames, zeroSide);
        else
            for (int32_t c = 0; c < channels; ++c)
                zeroSide[c] = CleanFloatBlock(block + c, frames, static_cast<int32_t>(step)) == frames;
        for (int32_t c = 0; c < channels; ++c)
        {
            if (zeroSide[c])
                ZeroEqHistory(s, c);
            else
                FlushEqHistoryDenormals(s, c);
        }
    }
    if (std::fabs(outputGainDb) > 0.0001f)
    {
        const float factor = static_cast<float>(EqGainFactor(outputGainDb)) / 65535.0f;
        if (channels == 2 && step == 2)
            ScaleFloat(block, 2 * frames, factor, 1);
        else
            for (int32_t c = 0; c < channels; ++c)
                ScaleFloat(block + c, frames, factor, static_cast<int32_t>(step));
    }
}

void EqCascade16(const EqFilterSet16& filters, EqFilterState* states, const EqBandSettings* bands,
                 int32_t bandCount, int16_t* block, int32_t frames, int32_t channels,
                 float outputGainDb, int32_t stride)
{
    if (!states || !bands || !block || frames < 1) return;
    channels = EqChannels(channels);
    const int64_t step = EqStride(channels, stride);
    for (int32_t b = 0; b < bandCount; ++b)
    {
        EqFilterState& s = states[b];
        ResetEqHistoryIfNaN(s);
        if (!EqBandRuns(bands[b])) continue;
        const EqFilter16Fn fn = PickEqFilter<EqFilter16Fn>(filters, bands[b].type);
        if (!fn) continue;
        fn(s, block, frames, channels, static_cast<int32_t>(step));
        for (int32_t c = 0; c < channels; ++c)
        {
            int32_t any = 0;
            for (int32_t i = 0; i < frames; ++i) any |= block[i * step + c];
            if (any == 0) ZeroEqHistory(s, c);
        }
    }
    if (std::fabs(outputGainDb) > 0.0001f)
    {
        const int32_t factor = EqGainFactor(outputGainDb);
        if (channels == 2 && step == 2)
            ScaleFixed16(block, 2 * frames, factor, 1);
        else
            for (int32_t c = 0; c < channels; ++c)
                ScaleFixed16(block + c, frames, factor, static_cast<int32_t>(step));
    }
}
} // namespace halmora
