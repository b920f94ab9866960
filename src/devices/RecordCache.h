// The record cache: while a recording runs, the record engine hands every block meant for a take
// file to the cache, which queues it in memory; the cache thread (devices/DiskCache.h) writes
// the queue to the take files in large sector-aligned runs through the files' unbuffered
// handles, the unaligned edges through the sample store's file layer. On the way it computes the
// take's overview values, and for packed 24-bit takes it converts the recorded floats (4 queued
// bytes become 3 file bytes). At the end of a recording everything queued is written.
//
// A take stays a readable WAV file whatever happens to the program: after every write turn its
// RIFF (or RF64) sizes are brought up to the bytes really written, so a killed program leaves
// every take ending at its last turn. The disk keeps a reserve of 4 MiB for every recorded track:
// a block that would eat into it sets the recording's disk-full flag instead of being queued, so
// that what is queued can still be written and the takes end at the last recorded frame. A write
// that fails keeps the take's true length, keeps its bytes queued and sets the disk-full flag.
//
// Threads: AddToRecordCache where recorded blocks are processed (main thread or "Play" worker);
// write turns on the cache thread; FlushRecordCache on the main thread. The lists change under
// the list-access lock 4; a take is written under the record lock 6 (the recording engine's).
#pragma once

#include <cstdint>

struct ProjektInfo;
struct RecordUnit;
struct SampleInfo;

struct RecordCacheEntry
{
    RecordCacheEntry* rce_Succ;
    RecordCacheEntry* rce_Pred;
    SampleInfo* rce_Sample;
    int32_t rce_Len;
    int32_t rce_Flags; // 1: 24-bit material whose dithering is skipped; 2: a remainder of a write turn
    int64_t rce_Pos;   // byte position in the take's sample data, as queued
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};
constexpr int32_t RCE_F_NO_DITHER = 1;
constexpr int32_t RCE_F_REMAINDER = 2;

namespace halmora
{
class UnbufferedFile;

// Queues one recorded block of a take (bytePos: the side's file position). 1 when queued or
// written, 0 when the recording must end (the disk's reserve reached, no memory).
int32_t AddToRecordCache(RecordUnit* unit, SampleInfo* sample, const void* data, int32_t bytes, int64_t bytePos,
                         int32_t flag);
// Writes queued blocks of one take; with flush nothing stays queued for it. 1 when written.
int32_t WriteRecordCacheForSI(SampleInfo* sample, int32_t flush);
// One write turn of the cache thread: the take with the most bytes queued. The turn's result.
int32_t RecordCacheWriteStep(int32_t force);
// Writes everything queued (end of a recording, a released sample). Main thread.
void FlushRecordCache();
// A wave project's takes written out (before its cache is released).
void WriteRecordCacheOfWaveProject(ProjektInfo* project);
// The take's unbuffered handle for an aligned write of len bytes at data position pos (none
// for a write that reaches beyond the first part of a split file).
UnbufferedFile* GetRecordWriteHandle(SampleInfo* sample, int64_t pos, int64_t len);
// Forgets a take (its queued blocks are written first, if it still has any). Before the sample
// or its file goes away.
void ReleaseRecordTake(SampleInfo* sample);

// The state the displays and the record layer read.
int64_t GetRecordPending();
int32_t GetRecordCacheEntryCount();
int32_t GetRecordWriteErrors();
// Milliseconds spent writing since the last call (the record disk load).
int64_t TakeRecordWriteMilliseconds();
// Bytes of a take's data that lie in its file, and what its header says.
int64_t GetTakeBytesWritten(SampleInfo* sample);
// Queued bytes above which blocks are written at once instead of queued (512 MiB; a negative
// value restores it).
void SetRecordCacheDirectWriteThresholdForTesting(int64_t bytes);

// The list walk of the cache's content dump: every queued entry in order. Holds the list lock.
void VisitRecordCacheEntries(void (*visit)(RecordCacheEntry* entry, void* context), void* context);

} // namespace halmora
