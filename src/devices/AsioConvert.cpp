#include "devices/AsioConvert.h"

#include "devices/DeviceOptions.h"
#include "platform/audio/AsioDriver.h"
#include "dsp/Dither.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace halmora
{
namespace
{
constexpr float kScale15 = 1.0f / 32768.0f;
constexpr float kScale31 = 1.0f / 2147483648.0f;

// The value bits of the types that keep it in the low bits of a 32-bit container; 0 otherwise.
int32_t ConvertContainerBits(int32_t type)
{
    switch (type)
    {
    case kAsioInt32Msb16:
    case kAsioInt32Lsb16:
        return 16;
    case kAsioInt32Msb18:
    case kAsioInt32Lsb18:
        return 18;
    case kAsioInt32Msb20:
    case kAsioInt32Lsb20:
        return 20;
    case kAsioInt32Msb24:
    case kAsioInt32Lsb24:
        return 24;
    default:
        return 0;
    }
}

int32_t ConvertLittleTwin(int32_t type)
{
    return type >= 0 && type < 16 ? type + 16 : type;
}

// Reverses the bytes of each sample from `in` into `out` (which may be the same block).
__attribute__((always_inline)) inline void ConvertSwapSamplesAt(const uint8_t* in, uint8_t* out,
                                                                int32_t samples, int32_t bytes)
{
    if (bytes == 2)
        for (int32_t i = 0; i < samples; ++i)
        {
            uint16_t v;
            std::memcpy(&v, in + 2 * i, 2);
            v = __builtin_bswap16(v);
            std::memcpy(out + 2 * i, &v, 2);
        }
    else if (bytes == 4 && in == out)
        // In place through one pointer, so that the loop is widened without an overlap test.
        for (int32_t i = 0; i < samples; ++i)
        {
            uint32_t v;
            std::memcpy(&v, out + 4 * i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(out + 4 * i, &v, 4);
        }
    else if (bytes == 4)
        for (int32_t i = 0; i < samples; ++i)
        {
            uint32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(out + 4 * i, &v, 4);
        }
    else
        for (int32_t i = 0; i < samples; ++i)
            for (int32_t b = 0; b <= (bytes - 1) / 2; ++b)
            {
                const uint8_t lo = in[i * bytes + b], hi = in[i * bytes + bytes - 1 - b];
                out[i * bytes + b] = hi;
                out[i * bytes + bytes - 1 - b] = lo;
            }
}

__attribute__((target("avx2"))) void ConvertSwapSamplesAvx2(const uint8_t* in, uint8_t* out, int32_t samples,
                                                            int32_t bytes)
{
    ConvertSwapSamplesAt(in, out, samples, bytes);
}
bool ConvertHasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
void ConvertSwapSamples(const uint8_t* in, uint8_t* out, int32_t samples, int32_t bytes)
{
    if (ConvertHasAvx2())
        ConvertSwapSamplesAvx2(in, out, samples, bytes);
    else
        ConvertSwapSamplesAt(in, out, samples, bytes);
}

// A big-endian block is swapped in the scratch copy; the little-endian twin is read from there.
const uint8_t* ConvertSwappedSource(int32_t* type, const void* source, int32_t samples, void* scratch)
{
    if (*type < 0 || *type >= 16) return static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(scratch);
    ConvertSwapSamples(static_cast<const uint8_t*>(source), out, samples, GetAsioSampleBytes(*type));
    *type = ConvertLittleTwin(*type);
    return out;
}

void ConvertSwapInPlace(uint8_t* data, int32_t samples, int32_t bytes)
{
    ConvertSwapSamples(data, data, samples, bytes);
}

int32_t ConvertLoad32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int32_t ConvertLoad24(const uint8_t* p)
{
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 24));
}
int16_t ConvertLoad16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One source sample of a little-endian type (or 128's left channel) as a float.
float ConvertSampleToFloat(int32_t type, const uint8_t* s, int32_t i)
{
    switch (type)
    {
    case kAsioInt16Lsb:
        return static_cast<float>(ConvertLoad16(s + 2 * i)) * kScale15;
    case kAsioInt24Lsb:
        return static_cast<float>(ConvertLoad24(s + 3 * i)) * kScale31;
    case kAsioInt32Lsb:
        return static_cast<float>(ConvertLoad32(s + 4 * i)) * kScale31;
    case kAsioFloat32Lsb:
    {
        float f;
        std::memcpy(&f, s + 4 * i, 4);
        return f;
    }
    case kAsioFloat64Lsb:
    {
        double d;
        std::memcpy(&d, s + 8 * i, 8);
        return static_cast<float>(d);
    }
    case kAsioStereoFloat:
    {
        float f;
        std::memcpy(&f, s + 8 * i, 4);
        return f;
    }
    default:
    {
        const int32_t bits = ConvertContainerBits(type);
        return static_cast<float>(
                   static_cast<int32_t>(static_cast<uint32_t>(ConvertLoad32(s + 4 * i)) << (32 - bits))) *
               kScale31;
    }
    }
}

int32_t ConvertClip16(double x)
{
    const double v = std::trunc(x * 32768.0);
    return v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<int32_t>(v);
}
int32_t ConvertClip32(double x)
{
    const double v = std::trunc(x * 2147483648.0);
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}
int32_t ConvertClip24(double x)
{
    const double v = std::trunc(x * 8388608.0);
    return v >= 8388607.0 ? 8388607 : v <= -8388608.0 ? -8388608 : static_cast<int32_t>(v);
}

// One source sample for a device of `deviceBits`; false when the pair is not converted.
bool ConvertDeviceSample(int32_t type, const uint8_t* s, int32_t i, int32_t deviceBits, int32_t* out)
{
    const int32_t n = ConvertContainerBits(type);
    if (deviceBits == 16)
    {
        switch (type)
        {
        case kAsioInt16Lsb:
            *out = ConvertLoad16(s + 2 * i);
            return true;
        case kAsioInt24Lsb:
            *out = ConvertLoad24(s + 3 * i) >> 16;
            return true;
        case kAsioInt32Lsb:
            *out = ConvertLoad32(s + 4 * i) >> 16;
            return true;
        case kAsioFloat32Lsb:
        case kAsioFloat64Lsb:
        case kAsioStereoFloat:
            *out = ConvertClip16(ConvertSampleToFloat(type, s, i));
            return true;
        default:
            if (n == 0) return false;
            *out = ConvertLoad32(s + 4 * i) >> (n - 16);
            return true;
        }
    }
    if (deviceBits == 24)
    {
        if (type != kAsioInt24Lsb) return false;
        *out = ConvertLoad24(s + 3 * i) >> 8;
        return true;
    }
    if (deviceBits == 32)
    {
        switch (type)
        {
        case kAsioInt32Lsb:
            *out = ConvertLoad32(s + 4 * i);
            return true;
        case kAsioFloat32Lsb:
        case kAsioStereoFloat:
            *out = ConvertClip32(ConvertSampleToFloat(type, s, i));
            return true;
        case kAsioFloat64Lsb:
        {
            double d;
            std::memcpy(&d, s + 8 * i, 8);
            *out = ConvertClip32(d);
            return true;
        }
        default:
            if (n == 0) return false;
            *out = static_cast<int32_t>(static_cast<uint32_t>(ConvertLoad32(s + 4 * i)) << (32 - n));
            return true;
        }
    }
    return false;
}

void ConvertStoreDevice(void* destination, int32_t index, int32_t deviceBits, int32_t value)
{
    auto* d = static_cast<uint8_t*>(destination);
    if (deviceBits == 16)
    {
        const int16_t v = static_cast<int16_t>(value);
        std::memcpy(d + 2 * index, &v, 2);
    }
    else if (deviceBits == 24)
    {
        d[3 * index] = static_cast<uint8_t>(value);
        d[3 * index + 1] = static_cast<uint8_t>(value >> 8);
        d[3 * index + 2] = static_cast<uint8_t>(value >> 16);
    }
    else
        std::memcpy(d + 4 * index, &value, 4);
}

int32_t ConvertLoadDevice(const void* destination, int32_t index, int32_t deviceBits)
{
    const auto* d = static_cast<const uint8_t*>(destination);
    if (deviceBits == 16) return ConvertLoad16(d + 2 * index);
    if (deviceBits == 24) return ConvertLoad24(d + 3 * index) >> 8;
    return ConvertLoad32(d + 4 * index);
}

int32_t ConvertToDevice(bool mix, int32_t type, const uint8_t** source, void* destination, int32_t samples,
                        int32_t deviceBits, bool stereoDestination, void* scratch)
{
    if (!source || !*source || !destination || samples <= 0) return 0;
    const int32_t original = type;
    const uint8_t* s = ConvertSwappedSource(&type, *source, samples, scratch);
    int32_t probe = 0;
    if (GetAsioSampleBytes(type) == 0 || !ConvertDeviceSample(type, s, 0, deviceBits, &probe)) return 0;
    // Type 128 gives both channels to a stereo 32-bit destination.
    const bool bothChannels = type == kAsioStereoFloat && deviceBits == 32 && stereoDestination;
    const int32_t step = stereoDestination && !bothChannels ? 2 : 1;
    const int32_t values = bothChannels ? 2 * samples : samples;
    for (int32_t i = 0; i < values; ++i)
    {
        int32_t v = 0;
        if (bothChannels)
        {
            float f;
            std::memcpy(&f, s + 4 * i, 4);
            v = ConvertClip32(f);
        }
        else
            ConvertDeviceSample(type, s, i, deviceBits, &v);
        const int32_t at = i * step;
        if (mix) v = ConvertLoadDevice(destination, at, deviceBits) / 2 + v / 2;
        ConvertStoreDevice(destination, at, deviceBits, v);
    }
    *source += static_cast<size_t>(samples) * static_cast<size_t>(GetAsioSampleBytes(original));
    return 1;
}

int32_t ConvertWordLength(int32_t type)
{
    switch (ConvertLittleTwin(type))
    {
    case kAsioInt16Lsb:
    case kAsioInt32Lsb16:
        return 16;
    case kAsioInt24Lsb:
    case kAsioInt32Lsb24:
        return 24;
    case kAsioInt32Lsb:
        return 32;
    case kAsioInt32Lsb18:
        return 18;
    case kAsioInt32Lsb20:
        return 20;
    default:
        return 0;
    }
}

void ConvertWriteWord(int32_t type, uint8_t* d, int32_t i, double x)
{
    switch (ConvertLittleTwin(type))
    {
    case kAsioInt16Lsb:
    {
        const int16_t v = static_cast<int16_t>(ConvertClip16(x));
        std::memcpy(d + 2 * i, &v, 2);
        return;
    }
    case kAsioInt24Lsb:
    {
        const int32_t v = ConvertClip24(x);
        d[3 * i] = static_cast<uint8_t>(v);
        d[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        d[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        return;
    }
    case kAsioInt32Lsb:
    {
        const int32_t v = ConvertClip32(x);
        std::memcpy(d + 4 * i, &v, 4);
        return;
    }
    case kAsioFloat32Lsb:
    {
        const float f = static_cast<float>(x);
        std::memcpy(d + 4 * i, &f, 4);
        return;
    }
    case kAsioFloat64Lsb:
        std::memcpy(d + 8 * i, &x, 8);
        return;
    default:
    {
        const int32_t v = ConvertClip32(x) >> (32 - ConvertContainerBits(type));
        std::memcpy(d + 4 * i, &v, 4);
        return;
    }
    }
}

// The run of the noise table each converting thread starts from; the table's start is drawn
// per block from a generator of the thread's own (rand() takes a lock shared by every thread).
thread_local DitherNoise t_convertNoise;

// Whether every sample is exactly 0 (either sign): one pass without an early exit, so that it
// runs as wide as the machine allows.
template <int32_t Stride>
__attribute__((always_inline)) inline bool ConvertAllZeroAt(const float* floats, int32_t samples)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < samples; ++i)
    {
        uint32_t v;
        std::memcpy(&v, floats + static_cast<ptrdiff_t>(i) * Stride, 4);
        bits |= v & 0x7FFFFFFFu;
    }
    return bits == 0;
}
bool ConvertAllZero(const float* floats, int32_t samples, int32_t stride)
{
    return stride == 2 ? ConvertAllZeroAt<2>(floats, samples) : ConvertAllZeroAt<1>(floats, samples);
}

// The plain writes of the little-endian integer types without dither noise, in loops the
// compiler can widen (one per source stride); true when the type has one. The 32-bit float
// type is copied by ConvertCopyFloats.
template <int32_t Stride>
__attribute__((always_inline)) inline bool ConvertFloatsFastAt(int32_t type, uint8_t* d, const float* f,
                                                               int32_t samples)
{
    switch (type)
    {
    case kAsioInt16Lsb:
        for (int32_t i = 0; i < samples; ++i)
        {
            const float x = std::min(std::max(f[i * Stride] * 32768.0f, -32768.0f), 32767.0f);
            const int16_t v = static_cast<int16_t>(x);
            std::memcpy(d + 2 * i, &v, 2);
        }
        return true;
    case kAsioInt32Lsb:
        for (int32_t i = 0; i < samples; ++i)
        {
            // Every float below 2^31 is at most 2^31 - 128, so only the top end needs a test.
            const float x = std::max(f[i * Stride] * 2147483648.0f, -2147483648.0f);
            const int32_t v = x >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(x);
            std::memcpy(d + 4 * i, &v, 4);
        }
        return true;
    case kAsioInt24Lsb:
    {
        auto word24 = [&](int32_t i)
        {
            return static_cast<uint32_t>(static_cast<int32_t>(
                std::min(std::max(f[i * Stride] * 8388608.0f, -8388608.0f), 8388607.0f)));
        };
        int32_t i = 0;
        // Four samples make three whole words.
        for (; i + 4 <= samples; i += 4)
        {
            const uint32_t a = word24(i), b = word24(i + 1), c = word24(i + 2), e = word24(i + 3);
            const uint32_t w[3] = {(a & 0xFFFFFFu) | (b << 24), ((b >> 8) & 0xFFFFu) | (c << 16),
                                   ((c >> 16) & 0xFFu) | (e << 8)};
            std::memcpy(d + 3 * i, w, 12);
        }
        for (; i < samples; ++i)
        {
            const uint32_t v = word24(i);
            d[3 * i] = static_cast<uint8_t>(v);
            d[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            d[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        }
        return true;
    }
    default:
        return false;
    }
}
// Explicit AVX2 loops for the packed integer types at stride 1, which the compiler does not
// widen by itself; each answers how many samples it did (the rest go through the plain loop).
// They clip and truncate as the plain loops do.
__attribute__((target("avx2"))) int32_t ConvertFloatsTo16Avx2(uint8_t* d, const float* f, int32_t samples)
{
    const __m256 scale = _mm256_set1_ps(32768.0f), top = _mm256_set1_ps(32767.0f),
                 bottom = _mm256_set1_ps(-32768.0f);
    int32_t i = 0;
    for (; i + 16 <= samples; i += 16)
    {
        const __m256 a =
            _mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(_mm256_loadu_ps(f + i), scale), top), bottom);
        const __m256 b =
            _mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(_mm256_loadu_ps(f + i + 8), scale), top), bottom);
        // The pack works per half: a0-3 b0-3 | a4-7 b4-7, put back in order by the permute.
        const __m256i packed = _mm256_packs_epi32(_mm256_cvttps_epi32(a), _mm256_cvttps_epi32(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}
// Eight samples clipped to 24 bits, their low three bytes packed twelve to a half (words 0-2
// and 4-6).
__attribute__((target("avx2"), always_inline)) inline __m256i ConvertEightTo24Avx2(const float* at)
{
    const __m256 x =
        _mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(_mm256_loadu_ps(at), _mm256_set1_ps(8388608.0f)),
                                    _mm256_set1_ps(8388607.0f)),
                      _mm256_set1_ps(-8388608.0f));
    const __m256i bytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(_mm256_cvttps_epi32(x), bytes);
}
__attribute__((target("avx2"))) int32_t ConvertFloatsTo24Avx2(uint8_t* d, const float* f, int32_t samples)
{
    // Sixteen samples make 48 bytes: the first eight's six words and the first two words of the
    // second eight in one store, that one's other four words in a second.
    const __m256i firstWords = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
    const __m256i secondWords = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1);
    int32_t i = 0;
    for (; i + 16 <= samples; i += 16)
    {
        const __m256i a = _mm256_permutevar8x32_epi32(ConvertEightTo24Avx2(f + i), firstWords);
        const __m256i b = _mm256_permutevar8x32_epi32(ConvertEightTo24Avx2(f + i + 8), secondWords);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 3 * i), _mm256_blend_epi32(a, b, 0xC0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * i + 32), _mm256_castsi256_si128(b));
    }
    return i;
}
__attribute__((target("avx2"))) int32_t Convert24ToFloatsAvx2(const uint8_t* s, float* d, int32_t samples)
{
    const __m256 scale = _mm256_set1_ps(kScale31);
    // Each sample into the top three bytes of a word: the first half reads bytes 0-11 of its
    // load, the second bytes 4-15 of a load that starts eight bytes on (so nothing is read past
    // the 24 bytes of the eight samples).
    const __m256i bytes = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                           -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
    int32_t i = 0;
    for (; i + 8 <= samples; i += 8)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i + 8));
        const __m256i v =
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), bytes);
        _mm256_storeu_ps(d + i, _mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
    }
    return i;
}

// The loops once more for processors with AVX2, chosen at run time: eight samples a step.
__attribute__((target("avx2"))) bool ConvertFloatsFastAvx2(int32_t type, uint8_t* d, const float* f,
                                                           int32_t samples, int32_t stride)
{
    if (stride == 1 && (type == kAsioInt16Lsb || type == kAsioInt24Lsb))
    {
        const int32_t bytes = type == kAsioInt16Lsb ? 2 : 3;
        const int32_t done = type == kAsioInt16Lsb ? ConvertFloatsTo16Avx2(d, f, samples)
                                                   : ConvertFloatsTo24Avx2(d, f, samples);
        return ConvertFloatsFastAt<1>(type, d + static_cast<size_t>(done) * bytes, f + done, samples - done);
    }
    return stride == 2 ? ConvertFloatsFastAt<2>(type, d, f, samples)
                       : ConvertFloatsFastAt<1>(type, d, f, samples);
}
__attribute__((target("avx2"))) bool ConvertToFloatsFastAvx2(int32_t type, const uint8_t* s, float* d,
                                                             int32_t samples, int32_t step);

// The 32-bit float copy with the all-zero test in the same pass; true when every sample was
// exactly 0 (of either sign).
template <int32_t Stride>
__attribute__((always_inline)) inline bool ConvertCopyFloatsAt(uint8_t* d, const float* f, int32_t samples)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < samples; ++i)
    {
        uint32_t v;
        std::memcpy(&v, f + static_cast<ptrdiff_t>(i) * Stride, 4);
        bits |= v & 0x7FFFFFFFu;
        std::memcpy(d + 4 * i, &v, 4);
    }
    return bits == 0;
}
__attribute__((target("avx2"))) bool ConvertCopyFloatsAvx2(uint8_t* d, const float* f, int32_t samples,
                                                           int32_t stride)
{
    return stride == 2 ? ConvertCopyFloatsAt<2>(d, f, samples) : ConvertCopyFloatsAt<1>(d, f, samples);
}
bool ConvertCopyFloats(uint8_t* d, const float* f, int32_t samples, int32_t stride)
{
    if (ConvertHasAvx2()) return ConvertCopyFloatsAvx2(d, f, samples, stride);
    return stride == 2 ? ConvertCopyFloatsAt<2>(d, f, samples) : ConvertCopyFloatsAt<1>(d, f, samples);
}

bool ConvertFloatsFast(int32_t type, uint8_t* d, const float* f, int32_t samples, int32_t stride)
{
    if (ConvertHasAvx2()) return ConvertFloatsFastAvx2(type, d, f, samples, stride);
    return stride == 2 ? ConvertFloatsFastAt<2>(type, d, f, samples)
                       : ConvertFloatsFastAt<1>(type, d, f, samples);
}

// The reads of the little-endian types into floats, one loop per destination step.
template <int32_t Step>
__attribute__((always_inline)) inline bool ConvertToFloatsFastAt(int32_t type, const uint8_t* s, float* d,
                                                                 int32_t samples)
{
    switch (type)
    {
    case kAsioInt16Lsb:
        for (int32_t i = 0; i < samples; ++i)
        {
            int16_t v;
            std::memcpy(&v, s + 2 * i, 2);
            d[i * Step] = static_cast<float>(v) * kScale15;
        }
        return true;
    case kAsioInt32Lsb:
        for (int32_t i = 0; i < samples; ++i)
        {
            int32_t v;
            std::memcpy(&v, s + 4 * i, 4);
            d[i * Step] = static_cast<float>(v) * kScale31;
        }
        return true;
    case kAsioInt24Lsb:
    {
        // Three words hold four samples; each lands in the top three bytes of a 32-bit value.
        int32_t i = 0;
        for (; i + 4 <= samples; i += 4)
        {
            uint32_t w[3];
            std::memcpy(w, s + 3 * i, 12);
            const uint32_t v[4] = {w[0] << 8, ((w[0] >> 16) & 0xFF00u) | (w[1] << 16),
                                   ((w[1] >> 8) & 0xFFFF00u) | (w[2] << 24), w[2] & 0xFFFFFF00u};
            for (int32_t k = 0; k < 4; ++k)
                d[(i + k) * Step] = static_cast<float>(static_cast<int32_t>(v[k])) * kScale31;
        }
        for (; i < samples; ++i)
        {
            const uint32_t v = static_cast<uint32_t>(s[3 * i]) << 8 |
                               static_cast<uint32_t>(s[3 * i + 1]) << 16 |
                               static_cast<uint32_t>(s[3 * i + 2]) << 24;
            d[i * Step] = static_cast<float>(static_cast<int32_t>(v)) * kScale31;
        }
        return true;
    }
    case kAsioFloat32Lsb:
        if (Step == 1)
            std::memcpy(d, s, static_cast<size_t>(samples) * 4);
        else
            for (int32_t i = 0; i < samples; ++i)
                std::memcpy(d + i * Step, s + 4 * i, 4);
        return true;
    default:
        return false;
    }
}
__attribute__((target("avx2"))) bool ConvertToFloatsFastAvx2(int32_t type, const uint8_t* s, float* d,
                                                             int32_t samples, int32_t step)
{
    if (step == 1 && type == kAsioInt24Lsb)
    {
        const int32_t done = Convert24ToFloatsAvx2(s, d, samples);
        return ConvertToFloatsFastAt<1>(type, s + static_cast<size_t>(done) * 3, d + done, samples - done);
    }
    return step == 2 ? ConvertToFloatsFastAt<2>(type, s, d, samples)
                     : ConvertToFloatsFastAt<1>(type, s, d, samples);
}

bool ConvertToFloatsFast(int32_t type, const uint8_t* s, float* d, int32_t samples, int32_t step)
{
    if (ConvertHasAvx2()) return ConvertToFloatsFastAvx2(type, s, d, samples, step);
    return step == 2 ? ConvertToFloatsFastAt<2>(type, s, d, samples)
                     : ConvertToFloatsFastAt<1>(type, s, d, samples);
}
} // namespace

int32_t GetAsioSampleBytes(int32_t type)
{
    switch (type)
    {
    case kAsioInt16Msb:
    case kAsioInt16Lsb:
        return 2;
    case kAsioInt24Msb:
    case kAsioInt24Lsb:
        return 3;
    case kAsioInt32Msb:
    case kAsioInt32Lsb:
    case kAsioFloat32Msb:
    case kAsioFloat32Lsb:
    case kAsioInt32Msb16:
    case kAsioInt32Msb18:
    case kAsioInt32Msb20:
    case kAsioInt32Msb24:
    case kAsioInt32Lsb16:
    case kAsioInt32Lsb18:
    case kAsioInt32Lsb20:
    case kAsioInt32Lsb24:
        return 4;
    case kAsioFloat64Lsb:
        return 8;
    case kAsioStereoFloat:
        return 8;
    default:
        return 0; // the big-endian 64-bit float and the DSD types are not converted
    }
}

int32_t AddAsioToFloat(int32_t type, const void* source, float* destination, int32_t samples,
                       bool stereoDestination, float gain, void* scratch)
{
    if (!source || !destination || samples <= 0 || GetAsioSampleBytes(type) == 0) return 0;
    const uint8_t* s = ConvertSwappedSource(&type, source, samples, scratch);
    const int32_t step = stereoDestination ? 2 : 1;
    if (type == kAsioInt24Lsb)
    {
        // The gain is folded into the scale of the 24-bit path.
        const float factor = gain * kScale31;
        for (int32_t i = 0; i < samples; ++i)
            destination[i * step] += static_cast<float>(ConvertLoad24(s + 3 * i)) * factor;
        return 1;
    }
    for (int32_t i = 0; i < samples; ++i)
        destination[i * step] += gain * ConvertSampleToFloat(type, s, i);
    return 1;
}

int32_t AsioToFloat(int32_t type, const void* source, float* destination, int32_t samples,
                    bool stereoDestination, void* scratch)
{
    if (!source || !destination || samples <= 0 || GetAsioSampleBytes(type) == 0) return 0;
    const uint8_t* s = ConvertSwappedSource(&type, source, samples, scratch);
    const int32_t step = stereoDestination ? 2 : 1;
    if (ConvertToFloatsFast(type, s, destination, samples, step)) return 1;
    for (int32_t i = 0; i < samples; ++i)
        destination[i * step] = ConvertSampleToFloat(type, s, i);
    return 1;
}

int32_t AsioToDeviceFormat(int32_t type, const uint8_t** source, void* destination, int32_t samples,
                           int32_t deviceBits, bool stereoDestination, void* scratch)
{
    return ConvertToDevice(false, type, source, destination, samples, deviceBits, stereoDestination, scratch);
}

int32_t MixAsioIntoDeviceFormat(int32_t type, const uint8_t** source, void* destination, int32_t samples,
                                int32_t deviceBits, bool stereoDestination, void* scratch)
{
    return ConvertToDevice(true, type, source, destination, samples, deviceBits, stereoDestination, scratch);
}

int32_t FloatToAsio(int32_t type, uint8_t** destination, const float* floats, int32_t samples,
                    int32_t sourceStride, CPOWrDither* dither, AsioDitherScratch* scratch)
{
    const int32_t bytes = GetAsioSampleBytes(type);
    if (!destination || !*destination || !floats || samples <= 0 || bytes == 0 || type == kAsioStereoFloat)
        return 0;
    const int32_t stride = sourceStride == 2 ? 2 : 1;
    uint8_t* d = *destination;

    // An all-zero block is written as zero bytes. Without a dither stage the integer types
    // give zero bytes for it anyway, so the test is made only where it changes something.
    const int32_t word = ConvertWordLength(type);
    int32_t ditherBits = 24;
    if (OptionBit(2, 0x200) || OptionBit(6, 0x80000000u))
        ditherBits = 16;
    else if (OptionBit(2, 0x100))
        ditherBits = 32;
    const int32_t ditherType = GetDitherType();
    const bool ditherStage = word != 0 && ditherBits < word && ditherType != kDitherNone;
    if (ConvertLittleTwin(type) == kAsioFloat32Lsb)
    {
        if (ConvertCopyFloats(d, floats, samples, stride))
            std::memset(d, 0, static_cast<size_t>(samples) * 4);
        else if (type < 16)
            ConvertSwapInPlace(d, samples, 4);
        *destination += static_cast<size_t>(samples) * 4;
        return 1;
    }
    if ((ditherStage || word == 0) && ConvertAllZero(floats, samples, stride))
    {
        std::memset(d, 0, static_cast<size_t>(samples) * static_cast<size_t>(bytes));
        *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
        return 1;
    }

    if (ditherStage && ditherType > kDitherTriangular && dither && scratch && scratch->integers &&
        samples * stride <= scratch->capacity)
    {
        if (ditherBits == 16)
            dither->Dither16(floats, reinterpret_cast<int16_t*>(scratch->integers), samples, stride);
        else if (ditherBits == 24)
            dither->Dither24(floats, reinterpret_cast<uint8_t*>(scratch->integers), samples, stride);
        else
            dither->Dither32(floats, scratch->integers, samples, stride);
        return IntToAsio(type, destination, scratch->integers, samples, ditherBits, stride);
    }
    const float* noise = ditherStage ? GetDitherNoiseTable() : nullptr;
    if (!noise && ConvertFloatsFast(ConvertLittleTwin(type), d, floats, samples, stride))
    {
        if (type < 16) ConvertSwapInPlace(d, samples, bytes);
        *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
        return 1;
    }
    const double noiseScale = 1.0 / (std::pow(2.0, ditherBits - 16) * 32768.0 * 256.0);
    int32_t at = noise ? t_convertNoise.Next15() * 40000 / 32767 : 0;
    for (int32_t i = 0; i < samples; ++i)
    {
        double x = floats[i * stride];
        if (noise)
        {
            if (at >= 40000) at = 0;
            x += noise[at++] * noiseScale;
        }
        ConvertWriteWord(type, d, i, x);
    }
    if (type < 16) ConvertSwapInPlace(d, samples, bytes);
    *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
    return 1;
}

int32_t IntToAsio(int32_t type, uint8_t** destination, const void* integers, int32_t samples,
                  int32_t sourceBits, int32_t sourceStride)
{
    const int32_t bytes = GetAsioSampleBytes(type);
    if (!destination || !*destination || !integers || samples <= 0 || bytes == 0 ||
        type == kAsioStereoFloat || (sourceBits != 16 && sourceBits != 24 && sourceBits != 32))
        return 0;
    const int32_t stride = sourceStride < 1 ? 1 : sourceStride;
    const auto* s = static_cast<const uint8_t*>(integers);
    uint8_t* d = *destination;
    const int32_t little = ConvertLittleTwin(type);
    for (int32_t i = 0; i < samples; ++i)
    {
        // The source at full 32-bit scale.
        const int32_t k = i * stride;
        const int32_t v = sourceBits == 16
                              ? static_cast<int32_t>(static_cast<uint32_t>(ConvertLoad16(s + 2 * k)) << 16)
                          : sourceBits == 24 ? ConvertLoad24(s + 3 * k)
                                             : ConvertLoad32(s + 4 * k);
        switch (little)
        {
        case kAsioInt16Lsb:
        {
            const int16_t w = static_cast<int16_t>(v >> 16);
            std::memcpy(d + 2 * i, &w, 2);
            break;
        }
        case kAsioInt24Lsb:
            d[3 * i] = static_cast<uint8_t>(v >> 8);
            d[3 * i + 1] = static_cast<uint8_t>(v >> 16);
            d[3 * i + 2] = static_cast<uint8_t>(v >> 24);
            break;
        case kAsioInt32Lsb:
            std::memcpy(d + 4 * i, &v, 4);
            break;
        case kAsioFloat32Lsb:
        {
            const float f =
                sourceBits == 16 ? static_cast<float>(v >> 16) * kScale15 : static_cast<float>(v) * kScale31;
            std::memcpy(d + 4 * i, &f, 4);
            break;
        }
        case kAsioFloat64Lsb:
        {
            const double f = sourceBits == 16 ? (v >> 16) / 32768.0 : v / 2147483648.0;
            std::memcpy(d + 8 * i, &f, 8);
            break;
        }
        default:
        {
            const int32_t w = v >> (32 - ConvertContainerBits(little));
            std::memcpy(d + 4 * i, &w, 4);
            break;
        }
        }
    }
    if (type < 16) ConvertSwapInPlace(d, samples, bytes);
    *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
    return 1;
}
} // namespace halmora
