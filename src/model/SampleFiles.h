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
