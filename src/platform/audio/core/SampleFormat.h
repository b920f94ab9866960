// Sample values of the driver model's buffer types, one at a time: size, reading as a double
// in -1..1 and writing from one (clipped, truncated toward zero). The device stand-ins use it
// to feed simulated inputs, loop outputs back and move wave blocks into device buffers; it is
// not the engine's converter (devices/AsioConvert.h), which works on whole blocks.
#pragma once

#include <cstdint>

namespace halmora::audio
{
// Bytes of one sample of a type; 0 for a type the stand-ins do not carry (DSD, unknown).
int32_t SampleTypeBytes(int32_t type);
// Whether a type is big-endian (0..11).
bool SampleTypeBigEndian(int32_t type);

double ReadSampleValue(int32_t type, const uint8_t* sample);
void WriteSampleValue(int32_t type, uint8_t* sample, double value);

// A 32-bit integer at full scale (the top bits of a sample) for exact moves between integer
// types: a 16-bit value is shifted up by 16, a 24-bit one by 8; floats are scaled by 2^31.
int32_t ReadSampleInt32(int32_t type, const uint8_t* sample);
void WriteSampleInt32(int32_t type, uint8_t* sample, int32_t value);

// Copies `frames` samples of one type into another; bytes are copied when the types match.
void ConvertSamples(int32_t fromType, const uint8_t* from, int32_t fromStride, int32_t toType, uint8_t* to,
                    int32_t toStride, int32_t frames);
} // namespace halmora::audio
