#include "platform/audio/core/SampleFormat.h"

#include "platform/audio/AsioDriver.h"

#include <cmath>
#include <cstring>

namespace halmora::audio
{
namespace
{
// Bits of the value in the types that hold it in the low bits of a 32-bit container.
int32_t SampleFormatContainerBits(int32_t type)
{
    switch (type & ~16)
    {
    case kAsioInt32Msb16: return 16;
    case kAsioInt32Msb18: return 18;
    case kAsioInt32Msb20: return 20;
    case kAsioInt32Msb24: return 24;
    default: return 0;
    }
}

uint32_t SampleFormatLoad(const uint8_t* p, int32_t bytes, bool bigEndian)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

void SampleFormatStore(uint8_t* p, int32_t bytes, bool bigEndian, uint32_t v)
{
    for (int32_t i = 0; i < bytes; ++i)
        p[bigEndian ? bytes - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t SampleFormatClip(double value)
{
    const double scaled = std::trunc(value * 2147483648.0);
    if (!(scaled > -2147483648.0)) return INT32_MIN;
    if (scaled >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(scaled);
}
} // namespace

int32_t SampleTypeBytes(int32_t type)
{
    switch (type)
    {
    case kAsioInt16Msb: case kAsioInt16Lsb: return 2;
    case kAsioInt24Msb: case kAsioInt24Lsb: return 3;
    case kAsioInt32Msb: case kAsioInt32Lsb: case kAsioFloat32Msb: case kAsioFloat32Lsb:
    case kAsioInt32Msb16: case kAsioInt32Msb18: case kAsioInt32Msb20: case kAsioInt32Msb24:
    case kAsioInt32Lsb16: case kAsioInt32Lsb18: case kAsioInt32Lsb20: case kAsioInt32Lsb24: return 4;
    case kAsioFloat64Msb: case kAsioFloat64Lsb: return 8;
    default: return 0;
    }
}

bool SampleTypeBigEndian(int32_t type) { return type >= 0 && type < 16; }

int32_t ReadSampleInt32(int32_t type, const uint8_t* p)
{
    const bool be = SampleTypeBigEndian(type);
    switch (type)
    {
    case kAsioInt16Msb: case kAsioInt16Lsb: return static_cast<int32_t>(SampleFormatLoad(p, 2, be) << 16);
    case kAsioInt24Msb: case kAsioInt24Lsb: return static_cast<int32_t>(SampleFormatLoad(p, 3, be) << 8);
    case kAsioInt32Msb: case kAsioInt32Lsb: return static_cast<int32_t>(SampleFormatLoad(p, 4, be));
    case kAsioFloat32Msb: case kAsioFloat32Lsb:
    {
        const uint32_t bits = SampleFormatLoad(p, 4, be);
        float f;
        std::memcpy(&f, &bits, 4);
        return SampleFormatClip(f);
    }
    case kAsioFloat64Msb: case kAsioFloat64Lsb:
    {
        const uint64_t bits = static_cast<uint64_t>(SampleFormatLoad(p + (be ? 4 : 0), 4, be)) |
                              (static_cast<uint64_t>(SampleFormatLoad(p + (be ? 0 : 4), 4, be)) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        return SampleFormatClip(d);
    }
    default:
    {
        const int32_t bits = SampleFormatContainerBits(type);
        if (bits == 0) return 0;
        return static_cast<int32_t>(SampleFormatLoad(p, 4, be) << (32 - bits));
    }
    }
}

void WriteSampleInt32(int32_t type, uint8_t* p, int32_t value)
{
    const bool be = SampleTypeBigEndian(type);
    const uint32_t u = static_cast<uint32_t>(value);
    switch (type)
    {
    case kAsioInt16Msb: case kAsioInt16Lsb: SampleFormatStore(p, 2, be, u >> 16); return;
    case kAsioInt24Msb: case kAsioInt24Lsb: SampleFormatStore(p, 3, be, u >> 8); return;
    case kAsioInt32Msb: case kAsioInt32Lsb: SampleFormatStore(p, 4, be, u); return;
    case kAsioFloat32Msb: case kAsioFloat32Lsb:
    {
        const float f = static_cast<float>(value / 2147483648.0);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        SampleFormatStore(p, 4, be, bits);
        return;
    }
    case kAsioFloat64Msb: case kAsioFloat64Lsb: WriteSampleValue(type, p, value / 2147483648.0); return;
    default:
    {
        const int32_t bits = SampleFormatContainerBits(type);
        if (bits != 0)
            SampleFormatStore(p, 4, be, static_cast<uint32_t>(value >> (32 - bits)));
        return;
    }
    }
}

double ReadSampleValue(int32_t type, const uint8_t* p)
{
    const bool be = SampleTypeBigEndian(type);
    if (type == kAsioFloat32Msb || type == kAsioFloat32Lsb)
    {
        const uint32_t bits = SampleFormatLoad(p, 4, be);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    if (type == kAsioFloat64Msb || type == kAsioFloat64Lsb)
    {
        const uint64_t bits = static_cast<uint64_t>(SampleFormatLoad(p + (be ? 4 : 0), 4, be)) |
                              (static_cast<uint64_t>(SampleFormatLoad(p + (be ? 0 : 4), 4, be)) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    return ReadSampleInt32(type, p) / 2147483648.0;
}

void WriteSampleValue(int32_t type, uint8_t* p, double value)
{
    const bool be = SampleTypeBigEndian(type);
    if (type == kAsioFloat32Msb || type == kAsioFloat32Lsb)
    {
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        SampleFormatStore(p, 4, be, bits);
        return;
    }
    if (type == kAsioFloat64Msb || type == kAsioFloat64Lsb)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        SampleFormatStore(p + (be ? 4 : 0), 4, be, static_cast<uint32_t>(bits));
        SampleFormatStore(p + (be ? 0 : 4), 4, be, static_cast<uint32_t>(bits >> 32));
        return;
    }
    WriteSampleInt32(type, p, SampleFormatClip(value));
}

void ConvertSamples(int32_t fromType, const uint8_t* from, int32_t fromStride, int32_t toType, uint8_t* to,
                    int32_t toStride, int32_t frames)
{
    const int32_t fromBytes = SampleTypeBytes(fromType);
    const int32_t toBytes = SampleTypeBytes(toType);
    if (fromBytes == 0 || toBytes == 0)
        return;
    const bool floatInvolved = fromType == kAsioFloat32Msb || fromType == kAsioFloat32Lsb ||
                               fromType == kAsioFloat64Msb || fromType == kAsioFloat64Lsb ||
                               toType == kAsioFloat64Msb || toType == kAsioFloat64Lsb;
    for (int32_t i = 0; i < frames; ++i)
    {
        const uint8_t* s = from + static_cast<size_t>(i) * static_cast<size_t>(fromStride);
        uint8_t* d = to + static_cast<size_t>(i) * static_cast<size_t>(toStride);
        if (fromType == toType)
            std::memcpy(d, s, static_cast<size_t>(toBytes));
        else if (floatInvolved)
            WriteSampleValue(toType, d, ReadSampleValue(fromType, s));
        else
            WriteSampleInt32(toType, d, ReadSampleInt32(fromType, s));
    }
}
} // namespace halmora::audio
