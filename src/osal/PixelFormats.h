// Row-by-row pixel converters for putting video frames on the screen. They work on caller
// buffers, allocate nothing and always return 0. Strides are in bytes, sizes in pixels.
#pragma once

#include <cstdint>

// 24-bit bottom-up pictures (B, G, R) into top-down 32-bit pixels (B, G, R, 0).
int32_t ConvertRgb24ToRgb32(uint8_t* destination, const uint8_t* source, int32_t destinationStride,
                            int32_t sourceStride, int32_t width, int32_t height);
// 24-bit bottom-up pictures into top-down packed YUY2 (BT.601 studio range, chroma averaged
// over each pair). The width is even; an odd last pixel is left out.
int32_t ConvertRgb24ToYuy2(uint8_t* destination, const uint8_t* source, int32_t destinationStride,
                           int32_t sourceStride, int32_t width, int32_t height);
// Planar 4:2:0 into packed YUY2; each chroma row serves two picture rows.
int32_t ConvertYuv420ToYuy2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* destination,
                            int32_t width, int32_t height, int32_t lumaStride, int32_t chromaStride,
                            int32_t destinationStride);
