#include "dsp/DspFFT.h"

#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace halmora
{
// Four plans per order: forward and inverse, each for 16-byte-aligned data (the fast SIMD
// codelets) and for data of any alignment. The caller's buffer picks one at run time, so a
// transform never copies and never plans.
struct DspFFTPlans
{
    int32_t order = 0;
    int32_t size = 0;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    fftwf_plan forwardAnyAlign = nullptr;
    fftwf_plan inverseAnyAlign = nullptr;
};

namespace
{
constexpr int32_t kPooledOrders = 16; // 0..15 are planned at start-up

std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}
std::atomic<int32_t> g_fftUsers{0};
std::atomic<int64_t> g_plansMade{0};
std::atomic<DspFFTPlans*> g_fftTable[kDspMaxFFTOrder + 1];

fftwf_plan MakePlan(int32_t n, float* data, bool inverse, unsigned extraFlags)
{
    g_plansMade.fetch_add(1, std::memory_order_relaxed);
    auto* spectrum = reinterpret_cast<fftwf_complex*>(data);
    const unsigned flags = FFTW_ESTIMATE | extraFlags;
    return inverse ? fftwf_plan_dft_c2r_1d(n, spectrum, data, flags)
                   : fftwf_plan_dft_r2c_1d(n, data, spectrum, flags);
}

// Caller holds the planner lock.
DspFFTPlans* BuildPlans(int32_t order)
{
    const int32_t n = 1 << order;
    float* scratch = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    if (!scratch)
        return nullptr;
    auto* plans = new DspFFTPlans;
    plans->order = order;
    plans->size = n;
    plans->forward = MakePlan(n, scratch, false, 0);
    plans->inverse = MakePlan(n, scratch, true, 0);
    plans->forwardAnyAlign = MakePlan(n, scratch, false, FFTW_UNALIGNED);
    plans->inverseAnyAlign = MakePlan(n, scratch, true, FFTW_UNALIGNED);
    fftwf_free(scratch);
    if (!plans->forward || !plans->inverse || !plans->forwardAnyAlign || !plans->inverseAnyAlign)
    {
        for (fftwf_plan p : {plans->forward, plans->inverse, plans->forwardAnyAlign, plans->inverseAnyAlign})
            if (p)
                fftwf_destroy_plan(p);
        delete plans;
        return nullptr;
    }
    return plans;
}

void DestroyPlans(DspFFTPlans* plans)
{
    fftwf_destroy_plan(plans->forward);
    fftwf_destroy_plan(plans->inverse);
    fftwf_destroy_plan(plans->forwardAnyAlign);
    fftwf_destroy_plan(plans->inverseAnyAlign);
    delete plans;
}

const DspFFTPlans* PlansOfOrder(int32_t order)
{
    if (order < 0 || order > kDspMaxFFTOrder)
        return nullptr;
    if (DspFFTPlans* plans = g_fftTable[order].load(std::memory_order_acquire))
        return plans;
    std::lock_guard<std::mutex> guard(PlannerLock());
    DspFFTPlans* plans = g_fftTable[order].load(std::memory_order_relaxed);
    if (!plans)
    {
        plans = BuildPlans(order);
        g_fftTable[order].store(plans, std::memory_order_release);
    }
    return plans;
}

void ExecuteForward(const DspFFTPlans& plans, float* data)
{
    const bool aligned = fftwf_alignment_of(data) == 0;
    fftwf_execute_dft_r2c(aligned ? plans.forward : plans.forwardAnyAlign, data,
                          reinterpret_cast<fftwf_complex*>(data));
    // The imaginary parts of the DC and Nyquist bins are zero by definition of the layout.
    data[1] = 0.0f;
    data[plans.size + 1] = 0.0f;
}

void ExecuteInverse(const DspFFTPlans& plans, float* data)
{
    const int32_t n = plans.size;
    data[1] = 0.0f;
    data[n + 1] = 0.0f;
    const bool aligned = fftwf_alignment_of(data) == 0;
    fftwf_execute_dft_c2r(aligned ? plans.inverse : plans.inverseAnyAlign,
                          reinterpret_cast<fftwf_complex*>(data), data);
    const float scale = 1.0f / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i)
        data[i] *= scale;
}
} // namespace

int32_t DspLog2(int32_t size, bool roundUp)
{
    switch (size)
    {
    case 256: return 8;
    case 512: return 9;
    case 1024: return 10;
    case 2048: return 11;
    case 4096: return 12;
    case 8192: return 13;
    default: break;
    }
    if (size <= 0)
        return -1;
    auto b = static_cast<int32_t>(std::log(static_cast<double>(size)) / 0.69314718056 + 0.5);
    if (roundUp && b < 31 && (int64_t{1} << b) < size)
        ++b;
    return b;
}

int32_t DspExactOrder(int64_t size)
{
    if (size <= 0 || (size & (size - 1)) != 0)
        return -1;
    int32_t order = 0;
    while ((int64_t{1} << order) < size)
        ++order;
    return order;
}

DspFFT::~DspFFT() { DspFFT_Free(this); }

void DspFFT_Init(DspFFT* fft, int32_t size, bool)
{
    if (!fft)
        return;
    const int32_t order = DspExactOrder(size);
    if (order < 0 || order > kDspMaxFFTOrder)
    {
        // A size that is not a power of two used to run the transform of the nearest order over
        // a buffer sized for `size`: refused, so the caller's data is never read past its end.
        fft->status = kDspStsSizeErr;
        return;
    }
    DspFFTPool_Init();
    const DspFFTPlans* plans = PlansOfOrder(order);
    if (!plans)
    {
        DspFFTPool_Release();
        fft->status = kDspStsMemAllocErr;
        return;
    }
    fft->spec = plans;
    fft->size = size;
    fft->status = kDspStsNoErr;
}

void DspFFT_Free(DspFFT* fft)
{
    if (!fft)
        return;
    if (!fft->spec)
    {
        fft->status = kDspStsNullPtrErr;
        return;
    }
    fft->spec = nullptr;
    fft->size = 0;
    fft->status = kDspStsNoErr;
    DspFFTPool_Release();
}

void DspFFT_Forward(DspFFT* fft, const float* src, float* dst, int32_t n)
{
    if (!fft || !fft->spec || n != fft->size || !src || !dst)
        return;
    if (src != dst)
        for (int32_t i = 0; i < n; ++i)
            dst[i] = src[i];
    ExecuteForward(*fft->spec, dst);
}

void DspFFT_ForwardInPlace(DspFFT* fft, float* data, int32_t n)
{
    if (fft && fft->spec && n == fft->size && data)
        ExecuteForward(*fft->spec, data);
}

void DspFFT_InverseInPlace(DspFFT* fft, float* data, int32_t n)
{
    if (fft && fft->spec && n == fft->size && data)
        ExecuteInverse(*fft->spec, data);
}

void DspFFTPool_Init()
{
    std::lock_guard<std::mutex> guard(PlannerLock());
    if (g_fftUsers.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    for (int32_t order = 0; order < kPooledOrders; ++order)
        if (!g_fftTable[order].load(std::memory_order_relaxed))
            g_fftTable[order].store(BuildPlans(order), std::memory_order_release);
}

void DspFFTPool_Release()
{
    std::lock_guard<std::mutex> guard(PlannerLock());
    const int32_t before = g_fftUsers.load(std::memory_order_acquire);
    if (before <= 0)
        return;
    if (g_fftUsers.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    for (auto& slot : g_fftTable)
        if (DspFFTPlans* plans = slot.exchange(nullptr, std::memory_order_acq_rel))
            DestroyPlans(plans);
}

void DspFFTPool_Transform(float* data, int32_t order, int32_t direction)
{
    if (!data)
        return;
    const DspFFTPlans* plans = PlansOfOrder(order);
    if (!plans)
        return;
    if (direction == 2)
        ExecuteInverse(*plans, data);
    else
        ExecuteForward(*plans, data);
}

bool DspFFTForwardBySize(float* data, int32_t size)
{
    const int32_t order = DspExactOrder(size);
    if (order < 0 || order > kDspMaxFFTOrder || !data)
        return false;
    DspFFTPool_Transform(data, order, 1);
    return true;
}

bool DspFFTInverseBySize(float* data, int32_t size)
{
    const int32_t order = DspExactOrder(size);
    if (order < 0 || order > kDspMaxFFTOrder || !data)
        return false;
    DspFFTPool_Transform(data, order, 2);
    return true;
}

int64_t DspFFTPlansMade() { return g_plansMade.load(std::memory_order_relaxed); }
} // namespace halmora
