// Sample records (SampleInfo) as the sample store keeps them: value formats, the block layout
// and its growth and shrinking, modified marks, use counts, and the release of a sample's data.
// A sample's data is cut into BlockEntry records of at most one page; a MEM_RAM sample owns
// the memory of its blocks, a file-backed sample's blocks are loaded into pages of the page
// pool. Making and deleting the whole record, with what a track holds besides its data, is the
// data model's (model/tracks/SampleLife.h).
//
// Threads: the block list changes under list-access lock 0, si_Users under lock 0.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct NewSample;
struct BlockEntry;
struct SiExtension;

// Bytes per value in memory (1, 2 or 4) and on file (1, 2, 3 or 4) for a bit resolution;
// above 32 bits (or negative) "Bad bit resolution" is reported and 0 returned.
int32_t BitsToValueSize(int32_t bits);
int32_t BitsToFileValueSize(int32_t bits);

// Gives a sample its memory blocks for `length` values; 1 on success, 0 on failure.
int32_t AllocSampleMem(SampleInfo* sample, int64_t length, int32_t bits, const char* name, DWORD flags);
// Appends file-backed blocks (no memory) for `count` values of `valueSize` bytes; 1 or 0.
int32_t AllocFileBlocks(SampleInfo* sample, int32_t valueSize, int64_t count);
// Creates the sample's file and block list; 1 or 0.
int32_t AllocSampleMemFile(ProjektInfo* projekt, SampleInfo* sample, int64_t length, int32_t bits, char* fileName,
                           DWORD flags, NewSample* request);
// Opens an existing file as the sample's data; 1 or 0.
int32_t OpenSampleMemFile(ProjektInfo* projekt, SampleInfo* sample, int64_t length, int32_t bits,
                          const char* fileName, DWORD flags, int32_t flag, NewSample* request);

// A sample whose data lives in memory blocks: MEM_RAM, and also a placeholder that is not
// file-backed (its blocks own memory though its kind does not say MEM_RAM).
bool IsSampleInMemory(const SampleInfo* sample);

// Value size, file value size, bit resolution and the value range of `bits` bits.
void SetSampleFormat(SampleInfo* sample, int32_t bits, int32_t valueSize);

// The block holding value `index`, or null at or beyond the length.
BlockEntry* FindBlockEntry(SampleInfo* sample, int64_t index);
BlockEntry* FindLastBlockEntry(SampleInfo* sample);

// Changes the length to newLength values (overview levels follow at 1/128); 1 or 0.
int32_t SetSampleSize(SampleInfo* sample, int64_t newLength, int32_t force, int32_t keepFileSize,
                      int32_t reserveWholePage);
int32_t SetSampleSizeAdd(SampleInfo* sample, int64_t target, int32_t keepFileSize, int32_t reserveWholePage);
int32_t SetSampleSizeSub(SampleInfo* sample, int64_t target, int32_t keepFileSize);

// Marks blocks lying inside [first, last] (value indices) as modified; MarkBlocksModified
// takes frame positions and applies them to every track of the project.
void MarkBlocksModified(ProjektInfo* projekt, int64_t first, int64_t last);
void MarkSampleBlocksModified(SampleInfo* sample, int64_t first, int64_t last);
// Clears the mark on every block that overlaps [first, last].
void ClearBlocksModified(SampleInfo* sample, int64_t first, int64_t last);

// Releases the sample's data only: block memory, file handles, file record, block list.
void FreeSampleData(SampleInfo* sample, ProjektInfo* projekt);
// Gives back one use of the sample (si_Users).
void UnLockSample(SampleInfo* sample);

// Reopening sample files with other access rights.
int32_t ReopenSampleFiles(ProjektInfo* projekt, int32_t access, int32_t keepState);
int32_t ReopenSampleFileAccess(SampleInfo* sample, int32_t access, int32_t keepState);
int32_t ReopenSampleFilesForEditing(ProjektInfo* projekt);
// The last-write time of the file named in the record (64-bit file time), 0 when missing.
int64_t GetSampleFileTime(const SiExtension* extension);

constexpr int32_t SAMPLE_RECORD_MEM_TYPE = 8;
constexpr int32_t SAMPLE_BLOCK_MEM_TYPE = 11;
