// Level events: peaks of track, channel and output blocks measured by the render threads and
// queued with the engine clock position at which the audio will be heard; the displays drain
// the queues in step with playback. Each render thread slot owns its queue (one producer).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace halmora
{
struct LevelEvent
{
    int64_t position = 0;
    int32_t meterId = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// Positions at or below this are marker values of the consumer and are never advanced.
constexpr int64_t kLevelMarkerPosition = -1000000;
// The peak value that marks a clip.
constexpr int32_t kClipPeak = 33000;
// Track meter ids (0 and above) with any of these bits are single-channel meters of extra
// channels; output meter ids (the complement of the output number) are stereo.
constexpr int32_t kSingleChannelMeterBits = 0x3F000000;

// A bounded queue of one producer (a render thread) and one consumer (the display). Push
// reports "full" instead of blocking or allocating.
class LevelEventRing
{
public:
    explicit LevelEventRing(int32_t capacity); // set-up thread (allocates)
    bool Push(const LevelEvent& event);        // producer
    bool Pop(LevelEvent* event);               // consumer

private:
    std::unique_ptr<LevelEvent[]> events_;
    int32_t capacity_;
    std::atomic<uint32_t> head_{0}, tail_{0};
};

// The level list of threads without a render slot (the main thread and helpers): several
// producers, so it is locked; it keeps at most `capacity` events and drops the oldest when full.
// Never used by a render thread.
class MainLevelEventList
{
public:
    explicit MainLevelEventList(int32_t capacity = 15000); // allocates
    void Push(const LevelEvent& event);
    bool Pop(LevelEvent* event);
    int32_t Dropped() const { return dropped_; }

private:
    std::unique_ptr<LevelEvent[]> events_;
    int32_t capacity_;
    int32_t head_ = 0, count_ = 0, dropped_ = 0;
    std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
};

// The level lists of a project: one ring per render thread slot (slot s >= 1 owns ring s - 1)
// and the locked main list for slot 0.
struct LevelEventLists
{
    LevelEventRing* const* rings = nullptr;
    int32_t ringCount = 0;
    MainLevelEventList* main = nullptr;
};
// Appends an event to the list of the calling thread's slot. False when there is no list for
// the slot or its ring is full (render threads never wait for the consumer).
bool QueueLevelEvent(const LevelEventLists& lists, int32_t slot, const LevelEvent& event);

// Chunk length of the measurement of an n-frame block: n below 100, n / 16 from 1600 on,
// else n / (n / 100).
int32_t LevelChunkFrames(int32_t frames);

struct LevelMeasure
{
    LevelEventRing* queue = nullptr; // may be null: peaks only
    int64_t clockPosition = 0;       // the unit's engine clock position
    int64_t positionOffset = 0;      // subtracted from the stamp (minus the display delay)
    float playFactor = 1.0f;
    bool bouncing = false;
    int32_t meterId = 0;
};

// Measures a float block (stereo, or mono for a single-channel meter id) in chunks, raises the
// peak slots (16-bit scale) to the block maxima and queues one event per chunk. Returns the
// chunk offset of the last maximum; nothing while bouncing.
int32_t MeasureAndQueueLevels(const LevelMeasure& measure, const float* buffer, int32_t offset,
                              int32_t frames, float* leftPeak, float* rightPeak);
} // namespace halmora
