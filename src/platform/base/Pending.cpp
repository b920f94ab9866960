#include "platform/base/Pending.h"

#include "platform/base/Realtime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace halmora::pending
{
namespace
{
std::mutex& NamesLock()
{
    static std::mutex m;
    return m;
}
std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}

// Names noted on real-time threads: a slot is claimed with one atomic add and published with
// its ready word; the main thread reports each once.
struct RealTimeNote
{
    const char* name = nullptr;
    const char* file = nullptr;
    int line = 0;
    std::atomic<bool> ready{false};
    bool reported = false; // main thread only
};
constexpr int kRealTimeNotes = 256;
RealTimeNote g_realTimeNotes[kRealTimeNotes];
std::atomic<int> g_realTimeNoteCount{0};
std::mutex& ReportLock()
{
    static std::mutex m;
    return m;
}
} // namespace

void ReachedOnRealTimeThread(const char* name, const char* file, int line)
{
    const int slot = g_realTimeNoteCount.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kRealTimeNotes)
        return; // more pending neighbours than slots: the rest are listed by the script only
    RealTimeNote& n = g_realTimeNotes[slot];
    n.name = name;
    n.file = file;
    n.line = line;
    n.ready.store(true, std::memory_order_release);
}

void ReportRealTimeReached()
{
    std::lock_guard<std::mutex> guard(ReportLock());
    const int count = std::min(g_realTimeNoteCount.load(std::memory_order_acquire), kRealTimeNotes);
    for (int i = 0; i < count; ++i)
    {
        RealTimeNote& n = g_realTimeNotes[i];
        if (n.reported || !n.ready.load(std::memory_order_acquire))
            continue;
        n.reported = true;
        Reached(n.name, n.file, n.line);
    }
}

void Reached(const char* name, const char* file, int line)
{
    // A plain marker reached in a real-time section must not lock or print there either.
    if (rt::InRealtimeSection())
    {
        ReachedOnRealTimeThread(name, file, line);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(NamesLock());
        Names().emplace_back(name);
    }
    std::fprintf(stderr, "pending: %s is not built yet (%s:%d)\n", name, file, line);
}

std::vector<std::string> ReachedNames()
{
    ReportRealTimeReached();
    std::lock_guard<std::mutex> lock(NamesLock());
    return Names();
}
} // namespace halmora::pending
