#include "devices/AsioConvert.h"

#include "devices/DeviceOptions.h"
#include "platform/audio/AsioDriver.h"
#include "playback/Dither.h"

#include <cmath>
#include <cstring>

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
    case kAsioInt32Msb16: case kAsioInt32Lsb16: return 16;
    case kAsioInt32Msb18: case kAsioInt32Lsb18: return 18;
    case kAsioInt32Msb20: case kAsioInt32Lsb20: return 20;
    case kAsioInt32Msb24: case kAsioInt32Lsb24: return 24;
    default: return 0;
    }
}

int32_t ConvertLittleTwin(int32_t type) { return type >= 0 && type < 16 ? type + 16 : type; }

// A big-endian block is swapped in the scratch copy; the little-endian twin is read from there.
const uint8_t* ConvertSwappedSource(int32_t* type, const void* source, int32_t samples, void* scratch)
{
    if (*type < 0 || *type >= 16)
        return static_cast<const uint8_t*>(source);
    const int32_t bytes = GetAsioSampleBytes(*type);
    auto* out = static_cast<uint8_t*>(scratch);
    const auto* in = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < samples; ++i)
        for (int32_t b = 0; b < bytes; ++b)
            out[i * bytes + b] = in[i * bytes + bytes - 1 - b];
    *type = ConvertLittleTwin(*type);
    return out;
}

void ConvertSwapInPlace(uint8_t* data, int32_t samples, int32_t bytes)
{
    for (int32_t i = 0; i < samples; ++i)
        for (int32_t b = 0; b < bytes / 2; ++b)
            std::swap(data[i * bytes + b], data[i * bytes + bytes - 1 - b]);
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
    case kAsioInt16Lsb: return static_cast<float>(ConvertLoad16(s + 2 * i)) * kScale15;
    case kAsioInt24Lsb: return static_cast<float>(ConvertLoad24(s + 3 * i)) * kScale31;
    case kAsioInt32Lsb: return static_cast<float>(ConvertLoad32(s + 4 * i)) * kScale31;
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
        return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(ConvertLoad32(s + 4 * i)) << (32 - bits))) *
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
        case kAsioInt16Lsb: *out = ConvertLoad16(s + 2 * i); return true;
        case kAsioInt24Lsb: *out = ConvertLoad24(s + 3 * i) >> 16; return true;
        case kAsioInt32Lsb: *out = ConvertLoad32(s + 4 * i) >> 16; return true;
        case kAsioFloat32Lsb: case kAsioFloat64Lsb: case kAsioStereoFloat:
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
        case kAsioInt32Lsb: *out = ConvertLoad32(s + 4 * i); return true;
        case kAsioFloat32Lsb: case kAsioStereoFloat: *out = ConvertClip32(ConvertSampleToFloat(type, s, i)); return true;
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
    if (!source || !*source || !destination || samples <= 0)
        return 0;
    const int32_t original = type;
    const uint8_t* s = ConvertSwappedSource(&type, *source, samples, scratch);
    int32_t probe = 0;
    if (GetAsioSampleBytes(type) == 0 || !ConvertDeviceSample(type, s, 0, deviceBits, &probe))
        return 0;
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
        if (mix)
            v = ConvertLoadDevice(destination, at, deviceBits) / 2 + v / 2;
        ConvertStoreDevice(destination, at, deviceBits, v);
    }
    *source += static_cast<size_t>(samples) * static_cast<size_t>(GetAsioSampleBytes(original));
    return 1;
}

int32_t ConvertWordLength(int32_t type)
{
    switch (ConvertLittleTwin(type))
    {
    case kAsioInt16Lsb: case kAsioInt32Lsb16: return 16;
    case kAsioInt24Lsb: case kAsioInt32Lsb24: return 24;
    case kAsioInt32Lsb: return 32;
    case kAsioInt32Lsb18: return 18;
    case kAsioInt32Lsb20: return 20;
    default: return 0;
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
    case kAsioFloat64Lsb: std::memcpy(d + 8 * i, &x, 8); return;
    default:
    {
        const int32_t v = ConvertClip32(x) >> (32 - ConvertContainerBits(type));
        std::memcpy(d + 4 * i, &v, 4);
        return;
    }
    }
}

// The run of the noise table each converting thread starts from; the table's start is drawn
// per block from a generator of the thread's own (the original drew it from rand()).
thread_local DitherNoise t_convertNoise;
} // namespace

int32_t GetAsioSampleBytes(int32_t type)
{
    switch (type)
    {
    case kAsioInt16Msb: case kAsioInt16Lsb: return 2;
    case kAsioInt24Msb: case kAsioInt24Lsb: return 3;
    case kAsioInt32Msb: case kAsioInt32Lsb: case kAsioFloat32Msb: case kAsioFloat32Lsb:
    case kAsioInt32Msb16: case kAsioInt32Msb18: case kAsioInt32Msb20: case kAsioInt32Msb24:
    case kAsioInt32Lsb16: case kAsioInt32Lsb18: case kAsioInt32Lsb20: case kAsioInt32Lsb24: return 4;
    case kAsioFloat64Lsb: return 8;
    case kAsioStereoFloat: return 8;
    default: return 0; // the big-endian 64-bit float and the DSD types are not converted
    }
}

int32_t AddAsioToFloat(int32_t type, const void* source, float* destination, int32_t samples, bool stereoDestination,
                       float gain, void* scratch)
{
    if (!source || !destination || samples <= 0 || GetAsioSampleBytes(type) == 0)
        return 0;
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

int32_t AsioToFloat(int32_t type, const void* source, float* destination, int32_t samples, bool stereoDestination,
                    void* scratch)
{
    if (!source || !destination || samples <= 0 || GetAsioSampleBytes(type) == 0)
        return 0;
    const uint8_t* s = ConvertSwappedSource(&type, source, samples, scratch);
    const int32_t step = stereoDestination ? 2 : 1;
    for (int32_t i = 0; i < samples; ++i)
        destination[i * step] = ConvertSampleToFloat(type, s, i);
    return 1;
}

int32_t AsioToDeviceFormat(int32_t type, const uint8_t** source, void* destination, int32_t samples, int32_t deviceBits,
                           bool stereoDestination, void* scratch)
{
    return ConvertToDevice(false, type, source, destination, samples, deviceBits, stereoDestination, scratch);
}

int32_t MixAsioIntoDeviceFormat(int32_t type, const uint8_t** source, void* destination, int32_t samples,
                                int32_t deviceBits, bool stereoDestination, void* scratch)
{
    return ConvertToDevice(true, type, source, destination, samples, deviceBits, stereoDestination, scratch);
}

int32_t FloatToAsio(int32_t type, uint8_t** destination, const float* floats, int32_t samples, int32_t sourceStride,
                    CPOWrDither* dither, AsioDitherScratch* scratch)
{
    const int32_t bytes = GetAsioSampleBytes(type);
    if (!destination || !*destination || !floats || samples <= 0 || bytes == 0 || type == kAsioStereoFloat)
        return 0;
    const int32_t stride = sourceStride == 2 ? 2 : 1;
    uint8_t* d = *destination;

    bool silent = true;
    for (int32_t i = 0; i < samples && silent; ++i)
        silent = floats[i * stride] == 0.0f;
    if (silent)
    {
        std::memset(d, 0, static_cast<size_t>(samples) * static_cast<size_t>(bytes));
        *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
        return 1;
    }

    const int32_t word = ConvertWordLength(type);
    int32_t ditherBits = 24;
    if (OptionBit(2, 0x200) || OptionBit(6, 0x80000000u))
        ditherBits = 16;
    else if (OptionBit(2, 0x100))
        ditherBits = 32;
    const int32_t ditherType = GetDitherType();
    const bool ditherStage = word != 0 && ditherBits < word && ditherType != kDitherNone;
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
    const double noiseScale = 1.0 / (std::pow(2.0, ditherBits - 16) * 32768.0 * 256.0);
    int32_t at = noise ? t_convertNoise.Next15() * 40000 / 32767 : 0;
    for (int32_t i = 0; i < samples; ++i)
    {
        double x = floats[i * stride];
        if (noise)
        {
            if (at >= 40000)
                at = 0;
            x += noise[at++] * noiseScale;
        }
        ConvertWriteWord(type, d, i, x);
    }
    if (type < 16)
        ConvertSwapInPlace(d, samples, bytes);
    *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
    return 1;
}

int32_t IntToAsio(int32_t type, uint8_t** destination, const void* integers, int32_t samples, int32_t sourceBits,
                  int32_t sourceStride)
{
    const int32_t bytes = GetAsioSampleBytes(type);
    if (!destination || !*destination || !integers || samples <= 0 || bytes == 0 || type == kAsioStereoFloat ||
        (sourceBits != 16 && sourceBits != 24 && sourceBits != 32))
        return 0;
    const int32_t stride = sourceStride < 1 ? 1 : sourceStride;
    const auto* s = static_cast<const uint8_t*>(integers);
    uint8_t* d = *destination;
    const int32_t little = ConvertLittleTwin(type);
    for (int32_t i = 0; i < samples; ++i)
    {
        // The source at full 32-bit scale.
        const int32_t k = i * stride;
        const int32_t v = sourceBits == 16 ? static_cast<int32_t>(static_cast<uint32_t>(ConvertLoad16(s + 2 * k)) << 16)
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
        case kAsioInt32Lsb: std::memcpy(d + 4 * i, &v, 4); break;
        case kAsioFloat32Lsb:
        {
            const float f = sourceBits == 16 ? static_cast<float>(v >> 16) * kScale15 : static_cast<float>(v) * kScale31;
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
    if (type < 16)
        ConvertSwapInPlace(d, samples, bytes);
    *destination += static_cast<size_t>(samples) * static_cast<size_t>(bytes);
    return 1;
}
} // namespace halmora
