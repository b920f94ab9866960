#include "osal/PixelFormats.h"

#include <cstring>

int32_t ConvertRgb24ToRgb32(uint8_t* destination, const uint8_t* source, int32_t destinationStride,
                            int32_t sourceStride, int32_t width, int32_t height)
{
    if (!destination || !source || width <= 0 || height <= 0) return 0;
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* s = source + intptr_t(height - 1 - row) * sourceStride;
        uint8_t* d = destination + intptr_t(row) * destinationStride;
        for (int32_t x = 0; x < width; ++x, s += 3, d += 4)
        {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 0; // no colour; written so the picture holds no stale bytes
        }
    }
    return 0;
}

namespace
{
inline int32_t PixelLumaOf(int32_t b, int32_t g, int32_t r)
{
    return (6416 * b + 33039 * g + 16829 * r + 0x108000) >> 16;
}

inline uint8_t PixelChromaOf(int32_t sum, int32_t s, int32_t factor)
{
    int32_t v = (((sum << 15) - s) >> 10) * factor + 0x808000;
    v >>= 16;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
} // namespace

int32_t ConvertRgb24ToYuy2(uint8_t* destination, const uint8_t* source, int32_t destinationStride,
                           int32_t sourceStride, int32_t width, int32_t height)
{
    if (!destination || !source || width <= 1 || height <= 0) return 0;
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* p = source + intptr_t(height - 1 - row) * sourceStride;
        uint8_t* d = destination + intptr_t(row) * destinationStride;
        for (int32_t x = 0; x + 1 < width; x += 2, p += 6, d += 4)
        {
            int32_t y0 = PixelLumaOf(p[0], p[1], p[2]);
            int32_t y1 = PixelLumaOf(p[3], p[4], p[5]);
            int32_t s = (y0 + y1 - 32) * 38155;
            d[0] = static_cast<uint8_t>(y0);
            d[1] = PixelChromaOf(p[0] + p[3], s, 507);
            d[2] = static_cast<uint8_t>(y1);
            d[3] = PixelChromaOf(p[2] + p[5], s, 642);
        }
    }
    return 0;
}

int32_t ConvertYuv420ToYuy2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* destination,
                            int32_t width, int32_t height, int32_t lumaStride, int32_t chromaStride,
                            int32_t destinationStride)
{
    if (!y || !u || !v || !destination || width <= 1 || height <= 0) return 0;
    auto* d = reinterpret_cast<uint8_t*>(destination);
    for (int32_t row = 0; row < height; ++row)
    {
        auto* out = reinterpret_cast<uint32_t*>(d);
        for (int32_t j = 0; j < width / 2; ++j)
            out[j] = uint32_t(y[2 * j]) | uint32_t(u[j]) << 8 | uint32_t(y[2 * j + 1]) << 16 |
                     uint32_t(v[j]) << 24;
        y += lumaStride;
        if (row & 1)
        {
            u += chromaStride;
            v += chromaStride;
        }
        d += destinationStride;
    }
    return 0;
}
