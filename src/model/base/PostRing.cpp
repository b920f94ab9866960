#include "model/base/PostRing.h"

#include "osal/seams/AppServices.h"

#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"

#include <atomic>
#include <new>

namespace halmora::model
{
namespace
{
constexpr int32_t kPostRingMemType = 50;
constexpr int32_t kPostRingFirstRealtimeSlot = 33;

// One slot of a bounded queue for several writers and readers: a writer claims a position by
// advancing the write index with a compare-exchange, fills the entry and publishes it through
// the entry's sequence number; a reader does the same on the read side. Nobody waits for
// anybody, so a real-time thread never blocks here.
struct PostRingEntry
{
    std::atomic<uint64_t> sequence;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
static_assert(sizeof(PostRingEntry) * kPostRingEntries <= static_cast<size_t>(kPostRingBytes));

struct PostRing
{
    alignas(64) std::atomic<uint64_t> writeIndex;
    alignas(64) std::atomic<uint64_t> readIndex;
    PostRingEntry* entries;
};

std::atomic<PostRing*> g_postRing{nullptr};
std::atomic<int64_t> g_postRingDrops{0};

bool RingPushPost(PostRing& ring, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    uint64_t position = ring.writeIndex.load(std::memory_order_relaxed);
    for (;;)
    {
        PostRingEntry& entry = ring.entries[position % kPostRingEntries];
        const uint64_t sequence = entry.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<int64_t>(sequence - position);
        if (difference == 0)
        {
            if (ring.writeIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                entry.window = window;
                entry.message = message;
                entry.wParam = wParam;
                entry.lParam = lParam;
                entry.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
            return false; // full
        else
            position = ring.writeIndex.load(std::memory_order_relaxed);
    }
}

bool RingPopPost(PostRing& ring, PostRingEntry& out)
{
    uint64_t position = ring.readIndex.load(std::memory_order_relaxed);
    for (;;)
    {
        PostRingEntry& entry = ring.entries[position % kPostRingEntries];
        const uint64_t sequence = entry.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<int64_t>(sequence - (position + 1));
        if (difference == 0)
        {
            if (ring.readIndex.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                out.window = entry.window;
                out.message = entry.message;
                out.wParam = entry.wParam;
                out.lParam = entry.lParam;
                entry.sequence.store(position + kPostRingEntries, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
            return false; // empty
        else
            position = ring.readIndex.load(std::memory_order_relaxed);
    }
}

bool RingPostRingActive() { return Hooks().factorSetting(kSettingIndirectAsioPost) != 0; }
} // namespace

int64_t GetPostRingDropCount() { return g_postRingDrops.load(std::memory_order_relaxed); }

int32_t GetPostRingPending()
{
    PostRing* ring = g_postRing.load(std::memory_order_acquire);
    if (!ring)
        return 0;
    const uint64_t written = ring->writeIndex.load(std::memory_order_acquire);
    const uint64_t read = ring->readIndex.load(std::memory_order_acquire);
    return written > read ? static_cast<int32_t>(written - read) : 0;
}
} // namespace halmora::model

void CreatePostRing()
{
    using namespace halmora::model;
    if (g_postRing.load(std::memory_order_acquire))
        return;
    void* block = MyGlobalAllocMemPtr(kPostRingBytes, kPostRingMemType);
    if (!block)
        return; // direct posting stays in force
    auto* ring = new PostRing;
    ring->writeIndex = 0;
    ring->readIndex = 0;
    ring->entries = static_cast<PostRingEntry*>(block);
    for (int32_t i = 0; i < kPostRingEntries; ++i)
        new (&ring->entries[i]) PostRingEntry{{static_cast<uint64_t>(i)}, nullptr, 0, 0, 0};
    PostRing* expected = nullptr;
    if (!g_postRing.compare_exchange_strong(expected, ring, std::memory_order_acq_rel))
    {
        MyGlobalFreeMemPtr(block, kPostRingBytes, kPostRingMemType);
        delete ring;
    }
}

void PostMessageDeferred(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace halmora::model;
    if (!window)
        return;
    PostRing* ring = g_postRing.load(std::memory_order_acquire);
    if (ring && RingPostRingActive())
    {
        const int32_t slot = Hooks().threadSlot();
        if (slot >= kPostRingFirstRealtimeSlot)
        {
            if (!RingPushPost(*ring, window, message, wParam, lParam))
                g_postRingDrops.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (slot == 0)
            FlushPostRing(0);
    }
    Hooks().postMessage(window, message, wParam, lParam);
}

void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageDeferred(halmora::seams::App().mainFrameWindow(), message, wParam, lParam);
}

void FlushPostRing(int32_t callerSlot, halmora::model::PostFunction post)
{
    using namespace halmora::model;
    PostRing* ring = g_postRing.load(std::memory_order_acquire);
    if (!ring)
        return;
    const int32_t setting = Hooks().factorSetting(kSettingIndirectAsioPost);
    if ((callerSlot == 0 && setting < 2) || (callerSlot == kPostRingFirstRealtimeSlot && setting != 1))
        return;
    if (!post)
        post = Hooks().postMessage;
    // At most one ring's worth per call, so that busy writers cannot keep a flush going.
    PostRingEntry entry;
    for (int32_t i = 0; i < kPostRingEntries && RingPopPost(*ring, entry); ++i)
        post(entry.window, entry.message, entry.wParam, entry.lParam);
}

void FreePostRing()
{
    using namespace halmora::model;
    PostRing* ring = g_postRing.exchange(nullptr, std::memory_order_acq_rel);
    if (!ring)
        return;
    for (int32_t i = 0; i < kPostRingEntries; ++i)
        ring->entries[i].~PostRingEntry();
    MyGlobalFreeMemPtr(ring->entries, kPostRingBytes, kPostRingMemType);
    delete ring;
}
