#include "playback/LevelEvents.h"

#include "playback/LevelKernels.h"

#include <new>

namespace halmora
{
LevelEventRing::LevelEventRing(int32_t capacity)
    : events_(new (std::nothrow) LevelEvent[capacity > 0 ? capacity : 1]),
      capacity_(events_ ? (capacity > 0 ? capacity : 1) : 0)
{
}

bool LevelEventRing::Push(const LevelEvent& event)
{
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (capacity_ == 0 || tail - head_.load(std::memory_order_acquire) >= static_cast<uint32_t>(capacity_))
        return false;
    events_[tail % static_cast<uint32_t>(capacity_)] = event;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool LevelEventRing::Pop(LevelEvent* event)
{
    const uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire) || !event)
        return false;
    *event = events_[head % static_cast<uint32_t>(capacity_)];
    head_.store(head + 1, std::memory_order_release);
    return true;
}

MainLevelEventList::MainLevelEventList(int32_t capacity)
    : events_(new (std::nothrow) LevelEvent[capacity > 0 ? capacity : 1]),
      capacity_(events_ ? (capacity > 0 ? capacity : 1) : 0)
{
}

void MainLevelEventList::Push(const LevelEvent& event)
{
    if (capacity_ == 0)
        return;
    while (lock_.test_and_set(std::memory_order_acquire))
    {
    }
    if (count_ == capacity_)
    {
        // Full: the oldest event goes back to the pool.
        head_ = (head_ + 1) % capacity_;
        --count_;
        ++dropped_;
    }
    events_[(head_ + count_) % capacity_] = event;
    ++count_;
    lock_.clear(std::memory_order_release);
}

bool MainLevelEventList::Pop(LevelEvent* event)
{
    if (!event)
        return false;
    while (lock_.test_and_set(std::memory_order_acquire))
    {
    }
    const bool any = count_ > 0;
    if (any)
    {
        *event = events_[head_];
        head_ = (head_ + 1) % capacity_;
        --count_;
    }
    lock_.clear(std::memory_order_release);
    return any;
}

bool QueueLevelEvent(const LevelEventLists& lists, int32_t slot, const LevelEvent& event)
{
    // Slot 0 (no render slot) has its own locked list: sharing the play thread's list would have
    // two producers on a list that only one of them locks.
    if (slot <= 0)
    {
        if (!lists.main)
            return false;
        lists.main->Push(event);
        return true;
    }
    const int32_t i = slot - 1;
    if (!lists.rings || i >= lists.ringCount || !lists.rings[i])
        return false;
    return lists.rings[i]->Push(event);
}

int32_t LevelChunkFrames(int32_t n)
{
    if (n < 100)
        return n;
    if (n >= 1600)
        return n / 16;
    return n / (n / 100);
}

int32_t MeasureAndQueueLevels(const LevelMeasure& m, const float* buffer, int32_t offset, int32_t frames,
                              float* leftPeak, float* rightPeak)
{
    if (m.bouncing || !buffer || frames < 1 || !leftPeak || !rightPeak)
        return 0;
    // The marks belong to track ids: the ids of outputs are complements, negative numbers
    // whose high bits are all set, and meter both sides.
    const bool single = m.meterId >= 0 && (m.meterId & kSingleChannelMeterBits) != 0;
    const int32_t c = single ? 1 : 2;
    const int32_t f = LevelChunkFrames(frames);
    int64_t p = m.clockPosition - m.positionOffset;
    int32_t maxOffset = 0;
    for (int32_t at = 0; at < frames; at += f)
    {
        const int32_t n = at + f <= frames ? f : frames - at;
        const float* chunk = buffer + static_cast<int64_t>(offset + at) * c;
        float l = 0.0f, r = 0.0f;
        if (single)
        {
            PeakMonoFloat(chunk, n, &l);
            r = l;
        }
        else
            PeakStereoFloat(chunk, n, &l, &r);
        if (l > *leftPeak)
        {
            *leftPeak = l;
            maxOffset = at;
        }
        if (r > *rightPeak)
        {
            *rightPeak = r;
            maxOffset = at;
        }
        if (m.playFactor != 0.0f)
        {
            if (p > kLevelMarkerPosition)
            {
                const int64_t step = static_cast<int64_t>(static_cast<float>(f) / m.playFactor);
                p += step < 0 ? -step : step;
            }
            if (m.queue)
                m.queue->Push(LevelEvent{p, m.meterId, static_cast<int32_t>(l), static_cast<int32_t>(r)});
        }
    }
    return maxOffset;
}
} // namespace halmora
