#include "platform/msg/RealtimePost.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/QueueInternal.h"
#include "platform/msg/WindowTable.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace halmora::msg::detail
{
// Single producer, single consumer. `head` is written by the producer only, `tail` by the
// consumer only (the target thread, under its queue lock), so a slot is never read while written.
struct RingImpl
{
    std::vector<MSG> cells; // capacity + 1: one slot stays free to tell full from empty
    alignas(64) std::atomic<size_t> head{0};
    alignas(64) std::atomic<size_t> tail{0};
    alignas(64) std::atomic<uint64_t> overflows{0};
    // Kept for the ring's life, so the producer may always wake it; `detached` tells that the
    // target thread has ended and reads no more.
    std::shared_ptr<ThreadQueue> target;
    bool detached = false; // under target->m

    size_t Next(size_t i) const { return i + 1 == cells.size() ? 0 : i + 1; }

    void DrainInto(std::deque<MSG>& posted)
    {
        size_t t = tail.load(std::memory_order_relaxed);
        const size_t h = head.load(std::memory_order_acquire);
        while (t != h)
        {
            // Windows destroyed since the post are dropped, as their queued messages would be.
            if (!cells[t].hwnd || IsWindow(cells[t].hwnd))
                posted.push_back(cells[t]);
            t = Next(t);
        }
        tail.store(t, std::memory_order_release);
    }
};

void MoveRingsToPosted(ThreadQueue& q)
{
    for (RingImpl* ring : q.rings)
        ring->DrainInto(q.posted);
}

void DetachRings(ThreadQueue& q)
{
    for (RingImpl* ring : q.rings)
        ring->detached = true;
    q.rings.clear();
}
} // namespace halmora::msg::detail

namespace halmora::msg
{
struct RealtimePostRing::Impl : detail::RingImpl
{
};

RealtimePostRing::RealtimePostRing(size_t capacity, DWORD targetThread)
{
    if (capacity == 0)
        return;
    if (targetThread == 0)
        targetThread = detail::OwnQueue().tid;
    auto q = detail::QueueOf(targetThread);
    if (!q)
        return;
    auto impl = std::make_unique<Impl>();
    impl->cells.resize(capacity + 1);
    impl->target = q;
    std::lock_guard lock(q->m);
    if (!q->alive)
        return;
    q->rings.push_back(impl.get());
    impl_ = std::move(impl);
}

RealtimePostRing::~RealtimePostRing()
{
    if (!impl_)
        return;
    auto q = impl_->target;
    if (!q)
        return;
    {
        std::lock_guard lock(q->m);
        if (impl_->detached)
            return; // the target thread ended first
        impl_->DrainInto(q->posted);
        std::erase(q->rings, static_cast<detail::RingImpl*>(impl_.get()));
    }
    detail::Wake(*q);
}

size_t RealtimePostRing::Capacity() const { return impl_ ? impl_->cells.size() - 1 : 0; }

BOOL RealtimePostRing::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!impl_)
        return FALSE;
    Impl& r = *impl_;
    const size_t h = r.head.load(std::memory_order_relaxed);
    const size_t next = r.Next(h);
    if (next == r.tail.load(std::memory_order_acquire))
    {
        r.overflows.fetch_add(1, std::memory_order_relaxed);
        return FALSE;
    }
    r.cells[h] = MSG{hwnd, msg, wParam, lParam, detail::NowTicks(), {0, 0}};
    r.head.store(next, std::memory_order_release);
    detail::Wake(*r.target);
    return TRUE;
}

uint64_t RealtimePostRing::Overflows() const
{
    return impl_ ? impl_->overflows.load(std::memory_order_relaxed) : 0;
}
} // namespace halmora::msg
