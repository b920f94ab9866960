#include "dsp/DspFilters.h"

#include "model/base/Memory.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>
#include <vector>

namespace halmora
{
namespace
{
constexpr int32_t kTapMemType = 26;
} // namespace

// ---- FIR ------------------------------------------------------------------------------------

struct DspFIRState
{
    std::vector<float> taps;
    std::vector<float> history; // the last tapsLength - 1 inputs, newest first
};

DspFIR::~DspFIR() { DspFIR_Free(this); }

void DspFIR_Init(DspFIR* fir, const float* taps, int32_t tapsLength, const float* delayLine)
{
    if (!fir)
        return;
    if (!taps || tapsLength < 1)
    {
        fir->status = kDspStsNullPtrErr;
        return;
    }
    DspFIR_Free(fir);
    auto* state = new (std::nothrow) DspFIRState;
    if (!state)
    {
        fir->status = kDspStsMemAllocErr;
        return;
    }
    state->taps.assign(taps, taps + tapsLength);
    state->history.assign(static_cast<size_t>(tapsLength), 0.0f);
    if (delayLine)
        std::copy(delayLine, delayLine + tapsLength, state->history.begin());
    fir->state = state;
    fir->status = kDspStsNoErr;
}

void DspFIR_Process(DspFIR* fir, float* data, int32_t length)
{
    if (!fir || !fir->state || !data || length < 1)
        return;
    DspFIRState& s = *fir->state;
    const auto n = static_cast<int32_t>(s.taps.size());
    for (int32_t i = 0; i < length; ++i)
    {
        // history[0] is the newest input; shift it in, then fold.
        std::memmove(s.history.data() + 1, s.history.data(), static_cast<size_t>(n - 1) * sizeof(float));
        s.history[0] = data[i];
        double y = 0.0;
        for (int32_t k = 0; k < n; ++k)
            y += static_cast<double>(s.taps[static_cast<size_t>(k)]) * s.history[static_cast<size_t>(k)];
        data[i] = static_cast<float>(y);
    }
    fir->status = kDspStsNoErr;
}

void DspFIR_Free(DspFIR* fir)
{
    if (!fir)
        return;
    if (!fir->state)
    {
        fir->status = kDspStsNullPtrErr;
        return;
    }
    delete fir->state;
    fir->state = nullptr;
    fir->status = kDspStsNoErr;
}

// ---- IIR ------------------------------------------------------------------------------------

// Normalised coefficients (divided by a0) and a transposed direct-form II delay line: two
// values per biquad section, `order` values for a direct-form filter.
struct DspIIRState
{
    int32_t kind = 0;
    int32_t count = 0;
    std::vector<double> b, a; // biquads: 3 per section; direct form: order + 1 each
    std::vector<double> z;
};

namespace
{
void InstallIIRTaps(DspIIRState& s, const float* taps)
{
    if (s.kind == kDspIIRBiquads)
    {
        for (int32_t k = 0; k < s.count; ++k)
        {
            const float* t = taps + 6 * k;
            const double a0 = t[3] != 0.0f ? t[3] : 1.0;
            for (int32_t j = 0; j < 3; ++j)
            {
                s.b[static_cast<size_t>(3 * k + j)] = t[j] / a0;
                s.a[static_cast<size_t>(3 * k + j)] = t[3 + j] / a0;
            }
        }
        return;
    }
    const int32_t n = s.count + 1;
    const double a0 = taps[n] != 0.0f ? taps[n] : 1.0;
    for (int32_t j = 0; j < n; ++j)
    {
        s.b[static_cast<size_t>(j)] = taps[j] / a0;
        s.a[static_cast<size_t>(j)] = taps[n + j] / a0;
    }
}

int32_t InitIIR(DspIIR* iir, int32_t kind, int32_t count, const float* taps)
{
    if (!iir)
        return kDspStsNullPtrErr;
    DspIIR_Free(iir);
    if (count < 1)
        return iir->status = kDspStsSizeErr;
    const int32_t tapLength = kind == kDspIIRBiquads ? 6 * count : 2 * count + 2;
    auto* buffer = static_cast<float*>(MyGlobalAllocMemPtr(tapLength * 4, kTapMemType));
    auto* state = new (std::nothrow) DspIIRState;
    if (!buffer || !state)
    {
        MyGlobalFreeMemPtr(buffer, tapLength * 4, kTapMemType);
        delete state;
        return iir->status = kDspStsMemAllocErr;
    }
    iir->count = count;
    iir->kind = kind;
    iir->tapLength = tapLength;
    iir->taps = buffer;
    if (!taps)
    {
        // The identity: b0 = a0 = 1 in every section.
        if (kind == kDspIIRBiquads)
            for (int32_t k = 0; k < count; ++k)
                buffer[6 * k] = buffer[6 * k + 3] = 1.0f;
        else
            buffer[0] = buffer[count + 1] = 1.0f;
        taps = buffer;
    }
    state->kind = kind;
    state->count = count;
    const auto coefficients = static_cast<size_t>(kind == kDspIIRBiquads ? 3 * count : count + 1);
    state->b.assign(coefficients, 0.0);
    state->a.assign(coefficients, 0.0);
    state->z.assign(static_cast<size_t>(kind * count), 0.0);
    InstallIIRTaps(*state, taps);
    iir->state = state;
    return iir->status = kDspStsNoErr;
}

void RunBiquads(DspIIRState& s, const float* src, float* dst, int32_t length)
{
    const double* b = s.b.data();
    const double* a = s.a.data();
    double* z = s.z.data();
    for (int32_t i = 0; i < length; ++i)
    {
        double x = src[i];
        for (int32_t k = 0; k < s.count; ++k)
        {
            const double* bk = b + 3 * k;
            const double* ak = a + 3 * k;
            double* zk = z + 2 * k;
            const double y = bk[0] * x + zk[0];
            zk[0] = bk[1] * x - ak[1] * y + zk[1];
            zk[1] = bk[2] * x - ak[2] * y;
            x = y;
        }
        dst[i] = static_cast<float>(x);
    }
}

void RunDirect(DspIIRState& s, const float* src, float* dst, int32_t length)
{
    const int32_t order = s.count;
    const double* b = s.b.data();
    const double* a = s.a.data();
    double* z = s.z.data();
    for (int32_t i = 0; i < length; ++i)
    {
        const double x = src[i];
        const double y = b[0] * x + z[0];
        for (int32_t k = 0; k < order - 1; ++k)
            z[k] = b[k + 1] * x - a[k + 1] * y + z[k + 1];
        z[order - 1] = b[order] * x - a[order] * y;
        dst[i] = static_cast<float>(y);
    }
}
} // namespace

DspIIR::~DspIIR() { DspIIR_Free(this); }

int32_t DspIIR_InitBiquads(DspIIR* iir, int32_t sections, const float* taps)
{
    return InitIIR(iir, kDspIIRBiquads, sections, taps);
}

int32_t DspIIR_InitDirect(DspIIR* iir, int32_t order, const float* taps)
{
    return InitIIR(iir, kDspIIRDirect, order, taps);
}

void DspIIR_Process(DspIIR* iir, float* data, int32_t length) { DspIIR_ProcessTo(iir, data, data, length); }

void DspIIR_ProcessTo(DspIIR* iir, const float* src, float* dst, int32_t length)
{
    if (!iir || !iir->state || !src || !dst || length < 1)
        return;
    if (iir->state->kind == kDspIIRBiquads)
        RunBiquads(*iir->state, src, dst, length);
    else
        RunDirect(*iir->state, src, dst, length);
    iir->status = kDspStsNoErr;
}

float* DspIIR_GetTapBuffer(DspIIR* iir, int32_t* lengthOut)
{
    if (!iir)
        return nullptr;
    if (lengthOut)
        *lengthOut = iir->tapLength;
    return iir->taps;
}

void DspIIR_SetTaps(DspIIR* iir, const float* taps, bool reset)
{
    if (!iir || !iir->state || !taps)
        return;
    InstallIIRTaps(*iir->state, taps);
    if (reset)
        std::fill(iir->state->z.begin(), iir->state->z.end(), 0.0);
    iir->status = kDspStsNoErr;
}

void DspIIR_ResetDelay(DspIIR* iir)
{
    if (!iir || !iir->taps)
        return;
    std::fill(iir->taps, iir->taps + iir->tapLength, 0.0f);
    if (iir->state)
        std::fill(iir->state->z.begin(), iir->state->z.end(), 0.0);
    iir->status = kDspStsNoErr;
}

double DspIIR_DelayPeak(const DspIIR* iir)
{
    double peak = 0.0;
    if (iir && iir->state)
        for (const double z : iir->state->z)
            peak = std::max(peak, std::fabs(z));
    return peak;
}

void DspIIR_Free(DspIIR* iir)
{
    if (!iir)
        return;
    if (iir->state)
    {
        delete iir->state;
        iir->state = nullptr;
        iir->status = kDspStsNoErr;
    }
    else
        iir->status = kDspStsNullPtrErr;
    if (iir->taps)
    {
        MyGlobalFreeMemPtr(iir->taps, iir->tapLength * 4, kTapMemType);
        iir->taps = nullptr;
    }
}

// ---- design ---------------------------------------------------------------------------------

bool DspDesignButterworth(double frequency, int32_t order, bool highpass, double* b, double* a)
{
    if (order < 1 || order > 64 || !b || !a || !(frequency > 0.0 && frequency < 0.5))
        return false;
    using Complex = std::complex<double>;
    const double pi = 3.14159265358979323846;
    // Analog prototype poles on the left half of the unit circle, pre-warped to the cutoff for
    // the bilinear transform at fs = 2 (s = 4 (z - 1) / (z + 1)).
    const double warped = 4.0 * std::tan(pi * frequency);
    std::vector<Complex> poles, zeros;
    Complex gain = 1.0;
    for (int32_t m = -order + 1; m < order; m += 2)
    {
        const Complex p = -std::exp(Complex(0.0, pi * m / (2.0 * order)));
        if (highpass)
        {
            poles.push_back(warped / p);
            gain *= 1.0 / -p; // prod(-z) / prod(-p) with no finite analog zeros
            zeros.push_back(0.0);
        }
        else
        {
            poles.push_back(p * warped);
            gain *= warped;
        }
    }
    const double fs2 = 4.0;
    Complex num = 1.0, den = 1.0;
    for (const Complex& z : zeros)
        num *= fs2 - z;
    for (const Complex& p : poles)
        den *= fs2 - p;
    const double k = (gain * num / den).real();
    std::vector<Complex> zz, pz;
    for (const Complex& z : zeros)
        zz.push_back((fs2 + z) / (fs2 - z));
    for (const Complex& p : poles)
        pz.push_back((fs2 + p) / (fs2 - p));
    while (static_cast<int32_t>(zz.size()) < order)
        zz.push_back(-1.0);
    auto expand = [&](const std::vector<Complex>& roots, double* out) {
        std::vector<Complex> c(static_cast<size_t>(order) + 1, 0.0);
        c[0] = 1.0;
        for (size_t r = 0; r < roots.size(); ++r)
            for (size_t j = r + 1; j > 0; --j)
                c[j] -= roots[r] * c[j - 1];
        for (int32_t j = 0; j <= order; ++j)
            out[j] = c[static_cast<size_t>(j)].real();
    };
    expand(zz, b);
    expand(pz, a);
    for (int32_t j = 0; j <= order; ++j)
        b[j] *= k;
    return true;
}

namespace
{
void DesignToTaps(double frequency, int32_t order, bool highpass, float* tapsOut)
{
    if (!tapsOut || order < 1)
        return;
    std::vector<double> b(static_cast<size_t>(order) + 1), a(static_cast<size_t>(order) + 1);
    if (!DspDesignButterworth(frequency, order, highpass, b.data(), a.data()))
        return;
    for (int32_t j = 0; j <= order; ++j)
    {
        tapsOut[j] = static_cast<float>(b[static_cast<size_t>(j)]);
        tapsOut[order + 1 + j] = static_cast<float>(a[static_cast<size_t>(j)]);
    }
}
} // namespace

void DspDesignLowpass(double frequency, int32_t order, float* tapsOut) { DesignToTaps(frequency, order, false, tapsOut); }
void DspDesignHighpass(double frequency, int32_t order, float* tapsOut) { DesignToTaps(frequency, order, true, tapsOut); }

// ---- block routines -------------------------------------------------------------------------

void DspAbsPeak(const float* data, int32_t length, float* valueOut, int32_t* indexOut)
{
    float min = 0.0f, max = 0.0f;
    int32_t minIndex = 0, maxIndex = 0;
    if (DspMinMaxIndex(data, length, &min, &minIndex, &max, &maxIndex) != kDspStsNoErr)
        return;
    const bool useMin = std::fabs(min) > std::fabs(max);
    if (valueOut)
        *valueOut = useMin ? min : max;
    if (indexOut)
        *indexOut = useMin ? minIndex : maxIndex;
}

void DspToDecibels(float* data, int32_t length, float factor)
{
    if (!data || length < 1)
        return;
    const auto scale = static_cast<float>(factor * 0.434294481903);
    for (int32_t i = 0; i < length; ++i)
        data[i] = std::log(data[i]) * scale;
}

int32_t DspAdd(const float* src, float* srcDst, int32_t length)
{
    if (!src || !srcDst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] += src[i];
    return kDspStsNoErr;
}

int32_t DspAdd16(const int16_t* src, int16_t* srcDst, int32_t length)
{
    if (!src || !srcDst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] = static_cast<int16_t>(std::clamp(int32_t{srcDst[i]} + src[i], -32768, 32767));
    return kDspStsNoErr;
}

int32_t DspConvert16To32f(const int16_t* src, float* dst, int32_t length)
{
    if (!src || !dst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = static_cast<float>(src[i]);
    return kDspStsNoErr;
}

int32_t DspCrossCorr(const float* src1, int32_t length1, const float* src2, int32_t length2, float* dst,
                     int32_t dstLength, int32_t lowLag)
{
    if (!src1 || !src2 || !dst)
        return kDspStsNullPtrErr;
    for (int32_t n = 0; n < dstLength; ++n)
    {
        const int64_t lag = int64_t{n} + lowLag;
        const int64_t first = std::max<int64_t>(0, -lag);
        const int64_t last = std::min<int64_t>(length1, length2 - lag);
        double sum = 0.0;
        for (int64_t i = first; i < last; ++i)
            sum += static_cast<double>(src1[i]) * src2[i + lag];
        dst[n] = static_cast<float>(sum);
    }
    return kDspStsNoErr;
}

int32_t DspMagnitude(const float* complexSrc, float* dst, int32_t length)
{
    if (!complexSrc || !dst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = std::sqrt(complexSrc[2 * i] * complexSrc[2 * i] + complexSrc[2 * i + 1] * complexSrc[2 * i + 1]);
    return kDspStsNoErr;
}

int32_t DspPhase(const float* complexSrc, float* dst, int32_t length)
{
    if (!complexSrc || !dst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = std::atan2(complexSrc[2 * i + 1], complexSrc[2 * i]);
    return kDspStsNoErr;
}

int32_t DspMaxIndex(const float* src, int32_t length, float* max, int32_t* index)
{
    float min = 0.0f;
    int32_t minIndex = 0;
    return DspMinMaxIndex(src, length, &min, &minIndex, max, index);
}

int32_t DspMinMaxIndex(const float* src, int32_t length, float* min, int32_t* minIndex, float* max,
                       int32_t* maxIndex)
{
    if (!src || !min || !minIndex || !max || !maxIndex)
        return kDspStsNullPtrErr;
    if (length < 1)
        return kDspStsSizeErr;
    int32_t lo = 0, hi = 0;
    for (int32_t i = 1; i < length; ++i)
    {
        if (src[i] < src[lo])
            lo = i;
        if (src[i] > src[hi])
            hi = i;
    }
    *min = src[lo];
    *minIndex = lo;
    *max = src[hi];
    *maxIndex = hi;
    return kDspStsNoErr;
}

int32_t DspMulC(const float* src, float value, float* dst, int32_t length)
{
    if (!src || !dst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = src[i] * value;
    return kDspStsNoErr;
}

int32_t DspMulCInPlace(float value, float* srcDst, int32_t length) { return DspMulC(srcDst, value, srcDst, length); }

int32_t DspMul(const float* src, float* srcDst, int32_t length)
{
    if (!src || !srcDst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] *= src[i];
    return kDspStsNoErr;
}

int32_t DspSqrt(float* srcDst, int32_t length)
{
    if (!srcDst)
        return kDspStsNullPtrErr;
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] = std::sqrt(srcDst[i]);
    return kDspStsNoErr;
}

int32_t DspMean(const float* src, int32_t length, float* mean)
{
    if (!src || !mean)
        return kDspStsNullPtrErr;
    if (length < 1)
        return kDspStsSizeErr;
    double sum = 0.0;
    for (int32_t i = 0; i < length; ++i)
        sum += src[i];
    *mean = static_cast<float>(sum / length);
    return kDspStsNoErr;
}
} // namespace halmora
