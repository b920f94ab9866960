#include "dsp/DspGrain.h"

#include "dsp/DspFFT.h"
#include "model/base/Memory.h"
#include "model/store/SampleCancel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int32_t kGrainMemType = 35;
constexpr int32_t kSpliceGroups = 10;
constexpr int32_t kSpliceGroupValues = 200;

float* AllocGrainFloats(int32_t n) { return static_cast<float*>(MyGlobalAllocMemPtr(n * 4, kGrainMemType)); }
void FreeGrainFloats(float* p, int32_t n) { MyGlobalFreeMemPtr(p, n * 4, kGrainMemType); }

void FillMonoSum(const float* source, const int16_t* source16, int32_t start, int32_t frames, float* out)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        const int64_t v = 2 * (int64_t{start} + i);
        out[i] = source ? source[v] + source[v + 1] : static_cast<float>(source16[v]) + source16[v + 1];
    }
}

double MatchOfOverlap(const float* a, int32_t lengthA, const float* b, int32_t lengthB, int32_t window, int32_t lag)
{
    const int32_t shift = std::abs(lag);
    // A negative lag advances the first copy, a positive one the second; the overlap never
    // runs past either copy.
    const int32_t firstOffset = lag < 0 ? shift : 0;
    const int32_t secondOffset = lag > 0 ? shift : 0;
    const int32_t n = std::max(0, std::min({lengthB - secondOffset, window - shift, lengthA - firstOffset}));
    double s1 = 0.0, s2 = 0.0, s = 0.0;
    for (int32_t i = 0; i < n; ++i)
    {
        const double x = a[firstOffset + i] / 65535.0, y = b[secondOffset + i] / 65535.0;
        s1 += x * x;
        s2 += y * y;
        s += (x + y) * (x + y);
    }
    const double q = s > 0.0 ? (std::sqrt(s1) + std::sqrt(s2)) / (2.0 * std::sqrt(s)) : 0.5;
    return 4.0 * q - 2.0;
}

// The fade weight of step v of F: linear, or a raised cosine.
float FadeWeight(double v, double F, int32_t shape)
{
    if (shape == 1)
        return static_cast<float>(0.5 * (1.0 - std::cos(2.0 * 3.1415926535 * v / (2.0 * F - 1.0))));
    return static_cast<float>(v / F);
}

template <typename Sample, typename Store>
void OverlapAddGrain(const Sample* src, int32_t srcFrames, Sample* dst, int32_t skip, int32_t srcStart, int32_t length,
                     float fadeIn, int32_t fadeInShape, float fadeOut, int32_t fadeOutShape, int32_t dstStart,
                     int32_t shift, Store store)
{
    if (!src || !dst || length < 1)
        return;
    auto F = static_cast<int32_t>(fadeIn);
    auto G = static_cast<int32_t>(fadeOut);
    auto o = static_cast<int32_t>(static_cast<float>(length) - (fadeIn + fadeOut));
    if (o < 0)
    {
        F = G = 0;
        o = length;
    }
    int32_t s = srcStart + shift;
    if (2.0 * (int64_t{srcStart} + length + shift) >= 2.0 * srcFrames - fadeIn || s < 0)
        s = srcStart;
    if (skip == 1)
        return;
    auto at = [&](int32_t frame, int32_t channel) -> float {
        return frame >= 0 && frame < srcFrames ? static_cast<float>(src[2 * static_cast<int64_t>(frame) + channel]) : 0.0f;
    };
    auto add = [&](int32_t k, float w) {
        for (int32_t c = 0; c < 2; ++c)
        {
            Sample& d = dst[2 * (int64_t{dstStart} + k) + c];
            d = store(static_cast<float>(d) + w * at(s + k, c));
        }
    };
    for (int32_t v = 0; v < F; ++v)
        add(v, FadeWeight(v, fadeIn, fadeInShape));
    for (int32_t v = 0; v < o; ++v)
        for (int32_t c = 0; c < 2; ++c)
            dst[2 * (int64_t{dstStart} + F + v) + c] = store(at(s + F + v, c));
    for (int32_t a = 0; a < G; ++a)
        add(F + o + a, FadeWeight(G - a, fadeOut, fadeOutShape));
}
} // namespace

void DspFindSpliceOffsets(const float* samples, int32_t before, int32_t secondStart, int32_t secondEnd,
                          int32_t disabled, int32_t* backOut, int32_t* forwardOut)
{
    float peakA[kSpliceGroups] = {}, peakB[kSpliceGroups] = {};
    int32_t crossA[kSpliceGroups] = {};
    if (backOut)
        *backOut = 0;
    if (forwardOut)
        *forwardOut = 0;
    const int64_t valuesA = 2 * int64_t{before};
    const int64_t valuesB = 2 * (int64_t{secondEnd} - secondStart);
    const int64_t needed = int64_t{kSpliceGroups} * kSpliceGroupValues;
    if (disabled || !samples || valuesA < needed || valuesB < needed || !backOut || !forwardOut)
        return;
    float previous = 0.0f;
    for (int64_t v = 0; v < needed; ++v)
    {
        const float x = samples[v];
        const auto group = static_cast<int32_t>(v / kSpliceGroupValues);
        peakA[group] = std::max(peakA[group], std::fabs(x));
        if (x * previous < 0.0f)
            ++crossA[group];
        previous = x;
    }
    // The value counter runs on from the first range, so group edges stay on 200 values.
    for (int64_t v = valuesA; v < valuesA + valuesB; ++v)
    {
        const int64_t group = v / kSpliceGroupValues - kSpliceGroups;
        if (group >= 0 && group < kSpliceGroups)
            peakB[group] = std::max(peakB[group], std::fabs(samples[v]));
    }
    int32_t quiet = -1, drop = -1, texture = -1;
    for (int32_t i = 9; i >= 0 && quiet < 0; --i)
        if (peakA[i] < 5.0f)
            quiet = i;
    const float m = (peakB[0] + peakA[9]) * 0.5f;
    for (int32_t i = 8; i >= 1 && drop < 0; --i)
        if (peakA[i] < m / 10.0f)
            drop = i;
    for (int32_t i = 9; i >= 1 && texture < 0; --i)
        if (std::abs(crossA[i] - crossA[i - 1]) > 40 && (crossA[i] < 4 || crossA[i - 1] < 4))
            texture = i + 1;
    const int32_t j = quiet >= 0 ? quiet : texture >= 0 ? texture : drop;
    *backOut = j >= 0 ? (9 - j) * 100 : 0;
    for (int32_t k = 0; k < kSpliceGroups; ++k)
        if (peakB[k] > static_cast<float>(k + 2) * m || peakB[k] > 10.0f * m)
        {
            *forwardOut = k * 100;
            break;
        }
}

int32_t DspXCorrLag(const float* source, const int16_t* source16, float* monoA, float* monoB, int32_t sourceFrames,
                    int32_t startA, int32_t lengthA, int32_t startB, int32_t lengthB, int32_t fftSize, int32_t bins,
                    int32_t window, double divisor, double* matchOut)
{
    if (startA < 0 || startB < 0 || DspExactOrder(fftSize) < 0 || window < 2 || window > fftSize)
        return 0;
    const bool stereo = source || source16;
    // Every frame read must lie in the source: the test covers the `window` frames filled,
    // not a fixed 1024.
    if (stereo && (int64_t{startA} + window > sourceFrames || int64_t{startB} + window > sourceFrames))
        return 0;
    if (!stereo && (!monoA || !monoB))
        return 0;
    const int32_t span = stereo ? 2 * fftSize : fftSize + 2;
    lengthA = std::clamp(lengthA, 0, span);
    lengthB = std::clamp(lengthB, 0, span);
    float* A = monoB;
    float* B = monoA;
    if (stereo)
    {
        A = AllocGrainFloats(span);
        B = AllocGrainFloats(span);
        if (!A || !B)
        {
            FreeGrainFloats(A, span);
            FreeGrainFloats(B, span);
            return 0;
        }
        FillMonoSum(source, source16, startB, window, A);
        FillMonoSum(source, source16, startA, window, B);
    }
    float* copyA = matchOut && lengthA > 0 ? AllocGrainFloats(lengthA) : nullptr;
    float* copyB = matchOut && lengthB > 0 ? AllocGrainFloats(lengthB) : nullptr;
    if (copyA)
        std::memcpy(copyA, A, static_cast<size_t>(lengthA) * 4);
    if (copyB)
        std::memcpy(copyB, B, static_cast<size_t>(lengthB) * 4);
    DspFFTForwardBySize(B, fftSize);
    DspFFTForwardBySize(A, fftSize);
    const int32_t lastBin = std::min(bins, fftSize / 2);
    for (int32_t k = 0; k <= lastBin && SampleContinueFlag(); ++k)
    {
        const float ar = A[2 * k], ai = A[2 * k + 1], br = B[2 * k], bi = B[2 * k + 1];
        A[2 * k] = ar * br + ai * bi;
        A[2 * k + 1] = ar * bi - ai * br;
    }
    DspFFTInverseBySize(A, fftSize);
    int32_t best = 0;
    double score = A[0];
    const int32_t half = window / 2;
    for (int32_t g = 1; g <= half - 1; ++g)
        if (A[g] > A[g - 1] && A[g] >= A[g + 1])
        {
            const double s = (1.0 - static_cast<double>(g) / fftSize) * A[g];
            if (s > score)
                score = s, best = g;
        }
    for (int32_t n = fftSize - half; n <= fftSize - 2; ++n)
        if (A[n] > A[n - 1] && A[n] >= A[n + 1])
        {
            const double s = (static_cast<double>(n) / fftSize) * A[n];
            if (s > score)
                score = s, best = n - fftSize;
        }
    best = std::clamp(best, -half, half);
    const double d = divisor != 0.0 ? divisor : 1.0;
    const auto lag = static_cast<int32_t>(best / d);
    if (matchOut)
        *matchOut = copyA && copyB ? MatchOfOverlap(copyA, lengthA, copyB, lengthB, window, lag) : 0.0;
    FreeGrainFloats(copyA, lengthA);
    FreeGrainFloats(copyB, lengthB);
    if (stereo)
    {
        FreeGrainFloats(A, span);
        FreeGrainFloats(B, span);
    }
    return lag;
}

void DspOverlapAddGrain(const float* src, int32_t srcFrames, float* dst, int32_t skip, int32_t srcStart,
                        int32_t length, float fadeIn, int32_t fadeInShape, float fadeOut, int32_t fadeOutShape,
                        int32_t dstStart, int32_t shift)
{
    OverlapAddGrain(src, srcFrames, dst, skip, srcStart, length, fadeIn, fadeInShape, fadeOut, fadeOutShape,
                    dstStart, shift, [](float v) { return v; });
}

void DspOverlapAddGrain16(const int16_t* src, int32_t srcFrames, int16_t* dst, int32_t skip, int32_t srcStart,
                          int32_t length, float fadeIn, int32_t fadeInShape, float fadeOut, int32_t fadeOutShape,
                          int32_t dstStart, int32_t shift)
{
    OverlapAddGrain(src, srcFrames, dst, skip, srcStart, length, fadeIn, fadeInShape, fadeOut, fadeOutShape,
                    dstStart, shift, [](float v) { return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f)); });
}

void DspPhaseVocoderFrame(float* frame, float* out, int32_t size, int32_t analysisBins, int32_t outSize,
                          int32_t synthesisBins, float* phaseSum, float* lastPhase, float phaseScale,
                          float synthesisScale, float gain, float gainTest, float halfTurn, float fullTurn,
                          int32_t first)
{
    if (!frame || !out || !phaseSum || !lastPhase || DspExactOrder(size) < 0 || DspExactOrder(outSize) < 0)
        return;
    if (first == 1)
        phaseScale = 1.0f / synthesisScale;
    DspFFTForwardBySize(frame, size);
    analysisBins = std::min(analysisBins, size / 2);
    for (int32_t k = 0; k <= analysisBins; ++k)
    {
        const float re = frame[2 * k], im = frame[2 * k + 1];
        const float magnitude = std::sqrt(re * re + im * im);
        float delta = 0.0f;
        if (magnitude != 0.0f)
        {
            const float phi = std::atan2(im, re);
            delta = phi - lastPhase[k];
            lastPhase[k] = phi;
        }
        if (delta > halfTurn)
            delta -= fullTurn;
        else if (delta < -halfTurn)
            delta += fullTurn;
        frame[2 * k] = magnitude;
        frame[2 * k + 1] = delta * phaseScale;
    }
    const int32_t copied = outSize <= size ? outSize + 2 : size + 2;
    std::memcpy(out, frame, static_cast<size_t>(copied) * 4);
    std::fill(out + copied, out + outSize + 2, 0.0f);
    synthesisBins = std::min(synthesisBins, outSize / 2);
    for (int32_t k = 0; k <= synthesisBins; ++k)
    {
        phaseSum[k] += out[2 * k + 1];
        const float angle = phaseSum[k] * synthesisScale;
        const float magnitude = out[2 * k];
        out[2 * k] = magnitude * std::cos(angle);
        out[2 * k + 1] = magnitude * std::sin(angle);
    }
    if (gainTest != 1.0f)
        for (int32_t i = 0; i < outSize + 2; ++i)
            out[i] *= gain;
    // Transformed back with its own size: with outSize below size the frame's size would
    // read past the end of out.
    DspFFTInverseBySize(out, outSize);
}
} // namespace halmora
