// Posting window messages from real-time threads (device callbacks, render workers).
//
// PostMessage takes the target queue's lock and may allocate, so a real-time thread posts
// through a ring instead: a fixed number of slots, written by one producer thread, read by the
// target thread whenever it looks at its queue. Posting never blocks and never allocates; a
// full ring refuses the message and counts it.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace halmora::msg
{
class RealtimePostRing
{
public:
    // Set-up thread. A ring of `capacity` messages for the queue of `targetThread` (0: the calling
    // thread). The target thread must have a queue already (it has once it used any queue call).
    explicit RealtimePostRing(size_t capacity, DWORD targetThread = 0);
    // Set-up thread, after the producer has stopped. Messages still in the ring are handed to the
    // target queue, so none is lost.
    ~RealtimePostRing();
    RealtimePostRing(const RealtimePostRing&) = delete;
    RealtimePostRing& operator=(const RealtimePostRing&) = delete;

    bool Valid() const { return impl_ != nullptr; }
    size_t Capacity() const;

    // The one producer thread, real-time safe. FALSE when the ring is full (the message is
    // dropped and counted) or the ring is not valid. The window is checked by the target.
    BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Messages refused because the ring was full, since creation. Any thread.
    uint64_t Overflows() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
} // namespace halmora::msg
