#include "dsp/DspPolyphase.h"

#include "dsp/DspArrays.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace halmora
{
namespace
{
// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int32_t k = 1; k < 200; ++k)
    {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// The dot product of one output: the taps of one phase against the input around the output's
// position. Built for the x86-64 baseline and for AVX2 with FMA, picked once per process.
__attribute__((always_inline)) inline float PolyphaseDotBody(const float* in, const float* taps, int32_t width)
{
    float acc[32] = {};
    int32_t j = 0;
    for (; j + 32 <= width; j += 32)
        for (int32_t lane = 0; lane < 32; ++lane)
            acc[lane] += in[j + lane] * taps[j + lane];
    for (int32_t lane = 16; lane > 0; lane /= 2)
        for (int32_t k = 0; k < lane; ++k)
            acc[k] += acc[k + lane];
    float sum = acc[0];
    for (; j < width; ++j)
        sum += in[j] * taps[j];
    return sum;
}

float PolyphaseDotPlain(const float* in, const float* taps, int32_t width) { return PolyphaseDotBody(in, taps, width); }

#if defined(__x86_64__) && defined(__clang__)
__attribute__((target("avx2,fma"))) float PolyphaseDotAvx2(const float* in, const float* taps, int32_t width)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    int32_t j = 0;
    for (; j + 32 <= width; j += 32)
    {
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(in + j), _mm256_loadu_ps(taps + j), a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(in + j + 8), _mm256_loadu_ps(taps + j + 8), a1);
        a2 = _mm256_fmadd_ps(_mm256_loadu_ps(in + j + 16), _mm256_loadu_ps(taps + j + 16), a2);
        a3 = _mm256_fmadd_ps(_mm256_loadu_ps(in + j + 24), _mm256_loadu_ps(taps + j + 24), a3);
    }
    const __m256 s = _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3));
    __m128 h = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
    h = _mm_add_ps(h, _mm_movehl_ps(h, h));
    h = _mm_add_ss(h, _mm_shuffle_ps(h, h, 1));
    float sum = _mm_cvtss_f32(h);
    for (; j < width; ++j)
        sum += in[j] * taps[j];
    return sum;
}
const bool g_polyphaseAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
float PolyphaseDotAvx2(const float* in, const float* taps, int32_t width) { return PolyphaseDotBody(in, taps, width); }
const bool g_polyphaseAvx2 = false;
#endif
} // namespace

DspPolyphaseFilter::~DspPolyphaseFilter() { DspPolyphase_Free(this); }

bool DspPolyphase_Init(DspPolyphaseFilter* f, int32_t inRate, int32_t outRate, int32_t halfLength, float rollOff,
                       float alpha, float gain)
{
    if (!f)
        return false;
    DspPolyphase_Free(f);
    if (inRate <= 0 || outRate <= 0 || halfLength < 1 || halfLength > 65536 || !(rollOff > 0.0f && rollOff <= 1.0f))
        return false;
    const int64_t g = DspGcd(inRate, outRate);
    const auto up = static_cast<int32_t>(outRate / g);
    const auto down = static_cast<int32_t>(inRate / g);
    if (up > kDspMaxPolyphases)
        return false;
    const int32_t width = 2 * halfLength;
    const int64_t count = int64_t{up} * width;
    auto* taps = new (std::nothrow) float[static_cast<size_t>(count)];
    if (!taps)
        return false;
    // Cutoff relative to the input's Nyquist frequency: below the lower of the two rates.
    const double fc = rollOff * std::min(1.0, static_cast<double>(up) / down);
    const double pi = 3.14159265358979323846;
    const double i0Alpha = BesselI0(alpha);
    std::vector<double> phase(static_cast<size_t>(width));
    for (int32_t p = 0; p < up; ++p)
    {
        // Tap j reads input sample floor(t) - halfLength + 1 + j for an output at t = n + p / up.
        double sum = 0.0;
        for (int32_t j = 0; j < width; ++j)
        {
            const double tau = (j - halfLength + 1) - static_cast<double>(p) / up;
            const double r = tau / halfLength;
            const double window = std::fabs(r) >= 1.0 ? 0.0 : BesselI0(alpha * std::sqrt(1.0 - r * r)) / i0Alpha;
            const double x = pi * fc * tau;
            const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
            phase[static_cast<size_t>(j)] = fc * sinc * window;
            sum += phase[static_cast<size_t>(j)];
        }
        const double scale = sum != 0.0 ? gain / sum : 0.0;
        for (int32_t j = 0; j < width; ++j)
            taps[static_cast<size_t>(int64_t{p} * width + j)] = static_cast<float>(phase[static_cast<size_t>(j)] * scale);
    }
    f->up = up;
    f->down = down;
    f->halfLength = halfLength;
    f->taps = taps;
    f->tapCount = count;
    return true;
}

void DspPolyphase_Free(DspPolyphaseFilter* f)
{
    if (!f)
        return;
    delete[] f->taps;
    f->taps = nullptr;
    f->tapCount = 0;
    f->up = f->down = f->halfLength = 0;
}

int32_t DspPolyphase_Run(const DspPolyphaseFilter* f, const float* x, int32_t fill, int64_t* time, float* out,
                         int32_t maxOut, int32_t stride)
{
    if (!f || !f->taps || !x || !time || !out || *time < 0)
        return 0;
    const int32_t H = f->halfLength;
    const int32_t width = 2 * H;
    const int64_t limit = int64_t{fill - H} * f->up; // positions below this read inside x
    int64_t t = *time;
    if (t >= limit || maxOut < 1)
        return 0;
    // The position as a whole sample and a phase, advanced without a division per output.
    int64_t whole = t / f->up;
    int32_t phase = static_cast<int32_t>(t - whole * f->up);
    const int32_t stepWhole = f->down / f->up;
    const int32_t stepPhase = f->down % f->up;
    const int64_t lastWhole = (limit - 1) / f->up;
    const bool avx2 = g_polyphaseAvx2;
    int32_t n = 0;
    while (n < maxOut && (whole < lastWhole || (whole == lastWhole && phase <= (limit - 1) % f->up)))
    {
        const float* in = x + (whole - H + 1);
        const float* taps = f->taps + int64_t{phase} * width;
        out[int64_t{n} * stride] = avx2 ? PolyphaseDotAvx2(in, taps, width) : PolyphaseDotPlain(in, taps, width);
        ++n;
        whole += stepWhole;
        phase += stepPhase;
        if (phase >= f->up)
        {
            phase -= f->up;
            ++whole;
        }
    }
    *time = whole * f->up + phase;
    return n;
}

float DspDotProduct(const float* a, const float* b, int32_t n)
{
    return g_polyphaseAvx2 ? PolyphaseDotAvx2(a, b, n) : PolyphaseDotPlain(a, b, n);
}

int32_t DspPolyphase_MaxOutputs(const DspPolyphaseFilter* f, int32_t inputs)
{
    if (!f || f->down <= 0)
        return 0;
    return static_cast<int32_t>((int64_t{inputs} * f->up + f->down - 1) / f->down + 2);
}
} // namespace halmora
