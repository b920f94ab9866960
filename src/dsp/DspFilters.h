// FIR and IIR filter objects, Butterworth design, and the small vector routines of the
// effects, analysers and the time-stretch engine. Everything works on 32-bit floats; the IIR
// filters keep their coefficients and delay lines in double precision. Objects are owned by
// one thread; set-up and free allocate (never on a real-time thread), processing does not.
#pragma once

#include "dsp/DspFFT.h"

#include <cstdint>

namespace halmora
{
struct DspFIRState;
struct DspIIRState;

struct DspFIR
{
    int32_t status = kDspStsNoErr;
    DspFIRState* state = nullptr;

    DspFIR() = default;
    DspFIR(const DspFIR&) = delete;
    DspFIR& operator=(const DspFIR&) = delete;
    ~DspFIR();
};

// y[n] = sum over k of taps[k] * x[n - k]. delayLine (optional, tapsLength floats) holds the
// inputs before the first block, newest first; null starts from silence.
void DspFIR_Init(DspFIR* fir, const float* taps, int32_t tapsLength, const float* delayLine);
void DspFIR_Process(DspFIR* fir, float* data, int32_t length);
void DspFIR_Free(DspFIR* fir);

// kind of DspIIR
constexpr int32_t kDspIIRDirect = 1;
constexpr int32_t kDspIIRBiquads = 2;

// Biquad taps are six floats per section (b0, b1, b2, a0, a1, a2); direct-form taps are b0..bn
// followed by a0..an. Coefficients are divided by a0 when they are installed.
struct DspIIR
{
    int32_t count = 0;      // sections, or the order of a direct-form filter
    int32_t tapLength = 0;  // floats in `taps`
    int32_t status = kDspStsNoErr;
    int32_t kind = 0;       // kDspIIRDirect or kDspIIRBiquads
    DspIIRState* state = nullptr;
    float* taps = nullptr;  // scratch tap buffer, memory type 26

    DspIIR() = default;
    DspIIR(const DspIIR&) = delete;
    DspIIR& operator=(const DspIIR&) = delete;
    ~DspIIR();
};

// Without caller taps the filter is the identity. Return the status (0 on success).
int32_t DspIIR_InitBiquads(DspIIR* iir, int32_t sections, const float* taps);
int32_t DspIIR_InitDirect(DspIIR* iir, int32_t order, const float* taps);
// In place, and from src to dst (src and dst may be the same).
void DspIIR_Process(DspIIR* iir, float* data, int32_t length);
void DspIIR_ProcessTo(DspIIR* iir, const float* src, float* dst, int32_t length);
// The scratch tap buffer; lengthOut (optional) receives tapLength. Callers write new taps into
// it and install them with DspIIR_SetTaps.
float* DspIIR_GetTapBuffer(DspIIR* iir, int32_t* lengthOut);
// Installs new taps; with reset the delay line is cleared (the filter restarts from silence).
void DspIIR_SetTaps(DspIIR* iir, const float* taps, bool reset);
// Clears the tap buffer and the delay line.
void DspIIR_ResetDelay(DspIIR* iir);
// The largest magnitude in the delay line (0 for an empty filter): how far from silence it is.
double DspIIR_DelayPeak(const DspIIR* iir);
void DspIIR_Free(DspIIR* iir);

// Butterworth design as direct-form taps (2 x order + 2 floats: b0..bn, a0..an, a0 = 1);
// frequency is the cutoff as a fraction of the sample rate (0 < frequency < 0.5). Nothing
// happens for an order below 1, a missing output or a frequency outside that range.
void DspDesignLowpass(double frequency, int32_t order, float* tapsOut);
void DspDesignHighpass(double frequency, int32_t order, float* tapsOut);
// The same design in double precision (b and a of order + 1 values each); false when refused.
bool DspDesignButterworth(double frequency, int32_t order, bool highpass, double* b, double* a);

// The value of largest magnitude and its index; ties go to the maximum. Outputs are optional.
void DspAbsPeak(const float* data, int32_t length, float* valueOut, int32_t* indexOut);
// Every value becomes factor x log10(value) (20 for magnitudes, 10 for powers).
void DspToDecibels(float* data, int32_t length, float factor);

// Vector routines the effect and engine code shares. Each does nothing for a length below 1
// or a missing buffer and returns a status.
int32_t DspAdd(const float* src, float* srcDst, int32_t length);
int32_t DspAdd16(const int16_t* src, int16_t* srcDst, int32_t length); // saturating
int32_t DspConvert16To32f(const int16_t* src, float* dst, int32_t length);
// dst[n] = sum over i of src1[i] * src2[i + n + lowLag] for n = 0..dstLength - 1; terms outside
// src2 count as 0.
int32_t DspCrossCorr(const float* src1, int32_t length1, const float* src2, int32_t length2, float* dst,
                     int32_t dstLength, int32_t lowLag);
// Over interleaved complex values (re, im).
int32_t DspMagnitude(const float* complexSrc, float* dst, int32_t length);
int32_t DspPhase(const float* complexSrc, float* dst, int32_t length);
int32_t DspMaxIndex(const float* src, int32_t length, float* max, int32_t* index);
int32_t DspMinMaxIndex(const float* src, int32_t length, float* min, int32_t* minIndex, float* max,
                       int32_t* maxIndex);
int32_t DspMulC(const float* src, float value, float* dst, int32_t length);
int32_t DspMulCInPlace(float value, float* srcDst, int32_t length);
int32_t DspMul(const float* src, float* srcDst, int32_t length);
int32_t DspSqrt(float* srcDst, int32_t length);
int32_t DspMean(const float* src, int32_t length, float* mean); // summed in double
} // namespace halmora
