// Analysis and synthesis windows. No state; any thread.
#pragma once

#include <cstdint>

namespace halmora
{
// Window types. A root type holds the square root of its base window, so the same window
// applied before analysis and after synthesis multiplies to the base window.
enum DspWindowType : int32_t
{
    kDspWindowRectangle = 0,
    kDspWindowTriangle = 1,
    kDspWindowHann = 2,
    kDspWindowHannRoot = 3,
    kDspWindowHamming = 4,
    kDspWindowHammingRoot = 5,
    kDspWindowBlackman = 6,
    kDspWindowBlackmanRoot = 7,
    kDspWindowBohman = 8,
    kDspWindowNone = 9, // the buffer is left untouched
    kDspWindowTriangleRoot = 10,
    kDspWindowTriangle2 = 11, // the same values as 1
    kDspWindowBlackmanHarrisRoot = 12,
    kDspWindowBlackmanHarris = 13,
};

// Fills values[0..N-1] with the window; periodic windows divide by N, symmetric ones by N - 1.
// gain (optional) receives 4/N for every type, also when nothing is written (the amplitude
// correction of a Hann window). Unknown types and N <= 0 write nothing. A symmetric window of
// length 1 is the single value of the periodic one.
void DspMakeWindow(float* values, int32_t N, int32_t type, bool periodic, float* gain);

// A Hamming-shaped bell of 2n + 1 values around centre (centre[-n] .. centre[n]): 1 in the
// middle, 0.54 + 0.46 cos(pi i / n) at distance i (0.08 at the ends).
void DspMakeHammingBell(float* centre, int32_t n);
} // namespace halmora
