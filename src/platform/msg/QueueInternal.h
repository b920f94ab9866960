// Inside of the message queue, shared by the files of platform_msg only.
#pragma once

#include "platform/msg/WinMessages.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace halmora::msg::detail
{
using Clock = std::chrono::steady_clock;
struct ThreadQueue;
struct RingImpl;

// A call queued by SendMessage from another thread; lives on the sender's stack. A call of
// SendNotifyMessage is owned by the queue instead (no sender waits for it).
struct SendCall
{
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    std::atomic<bool> done{false};
    std::shared_ptr<ThreadQueue> sender; // null for a notification
};

struct Timer
{
    HWND hwnd;
    UINT_PTR id;
    UINT elapseMs;
    TIMERPROC proc;
    Clock::time_point due;
};

struct ThreadQueue
{
    explicit ThreadQueue(DWORD id);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const DWORD tid;
    int eventFd = -1; // wakes the owner: its Qt loop watches it, a plain thread polls it
    std::atomic<bool> signalled{false};

    std::mutex m; // guards the members below
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<SendCall*> sends;
    std::vector<Timer> timers;
    std::vector<RingImpl*> rings;
    bool quitPosted = false;
    int quitCode = 0;

    // Owner thread only.
    int retrieveDepth = 0; // active PeekMessage/GetMessage calls
    MSG last{};            // the last message retrieved (GetMessagePos, GetMessageTime)
};

// The calling thread's queue, made on first use.
ThreadQueue& OwnQueue();
// A thread's queue, or null when the thread never made one or has ended.
std::shared_ptr<ThreadQueue> QueueOf(DWORD tid);
// Wakes the owner; lock-free, never allocates (real-time posters call it).
void Wake(ThreadQueue& q);
// Consumes a wake-up on the owner side.
void ClearWake(ThreadQueue& q);
// Blocks the calling (owner) thread until woken or `timeoutMs` passed (-1 = no limit).
void WaitWake(ThreadQueue& q, int timeoutMs);

// PeekMessage(PM_REMOVE) over the whole queue without giving Qt a turn (the Qt side's own drain).
bool PeekQueued(MSG* out);
// Records a message taken off the queue (GetMessagePos, the window layer's key state).
void NoteRetrieved(ThreadQueue& q, const MSG& m);

void PurgeWindow(HWND hwnd, DWORD tid);
void MoveRingsToPosted(ThreadQueue& q); // q.m held
std::optional<Clock::time_point> NextTimerDue(ThreadQueue& q); // q.m held
// Takes a due WM_TIMER matching the filter. q.m held.
bool TakeTimer(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove);
bool TimerExists(DWORD tid, HWND hwnd, UINT_PTR id, TIMERPROC proc);
void DetachRings(ThreadQueue& q); // q.m held, the thread is ending

// Qt side (QtPump.cpp): whether the calling thread's Qt loop drains its queue, and a way to let
// that loop run once while a retrieval waits.
bool QtPumpAttached();
void RunQtEventsOnce(bool wait);
void RearmQtTimer(ThreadQueue& q);

DWORD NowTicks();
} // namespace halmora::msg::detail
