// The entry points of the AIFF reading library `Tarnaif_x64_vc12`, loaded by name from the
// program's module folder: uncompressed AIFF and AIFC files of one or two channels, delivered
// as interleaved 32-bit floats. Plain C calls; one handle is used by one thread at a time.
#pragma once

#include <cstdint>

extern "C"
{
struct TarnaifFile; // opaque

// A handle for the file, or null when the library cannot read it. `flags` must be 0.
using AIFF_ReadOpenFn = TarnaifFile* (*)(const char* path, int32_t flags);
// The file's format: frames, channels, rate, bits per sample and the AIFC compression code
// (0 for AIFF). 1 on success.
using AIFF_GetAudioFormatFn = int32_t (*)(TarnaifFile* file, uint64_t* frames, int32_t* channels, double* rate,
                                          int32_t* bits, int32_t* compression);
// Moves to a frame; 1 on success.
using AIFF_SeekFn = int32_t (*)(TarnaifFile* file, uint64_t frame);
// Reads up to `count` float values (whole frames); the number read, 0 at the end, -1 on a
// read error.
using AIFF_ReadSamplesFloatFn = int32_t (*)(TarnaifFile* file, float* buffer, int32_t count);
using AIFF_CloseFileFn = void (*)(TarnaifFile* file);
}

namespace halmora::formats
{
constexpr const char* kTarnaifLibraryName = "Tarnaif_x64_vc12.so";
}
