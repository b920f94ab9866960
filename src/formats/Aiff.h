// AIFF helpers the readers and writers share: the 80-bit extended numbers of the sample rate,
// the byte order of sample buffers, and the header check of plain AIFF files.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct CheckedFileFormat;

double ExtendedToDouble(const BYTE* bytes);
void DoubleToExtended(double value, BYTE* bytes);
// Reverses the byte order of `count` samples of `width` bytes in place; 0 (nothing done)
// unless bytes = count x width.
int32_t SwapSampleBytes(void* buffer, int32_t bytes, int32_t count, int32_t width);
// With the file at a chunk id of the form: the (even) size of the first chunk `id` and the
// file at its data, or 0. Bounded by the form size.
int32_t FindAiffChunk(HMMIO file, DWORD id, int64_t formSize);
// 43 with the record filled and the file at the first sample when the file (positioned at 0)
// is a plain AIFF file ("AIFC" is left to the reader), else 0.
int32_t CheckAiffHeader(HMMIO file, CheckedFileFormat* record);
