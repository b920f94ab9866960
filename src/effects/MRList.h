// CMRList<T>: the ordered list of the effect subsystem that audio threads walk while the user
// interface changes it (effects of a chain, presets, data buffers, automation markers).
//
// The list holds pointers to items it does not own. Every thread slot 0..64 has its own
// iteration cursor and a stack of 8 saved cursors, so nested and concurrent walks do not
// disturb each other; nodes can be taken out with deferral so that a thread whose cursor
// stands on a removed node still steps on to its old successor.
//
// Threads: every operation may be called from any thread. Slot 0 is shared by all threads
// that are not audio threads, so a slot-0 walk that spans several calls is bracketed by
// BeginIteration/EndIteration, which keeps other slot-0 threads out of this list's slot-0
// walks until it ends. Audio threads take the list lock for each step only.
#pragma once

#include "effects/ThreadSlot.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// One node of a doubly linked ring.
class CMRListElem
{
public:
    CMRListElem() noexcept; // a ring of one (ring headers)
    CMRListElem(CMRListElem* after, void* item) noexcept;
    virtual ~CMRListElem();

    CMRListElem* GetNext() const noexcept { return next_ == this ? nullptr : next_; }
    CMRListElem* GetPrev() const noexcept { return prev_ == this ? nullptr : prev_; }
    void* GetItem() const noexcept { return item_; }
    void* SetItem(void* item) noexcept
    {
        void* old = item_;
        item_ = item;
        return old;
    }

private:
    friend class CMRListCore;
    CMRListElem* prev_;
    CMRListElem* next_;
    void* item_;
    // A node taken out with deferral keeps its links for walkers that stand on it, but its
    // neighbours no longer point at it: destroying it must not relink them.
    bool detached_ = false;
};

// The untyped list; CMRList<T> below adds the item type.
class CMRListCore
{
public:
    static constexpr int32_t kSlots = halmora::effects::kMaxCursorSlot + 1;
    static constexpr int32_t kSavedLevels = 8;

    CMRListCore(bool lockDuringIteration, bool perThreadCursors, bool lockOnMainThread);
    virtual ~CMRListCore();
    CMRListCore(const CMRListCore&) = delete;
    CMRListCore& operator=(const CMRListCore&) = delete;

    void SetThreadSlotSource(IThreadSlotSource* source) noexcept { slotSource_ = source; }
    IThreadSlotSource* GetThreadSlotSource() const noexcept { return slotSource_; }
    bool HasPerThreadCursors() const noexcept { return perThreadCursors_; }
    // The owner's wish that slot-0 walks lock. Every slot-0 step takes the list lock anyway:
    // slot 0 is shared by all non-audio threads, and the lock is cheap off the audio path.
    bool LocksOnMainThread() const noexcept { return lockOnMainThread_; }

    // Walking; slot < 0 means the calling thread's slot.
    void* GetFirst(int32_t slot = -1);
    void* GetNext(int32_t slot = -1);
    void* GetLast(int32_t slot = -1);
    void* GetPrev(int32_t slot = -1);
    void* GetCurrent(int32_t slot = -1);
    int32_t GetCount() const noexcept { return count_.load(std::memory_order_acquire); }

    // Changes. Nodes are allocated before the list lock is taken.
    void AddHead(void* item);
    void AddTail(void* item);
    void InsertAfterCurrent(void* item, int32_t slot = -1);
    void* RemoveCurrent(bool deferred, int32_t slot = -1);
    void* RemoveTail(bool deferred);
    // Empties the list. With deleteItems, items are freed with plain ::operator delete (no
    // destructor), as the owners of plain records expect.
    void RemoveAll(bool deleteItems);
    void* ReplaceCurrent(void* item, bool deferred, int32_t slot = -1);

    void BeginIteration(bool keepCursor, int32_t slot = -1);
    void EndIteration(bool keepCursor, int32_t slot = -1);

    // The removed list (slot 0 only; -1 or null on other slots).
    int32_t GetRemovedCount(int32_t slot = -1);
    void* GetFirstRemoved(int32_t slot = -1);
    void* GetNextRemoved(int32_t slot = -1);
    void* TakeCurrentRemoved(int32_t slot = -1);
    // Frees the removed nodes (and destroys their items with destroyItem) when no slot has an
    // open iteration, or always when forced. Slot 0 only; answers the number freed, -1 off
    // slot 0.
    int32_t PurgeRemoved(bool force, void (*destroyItem)(void*));

    // Open iterations of a slot (for tests and the purge).
    int32_t GetIterationDepth(int32_t slot) const noexcept;

private:
    class WalkGuard;
    int32_t ResolveSlot(int32_t slot) const;
    bool IsSlotZero(int32_t slot) const;
    CMRListElem*& CursorOf(int32_t slot) noexcept;
    bool ContainsNode(const CMRListElem* node) const noexcept;
    void MoveCursorsOff(const CMRListElem* node, CMRListElem* to) noexcept;
    void* RemoveCurrentLocked(bool deferred, int32_t slot);
    void DeferNode(CMRListElem* node, int32_t slot);
    void InsertAfterCursorLocked(CMRListElem* node, int32_t slot);
    void LinkAfterLocked(CMRListElem* after, CMRListElem* node) noexcept;
    void FreeNodeLocked(CMRListElem* node, CMRListElem* cursorTarget) noexcept;

    CMRListElem header_;
    std::atomic<int32_t> count_{0};
    const bool lockDuringIteration_;
    const bool perThreadCursors_;
    const bool lockOnMainThread_;
    const bool lockingEnabled_ = true;
    CMRListElem stackHeader_; // saved shared cursors (callers without a per-thread cursor)
    int32_t stackDepth_ = 0;
    CMRListElem* sharedCursor_;
    CMRListElem* cursors_[kSlots];
    std::recursive_mutex lock_;
    CMRListElem* saved_[kSlots][kSavedLevels] = {};
    std::atomic<int32_t> depths_[kSlots];
    CMRListElem removedHeader_;
    CMRListElem* removedCursor_;
    std::recursive_mutex removedLock_;
    IThreadSlotSource* slotSource_ = nullptr;
    // Slot 0 is shared by every non-audio thread: a slot-0 walk holds this from
    // BeginIteration to EndIteration (and for single steps), so two such threads never move
    // one cursor at the same time. Audio threads never take it. Order: this, then lock_.
    std::recursive_mutex slotZeroWalk_;
};

template <class T>
class CMRList : public CMRListCore
{
public:
    using CMRListCore::CMRListCore;

    T* GetFirst(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetFirst(slot)); }
    T* GetNext(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetNext(slot)); }
    T* GetLast(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetLast(slot)); }
    T* GetPrev(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetPrev(slot)); }
    T* GetCurrent(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetCurrent(slot)); }
    void AddHead(T* item) { CMRListCore::AddHead(item); }
    void AddTail(T* item) { CMRListCore::AddTail(item); }
    void InsertAfterCurrent(T* item, int32_t slot = -1) { CMRListCore::InsertAfterCurrent(item, slot); }
    T* RemoveCurrent(bool deferred, int32_t slot = -1)
    {
        return static_cast<T*>(CMRListCore::RemoveCurrent(deferred, slot));
    }
    T* RemoveTail(bool deferred) { return static_cast<T*>(CMRListCore::RemoveTail(deferred)); }
    T* ReplaceCurrent(T* item, bool deferred, int32_t slot = -1)
    {
        return static_cast<T*>(CMRListCore::ReplaceCurrent(item, deferred, slot));
    }
    T* GetFirstRemoved(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetFirstRemoved(slot)); }
    T* GetNextRemoved(int32_t slot = -1) { return static_cast<T*>(CMRListCore::GetNextRemoved(slot)); }
    T* TakeCurrentRemoved(int32_t slot = -1)
    {
        return static_cast<T*>(CMRListCore::TakeCurrentRemoved(slot));
    }
    int32_t PurgeRemoved(bool force)
    {
        return CMRListCore::PurgeRemoved(force, [](void* p) { delete static_cast<T*>(p); });
    }
};
