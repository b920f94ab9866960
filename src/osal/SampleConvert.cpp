#include "osal/SampleConvert.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kSampleScale15 = 1.0f / 32768.0f;
constexpr float kSampleScale23 = 1.0f / 8388608.0f;
constexpr float kSampleScale31 = 1.0f / 2147483648.0f;

// The three bytes as the upper bytes of a 32-bit value.
inline int32_t SampleConvertRead24High(const uint8_t* p)
{
    const uint32_t u = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                       (static_cast<uint32_t>(p[2]) << 24);
    return static_cast<int32_t>(u);
}

inline int32_t SampleConvertRead32(const void* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline int32_t SampleConvertMagnitude16(int16_t v) { return v < 0 ? -static_cast<int32_t>(v) : v; }
} // namespace

void Int16ToFloat(float* out, const int16_t* in, int32_t n)
{
    // From the end: the float output is wider and may overlay the input.
    for (int32_t i = n - 1; i >= 0; --i) out[i] = static_cast<float>(in[i]) * kSampleScale15;
}

void Int24ToFloat(float* out, const uint8_t* in, int32_t bytes)
{
    const int32_t n = bytes > 0 ? bytes / 3 : 0;
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(SampleConvertRead24High(in + 3 * i)) * kSampleScale31;
}

namespace
{
// Inlined into each build, so that each is vectorised for its own target.
__attribute__((always_inline)) inline void StoredValuesBody(float* out, const uint8_t* stored, int32_t count,
                                                            int32_t format)
{
    if (format == 2)
    {
        const auto* v = reinterpret_cast<const int16_t*>(stored);
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(v[i]) * (1.0f / 32768.0f);
    }
    else if (format == 1)
    {
        const auto* v = reinterpret_cast<const int8_t*>(stored);
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(v[i]) * (1.0f / 128.0f);
    }
    else
        std::memcpy(out, stored, sizeof(float) * static_cast<size_t>(count));
}
#if defined(__x86_64__) && defined(__clang__)
__attribute__((target("avx2"))) void StoredValuesAvx2(float* out, const uint8_t* stored, int32_t count, int32_t format)
{
    StoredValuesBody(out, stored, count, format);
}
const bool g_storedValuesAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif
} // namespace

void StoredValuesToFloat(float* out, const uint8_t* stored, int32_t count, int32_t format)
{
#if defined(__x86_64__) && defined(__clang__)
    if (g_storedValuesAvx2)
    {
        StoredValuesAvx2(out, stored, count, format);
        return;
    }
#endif
    StoredValuesBody(out, stored, count, format);
}

void Int32ToFloat(float* out, const int32_t* in, int32_t bytes)
{
    const int32_t n = bytes > 0 ? bytes / 4 : 0;
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]) * kSampleScale31;
}

// A partial frame at the end of the byte length is not read: it would lie past the block.
void SplitStereo24ToFloat(float* left, float* right, const uint8_t* in, int32_t bytes)
{
    const int32_t frames = bytes > 0 ? bytes / 6 : 0;
    for (int32_t f = 0; f < frames; ++f)
    {
        left[f] = static_cast<float>(SampleConvertRead24High(in + 6 * f) >> 8) * kSampleScale23;
        right[f] = static_cast<float>(SampleConvertRead24High(in + 6 * f + 3) >> 8) * kSampleScale23;
    }
}

void SplitStereo32ToFloat(float* left, float* right, const int32_t* in, int32_t bytes)
{
    const int32_t frames = bytes > 0 ? bytes / 8 : 0;
    for (int32_t f = 0; f < frames; ++f)
    {
        left[f] = static_cast<float>(in[2 * f]) * kSampleScale31;
        right[f] = static_cast<float>(in[2 * f + 1]) * kSampleScale31;
    }
}

void TakeHighWords(int16_t* out, const int32_t* in, int32_t bytes)
{
    const int32_t n = bytes > 0 ? bytes / 4 : 0;
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(in[i] >> 16);
}

void DuplicateMonoToStereo32(uint32_t* buffer, int32_t n, int32_t start)
{
    for (int32_t i = n - 1; i >= 0; --i)
    {
        const uint32_t v = buffer[start + i];
        buffer[2 * start + 2 * i] = v;
        buffer[2 * start + 2 * i + 1] = v;
    }
}

void DuplicateMonoToStereo16(int16_t* buffer, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; --i)
    {
        const int16_t v = buffer[i];
        buffer[2 * i] = v;
        buffer[2 * i + 1] = v;
    }
}

void StereoToMono16(int16_t* out, const int16_t* in, int32_t frames, int32_t mode)
{
    const bool both = (mode & STEREOTOMONO_TO_BOTH) != 0;
    const int32_t m = mode & ~STEREOTOMONO_TO_BOTH;
    if (m != STEREOTOMONO_LEFT && m != STEREOTOMONO_RIGHT && m != STEREOTOMONO_AVERAGE &&
        m != STEREOTOMONO_SUM && m != STEREOTOMONO_HALF_DIFF)
        return;
    for (int32_t f = 0; f < frames; ++f)
    {
        const int32_t l = in[2 * f];
        const int32_t r = in[2 * f + 1];
        int32_t v = 0;
        switch (m)
        {
        case STEREOTOMONO_LEFT: v = l; break;
        case STEREOTOMONO_RIGHT: v = r; break;
        case STEREOTOMONO_AVERAGE: v = (l + r) / 2; break;
        case STEREOTOMONO_SUM: v = l + r; break;
        case STEREOTOMONO_HALF_DIFF: v = (l - r) / 2; break;
        }
        // The sum is kept to its low 16 bits on purpose (the original never clips here).
        const int16_t s = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
        if (both)
        {
            out[2 * f] = s;
            out[2 * f + 1] = s;
        }
        else
            out[f] = s;
    }
}

float PeakOfFloatBlock(const float* samples, int32_t n)
{
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) peak = std::fmax(peak, std::fabs(samples[i]));
    return peak;
}

int32_t PeakOfInt16Block(const int16_t* samples, int32_t n)
{
    int32_t hi = -32768, lo = 32767;
    for (int32_t i = 0; i < n; ++i)
    {
        if (samples[i] > hi) hi = samples[i];
        if (samples[i] < lo) lo = samples[i];
    }
    if (n <= 0) return 0;
    const int32_t neg = lo == -32768 ? 32767 : -lo;
    return hi > neg ? hi : neg;
}

void StereoMinMax16(const int16_t* block, int32_t length, int32_t* maxLeft, int32_t* minLeft,
                    int32_t* maxRight, int32_t* minRight)
{
    int32_t maxL = -32768, minL = 32767, maxR = -32768, minR = 32767;
    const int32_t frames = length > 0 ? length / 2 : 0;
    for (int32_t f = 0; f < frames; ++f)
    {
        const int32_t l = block[2 * f], r = block[2 * f + 1];
        if (l > maxL) maxL = l;
        if (l < minL) minL = l;
        if (r > maxR) maxR = r;
        if (r < minR) minR = r;
    }
    *maxLeft = maxL;
    *minLeft = minL;
    *maxRight = maxR;
    *minRight = minR;
}

int32_t PeakOfStereo16(const int16_t* block, int32_t length, int32_t* left, int32_t* right)
{
    int32_t maxL, minL, maxR, minR;
    StereoMinMax16(block, length, &maxL, &minL, &maxR, &minR);
    auto peak = [](int32_t hi, int32_t lo) {
        if (lo == -32768) lo = -32767;
        const int32_t mag = lo < 0 ? -lo : lo;
        return hi > mag ? hi : mag;
    };
    *left = peak(maxL, minL);
    *right = peak(maxR, minR);
    return *right;
}

void PeakOfStereo24(const uint8_t* block, int32_t length, int32_t* left, int32_t* right)
{
    int32_t pl = 0, pr = 0;
    const int32_t frames = length > 0 ? length / 3 : 0;
    for (int32_t f = 0; f < frames; ++f)
    {
        const uint8_t* p = block + 6 * f;
        const int32_t l = SampleConvertMagnitude16(static_cast<int16_t>(p[1] | (p[2] << 8)));
        const int32_t r = SampleConvertMagnitude16(static_cast<int16_t>(p[4] | (p[5] << 8)));
        if (l > pl) pl = l;
        if (r > pr) pr = r;
    }
    *left = pl;
    *right = pr;
}

void PeakOfStereo32(const int32_t* block, int32_t length, int32_t* left, int32_t* right)
{
    int32_t pl = 0, pr = 0;
    const int32_t frames = length > 0 ? length / 4 : 0;
    for (int32_t f = 0; f < frames; ++f)
    {
        const int32_t l = SampleConvertMagnitude16(static_cast<int16_t>(SampleConvertRead32(block + 2 * f) >> 16));
        const int32_t r = SampleConvertMagnitude16(static_cast<int16_t>(SampleConvertRead32(block + 2 * f + 1) >> 16));
        if (l > pl) pl = l;
        if (r > pr) pr = r;
    }
    *left = pl;
    *right = pr;
}
