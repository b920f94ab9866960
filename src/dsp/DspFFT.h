// Real FFTs of power-of-two sizes over FFTW (single precision). Every spectrum is in the CCS
// layout: a transform of N real values gives N + 2 floats Re0, 0, Re1, Im1, ..., Re(N/2), 0.
// Forward transforms are unscaled with the kernel e^(-2 pi i k n / N); inverse transforms
// divide by N, so a forward and an inverse transform in a row return the input.
//
// Plans come from one process-wide table. FFTW's planner is not thread-safe and allocates, so
// the table plans orders 0..15 once in DspFFTPool_Init (main thread, start-up); orders 16 and
// above are planned once, under the planner lock, the first time they are asked for (offline
// paths only, never an audio thread). Executing a plan takes no lock and allocates nothing:
// any number of threads may transform with one order at once.
#pragma once

#include <cstdint>

namespace halmora
{
// Status codes the objects store (0 is success).
constexpr int32_t kDspStsNoErr = 0;
constexpr int32_t kDspStsSizeErr = -6;    // a size that is not a power of two, or too large
constexpr int32_t kDspStsNullPtrErr = -8; // nothing to free, or a missing argument
constexpr int32_t kDspStsMemAllocErr = -9;

// The largest order the transforms take (2^27 values).
constexpr int32_t kDspMaxFFTOrder = 27;

// 256 -> 8 ... 8192 -> 13 by table; size <= 0 -> -1; otherwise b = trunc(ln(size) / ln 2 + 0.5),
// and with roundUp b + 1 when 2^b < size. A query: it rounds, the transforms do not.
int32_t DspLog2(int32_t size, bool roundUp);

// The order of a power-of-two size, -1 for any other size.
int32_t DspExactOrder(int64_t size);

struct DspFFTPlans;

// One real FFT of a fixed power-of-two size, owned by its user (usually embedded). Set-up and
// free on a non-real-time thread; the transforms are real-time safe.
struct DspFFT
{
    const DspFFTPlans* spec = nullptr; // the table's plans of this size; null when empty
    int32_t size = 0;                  // N
    int32_t status = kDspStsNoErr;     // last status; kDspStsNullPtrErr after a free of nothing

    DspFFT() = default;
    DspFFT(const DspFFT&) = delete;
    DspFFT& operator=(const DspFFT&) = delete;
    ~DspFFT();
};

// Sets up an empty object for `size` values. A size that is not a power of two (or beyond
// 2^kDspMaxFFTOrder) is refused: status kDspStsSizeErr, the object stays empty. The object
// holds a user of the plan table until it is freed. `fast` is accepted for the callers; FFTW
// has one accuracy.
void DspFFT_Init(DspFFT* fft, int32_t size, bool fast);
// Empties the object; freeing an empty object only stores kDspStsNullPtrErr.
void DspFFT_Free(DspFFT* fft);
// src: N floats; dst: N + 2 floats. Nothing happens unless n equals the object's size.
void DspFFT_Forward(DspFFT* fft, const float* src, float* dst, int32_t n);
// data: N + 2 floats. Nothing happens unless n equals the object's size.
void DspFFT_ForwardInPlace(DspFFT* fft, float* data, int32_t n);
void DspFFT_InverseInPlace(DspFFT* fft, float* data, int32_t n);

// Counted start and stop of the plan table (main thread at start-up and exit). Only the call
// that raises the user count from 0 plans the table; only the one that lowers it to 0 frees
// every plan.
void DspFFTPool_Init();
void DspFFTPool_Release();
// In-place real FFT of 2^order values (data holds 2^order + 2 floats). direction 2 is the
// inverse, any other value the forward transform. An order outside 0..kDspMaxFFTOrder does
// nothing. Works without the table too: a missing order is then planned under the lock.
void DspFFTPool_Transform(float* data, int32_t order, int32_t direction);
// The same by size. A size that is not a power of two is refused (false, data unchanged).
bool DspFFTForwardBySize(float* data, int32_t size);
bool DspFFTInverseBySize(float* data, int32_t size);

// Plans made since the process started (diagnostics and tests: after start-up this stays put
// while only orders 0..15 are used).
int64_t DspFFTPlansMade();
} // namespace halmora
