// A bounded queue of any number of writers and readers that never blocks and never allocates
// after its construction: a full queue refuses, an empty one answers false. Each slot carries a
// turn counter, so a writer and a reader meet on a slot only in turn (no lock, no lost entry).
// Used where device threads hand work on: the wave-in worker's queue of finished device buffers
// and the pools of spare overflow nodes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace halmora
{
template <typename T> class BoundedQueue
{
public:
    // Capacity rounded up to a power of two (at least 2). Any thread, before use.
    explicit BoundedQueue(size_t capacity)
    {
        size_t c = 2;
        while (c < capacity)
            c <<= 1;
        mask_ = c - 1;
        slots_ = std::make_unique<Slot[]>(c);
        for (size_t i = 0; i < c; ++i)
            slots_[i].turn.store(i, std::memory_order_relaxed);
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    size_t Capacity() const { return mask_ + 1; }

    bool Push(const T& value)
    {
        size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& slot = slots_[pos & mask_];
            const size_t turn = slot.turn.load(std::memory_order_acquire);
            const intptr_t diff = static_cast<intptr_t>(turn) - static_cast<intptr_t>(pos);
            if (diff == 0)
            {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                {
                    slot.value = value;
                    slot.turn.store(pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
                return false;
            else
                pos = tail_.load(std::memory_order_relaxed);
        }
    }

    bool Pop(T* value)
    {
        size_t pos = head_.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& slot = slots_[pos & mask_];
            const size_t turn = slot.turn.load(std::memory_order_acquire);
            const intptr_t diff = static_cast<intptr_t>(turn) - static_cast<intptr_t>(pos + 1);
            if (diff == 0)
            {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                {
                    *value = slot.value;
                    slot.turn.store(pos + mask_ + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
                return false;
            else
                pos = head_.load(std::memory_order_relaxed);
        }
    }

    // Entries now (a moment's view while others push and pop).
    size_t Size() const
    {
        const size_t t = tail_.load(std::memory_order_acquire);
        const size_t h = head_.load(std::memory_order_acquire);
        return t >= h ? t - h : 0;
    }

private:
    struct Slot
    {
        std::atomic<size_t> turn{0};
        T value{};
    };
    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0;
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};
} // namespace halmora
