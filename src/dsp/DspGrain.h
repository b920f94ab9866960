// Signal routines of the granular time-stretch and pitch-shift engine, on interleaved stereo
// material unless stated otherwise. They keep no state of their own; they share the FFT plan
// table and read the program's continue flag (model/store/SampleCancel.h). Worker threads.
#pragma once

#include <cstdint>

namespace halmora
{
// Looks at the 1000 frames before and after a splice point (samples: 2 x before values, then
// 2 x (secondEnd - secondStart) more) and proposes how far to move the splice back (backOut)
// and where a transient starts after it (forwardOut), in frames, multiples of 100. With
// disabled set, or ranges shorter than ten groups of 100 frames, both are 0.
void DspFindSpliceOffsets(const float* samples, int32_t before, int32_t secondStart, int32_t secondEnd,
                          int32_t disabled, int32_t* backOut, int32_t* forwardOut);

// The lag (in frames, divided by divisor and truncated) at which two stretches of sound match
// best: an FFT cross-correlation of fftSize points with a bias towards small lags, limited to
// +-window/2. Either source (float stereo) or source16 (16-bit stereo) is given with the frame
// positions startA and startB, or both are null and monoA and monoB are ready mono buffers of
// fftSize + 2 floats (transformed in place). matchOut (optional): 0 for identical stretches,
// larger when they differ. 0 when a start is negative or the source has fewer than `window`
// frames after a start (nothing is allocated then).
int32_t DspXCorrLag(const float* source, const int16_t* source16, float* monoA, float* monoB, int32_t sourceFrames,
                    int32_t startA, int32_t lengthA, int32_t startB, int32_t lengthB, int32_t fftSize, int32_t bins,
                    int32_t window, double divisor, double* matchOut);

// Lays one grain into dst: a fade-in that is added, a body that overwrites and a fade-out that
// is added. Shapes: 0 linear, 1 raised cosine. Source frames beyond srcFrames read as 0.
void DspOverlapAddGrain(const float* src, int32_t srcFrames, float* dst, int32_t skip, int32_t srcStart,
                        int32_t length, float fadeIn, int32_t fadeInShape, float fadeOut, int32_t fadeOutShape,
                        int32_t dstStart, int32_t shift);
// The same on 16-bit buffers; computed in float, each result truncated to 16 bits.
void DspOverlapAddGrain16(const int16_t* src, int32_t srcFrames, int16_t* dst, int32_t skip, int32_t srcStart,
                          int32_t length, float fadeIn, int32_t fadeInShape, float fadeOut, int32_t fadeOutShape,
                          int32_t dstStart, int32_t shift);

// One frame of a phase vocoder: analysis by phase differences of `frame` (size real values,
// room for size + 2), re-synthesis into `out` (outSize + 2 floats, transformed back with
// outSize points) with the phases accumulated in phaseSum. halfTurn and fullTurn are pi and
// 2 pi as the caller passes them; with first set, phaseScale is 1 / synthesisScale.
void DspPhaseVocoderFrame(float* frame, float* out, int32_t size, int32_t analysisBins, int32_t outSize,
                          int32_t synthesisBins, float* phaseSum, float* lastPhase, float phaseScale,
                          float synthesisScale, float gain, float gainTest, float halfTurn, float fullTurn,
                          int32_t first);
} // namespace halmora
