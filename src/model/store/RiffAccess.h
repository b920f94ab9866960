// The one access to the chunks of RIFF and RF64 wave files: searching and walking chunks on a
// plain file handle with 64-bit positions (sizes above 4 GiB come from the "ds64" chunk), the
// small probes of wave files, the header of a new wave file with its 28-byte "JUNK" reserve,
// and the size update that turns that reserve into "ds64" (and back) when a file crosses the
// RF64 limit. The sample store, the format readers and writers and the file-type probe all
// read and write wave headers through here; the multimedia-layer form of the header walk is
// `DescendWaveChunks`.
//
// Every routine reports failure by its result and leaves the file position where the failing
// step left it. Walks are bounded (10,000 chunks for the search; callers bound their walks).
// Not for real-time threads (they read and seek).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>

struct SampleInfo;

// ---- chunk search and probes ------------------------------------------------------------------

// Finds chunk `id` in the "RIFF" or "RF64" form of `file`. On success the file position is at
// the chunk's first data byte, `outSize` receives its length (for "data" after a ds64 of 28
// bytes the 64-bit size, else its 32-bit length; for other chunks the length rounded up to
// even) and `outPos` that position.
// stopAtData: the search ends at the "data" chunk.
int32_t FindRiffChunk(HANDLE file, DWORD id, int64_t* outSize, int32_t stopAtData, int64_t* outPos);
// 1 when the first 12 bytes can be read and the form id is "RF64".
int32_t IsRf64File(const char* path);
// 1 when the file is a RIFF or RF64 WAVE file with a "JUNK", "junk" or "ds64" chunk of at
// least 28 bytes before its data, or (without one) a RIFF size that is negative as a signed
// 32-bit number, or (considerSize) a file longer than 2,147,483,647 bytes.
int32_t HasRf64Reserve(const char* path, int32_t considerSize);
// The channel count of the "fmt " chunk (0 without one of 16 bytes); outRate its sample rate.
int32_t ReadWaveChannelsAndRate(const char* path, int32_t* outRate);
// 1 when the first 16 bytes of "fmt " were read; outDataPos the data's first byte when found.
int32_t ReadFmtAndDataPos(const char* path, BYTE* outFmt16, int64_t* outDataPos);
// 1 when the file has both a "chna" and an "axml" chunk.
int32_t HasAdmChunks(const char* path);
// 0 while the setting "NoRF64" is on or when the path lies on a FAT file system, else 1.
int32_t IsRf64CapableVolume(const char* path);
// 1 for ".wav", ".bwf" and ".rf64", without regard to case.
int32_t IsBroadcastWaveExtension(const char* path);
int32_t FileExists(const char* path);
int32_t FileExistsW(const WCHAR* widePath);

// ---- positioning and writing ------------------------------------------------------------------

// 1 when the file pointer is at the absolute position.
int32_t SeekFile64(HANDLE file, int64_t position);
// The same for any move method (FILE_BEGIN, FILE_CURRENT, FILE_END); a mismatch is logged.
int32_t Rf64Seek(HANDLE file, int64_t position, DWORD moveMethod);
// Cuts or extends the file at the absolute position; 0 when that failed.
int32_t SetFileEnd(HANDLE file, int64_t position);
// The 8-byte chunk header at the current position; 1 when written whole.
int32_t WriteChunkHeader(HANDLE file, DWORD id, DWORD length);
// "LIST", length and type at the current position; 1 when written whole.
int32_t WriteListHeader(HANDLE file, DWORD type, DWORD length);
// The file's length, -1 when it cannot be read.
int64_t GetFileSize64(HANDLE file);
// The current position, -1 on error.
int64_t GetFilePosition64(HANDLE file);
// Reads exactly `count` bytes at `position`; false on a short read.
bool ReadAt64(HANDLE file, int64_t position, void* buffer, DWORD count);
// Writes exactly `count` bytes at `position`; false on a short write.
bool WriteAt64(HANDLE file, int64_t position, const void* buffer, DWORD count);

// ---- the chunk walker -------------------------------------------------------------------------

// Walks the chunks of one file (a caller's local; no allocation). Reading: Init, Attach (or
// OpenFile), then NextChunk / CloseChunk(0) until NextChunk fails or "data" is reached; Close.
// Writing at the current position: Init, Attach, seek, CreateChunk, write, CloseChunk(1).
// A LIST is entered by NextChunk; when its sub-chunks end, NextChunk fails and CloseChunk (or
// CloseList) leaves it.
struct RiffChunkWalker
{
    HANDLE file;
    BYTE isRf64;
    BYTE valid;      // the header was understood (RIFF, or RF64 with a readable ds64)
    BYTE chunkOpen;
    BYTE listOpen;
    BYTE chunkNew;   // the current chunk was created here: its size is written on close
    BYTE listNew;
    BYTE ownsHandle;
    DWORD chunkId;
    int64_t chunkSize;
    int64_t chunkStart; // position of the chunk header
    DWORD listType;
    int64_t listSize;
    int64_t listStart;
    int64_t ds64Pos;     // -1 none
    int64_t riffSize;    // -1 when the file gives none
    int64_t dataSize;    // from ds64; -1 none
    int64_t sampleCount; // from ds64; -1 none

    void Init();
    // 0 for an invalid handle or fewer than 12 header bytes; else 1 (valid says whether the
    // file can be walked).
    int32_t Attach(HANDLE h);
    int32_t OpenFile(const char* path);
    int32_t NextChunk();
    // NextChunk that leaves a list whose sub-chunks have ended and goes on behind it: a walk of
    // every chunk of the form, lists entered.
    int32_t NextChunkInForm();
    int32_t CloseChunk(int32_t finish);
    int32_t CloseList(int32_t finish);
    int32_t CreateChunk(DWORD id);
    int32_t CreateList(DWORD type);
    void Close();
};

// ---- the RF64 header --------------------------------------------------------------------------

// Writes "RIFF", size 0, "WAVE" and the 28-byte "JUNK" reserve at 0; the position ends at 48.
int32_t WriteWaveFileHeader(HANDLE file);
// The reserve at the current position of a multimedia-layer file.
int32_t WriteJunkPlaceholderMmio(HMMIO file);
// The 28-byte ds64 payload at the current position: RIFF size fileSize - 8, data size, sample
// count, table length 0.
int32_t WriteDs64Payload(HANDLE file, int64_t sampleCount, int64_t dataSize, int64_t fileSize);
// Brings form id, RIFF size, ds64 or JUNK and the data length in line with the sizes:
// fileSize <= 0 takes the file's length. Above the limit (2 GiB - 1, or 4 GiB - 1 with
// "RF64For4GB") the reserve becomes "ds64" and the form "RF64"; below it the file is RIFF
// again and the reserve "JUNK". A file without a reserve of 28 bytes stays RIFF with its
// 32-bit sizes held at 0xFFFFFFFF (logged once). The result of the data length write (non-zero
// on success); 0 without a data chunk.
int32_t UpdateRf64Header(HANDLE file, int64_t sampleCount, int64_t dataSize, int64_t fileSize);
// The size above which a file becomes RF64 (the setting's value unless overridden).
int64_t Rf64SizeLimit();
// Tests: a smaller limit, so that small files turn RF64; 0 puts the setting back.
void SetRf64SizeLimitOverride(int64_t limit);

// A writer's file with its sizes; AppendChunk hands the sizes to UpdateRf64Header.
struct ChunkAppender
{
    HANDLE file;
    int64_t sampleCount;
    int64_t dataSize;
};
// Appends a chunk at the end of the file (a pad byte first when the end is odd; the length
// field holds the padded length) and updates the header. 1 when everything was written.
int32_t AppendChunk(ChunkAppender* appender, DWORD id, const void* data, DWORD length);
// The header of a new plain-handle sample file (data at 80; 82 for floats, whose "fmt " has
// its 18-byte form), written from the sample's format through its plain handle; stores the
// data offset and the format block in the file record. Nothing without an open plain file.
void WriteRf64WaveHeader(SampleInfo* sample);

// ---- the multimedia-layer header walk ---------------------------------------------------------

// The chunks of a "WAVE" file opened through the multimedia layer: the form, "fmt " (at least
// 16 bytes; up to formatCapacity bytes of it read into `format`), an optional "fact" frame
// count and "data". Results of DescendWaveChunks; the position ends at the data.
enum WaveDescendResult : int32_t
{
    kWaveDescendOk = 0,
    kWaveDescendNoWave = 1,   // no RIFF "WAVE" form
    kWaveDescendNoFormat = 2, // no "fmt " chunk of at least 16 bytes
    kWaveDescendBadFormat = 3, // the format could not be read
    kWaveDescendNoData = 4,
};
struct WaveChunkRecords
{
    MMCKINFO riff;
    MMCKINFO format;
    MMCKINFO data;
    DWORD formatBytes;   // bytes of "fmt " read
    DWORD factFrames;    // the "fact" count when hasFact
    BOOL hasFact;
};
int32_t DescendWaveChunks(HMMIO file, WaveChunkRecords* records, void* format, DWORD formatCapacity);
