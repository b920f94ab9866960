// Routines of the built-in effects on magnitude spectra: the equaliser's own real FFT, the
// low-pass tilt curve and its recognition, the vocoder's envelope smoothing and block
// envelopes, and the removal of isolated spectral peaks. Spectra of an N-point transform have
// N/2 + 1 bins. No state; any thread.
#pragma once

#include <cstdint>

namespace halmora
{
// In-place real FFT (not the FFTW one): values holds N real samples and room for N + 2
// floats; the result is in the CCS layout, unscaled. N is a power of two from 2 to 2^19;
// any other N leaves the values alone and returns false.
bool DspRealFFT(float* values, int32_t N);

// A low-pass slope over n bins: held at 1 x g below the corner (bin n x corner / rate), -3 dB
// at the corner, falling by |slope| dB per octave above it (g = 10^(gainDb / 20)). False,
// curve untouched, when curve is null, n < 1, corner <= 0, corner > rate / 2 or slope >= 0.
// A curve of one bin holds the level below the corner.
bool DspMakeTiltCurve(float* curve, int32_t n, float corner, float rate, float slope, float gainDb);
// True when every value lies within tolerance of the curve DspMakeTiltCurve makes.
bool DspIsTiltCurve(const float* curve, int32_t n, float corner, float rate, float slope, float gainDb,
                    float tolerance);
// False for n <= 0 or when a value exceeds its predecessor; otherwise first > last.
bool DspIsFalling(const float* values, int32_t n);

// Per-bin fall and rise smoothing over n / 2 bins (state holds the previous output).
void DspSmoothEnvelope(const float* input, float* output, float* state, int32_t n, float fallPercent,
                       float risePercent);
// Piecewise-linear envelopes of block averages (block half width `width` bins). The plain one
// writes bins 0..n/2, the growing one bins below n (output holds n floats). A width below 1
// copies the input bins unchanged.
void DspBlockEnvelope(const float* input, float* output, int32_t n, int32_t width);
void DspGrowingBlockEnvelope(const float* input, float* output, int32_t n, int32_t width);
// Sets isolated one- and two-bin peaks (quiet below levelOffset + 90 and + 85 dB in levels) to
// 1e-5 in output; bins 0..c-1 and the last two are copied from input (c = 2 x (n / 128)).
void DspClearSpectralIslands(const float* input, float* output, const float* levels, int32_t n,
                             float levelOffset);
} // namespace halmora
