// Conversion between the sample types of driver buffers and the program's formats: 32-bit
// float blocks (full scale 1.0) for mixing and rendering, the 16-, 24- and 32-bit integer
// formats of record devices. One channel of one buffer half per call; a stereo destination
// (or type 128 source) steps two samples. Converters return 1, or 0 for a combination they do
// not convert (the destination is then untouched).
//
// Big-endian sources are copied into the caller's scratch (at least samples x 8 bytes) and
// swapped there, so the driver's buffer is never changed.
//
// Threads: any; the driver's thread calls them per block. Nothing allocates.
#pragma once

#include <cstdint>

namespace halmora
{
class CPOWrDither;

// The program's own type: interleaved stereo 32-bit float (left, right, left ...).
constexpr int32_t kAsioStereoFloat = 128;

// Bytes of one sample of a type: 2, 3, 4 or 8; 8 per frame for 128; 0 for types not converted.
int32_t GetAsioSampleBytes(int32_t type);

// destination[i] += gain x sample / destination[i] := sample.
int32_t AddAsioToFloat(int32_t type, const void* source, float* destination, int32_t samples, bool stereoDestination,
                       float gain, void* scratch);
int32_t AsioToFloat(int32_t type, const void* source, float* destination, int32_t samples, bool stereoDestination,
                    void* scratch);
// Into a record device's format (16, 24 packed or 32 bits); *source advances past what was read.
int32_t AsioToDeviceFormat(int32_t type, const uint8_t** source, void* destination, int32_t samples, int32_t deviceBits,
                           bool stereoDestination, void* scratch);
// The same, averaged into what the destination holds: destination / 2 + sample / 2.
int32_t MixAsioIntoDeviceFormat(int32_t type, const uint8_t** source, void* destination, int32_t samples,
                                int32_t deviceBits, bool stereoDestination, void* scratch);

// What FloatToAsio needs for its dither stage, given once before the driver starts: room for
// `capacity` integers (twice the longest block), and the run of the noise table. A block that
// does not fit is written with the noise dither instead.
struct AsioDitherScratch
{
    int32_t* integers = nullptr;
    int32_t capacity = 0;
};
// *destination advances past what was written. sourceStride 1 or 2 (one side of a stereo block).
int32_t FloatToAsio(int32_t type, uint8_t** destination, const float* floats, int32_t samples, int32_t sourceStride,
                    CPOWrDither* dither, AsioDitherScratch* scratch);
// Integers of 16, 24 (packed) or 32 bits into a driver buffer; *destination advances.
int32_t IntToAsio(int32_t type, uint8_t** destination, const void* integers, int32_t samples, int32_t sourceBits,
                  int32_t sourceStride);
} // namespace halmora
