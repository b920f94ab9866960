// The bounded queue of the posting ring and the change channel, for several writers and
// readers: a writer claims a position by advancing the write index with a compare-exchange,
// fills the entry and publishes it through the entry's sequence number; a reader does the same
// on the read side. Nobody waits for anybody and nothing is allocated, so a real-time thread
// may write. The slots are the caller's (static or allocated once); slot i starts with
// sequence i.
//
// Threads: any.
#pragma once

#include <atomic>
#include <cstdint>

namespace halmora::model
{
template <typename Payload>
struct RingSlot
{
    std::atomic<uint64_t> sequence;
    Payload payload;
};

template <typename Payload>
struct RingIndices
{
    alignas(64) std::atomic<uint64_t> writeIndex{0};
    alignas(64) std::atomic<uint64_t> readIndex{0};
};

// False when the ring is full.
template <typename Payload>
bool RingPush(RingIndices<Payload>& ring, RingSlot<Payload>* slots, uint64_t count, const Payload& payload)
{
    uint64_t position = ring.writeIndex.load(std::memory_order_relaxed);
    for (;;)
    {
        RingSlot<Payload>& slot = slots[position % count];
        const uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<int64_t>(sequence - position);
        if (difference == 0)
        {
            if (ring.writeIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                slot.payload = payload;
                slot.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
            return false;
        else
            position = ring.writeIndex.load(std::memory_order_relaxed);
    }
}

// False when the ring is empty.
template <typename Payload>
bool RingPop(RingIndices<Payload>& ring, RingSlot<Payload>* slots, uint64_t count, Payload& out)
{
    uint64_t position = ring.readIndex.load(std::memory_order_relaxed);
    for (;;)
    {
        RingSlot<Payload>& slot = slots[position % count];
        const uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<int64_t>(sequence - (position + 1));
        if (difference == 0)
        {
            if (ring.readIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                out = slot.payload;
                slot.sequence.store(position + count, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
            return false;
        else
            position = ring.readIndex.load(std::memory_order_relaxed);
    }
}

// Entries written and not yet read.
template <typename Payload>
uint64_t RingPending(const RingIndices<Payload>& ring)
{
    const uint64_t written = ring.writeIndex.load(std::memory_order_acquire);
    const uint64_t read = ring.readIndex.load(std::memory_order_acquire);
    return written > read ? written - read : 0;
}
} // namespace halmora::model
