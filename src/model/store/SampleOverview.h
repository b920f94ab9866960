// Overview levels: level 1 of a channel (its linked sample) holds one peak, or one
// maximum/minimum pair, per 128 values (per 128 frames of stereo audio) and follows the audio
// block by block as pointers with derived-data access leave blocks, and as buffers of audio
// are handed over by bouncing, the disk cache, import and the file encoders. Runs on the
// thread that moves the audio pointer (inside its block change).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct SampleInfo;
struct VPointer;

constexpr int32_t kOverviewBucket = 128;

// 1, or 0 after an alignment report. With keep the level's writing pointer stays chained to
// the audio pointer for the next call.
int32_t BuildSubSampleForPage(VPointer* vp, int32_t keep);
int32_t BuildSubSampleForData(SampleInfo* si, int64_t start, int64_t count, const void* data);

void WriteBytePeaks(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep);
void WriteShortPeaks(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep);
void WriteFloatPeaks(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep);
void WriteBytePeaksStereo(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data,
                          int32_t keep);
void WriteShortPeaksStereo(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data,
                           int32_t keep);
void WriteFloatPeaksStereo(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data,
                           int32_t keep);

// The level-1 entries of one block, gathered while an edit writes the block's values, so that
// the block change need not read the whole block once more. Begin on the block a writing
// pointer with derived access stands on; Add every value of the block exactly once (runs of
// any length, in any order, as the values now stand: before a move that may overwrite its own
// source, from the source); Finish writes what the block change would have written and lets
// that change pass over the block. Begin answers false where the block change must do it
// itself (no level, no derived access, a block that does not hold whole buckets). A block left
// unfinished (an edit broken off) is summarised by the block change as before.
class BlockOverview
{
public:
    bool Begin(VPointer* vp);
    bool Active() const { return vp_ != nullptr; }
    // `count` values from value `offset` of the block.
    void Add(int64_t offset, const void* values, int64_t count);
    void Finish();

private:
    template <typename T, int Channels>
    void Reset();
    template <typename T, int Channels>
    void Fold(int64_t offset, const T* values, int64_t count);

    VPointer* vp_ = nullptr;
    int64_t first_ = 0;   // the block's first value / 128
    int64_t values_ = 0;  // values in the block
    int64_t buckets_ = 0;
    int32_t valueSize_ = 0;
    int32_t channels_ = 1;
    // Per bucket and channel, in the values' own type; a full block has 2048 bytes of each.
    alignas(16) unsigned char maxima_[2048];
    alignas(16) unsigned char minima_[2048];
};

// Zeroed memory for a gathering (RangeOverview); large blocks of it come in huge pages where
// the system has them, so that first use does not fault once per small page.
class OverviewMemory
{
public:
    OverviewMemory() = default;
    OverviewMemory(const OverviewMemory&) = delete;
    OverviewMemory& operator=(const OverviewMemory&) = delete;
    ~OverviewMemory() { Release(); }
    bool Allocate(size_t bytes);
    void Release();
    unsigned char* data() const { return data_; }
    bool empty() const { return data_ == nullptr; }

private:
    unsigned char* data_ = nullptr;
    void* mapping_ = nullptr; // the whole mapping, when mapped
    size_t mapped_ = 0;
};

// The level-1 entries of a stretch of a memory sample's values, gathered from the values
// themselves by the thread that moves them, without touching the sample store: an edit split
// over two threads gives each thread its own RangeOverview over its own part. Begin and Write
// belong to the main thread; Add, Exchange and Finish to the one thread that owns the object
// between.
class RangeOverview
{
public:
    // For the values [from, to) of `audio`. False where it has no level or a form this does
    // not gather (then the entries are made from the block's values as the block change does).
    bool Begin(const SampleInfo* audio, int64_t from, int64_t to);
    bool Active() const { return active_; }
    // `count` values from value `position` of the sample (inside [from, to)), as they now
    // stand; every value of [from, to) once.
    void Add(int64_t position, const void* values, int64_t count);
    // Exchanges `count` values of `valueSize` bytes of `a` (from value `firstPosition` of the
    // first gathering's sample) and `b` (from `secondPosition` of the second's; the spans do not
    // overlap) and adds to each gathering the values its sample now holds. A span that starts
    // on a whole vector is summarised in the same pass, so that it is not read a second time.
    static void Exchange(RangeOverview& first, int64_t firstPosition, void* a, RangeOverview& second,
                         int64_t secondPosition, void* b, int64_t count, int32_t valueSize);
    // After the last Add: the extremes become level entries.
    void Finish();
    // True when [start, end) lies inside [from, to) and on whole buckets, and Finish ran: once
    // every value of [from, to) was added, its entries can be written from here.
    bool Covers(int64_t start, int64_t end) const;
    // Writes the entries of the values [start, end) (see Covers) into the level, as the block
    // change of each block there would.
    void Write(SampleInfo* audio, int64_t start, int64_t end) const;

private:
    void Prepare();
    // True when `count` values from `position` may be added (the extremes are there).
    bool Takes(int64_t position, int64_t count);

    bool active_ = false;
    bool finished_ = false;
    bool pairs_ = false;
    bool floatToShort_ = false;
    float cap_ = 0.0f;
    int64_t from_ = 0;
    int64_t to_ = 0;
    int64_t firstBucket_ = 0; // the bucket of value `from`
    int64_t buckets_ = 0;
    int32_t valueSize_ = 0;
    int32_t levelSize_ = 0;
    int32_t channels_ = 1;
    // Per bucket and channel, in the values' own type, from the bucket of `from` on; then the
    // entries in the level's type.
    OverviewMemory maxima_;
    OverviewMemory minima_;
    OverviewMemory entries_;
};

// Level 2 (level 1's linked sample) from level 1: per 128 level-1 entries (a peak, a
// maximum/minimum pair, or their stereo forms) one entry of the same form, maxima and peaks
// taking the largest value and minima the smallest. The audio values first..last (both 0:
// the whole sample) name the range that changed; the level-2 entries that cover it are
// rebuilt. 1 when written, 0 without a second level or when its pointers cannot be made.
int32_t BuildSecondOverviewLevel(SampleInfo* audio, int64_t first, int64_t last);

// Tests: false keeps the summaries on 16-byte vectors on processors that have wider ones.
void AllowWideOverviewVectorsForTesting(bool allow);

// The bucket peak; the extremes start at 0 (maximum >= 0 >= minimum). A minimum of -128
// counts as -127 for the 8-bit peak.
int32_t PeakOfBytes(const int8_t* data, int64_t count, int32_t* maximum, int32_t* minimum);
float PeakOfFloats(const float* data, int64_t count, float* maximum, float* minimum);
