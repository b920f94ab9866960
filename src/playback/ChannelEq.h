// The four-band equaliser cascade of a mixer channel or object, with its output gain, and the
// bell band filter, on float blocks (full scale +-1) and 16-bit blocks.
//
// Samples of channel c (0 or 1) of frame i are at block[i * stride + c]; a stride below the
// channel count means the channel count (plain interleaved data).
#pragma once

#include <cstdint>

namespace halmora
{
// Settings of one band, as the equaliser record holds them. Types 1 and 2 are the low and high
// bands, 4 and 5 the cut filters (always run), the others bell bands (skipped at gain 0).
struct EqBandSettings
{
    float gain = 0.0f;         // dB
    float frequency = 1000.0f; // Hz
    float width = 1.0f;
    uint8_t type = 0;
};

// Coefficients and history of one band filter; the equaliser's coefficient design fills the
// coefficients for the project rate. The bell filter is the mix of an input gain stage and a
// second-order all-pass: A = x * r; B = t * h + u * A + l - t * g - u * m; y = (B + A) * o +
// (A - B) * v, with h, l the last two values of A and g, m the last two of B per channel.
struct EqFilterState
{
    float r = 1.0f, t = 0.0f, u = 0.0f, o = 0.5f, v = 0.5f;
    float h[2] = {}, l[2] = {}, g[2] = {}, m[2] = {};
};

using EqFilterFloatFn = void (*)(EqFilterState& state, float* samples, int32_t frames,
                                 int32_t channels, int32_t stride);
using EqFilter16Fn = void (*)(EqFilterState& state, int16_t* samples, int32_t frames,
                              int32_t channels, int32_t stride);

// Render thread. The bell band filter; the 16-bit one saturates its output and stores |B| of
// 0.001 or less as 0.
void BellFilterFloat(EqFilterState& state, float* samples, int32_t frames, int32_t channels,
                     int32_t stride);
void BellFilter16(EqFilterState& state, int16_t* samples, int32_t frames, int32_t channels,
                  int32_t stride);

// The band filters a cascade runs, by band kind. The built-in effects supply their own shelf
// and cut filters here; a missing filter leaves its bands out.
struct EqFilterSetFloat
{
    EqFilterFloatFn general = BellFilterFloat;
    EqFilterFloatFn low = nullptr;  // type 1
    EqFilterFloatFn high = nullptr; // type 2
    EqFilterFloatFn cut = nullptr;  // types 4 and 5
};
struct EqFilterSet16
{
    EqFilter16Fn general = BellFilter16;
    EqFilter16Fn low = nullptr;
    EqFilter16Fn high = nullptr;
    EqFilter16Fn cut = nullptr;
};

// Render thread. Runs bandCount bands in order over 1 or 2 channels. A band whose history holds
// NaN starts from a zeroed history. After each float band the block is cleaned of NaN, infinite
// and denormal values per side, and the band's history is zeroed for a side that came out all
// zero, else cleared of denormals. Then an output gain beyond +-0.0001 dB is applied as
// int(10^(dB/20) * 65535.1) / 65535 (16-bit: / 65536 with clipping).
void EqCascadeFloat(const EqFilterSetFloat& filters, EqFilterState* states,
                    const EqBandSettings* bands, int32_t bandCount, float* block, int32_t frames,
                    int32_t channels, float outputGainDb, int32_t stride);
void EqCascade16(const EqFilterSet16& filters, EqFilterState* states, const EqBandSettings* bands,
                 int32_t bandCount, int16_t* block, int32_t frames, int32_t channels,
                 float outputGainDb, int32_t stride);
} // namespace halmora
