// Progress of a long job in the main frame's status bar, reported from any thread: on the main
// thread it draws directly, on another it posts WM_THREADSAFE_PROGRESS to the main frame, which
// does the same step there. Position updates are throttled to one every 200 ms. Ranges beyond
// 2^31 - 1 are shown divided by 65536.
//
// The state a posted message refers to is shared between the progress and its messages, so a
// progress may go while its messages are still queued (its destructor waits at most about
// 800 ms for them): the main frame then shows the last state and releases it.
//
// Threads: one thread uses a given progress at a time; the messages are handled on the main
// thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace halmora::routing
{
constexpr UINT WM_THREADSAFE_PROGRESS = 1148; // wParam 1 begin, 2 end, 3 position
enum : int32_t
{
    ProgressBackground = 0x1, // no wait cursor; does not draw over a foreground progress
    ProgressPumpMessages = 0x2,
    ProgressKeepOffset = 0x4,
};

// The thread that draws (start-up records the main thread; before that every thread draws).
void SetProgressMainThread();

class ThreadSafeProgress
{
public:
    ThreadSafeProgress();
    ThreadSafeProgress(int64_t begin, int64_t end, int32_t textId, int32_t flags);
    ThreadSafeProgress(const ThreadSafeProgress&) = delete;
    ThreadSafeProgress& operator=(const ThreadSafeProgress&) = delete;
    ~ThreadSafeProgress();

    void Begin(int64_t begin, int64_t end, int32_t textId, int32_t flags);
    void SetPos(int64_t position);
    void End();
    // Added to every position before it is shown (items of a multi-item job).
    void SetOffset(int64_t offset);

    struct State
    {
        int64_t begin = 0, end = 0;
        // Written by the owner, read by the main thread's handler.
        std::atomic<int64_t> position{0}, offset{0};
        int32_t flags = 0;
        int32_t textId = 0;
        bool large = false;
        bool active = false;
        uint32_t lastTick = 0;
        std::atomic<int32_t> pending{0};
    };
    const State& Current() const { return *state_; }
    // The value shown for the stored position (offset added, divided by 65536 when large).
    static int64_t Shown(const State& state);

private:
    void Post(WPARAM what);
    std::shared_ptr<State> state_;
};

// The main frame's handler of WM_THREADSAFE_PROGRESS (lParam as posted; released here).
void HandleThreadSafeProgressMessage(WPARAM what, LPARAM message);
} // namespace halmora::routing
