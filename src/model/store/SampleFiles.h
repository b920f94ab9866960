// The file side of the sample records: the steps of growing, shrinking and releasing a
// file-backed sample that work on its pages and its file. Used by the sample records.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct BlockEntry;

// Before the last block of a file-backed sample grows: writes back and detaches the page that
// holds it. 0 when a modified page could not be written.
int32_t DetachGrowingBlockPage(SampleInfo* sample, BlockEntry* block);
// A block cut off the end of a file-backed sample: its page is never written back.
void DropRemovedBlockPage(SampleInfo* sample, BlockEntry* block);
// A file-backed block about to be shortened to end at value `newEnd`: the page that holds it
// follows. Called before the block changes, while the page can still be found by its range.
void ShortenBlockPage(SampleInfo* sample, BlockEntry* block, int64_t newEnd);
// Brings the sample's file to `target` values (previousBytes: the data size before); 1 or 0.
// dropSavedTime: the file's saved last-write time is dropped (shrinking).
int32_t ResizeSampleFile(SampleInfo* sample, int64_t target, int64_t previousBytes, bool dropSavedTime);
// Finishes, closes and frees the file record of a file-backed sample.
void ReleaseSampleFile(SampleInfo* sample, ProjektInfo* projekt);
// Writes back (and with finish, completes the file of) a sample's modified pages, then frees them.
void FlushSamplePages(ProjektInfo* projekt, SampleInfo* sample);

// The layout of a wave file as its header states it ("RIFF" or "RF64" with its "ds64" sizes).
struct WaveFileLayout
{
    uint16_t wl_FormatTag = 0;  // 1 integer PCM, 3 float (an extensible file gives its sub-format)
    int32_t wl_Channels = 0;
    int32_t wl_Bits = 0;        // bits of one stored value
    int32_t wl_SampleRate = 0;
    int32_t wl_BlockAlign = 0;  // bytes of one frame
    int64_t wl_DataOffset = 0;  // where the "data" chunk's values begin
    int64_t wl_DataBytes = 0;   // bytes of whole frames, at most what the file holds
    bool wl_Rf64 = false;
};
// Reads the header of a wave file; false when it is no wave file of integer or float values
// with a "fmt " and a "data" chunk.
bool ReadWaveFileLayout(const char* path, WaveFileLayout* layout);
// True when the sample store reads the values in place: 16-bit integers or 32-bit floats, one
// or two channels.
bool IsWaveLayoutPageable(const WaveFileLayout& layout);
