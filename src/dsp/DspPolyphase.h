// A fixed-ratio polyphase resampler: a Kaiser-windowed sinc low-pass over 2 x halfLength input
// samples, one tap set per phase of the rational ratio outRate / inRate, each normalised to
// unit gain at 0 Hz and scaled by the output gain. The sample-rate conversion of projects and
// bounces (and the time-stretch engine's output stage) run through it. Set-up allocates; a run
// does not. Any thread owning the filter.
#pragma once

#include <cstdint>

namespace halmora
{
struct DspPolyphaseFilter
{
    int32_t up = 0;         // outRate / gcd
    int32_t down = 0;       // inRate / gcd
    int32_t halfLength = 0; // input samples each side of an output's position
    float* taps = nullptr;  // up x 2 x halfLength, phase by phase
    int64_t tapCount = 0;

    DspPolyphaseFilter() = default;
    DspPolyphaseFilter(const DspPolyphaseFilter&) = delete;
    DspPolyphaseFilter& operator=(const DspPolyphaseFilter&) = delete;
    ~DspPolyphaseFilter();
};

// The most phases a filter may have (the rate dialog allows polyphase conversion only while
// neither rate needs more than 1280 steps of their common multiple).
constexpr int32_t kDspMaxPolyphases = 1280;

// rollOff: the cutoff as a fraction of the lower Nyquist frequency (0.95); alpha: the Kaiser
// parameter (9.0); gain: the output gain (0.98). False when the rates or the half length are
// not usable or memory is short (the filter stays empty).
bool DspPolyphase_Init(DspPolyphaseFilter* filter, int32_t inRate, int32_t outRate, int32_t halfLength, float rollOff,
                       float alpha, float gain);
void DspPolyphase_Free(DspPolyphaseFilter* filter);

// Outputs for the positions *time, *time + down, ... (in 1/up input samples, relative to x[0])
// while the position lies below fill - halfLength, so that every tap reads inside x[0..fill).
// Writes at most maxOut values to out with stride `stride`; advances *time; returns the count.
int32_t DspPolyphase_Run(const DspPolyphaseFilter* filter, const float* x, int32_t fill, int64_t* time, float* out,
                         int32_t maxOut, int32_t stride);
// The most outputs a run over `inputs` new input samples can give.
int32_t DspPolyphase_MaxOutputs(const DspPolyphaseFilter* filter, int32_t inputs);

// The dot product of n floats that the filters run on (AVX2 with FMA where the processor has it).
float DspDotProduct(const float* a, const float* b, int32_t n);
} // namespace halmora
