#include "playback/ChannelEq.h"

#include "playback/KernelUtil.h"
#include "playback/LevelKernels.h"
#include "playback/MixBuffer.h"

#include <cmath>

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
        float B = t * (h - g) + u * (A - m) + l;
        const float y = (B + A) * o + (A - B) * v;
        if constexpr (Pcm)
        {
            sample = kernel::Saturate16(static_cast<int64_t>(kernel::ClampForInt(y, -65536.0f, 65536.0f)));
            if (std::fabs(B) <= 0.001f) B = 0.0f;
        }
        else
            sample = y;
        l = h;
        h = A;
        m = g;
        g = B;
    }
    s.h[c] = h, s.l[c] = l, s.g[c] = g, s.m[c] = m;
}

// Both channels of interleaved float stereo in one pass: the two recursions are independent,
// so the processor overlaps them.
void BellStereoFloat(EqFilterState& s, float* x, int32_t frames, int64_t step)
{
    const float r = s.r, t = s.t, u = s.u, o = s.o, v = s.v;
    float hl = s.h[0], ll = s.l[0], gl = s.g[0], ml = s.m[0];
    float hr = s.h[1], lr = s.l[1], gr = s.g[1], mr = s.m[1];
    for (int32_t i = 0; i < frames; ++i)
    {
        float* f = x + i * step;
        const float Al = f[0] * r, Ar = f[1] * r;
        const float Bl = t * (hl - gl) + u * (Al - ml) + ll;
        const float Br = t * (hr - gr) + u * (Ar - mr) + lr;
        f[0] = (Bl + Al) * o + (Al - Bl) * v;
        f[1] = (Br + Ar) * o + (Ar - Br) * v;
        ll = hl, hl = Al, ml = gl, gl = Bl;
        lr = hr, hr = Ar, mr = gr, gr = Br;
    }
    s.h[0] = hl, s.l[0] = ll, s.g[0] = gl, s.m[0] = ml;
    s.h[1] = hr, s.l[1] = lr, s.g[1] = gr, s.m[1] = mr;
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
        for (int32_t c = 0; c < channels; ++c)
        {
            if (CleanFloatBlock(block + c, frames, static_cast<int32_t>(step)) == frames)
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
