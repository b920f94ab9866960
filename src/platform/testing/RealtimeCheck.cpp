#include "platform/testing/RealtimeCheck.h"

#include "platform/base/Realtime.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

// Present under the sanitizers: names a code address with its function, file and line.
extern "C" __attribute__((weak)) void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size);

namespace halmora::rtcheck
{
namespace
{
constexpr int32_t kKeptStacks = 16;
constexpr int32_t kStackDepth = 24;

struct KeptStack
{
    Kind kind = Allocation;
    int32_t depth = 0;
    void* frames[kStackDepth] = {};
    std::atomic<bool> ready{false};
};

std::atomic<int64_t> g_counts[kKindCount];
std::atomic<bool (*)()> g_extra{nullptr};
std::atomic<bool> g_keepStacks{false};
std::atomic<int32_t> g_keptCount{0};
KeptStack g_kept[kKeptStacks];
thread_local constinit bool t_inNote = false;

bool Checked()
{
    if (rt::InRealtimeSection())
        return true;
    const auto extra = g_extra.load(std::memory_order_acquire);
    return extra && extra();
}

bool AlreadyKept(void* const* frames, int32_t depth)
{
    constexpr int32_t kSiteFrames = 6;
    const int32_t kept = std::min(g_keptCount.load(std::memory_order_acquire), kKeptStacks);
    for (int32_t i = 0; i < kept; ++i)
    {
        const KeptStack& k = g_kept[i];
        if (!k.ready.load(std::memory_order_acquire) || k.depth != depth)
            continue;
        const int32_t n = std::min(depth, kSiteFrames);
        if (std::memcmp(k.frames, frames, sizeof(void*) * static_cast<size_t>(n)) == 0)
            return true;
    }
    return false;
}

const char* KindName(int32_t k)
{
    static const char* const names[kKindCount] = {"allocations", "releases", "lock waits", "condition waits",
                                                  "sleeps"};
    return k >= 0 && k < kKindCount ? names[k] : "?";
}
} // namespace

void Note(Kind kind)
{
    // The stack capture below may call back into the hooks.
    if (t_inNote)
        return;
    t_inNote = true;
    const bool waitKind = kind == LockWait || kind == ConditionWait || kind == Sleep;
    if (Checked() && !(waitKind && rt::WaitPermitted()))
    {
        g_counts[kind].fetch_add(1, std::memory_order_relaxed);
        if (g_keepStacks.load(std::memory_order_acquire) && g_keptCount.load(std::memory_order_relaxed) < kKeptStacks)
        {
            // One stack per call site: the same few frames above the hook are kept once.
            void* frames[kStackDepth];
            const int32_t depth = backtrace(frames, kStackDepth);
            if (!AlreadyKept(frames, depth))
            {
                const int32_t slot = g_keptCount.fetch_add(1, std::memory_order_relaxed);
                if (slot < kKeptStacks)
                {
                    KeptStack& k = g_kept[slot];
                    k.kind = kind;
                    k.depth = depth;
                    std::memcpy(k.frames, frames, sizeof frames);
                    k.ready.store(true, std::memory_order_release);
                }
            }
        }
    }
    t_inNote = false;
}

void Reset()
{
    // The first backtrace loads the unwinder, which allocates: done here, not on a checked thread.
    void* prime[2];
    backtrace(prime, 2);
    g_keepStacks.store(false, std::memory_order_release);
    for (KeptStack& k : g_kept)
        k.ready.store(false, std::memory_order_relaxed);
    g_keptCount.store(0, std::memory_order_relaxed);
    for (auto& c : g_counts)
        c.store(0, std::memory_order_relaxed);
    g_keepStacks.store(true, std::memory_order_release);
}

Counts Take()
{
    Counts c;
    for (int32_t k = 0; k < kKindCount; ++k)
        c.n[k] = g_counts[k].exchange(0, std::memory_order_acq_rel);
    return c;
}

void SetExtraThreadPredicate(bool (*predicate)()) { g_extra.store(predicate, std::memory_order_release); }

int64_t Counts::Total() const
{
    int64_t t = 0;
    for (int64_t v : n)
        t += v;
    return t;
}

std::string Counts::Describe() const
{
    std::string text;
    char line[512];
    for (int32_t k = 0; k < kKindCount; ++k)
        if (n[k] != 0)
        {
            std::snprintf(line, sizeof line, "%s in real-time sections: %lld\n", KindName(k),
                          static_cast<long long>(n[k]));
            text += line;
        }
    const int32_t kept = std::min(g_keptCount.load(std::memory_order_acquire), kKeptStacks);
    for (int32_t i = 0; i < kept; ++i)
    {
        const KeptStack& s = g_kept[i];
        if (!s.ready.load(std::memory_order_acquire))
            continue;
        std::snprintf(line, sizeof line, "-- %s, seen at:\n", KindName(s.kind));
        text += line;
        char** names = __sanitizer_symbolize_pc ? nullptr : backtrace_symbols(s.frames, s.depth);
        // Frame 0 and 1 are Note and the hook.
        for (int32_t f = 2; f < s.depth; ++f)
        {
            if (__sanitizer_symbolize_pc)
            {
                char where[400];
                __sanitizer_symbolize_pc(s.frames[f], "%F %S", where, sizeof where);
                std::snprintf(line, sizeof line, "   %s\n", where);
            }
            else
                std::snprintf(line, sizeof line, "   %s\n", names ? names[f] : "?");
            text += line;
        }
        std::free(names);
    }
    return text;
}

namespace real
{
void* Symbol(const char* name, const char* version)
{
    void* p = version ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
    if (!p)
    {
        std::fprintf(stderr, "realtime check: %s not found\n", name);
        std::abort();
    }
    return p;
}
} // namespace real
} // namespace halmora::rtcheck
