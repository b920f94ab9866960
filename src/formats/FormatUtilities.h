// Small services of the format layer: the frame index table of MP3 and MPEG sample files kept in
// a wave project's file ("mp3t"), peak entries of stereo blocks, writing a bounce block through a
// writer that splits into several files, the text scanners of CUE sheets and file-name fields,
// the folder histories of the file dialogs, and file sizes. Main thread unless stated.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
class VideoExport;
class CacheWriter;
namespace halmora
{
struct FileDither;
}

// ---- the frame index cache ----------------------------------------------------------------------
constexpr DWORD kFrameIndexHeaderBytes = 32;
// 1 when there was nothing to write or the chunk was written; 0 when it could not be.
int32_t WriteFrameIndexChunk(ProjektInfo* projekt, HMMIO projectFile, const char* path);
bool HasFrameIndexTable(ProjektInfo* projekt);
// From the "mp3t" chunk at the file's position: the first track's reader attached with the
// stored table when the sample file is the one it was made for (same size and last-write time,
// table ascending and inside the file), else indexed afresh. 1 when attached (or attached
// already), 0 otherwise.
int32_t ReloadTrackReaderFromProject(ProjektInfo* projekt, HMMIO projectFile, int64_t length, const char* path);

// ---- peaks ----------------------------------------------------------------------------------------
// One channel of an interleaved stereo block (stride 2): 32767 when the minimum is -32768, else
// the larger of maximum and negated minimum.
int32_t GetPeak16(const int16_t* samples, int32_t frames, int16_t* maximum, int16_t* minimum);
float GetPeakFloat(const float* samples, int32_t frames, float* maximum, float* minimum);
// One entry (left max, left min, right max, right min) per 256 values; the bytes written.
int32_t BuildPeaks16(const int16_t* samples, void* entries, int32_t values);
int32_t BuildPeaksFloat(const float* samples, void* entries, int32_t values);

// ---- bounce blocks ----------------------------------------------------------------------------------
// Writes a block of float samples (bytePosition and byteCount in bytes of `blockAlign`-byte
// frames) through the writer; a split entry of the writer's list that falls inside the block
// closes the file there and opens the next. Kind 8 (the DVD stream writer): big-endian 24-bit
// with flag bit 1. 1 on success.
int32_t WriteBlockWithSplits(VideoExport* writer, int32_t kind, uint32_t flags, int32_t blockAlign, const float* samples,
                             int64_t bytePosition, int64_t byteCount, BYTE* conversion, halmora::FileDither* dither, CacheWriter* cache);

// ---- text scanners ----------------------------------------------------------------------------------
// `capacity` bytes of destination, terminator included.
void ReadCueWord(const char** cursor, char* destination, const char* end, size_t capacity, bool stopAtBlank);
void ReadCueQuoted(const char** cursor, char* destination, const char* end, size_t capacity);
void SkipCueLine(const char** cursor, const char* end);
// The index where the token ended, or -1.
int32_t ExtractFileNameToken(const char* text, int32_t start, char* destination, size_t capacity);

// ---- folder histories ----------------------------------------------------------------------------------
void AddRecentFolder(const char* path);
const std::vector<std::string>& RecentFolders();
void AddLastFolder(const char* folder);
const std::vector<std::string>& LastFolders();

// ---- sizes ------------------------------------------------------------------------------------------
int64_t GetFileSizeByName(const char* path);
int64_t GetFileSizeByHandle(HANDLE file);
