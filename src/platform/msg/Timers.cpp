#include "platform/msg/MessageQueue.h"
#include "platform/msg/QueueInternal.h"
#include "platform/msg/WindowTable.h"

#include <algorithm>

namespace halmora::msg::detail
{
namespace
{
// Ids of thread timers are unique in the process, so that KillTimer(nullptr, id) can never
// hit another thread's timer.
std::atomic<UINT_PTR> gNextThreadTimerId{0x7F00};

bool TimerMatches(const Timer& t, HWND filter, UINT min, UINT max)
{
    if ((min != 0 || max != 0) && (WM_TIMER < min || WM_TIMER > max))
        return false;
    if (filter == nullptr)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
        return t.hwnd == nullptr;
    return t.hwnd == filter;
}

Clock::duration PeriodOf(UINT elapseMs)
{
    // The original raises periods below 10 ms to 10 ms; zero would spin.
    return std::chrono::milliseconds(std::max<UINT>(elapseMs, 10));
}
} // namespace

std::optional<Clock::time_point> NextTimerDue(ThreadQueue& q)
{
    std::optional<Clock::time_point> best;
    for (const Timer& t : q.timers)
        if (!best || t.due < *best)
            best = t.due;
    return best;
}

bool TakeTimer(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove)
{
    auto now = Clock::now();
    Timer* pick = nullptr;
    for (Timer& t : q.timers)
        if (t.due <= now && TimerMatches(t, filter, min, max) && (!pick || t.due < pick->due))
            pick = &t;
    if (!pick)
        return false;
    *out = MSG{pick->hwnd, WM_TIMER, pick->id, reinterpret_cast<LPARAM>(pick->proc), 0, {0, 0}};
    // Missed periods collapse into this one message.
    if (remove)
        pick->due = now + PeriodOf(pick->elapseMs);
    return true;
}

bool TimerExists(DWORD tid, HWND hwnd, UINT_PTR id, TIMERPROC proc)
{
    auto q = QueueOf(tid);
    if (!q)
        return false;
    std::lock_guard lock(q->m);
    return std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && t.proc == proc;
    });
}
} // namespace halmora::msg::detail

using namespace halmora::msg;
using namespace halmora::msg::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd)
    {
        auto rec = FindWindowRecord(hwnd);
        if (!rec)
            return 0;
        if (rec->thread == CurrentThreadId())
            OwnQueue();
        q = QueueOf(rec->thread);
    }
    else
    {
        q = QueueOf(OwnQueue().tid);
    }
    if (!q)
        return 0;
    {
        std::lock_guard lock(q->m);
        if (!hwnd)
        {
            // A thread timer: an id of an existing thread timer replaces it, otherwise a new id.
            auto same = std::find_if(q->timers.begin(), q->timers.end(),
                                     [&](const Timer& t) { return !t.hwnd && t.id == id; });
            if (id == 0 || same == q->timers.end())
                id = gNextThreadTimerId.fetch_add(1);
        }
        std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        q->timers.push_back(Timer{hwnd, id, elapseMs, proc, Clock::now() + PeriodOf(elapseMs)});
    }
    Wake(*q);
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd)
    {
        auto rec = FindWindowRecord(hwnd);
        if (!rec)
            return FALSE;
        q = QueueOf(rec->thread);
    }
    else
    {
        q = QueueOf(OwnQueue().tid);
    }
    if (!q)
        return FALSE;
    bool removed;
    {
        std::lock_guard lock(q->m);
        removed = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
        // A WM_TIMER already queued by PM_NOREMOVE is not posted, so nothing else to drop.
    }
    return removed ? TRUE : FALSE;
}
