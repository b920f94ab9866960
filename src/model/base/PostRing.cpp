#include "model/base/PostRing.h"

#include "osal/seams/AppServices.h"

#include "model/base/BoundedRing.h"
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

struct PostedMessage
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
using PostRingEntry = RingSlot<PostedMessage>;
static_assert(sizeof(PostRingEntry) * kPostRingEntries <= static_cast<size_t>(kPostRingBytes));

struct PostRing : RingIndices<PostedMessage>
{
    PostRingEntry* entries;
};

std::atomic<PostRing*> g_postRing{nullptr};
std::atomic<int64_t> g_postRingDrops{0};

bool RingPostRingActive() { return Hooks().factorSetting(kSettingIndirectAsioPost) != 0; }
} // namespace

int64_t GetPostRingDropCount() { return g_postRingDrops.load(std::memory_order_relaxed); }

int32_t GetPostRingPending()
{
    PostRing* ring = g_postRing.load(std::memory_order_acquire);
    if (!ring)
        return 0;
    return static_cast<int32_t>(RingPending(*ring));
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
    ring->entries = static_cast<PostRingEntry*>(block);
    for (int32_t i = 0; i < kPostRingEntries; ++i)
        new (&ring->entries[i]) PostRingEntry{{static_cast<uint64_t>(i)}, {nullptr, 0, 0, 0}};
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
            if (!RingPush(*ring, ring->entries, kPostRingEntries, PostedMessage{window, message, wParam, lParam}))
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
    PostedMessage entry;
    for (int32_t i = 0; i < kPostRingEntries && RingPop(*ring, ring->entries, kPostRingEntries, entry); ++i)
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
