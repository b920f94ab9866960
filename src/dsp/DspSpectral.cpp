#include "dsp/DspSpectral.h"

#include "model/base/Memory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace halmora
{
namespace
{
constexpr int32_t kTiltMemType = 26;

// In-place iterative complex FFT of m points on interleaved (re, im) floats, kernel e^(-i...).
void ComplexFFTInPlace(float* z, int32_t m)
{
    for (int32_t i = 1, j = 0; i < m; ++i)
    {
        int32_t bit = m >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
    }
    for (int32_t len = 2; len <= m; len <<= 1)
    {
        const double angle = -2.0 * 3.14159265358979323846 / len;
        for (int32_t k = 0; k < len / 2; ++k)
        {
            const double wr = std::cos(angle * k), wi = std::sin(angle * k);
            for (int32_t start = 0; start < m; start += len)
            {
                float* a = z + 2 * (start + k);
                float* b = z + 2 * (start + k + len / 2);
                const double tr = wr * b[0] - wi * b[1];
                const double ti = wr * b[1] + wi * b[0];
                b[0] = static_cast<float>(a[0] - tr);
                b[1] = static_cast<float>(a[1] - ti);
                a[0] = static_cast<float>(a[0] + tr);
                a[1] = static_cast<float>(a[1] + ti);
            }
        }
    }
}

float TiltValue(int32_t j, float slope, double d, double g)
{
    const double m = std::pow(10.0, (slope / 20.0) * (std::log2(static_cast<double>(j)) - d));
    return static_cast<float>(std::min(1.0, m * std::pow(10.0, -0.15)) * g);
}

void InterpolateAnchors(float* output, int32_t from, float fromValue, int32_t to, float toValue, int32_t limit)
{
    for (int32_t t = from + 1; t < to && t < limit; ++t)
        if (t >= 0)
            output[t] = fromValue + (toValue - fromValue) * static_cast<float>(t - from) / static_cast<float>(to - from);
}

// The anchors of a block envelope: each new block average is written at its anchor bin and the
// bins since the previous anchor are interpolated; the first interpolation starts from bin 10
// at 0. Writes stay below `limit`.
struct EnvelopeAnchors
{
    int32_t anchor = 10;
    float value = 0.0f;

    void Place(float* output, int32_t next, float average, int32_t limit)
    {
        if (next >= 0 && next < limit)
            output[next] = average;
        InterpolateAnchors(output, anchor, value, next, average, limit);
        anchor = next;
        value = average;
    }
};

void CopyLowBins(const float* input, float* output, int32_t n)
{
    for (int32_t i = 0; i <= n / 128; ++i)
        output[i] = input[i];
}
} // namespace

bool DspRealFFT(float* values, int32_t N)
{
    if (!values || N < 2 || N > (1 << 19) || (N & (N - 1)) != 0)
        return false;
    // N reals as N/2 complex values, one complex FFT, then the split into the real spectrum.
    const int32_t m = N / 2;
    ComplexFFTInPlace(values, m);
    const double pi = 3.14159265358979323846;
    for (int32_t k = 1; k <= m / 2; ++k)
    {
        const int32_t q = m - k;
        const double zr = values[2 * k], zi = values[2 * k + 1];
        const double yr = values[2 * q], yi = values[2 * q + 1];
        // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i, X[k] = E + w^k O.
        auto bin = [&](double ar, double ai, double br, double bi, int32_t index, double* outR, double* outI) {
            const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
            const double or_ = 0.5 * (ai + bi), oi = -0.5 * (ar - br);
            const double angle = -2.0 * pi * index / N;
            const double wr = std::cos(angle), wi = std::sin(angle);
            *outR = er + wr * or_ - wi * oi;
            *outI = ei + wr * oi + wi * or_;
        };
        double xr, xi, x2r, x2i;
        bin(zr, zi, yr, yi, k, &xr, &xi);
        bin(yr, yi, zr, zi, q, &x2r, &x2i);
        values[2 * k] = static_cast<float>(xr);
        values[2 * k + 1] = static_cast<float>(xi);
        values[2 * q] = static_cast<float>(x2r);
        values[2 * q + 1] = static_cast<float>(x2i);
    }
    const float r0 = values[0], i0 = values[1];
    values[0] = r0 + i0;
    values[1] = 0.0f;
    values[N] = r0 - i0;
    values[N + 1] = 0.0f;
    return true;
}

bool DspMakeTiltCurve(float* curve, int32_t n, float corner, float rate, float slope, float gainDb)
{
    if (!curve || n < 1 || corner <= 0.0f || corner > rate / 2.0f || slope >= 0.0f)
        return false;
    const double g = std::fabs(gainDb) <= 1e-6f ? 1.0 : std::pow(10.0, gainDb / 20.0);
    const double h = static_cast<double>(n) * corner / rate;
    const double d = h > 0.0 ? std::log2(h) : 0.0;
    for (int32_t j = 1; j < n; ++j)
        curve[j] = TiltValue(j, slope, d, g);
    // Bin 0 takes bin 1's value; a one-bin curve has no bin 1 and holds the level below the
    // corner instead of reading past its end.
    curve[0] = n > 1 ? curve[1] : static_cast<float>(g);
    return true;
}

bool DspIsTiltCurve(const float* curve, int32_t n, float corner, float rate, float slope, float gainDb,
                    float tolerance)
{
    if (!curve || n < 1)
        return n == 0;
    auto* made = static_cast<float*>(MyGlobalAllocMemPtr(n * 4, kTiltMemType));
    if (!made)
        return n == 0;
    bool same = DspMakeTiltCurve(made, n, corner, rate, slope, gainDb);
    for (int32_t i = 0; same && i < n; ++i)
        same = std::fabs(made[i] - curve[i]) <= tolerance;
    MyGlobalFreeMemPtr(made, n * 4, kTiltMemType);
    return same;
}

bool DspIsFalling(const float* values, int32_t n)
{
    if (!values || n <= 0)
        return false;
    for (int32_t i = 1; i < n; ++i)
        if (values[i] > values[i - 1])
            return false;
    return values[0] > values[n - 1];
}

void DspSmoothEnvelope(const float* input, float* output, float* state, int32_t n, float fallPercent,
                       float risePercent)
{
    if (!input || !output || !state)
        return;
    const float fall = fallPercent / 100.0f;
    const float rise = risePercent / 102.0f;
    for (int32_t i = 0; i < n / 2; ++i)
    {
        const float x = input[i], s = state[i];
        const float y = x < s ? (1.0f - fall) * x + fall * s : (1.0f - rise) * x + rise * s;
        output[i] = state[i] = y;
    }
}

void DspBlockEnvelope(const float* input, float* output, int32_t n, int32_t w)
{
    if (!input || !output || n < 2)
        return;
    const int32_t half = n / 2;
    if (w < 1)
    {
        // A block of no bins has no average: the envelope is the spectrum itself.
        std::copy(input, input + half + 1, output);
        return;
    }
    EnvelopeAnchors anchors;
    float sum = 0.0f;
    int32_t count = 0;
    int32_t length = 2 * w + 1;
    for (int32_t j = 0; j <= half; ++j)
    {
        sum += input[j];
        if (++count < length)
            continue;
        anchors.Place(output, j - w / 2 - 1, sum / static_cast<float>(2 * w), half + 1);
        // The next block starts with this block's last bin.
        sum = input[j];
        count = 1;
        length = 2 * w;
    }
    CopyLowBins(input, output, n);
}

void DspGrowingBlockEnvelope(const float* input, float* output, int32_t n, int32_t w)
{
    if (!input || !output || n < 4)
        return;
    const int32_t half = n / 2;
    if (w < 1)
    {
        std::copy(input, input + half + 1, output);
        return;
    }
    EnvelopeAnchors anchors;
    float sum = 0.0f;
    int32_t count = 0;
    float length = static_cast<float>(w);
    for (int32_t k = 0; k <= n; ++k)
    {
        if (k > 0)
            sum += input[std::min(k + 1, half - 1)];
        const auto blockLength = static_cast<int32_t>(length);
        if (++count < blockLength)
            continue;
        anchors.Place(output, k - w / 2 - 1, sum / static_cast<float>(blockLength), n);
        sum = 0.0f;
        count = 0;
        length *= 1.09f;
    }
    CopyLowBins(input, output, n);
}

void DspClearSpectralIslands(const float* input, float* output, const float* levels, int32_t n, float levelOffset)
{
    if (!input || !output || !levels || n < 8)
        return;
    const int32_t c = 2 * (n / 128);
    const int32_t e = n / 2 - 2;
    for (int32_t x = std::max(c + 1, 2); x <= e; ++x)
    {
        if (input[x + 1] <= 1e-5f && input[x] > 2e-5 && input[x - 1] > 2e-5 && input[x - 2] <= 1e-5f &&
            levelOffset + 85.0 > 20.0 * std::log10(levels[x] * 0.5 + levels[x - 1]))
        {
            output[x] = output[x - 1] = 1e-5f;
        }
        else if (input[x] <= 1e-5f && input[x - 1] > 2e-5 && input[x - 2] <= 1e-5f &&
                 levelOffset + 90.0 > 20.0 * std::log10(levels[x - 1]))
        {
            output[x - 1] = 1e-5f;
        }
    }
    output[e] = input[e];
    output[e + 1] = input[e + 1];
    std::copy(input, input + c, output);
}
} // namespace halmora
