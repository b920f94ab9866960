// The file layer under every sample file, overview file and most side files: a thin layer
// over the multimedia file functions that adds existence tests, an optional 64 KiB buffer,
// a retry when a file is held, the read-only fallback for write-protected files, one report
// per failure, a count of open handles, file growth in steps, rename with a copy fallback and
// deletion into the trash.
// Paths are POSIX paths of at most 259 characters. Not for real-time threads; the growth
// loop of MySetFileSize and the reports belong to the main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>

// Open modes of MyOpen (multimedia open flags); MyOpen always adds deny-none (0x40).
constexpr LONG kMyOpenRead = 0;
constexpr LONG kMyOpenWrite = 1;
constexpr LONG kMyOpenReadWrite = 2;
constexpr LONG kMyOpenCreate = 0x1000;
constexpr LONG kMyOpenExist = 0x4000;

// Origins of MySeek.
constexpr int32_t kMySeekStart = 1;
constexpr int32_t kMySeekCurrent = 2;
constexpr int32_t kMySeekEnd = 3;

// Handles opened by MyOpen (existence tests excluded) and not yet closed by MyClose.
extern std::atomic<int32_t> g_MyOpenHandleCount;
// Set while a write error is shown; further short writes and short raw reads then answer
// -1 without a report, so reports never nest.
extern std::atomic<int32_t> g_MyWriteErrorShown;

// Opens a file; null on failure (reported when `report` is set). With kMyOpenExist a
// non-null result only says that the file exists. A file's permissions are never changed:
// with `noReadOnlyFallback` 0 a file the user may not write opens for reading instead (the
// caller cannot tell, so callers that must know pass 1 and open for reading themselves).
HMMIO MyOpen(const char* path, LONG openMode, LONG report, int noReadOnlyFallback);
// The bytes read; 0 for a null handle; negative on an error; -1 when a short read cannot be
// completed after emptying the buffer.
LONG MyRead(HMMIO handle, void* buffer, LONG count);
// What the multimedia read returns; -1 for a short read while a write error is shown.
LONG MyReadRaw(HMMIO handle, void* buffer, LONG count);
// The bytes written; -1 for a short write that is not reported; 0 for a null handle.
LONG MyWrite(HMMIO handle, const void* buffer, LONG count, const char* path, LONG report);
// Seeks from the start (1), the current position (2) or the end (3); the new position, 0
// for another origin or a null handle.
LONG MySeek(HMMIO handle, LONG offset, int32_t origin);
void MyClose(HMMIO handle);
// Gives the file a new size. The handle (when given) is closed and reopened read-write.
// The new size; the size the file really got when it differs; 0 when the file cannot be
// opened; -1 on failure.
int64_t MySetFileSize(HMMIO* handle, int64_t newSize, const char* path, LONG report);
// -1 when renamed (or nothing to do), 0 when it failed or the user declined.
int32_t MyRenameFile(const char* oldPath, const char* newPath, LONG report, int32_t force);
// Nonzero when the file was deleted (or moved to the trash).
int32_t DeleteFileChecked(const char* path, LONG report, int32_t toRecycleBin);
// Moves a file into the user's trash (freedesktop layout); 1 on success.
int32_t MoveToRecycleBin(const char* path, int32_t quiet);
// 0 and the attributes, or -1 (attributes 0) when the file does not exist.
int32_t GetFileAttributesChecked(const char* path, DWORD* attributes);
// 0 on success, -1 on failure.
int32_t SetFileAttributesChecked(const char* path, DWORD attributes);
// The size of a file plus, for a ".wav" file, its continuation files (.W01 ...).
int64_t GetSplitWaveLength(const char* path);
// The name of part `part` of a split wave: ".W%02ld", or ".W<n>0"/".W<n>1" for main files
// ending in ".WA0"/".WA1"; part 0 keeps the main extension.
void MakeSplitWaveName(const char* mainPath, int32_t part, char* nameOut, char* extensionOut);

// The split size of the audio data of one wave file.
constexpr int64_t kLargeWaveSplitSize = 0x7FFF0000;
int64_t LargeWave_SplitSize();

// ---- large waves: audio data continued in part files (.W01 ...) ----------------------------
// Positions are bytes of the audio data, without header. Callers that change files hold the
// PageAccess lock; LargeWave_SetLength and LargeWave_WriteHeaders take it themselves.
struct SampleInfo;
struct ProjektInfo;

// Sample flag of a wave whose data continues in part files.
constexpr DWORD SI_SPLIT_WAVE = 0x4000;
// The end of entry 0 of a plain-handle file (never split).
constexpr int64_t kPlainHandlePartEnd = 26671680000;

int32_t LargeWave_Init(SampleInfo* si, int64_t dataLength, int32_t create, int32_t setSize);
int32_t LargeWave_AddParts(SampleInfo* si, int64_t position, int32_t create, int32_t setSize);
// The handle of the part holding `position`, positioned there; null when none holds it.
HMMIO LargeWave_GetHandle(SampleInfo* si, int64_t position, int64_t* available, int32_t mayExtend,
                          char* nameOut, int64_t* fileOffsetOut);
int32_t LargeWave_FindPart(SampleInfo* si, int64_t* position, int64_t* count);
void LargeWave_CloseParts(SampleInfo* si);
int32_t LargeWave_SetLength(SampleInfo* si, int64_t newLength);
int32_t LargeWave_RenameParts(SampleInfo* si, const char* oldMainPath, const char* newMainPath);
int32_t LargeWave_WriteHeaders(SampleInfo* si, ProjektInfo* pi);
// Reads audio bytes of a file-backed sample wherever they lie, under the PageAccess lock (its
// handles are shared); bytes past the data size are cleared. The bytes read. Decoded samples (read by their format's reader) read as silence
// here. `streamingReader` is the disk cache's reader, or null.
int64_t ReadSampleFileData(SampleInfo* si, void* buffer, int64_t position, int64_t count, int32_t direct,
                           void* streamingReader);
