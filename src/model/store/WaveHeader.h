// The wave header of sample files: the header of a new file, bringing it up to date when
// the sample changed (sizes, format, RF64 form of large plain-handle files), the chunks kept
// from the loaded file, and tests of wave formats. Callers of SaveWaveHeader must not hold
// a pointer's page while it runs. Not for real-time threads.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct SampleInfo;
struct ProjektInfo;
struct SampleFormatBlock;

// Kind masks of PurgeKeptChunks ("JUNK" and zero ids always go).
constexpr DWORD KEPT_BROADCAST = 0x1;
constexpr DWORD KEPT_LEVELS = 0x2;
constexpr DWORD KEPT_MARKERS = 0x4;
constexpr DWORD KEPT_XML = 0x8;

// Draw-lock flag of a project closed by the user: markers and kept chunks are written
// behind the audio and the file is cut behind them.
constexpr DWORD PI_DL_WRITE_CHUNKS = 0x4000;
// Sample flag that makes SaveWaveHeader leave the file alone.
constexpr DWORD SI_NO_HEADER_SAVE = 0x80000;
// Processing flag of a broadcast wave.
constexpr DWORD SIP_BROADCAST = 0x1;

// Data offset of a plain-handle (large) wave file of PCM values as this layer creates it:
// "RIFF", a 28-byte "JUNK" reserve that becomes "ds64", "fmt " and "data". A float file's
// "fmt " chunk has the 18-byte form (with its extension size), which puts the data 2 bytes
// later.
constexpr LONG kLargeWaveDataOffset = 80;

// Writes the header of a new, empty file at the current position: the multimedia layout
// (data offset 44, 46 for floats) through `file`, or for a plain-handle sample the large
// layout (data offset 80, 82 for floats) through its plain handle. Decoded samples are skipped.
void WriteNewWaveHeader(SampleInfo* si, HMMIO file, const char* path);
// Brings the header of the sample's file up to date. 1 when done or nothing to do, 0 when
// the file could not be brought up to date (also for chunk records that do not describe the
// file). `dataLength` -1: the sample's length.
int32_t SaveWaveHeader(SampleInfo* si, ProjektInfo* pi, int64_t dataLength, int32_t part);
void PurgeKeptChunks(SampleInfo* si, DWORD kindMask);
// 1 when the file begins with "RIFF"; the position is 0 afterwards.
int32_t IsRiffFile(HMMIO file);
BOOL IsFloatWaveFormat(const WAVEFORMATEX* format);
BOOL IsFloatWaveFormatChecked(const WAVEFORMATEX* format);
// 1 when the file's "fmt " chunk can be read and its tag is 1, 3 or 0xFFFE.
int32_t IsUncompressedWaveFile(const char* path);
// The 16-byte format block that describes the sample's values in its file.
SampleFormatBlock WaveFormatOfSample(const SampleInfo* si);
