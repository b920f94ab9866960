// Moving sample values between and within the paged memories of tracks: the last step of every
// range edit of a wave project. Positions and counts are in values (a frame position times the
// track's interleaved channel count). Same-format copies move whole page runs; copies between
// formats go value by value through the 16-bit scale (8-bit x 256, float x 32768), clipping and
// truncating toward zero on the way back. Each shows the status-bar progress and, when asked to,
// stops at an Escape press: it then clears the program's not-cancelled flag
// (GetSampleCancelState().continueFlag) and leaves the destination partly written.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct SampleInfo;

namespace halmora::model
{
// Copies forwards (use it for moves to lower positions inside one sample). The count is cut to
// what both samples hold. 1 done, 0 cancelled or a pointer could not be made.
int32_t CopySampleData(SampleInfo* source, SampleInfo* destination, int64_t sourcePosition,
                       int64_t destinationPosition, int64_t count, int32_t progressTextId, int32_t cancellable);
// Copies all values of a channel into another of the same length and channel count (the channel
// conversions, a track's contents); 1, or 0 when they differ or the copy failed.
int32_t CopyWholeSampleData(SampleInfo* source, SampleInfo* destination);
// Copies from the end backwards (moves to higher positions inside one sample, opening a gap).
// Both samples have one format. 1 done, 0 cancelled or a pointer could not be made.
int32_t MoveSampleDataBackward(SampleInfo* source, SampleInfo* destination, int64_t sourcePosition,
                               int64_t destinationPosition, int64_t count, int32_t progressTextId,
                               int32_t cancellable);
// Zeroes `count` values from `position`. channelSelect non-zero on an interleaved stereo track
// zeroes one value of each pair: bit 0 set the second, else the first.
void WriteSilence(SampleInfo* track, int64_t position, int64_t count, int32_t trackIndex, int32_t trackCount,
                  int32_t channelSelect);
// Adds the source's values into the destination (16-bit scale), clipping integer formats.
// 1 done, 0 cancelled or no pointer.
int32_t MixSampleData(SampleInfo* source, SampleInfo* destination, int64_t sourcePosition,
                      int64_t destinationPosition, int64_t count, int32_t progressTextId, int32_t cancellable);
// Exchanges `count` values of two samples of one width (1, 2 or 4 bytes; other widths exchange
// nothing). 1 done, 0 no pointer. Long exchanges of two memory samples are split over the
// calling thread and one worker, joined before the return; an exchange is never cancelled.
int32_t SwapSampleData(SampleInfo* first, SampleInfo* second, int64_t firstPosition, int64_t secondPosition,
                       int64_t count);

// Tests: the smallest exchange, in bytes, that is split over two threads (0: the default).
void SetSplitExchangeThresholdForTesting(int64_t bytes);

// The progress text of a text id of these operations ("" for an unknown id).
const char* EditProgressText(int32_t textId);
// True when Escape is down: waits for its release, clears the not-cancelled flag and answers true.
bool EditEscapeCancels();
// The not-cancelled flag: 1 while the running operation may go on.
bool EditNotCancelled();
void SetEditNotCancelled(bool goOn);
} // namespace halmora::model
