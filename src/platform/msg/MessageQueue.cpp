#include "platform/msg/MessageQueue.h"

#include "platform/msg/QueueInternal.h"
#include "platform/msg/WindowTable.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

namespace halmora::msg
{
DWORD CurrentThreadId() { return static_cast<DWORD>(::gettid()); }

DWORD MessageClock() { return detail::NowTicks(); }

void WakeThread(DWORD thread)
{
    if (auto q = detail::QueueOf(thread))
        detail::Wake(*q);
}
} // namespace halmora::msg

namespace halmora::msg::detail
{
namespace
{
struct Registry
{
    std::mutex m;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // reached from thread-exit destructors
    return *registry;
}

// Ends a thread's queue: calls still waiting for it are answered with 0 so that no sender
// blocks forever on a thread that is gone.
struct QueueHolder
{
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        {
            Registry& r = TheRegistry();
            std::lock_guard lock(r.m);
            r.queues.erase(queue->tid);
        }
        std::deque<SendCall*> pending;
        {
            std::lock_guard lock(queue->m);
            queue->alive = false;
            pending.swap(queue->sends);
            queue->timers.clear();
            DetachRings(*queue);
        }
        for (SendCall* call : pending)
        {
            if (!call->sender)
            {
                delete call;
                continue;
            }
            auto sender = call->sender;
            call->result = 0;
            call->done.store(true, std::memory_order_release);
            Wake(*sender);
        }
    }
};
thread_local QueueHolder tOwnQueue;

bool MatchesFilter(const MSG& m, HWND filter, UINT min, UINT max)
{
    if ((min != 0 || max != 0) && (m.message < min || m.message > max))
        return false;
    if (filter == nullptr)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
        return m.hwnd == nullptr;
    return m.hwnd == filter;
}

bool RangeHas(UINT message, UINT min, UINT max)
{
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

POINT CursorNow()
{
    auto fn = WindowLayer().cursorPos;
    return fn ? fn() : POINT{0, 0};
}

// Serves the calls other threads sent to this one, in arrival order.
void ServeSends(ThreadQueue& q)
{
    for (;;)
    {
        SendCall* call;
        {
            std::lock_guard lock(q.m);
            if (q.sends.empty())
                return;
            call = q.sends.front();
            q.sends.pop_front();
        }
        LRESULT result = 0;
        if (auto rec = FindWindowRecord(call->hwnd))
            result = CallProc(call->hwnd, rec->proc.load(), call->msg, call->wParam, call->lParam);
        if (!call->sender)
        {
            delete call;
            continue;
        }
        auto sender = call->sender; // the call dies with the sender's stack frame once done
        call->result = result;
        call->done.store(true, std::memory_order_release);
        Wake(*sender);
    }
}

struct RetrieveScope
{
    ThreadQueue& q;
    explicit RetrieveScope(ThreadQueue& queue) : q(queue) { ++q.retrieveDepth; }
    ~RetrieveScope() { --q.retrieveDepth; }
    RetrieveScope(const RetrieveScope&) = delete;
    RetrieveScope& operator=(const RetrieveScope&) = delete;
};

bool PeekOnce(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, UINT flags)
{
    const bool remove = (flags & PM_REMOVE) != 0;
    ServeSends(q);
    {
        std::lock_guard lock(q.m);
        MoveRingsToPosted(q);
        auto it = std::find_if(q.posted.begin(), q.posted.end(),
                               [&](const MSG& m) { return MatchesFilter(m, filter, min, max); });
        if (it != q.posted.end())
        {
            *out = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
        if (q.quitPosted && RangeHas(WM_QUIT, min, max))
        {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, NowTicks(), CursorNow()};
            if (remove)
                q.quitPosted = false;
            return true;
        }
    }
    if (RangeHas(WM_PAINT, min, max) && filter != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
    {
        if (auto find = WindowLayer().findPaintWindow)
        {
            if (HWND h = find(q.tid, filter))
            {
                *out = MSG{h, WM_PAINT, 0, 0, NowTicks(), CursorNow()};
                return true;
            }
        }
    }
    std::lock_guard lock(q.m);
    if (TakeTimer(q, out, filter, min, max, remove))
    {
        out->time = NowTicks();
        out->pt = CursorNow();
        return true;
    }
    return false;
}
} // namespace

void NoteRetrieved(ThreadQueue& q, const MSG& m)
{
    q.last = m;
    if (auto fn = WindowLayer().messageRetrieved)
        fn(m);
}

bool PeekQueued(MSG* out)
{
    ThreadQueue& q = OwnQueue();
    RetrieveScope scope(q);
    if (!PeekOnce(q, out, nullptr, 0, 0, PM_REMOVE))
        return false;
    NoteRetrieved(q, *out);
    return true;
}

ThreadQueue::ThreadQueue(DWORD id) : tid(id)
{
    eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ThreadQueue::~ThreadQueue()
{
    if (eventFd >= 0)
        ::close(eventFd);
}

ThreadQueue& OwnQueue()
{
    if (!tOwnQueue.queue)
    {
        auto q = std::make_shared<ThreadQueue>(CurrentThreadId());
        Registry& r = TheRegistry();
        std::lock_guard lock(r.m);
        r.queues[q->tid] = q;
        tOwnQueue.queue = std::move(q);
    }
    return *tOwnQueue.queue;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD tid)
{
    if (tOwnQueue.queue && tOwnQueue.queue->tid == tid)
        return tOwnQueue.queue;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.m);
    auto it = r.queues.find(tid);
    return it == r.queues.end() ? nullptr : it->second;
}

void Wake(ThreadQueue& q)
{
    if (!q.signalled.exchange(true, std::memory_order_acq_rel))
    {
        uint64_t one = 1;
        // Non-blocking descriptor: the write cannot block; a full counter means a wake-up is
        // pending anyway.
        [[maybe_unused]] auto n = ::write(q.eventFd, &one, sizeof one);
    }
}

void ClearWake(ThreadQueue& q)
{
    uint64_t value;
    [[maybe_unused]] auto n = ::read(q.eventFd, &value, sizeof value);
    q.signalled.store(false, std::memory_order_release);
}

void WaitWake(ThreadQueue& q, int timeoutMs)
{
    pollfd p{q.eventFd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) < 0 && errno == EINTR)
    {
    }
    ClearWake(q);
}

void PurgeWindow(HWND hwnd, DWORD tid)
{
    auto q = QueueOf(tid);
    if (!q)
        return;
    std::lock_guard lock(q->m);
    std::erase_if(q->posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

DWORD NowTicks()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
} // namespace halmora::msg::detail

using namespace halmora::msg;
using namespace halmora::msg::detail;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto rec = FindWindowRecord(hwnd);
    if (!rec)
        return 0;
    ThreadQueue& me = OwnQueue();
    if (rec->thread == me.tid)
        return CallProc(hwnd, rec->proc.load(), msg, wParam, lParam);
    auto target = QueueOf(rec->thread);
    if (!target)
        return 0;
    SendCall call{hwnd, msg, wParam, lParam, 0, {false}, QueueOf(me.tid)};
    {
        std::lock_guard lock(target->m);
        if (!target->alive)
            return 0;
        target->sends.push_back(&call);
    }
    Wake(*target);
    // While blocked, serve what is sent to us: the target may call back before it answers.
    for (;;)
    {
        ServeSends(me);
        if (call.done.load(std::memory_order_acquire))
            break;
        WaitWake(me, -1);
    }
    // Our own wake-ups may have been consumed above; let this thread's loop look again.
    Wake(me);
    return call.result;
}

BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST)
    {
        for (HWND h : WindowsOfThread(0))
            if (auto rec = FindWindowRecord(h); rec && rec->topLevel)
                SendNotifyMessageA(h, msg, wParam, lParam);
        return TRUE;
    }
    auto rec = FindWindowRecord(hwnd);
    if (!rec)
        return FALSE;
    ThreadQueue& me = OwnQueue();
    if (rec->thread == me.tid)
    {
        CallProc(hwnd, rec->proc.load(), msg, wParam, lParam);
        return TRUE;
    }
    auto target = QueueOf(rec->thread);
    if (!target)
        return FALSE;
    auto* call = new SendCall{hwnd, msg, wParam, lParam, 0, {false}, nullptr};
    {
        std::lock_guard lock(target->m);
        if (!target->alive)
        {
            delete call;
            return FALSE;
        }
        target->sends.push_back(call);
    }
    Wake(*target);
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto q = QueueOf(threadId);
    if (!q)
        return FALSE;
    {
        std::lock_guard lock(q->m);
        if (!q->alive)
            return FALSE;
        q->posted.push_back(MSG{nullptr, msg, wParam, lParam, NowTicks(), CursorNow()});
    }
    Wake(*q);
    return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostThreadMessageA(OwnQueue().tid, msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST)
    {
        // Every top-level window of this process; other programs are reached by the
        // cross-process link, not here.
        for (HWND h : WindowsOfThread(0))
            if (auto rec = FindWindowRecord(h); rec && rec->topLevel)
                PostMessageA(h, msg, wParam, lParam);
        return TRUE;
    }
    auto rec = FindWindowRecord(hwnd);
    if (!rec)
        return FALSE;
    if (rec->thread == CurrentThreadId())
        OwnQueue();
    auto q = QueueOf(rec->thread);
    if (!q)
        return FALSE;
    {
        std::lock_guard lock(q->m);
        if (!q->alive)
            return FALSE;
        q->posted.push_back(MSG{hwnd, msg, wParam, lParam, NowTicks(), CursorNow()});
    }
    Wake(*q);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue& q = OwnQueue();
    {
        std::lock_guard lock(q.m);
        q.quitPosted = true;
        q.quitCode = exitCode;
    }
    Wake(q);
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    ThreadQueue& q = OwnQueue();
    RetrieveScope scope(q);
    bool found = PeekOnce(q, msg, hwnd, filterMin, filterMax, removeFlags);
    if (!found && QtPumpAttached())
    {
        // Input reaches us as Qt events: let Qt deliver what it has, then look once more.
        RunQtEventsOnce(false);
        found = PeekOnce(q, msg, hwnd, filterMin, filterMax, removeFlags);
    }
    if (found && (removeFlags & PM_REMOVE))
        NoteRetrieved(q, *msg);
    return found ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(hwnd))
        return -1;
    ThreadQueue& q = OwnQueue();
    RetrieveScope scope(q);
    for (;;)
    {
        if (PeekOnce(q, msg, hwnd, filterMin, filterMax, PM_REMOVE))
        {
            NoteRetrieved(q, *msg);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (QtPumpAttached())
        {
            RearmQtTimer(q);
            RunQtEventsOnce(true);
            continue;
        }
        int timeout = -1;
        {
            std::lock_guard lock(q.m);
            if (auto due = NextTimerDue(q))
            {
                auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<int64_t>(ms, 0, 1 << 30));
            }
        }
        WaitWake(q, timeout);
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    auto fn = WindowLayer().charForKey;
    UINT ch = fn ? fn(*msg) : 0;
    if (ch == 0)
        return FALSE;
    UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The narrow code page is UTF-8: a character beyond ASCII comes as its bytes, one
    // WM_CHAR each, as multi-byte characters do on the original.
    BYTE bytes[4];
    int n = 0;
    if (ch < 0x80)
        bytes[n++] = static_cast<BYTE>(ch);
    else if (ch < 0x800)
    {
        bytes[n++] = static_cast<BYTE>(0xC0 | (ch >> 6));
        bytes[n++] = static_cast<BYTE>(0x80 | (ch & 0x3F));
    }
    else if (ch < 0x10000)
    {
        bytes[n++] = static_cast<BYTE>(0xE0 | (ch >> 12));
        bytes[n++] = static_cast<BYTE>(0x80 | ((ch >> 6) & 0x3F));
        bytes[n++] = static_cast<BYTE>(0x80 | (ch & 0x3F));
    }
    else
    {
        bytes[n++] = static_cast<BYTE>(0xF0 | (ch >> 18));
        bytes[n++] = static_cast<BYTE>(0x80 | ((ch >> 12) & 0x3F));
        bytes[n++] = static_cast<BYTE>(0x80 | ((ch >> 6) & 0x3F));
        bytes[n++] = static_cast<BYTE>(0x80 | (ch & 0x3F));
    }
    // The characters go to the front: they must be seen before later key messages.
    ThreadQueue& q = OwnQueue();
    {
        std::lock_guard lock(q.m);
        for (int i = n - 1; i >= 0; --i)
            q.posted.push_front(MSG{msg->hwnd, charMsg, bytes[i], msg->lParam, msg->time, msg->pt});
    }
    Wake(q);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0)
    {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // The message may be stale: a killed timer's callback must not run.
        if (!TimerExists(CurrentThreadId(), msg->hwnd, msg->wParam, proc))
            return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, NowTicks());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto rec = FindWindowRecord(msg->hwnd);
    if (!rec || rec->thread != CurrentThreadId())
        return 0;
    LRESULT r = CallProc(msg->hwnd, rec->proc.load(), msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT)
        if (auto fn = WindowLayer().paintDispatched)
            fn(msg->hwnd);
    return r;
}

DWORD GetMessagePos()
{
    const MSG& m = OwnQueue().last;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(OwnQueue().last.time); }
