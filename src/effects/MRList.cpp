#include "effects/MRList.h"

#include <new>

CMRListElem::CMRListElem() noexcept : prev_(this), next_(this), item_(this) {}

CMRListElem::CMRListElem(CMRListElem* after, void* item) noexcept
    : prev_(after), next_(after->next_), item_(item)
{
    after->next_->prev_ = this;
    after->next_ = this;
}

CMRListElem::~CMRListElem()
{
    if (!detached_)
    {
        if (prev_ != nullptr && prev_ != this)
            prev_->next_ = next_;
        if (next_ != nullptr && next_ != this)
            next_->prev_ = prev_;
    }
    prev_ = next_ = nullptr;
    item_ = nullptr;
}

// Takes the slot-0 walk lock (when the list has per-thread cursors and the caller is on slot 0)
// and then the list lock.
class CMRListCore::WalkGuard
{
public:
    WalkGuard(CMRListCore& list, int32_t slot) : list_(list)
    {
        walk_ = list.perThreadCursors_ && slot == halmora::effects::kNonAudioSlot;
        if (walk_)
            list_.slotZeroWalk_.lock();
        if (list_.lockingEnabled_)
            list_.lock_.lock();
    }
    ~WalkGuard()
    {
        if (list_.lockingEnabled_)
            list_.lock_.unlock();
        if (walk_)
            list_.slotZeroWalk_.unlock();
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

private:
    CMRListCore& list_;
    bool walk_;
};

CMRListCore::CMRListCore(bool lockDuringIteration, bool perThreadCursors, bool lockOnMainThread)
    : lockDuringIteration_(lockDuringIteration),
      perThreadCursors_(perThreadCursors),
      lockOnMainThread_(lockOnMainThread),
      sharedCursor_(&header_),
      removedCursor_(&removedHeader_)
{
    for (int32_t s = 0; s < kSlots; ++s)
    {
        cursors_[s] = &header_;
        depths_[s].store(0, std::memory_order_relaxed);
    }
}

CMRListCore::~CMRListCore()
{
    // The owners empty the list first; whatever is left is unlinked, not freed.
    while (stackHeader_.next_ != &stackHeader_)
        delete stackHeader_.next_;
}

int32_t CMRListCore::ResolveSlot(int32_t slot) const
{
    if (slot >= 0)
        return slot;
    if (slotSource_ != nullptr)
        return slotSource_->GetThreadSlot();
    return halmora::effects::CurrentThreadSlot();
}

bool CMRListCore::IsSlotZero(int32_t slot) const
{
    if (slotSource_ != nullptr)
        return slotSource_->IsNonAudioSlot(slot);
    return slot == halmora::effects::kNonAudioSlot;
}

CMRListElem*& CMRListCore::CursorOf(int32_t slot) noexcept
{
    if (perThreadCursors_ && slot >= 0 && slot < kSlots)
        return cursors_[slot];
    return sharedCursor_;
}

bool CMRListCore::ContainsNode(const CMRListElem* node) const noexcept
{
    if (node == &header_)
        return true;
    for (const CMRListElem* e = header_.next_; e != &header_; e = e->next_)
        if (e == node)
            return true;
    return false;
}

void CMRListCore::MoveCursorsOff(const CMRListElem* node, CMRListElem* to) noexcept
{
    // A node that is freed must not stay under any cursor.
    for (auto& cursor : cursors_)
        if (cursor == node)
            cursor = to;
    if (sharedCursor_ == node)
        sharedCursor_ = to;
}

void* CMRListCore::GetFirst(int32_t slot)
{
    slot = ResolveSlot(slot);
    WalkGuard guard(*this, slot);
    if (header_.next_ == &header_)
        return nullptr;
    CursorOf(slot) = header_.next_;
    return header_.next_->item_;
}

void* CMRListCore::GetNext(int32_t slot)
{
    slot = ResolveSlot(slot);
    WalkGuard guard(*this, slot);
    CMRListElem*& cursor = CursorOf(slot);
    if (cursor == nullptr || cursor->next_ == &header_ || cursor->next_ == nullptr)
        return nullptr;
    cursor = cursor->next_;
    return cursor->item_;
}

void* CMRListCore::GetLast(int32_t slot)
{
    slot = ResolveSlot(slot);
    WalkGuard guard(*this, slot);
    if (header_.prev_ == &header_)
        return nullptr;
    CursorOf(slot) = header_.prev_;
    return header_.prev_->item_;
}

void* CMRListCore::GetPrev(int32_t slot)
{
    slot = ResolveSlot(slot);
    WalkGuard guard(*this, slot);
    CMRListElem*& cursor = CursorOf(slot);
    if (cursor == nullptr || cursor->prev_ == &header_ || cursor->prev_ == nullptr)
        return nullptr;
    cursor = cursor->prev_;
    return cursor->item_;
}

void* CMRListCore::GetCurrent(int32_t slot)
{
    slot = ResolveSlot(slot);
    WalkGuard guard(*this, slot);
    CMRListElem* cursor = CursorOf(slot);
    if (cursor == nullptr || cursor == &header_ || count_.load(std::memory_order_relaxed) == 0)
        return nullptr;
    return cursor->item_;
}

// Nodes are made alone before the lock is taken and linked here, so that nothing is allocated
// while the list lock is held.
void CMRListCore::LinkAfterLocked(CMRListElem* after, CMRListElem* node) noexcept
{
    node->prev_ = after;
    node->next_ = after->next_;
    after->next_->prev_ = node;
    after->next_ = node;
    count_.fetch_add(1, std::memory_order_release);
}

void CMRListCore::AddHead(void* item)
{
    auto* node = new CMRListElem();
    node->item_ = item;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    LinkAfterLocked(&header_, node);
}

void CMRListCore::AddTail(void* item)
{
    auto* node = new CMRListElem();
    node->item_ = item;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    LinkAfterLocked(header_.prev_, node);
}

void CMRListCore::InsertAfterCursorLocked(CMRListElem* node, int32_t slot)
{
    CMRListElem* cursor = CursorOf(slot);
    if (cursor == nullptr || cursor->detached_)
        cursor = &header_;
    LinkAfterLocked(cursor, node);
}

void CMRListCore::FreeNodeLocked(CMRListElem* node, CMRListElem* cursorTarget) noexcept
{
    // Nothing may keep pointing at a freed node: not a cursor, and not the kept links of the
    // nodes that wait in the removed list.
    MoveCursorsOff(node, cursorTarget);
    {
        std::lock_guard<std::recursive_mutex> holdRemoved(removedLock_);
        for (CMRListElem* e = removedHeader_.next_; e != &removedHeader_; e = e->next_)
        {
            auto* waiting = static_cast<CMRListElem*>(e->item_);
            if (waiting == node)
                continue;
            if (waiting->next_ == node)
                waiting->next_ = node->next_;
            if (waiting->prev_ == node)
                waiting->prev_ = node->prev_;
        }
    }
    delete node;
}

void CMRListCore::InsertAfterCurrent(void* item, int32_t slot)
{
    slot = ResolveSlot(slot);
    auto* node = new CMRListElem();
    node->item_ = item;
    WalkGuard guard(*this, slot);
    InsertAfterCursorLocked(node, slot);
}

void CMRListCore::DeferNode(CMRListElem* node, int32_t slot)
{
    (void)slot;
    std::lock_guard<std::recursive_mutex> hold(removedLock_);
    new CMRListElem(removedHeader_.prev_, node);
    node->prev_->next_ = node->next_;
    node->next_->prev_ = node->prev_;
    node->detached_ = true;
}

void* CMRListCore::RemoveCurrentLocked(bool deferred, int32_t slot)
{
    CMRListElem*& cursor = CursorOf(slot);
    CMRListElem* node = cursor;
    if (node == nullptr || node == &header_ || node->detached_)
        return nullptr;
    void* item = node->item_;
    count_.fetch_sub(1, std::memory_order_release);
    cursor = node->prev_;
    // Only slot-0 threads defer; elsewhere the node goes at once.
    if (perThreadCursors_ && deferred && IsSlotZero(slot))
    {
        DeferNode(node, slot);
    }
    else
    {
        FreeNodeLocked(node, node->prev_);
    }
    if (cursor == &header_)
        cursor = header_.next_;
    return item;
}

void* CMRListCore::RemoveCurrent(bool deferred, int32_t slot)
{
    slot = ResolveSlot(slot);
    WalkGuard guard(*this, slot);
    return RemoveCurrentLocked(deferred, slot);
}

void* CMRListCore::RemoveTail(bool deferred)
{
    const int32_t slot = ResolveSlot(-1);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    CMRListElem* node = header_.prev_;
    if (node == &header_)
        return nullptr;
    void* item = node->item_;
    count_.fetch_sub(1, std::memory_order_release);
    if (perThreadCursors_ && deferred && IsSlotZero(slot))
    {
        DeferNode(node, slot); // cursors on it still step on to the header
    }
    else
    {
        // A cursor that stood on the old tail stands on the new tail.
        FreeNodeLocked(node, node->prev_);
    }
    if (sharedCursor_ == &header_)
        sharedCursor_ = header_.prev_;
    return item;
}

void CMRListCore::RemoveAll(bool deleteItems)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    while (header_.next_ != &header_)
    {
        CMRListElem* node = header_.next_;
        if (deleteItems)
            ::operator delete(node->item_);
        FreeNodeLocked(node, &header_);
    }
    count_.store(0, std::memory_order_release);
    for (auto& cursor : cursors_)
        cursor = &header_;
    sharedCursor_ = &header_;
}

void* CMRListCore::ReplaceCurrent(void* item, bool deferred, int32_t slot)
{
    slot = ResolveSlot(slot);
    auto* fresh = new CMRListElem();
    fresh->item_ = item;
    WalkGuard guard(*this, slot);
    CMRListElem*& cursor = CursorOf(slot);
    if (cursor == nullptr || cursor == &header_ || cursor->detached_)
    {
        delete fresh;
        return nullptr;
    }
    if (!perThreadCursors_ || !deferred)
    {
        delete fresh;
        return cursor->SetItem(item);
    }
    const bool wasFirst = cursor->prev_ == &header_;
    void* old = RemoveCurrentLocked(deferred, slot);
    if (wasFirst)
    {
        CursorOf(slot) = &header_;
        InsertAfterCursorLocked(fresh, slot);
        CursorOf(slot) = fresh;
    }
    else
    {
        InsertAfterCursorLocked(fresh, slot);
        CursorOf(slot) = fresh;
    }
    return old;
}

void CMRListCore::BeginIteration(bool keepCursor, int32_t slot)
{
    slot = ResolveSlot(slot);
    const bool perSlot = perThreadCursors_ && slot >= 0 && slot < kSlots;
    CMRListElem* entry = nullptr;
    if (!keepCursor && !perSlot)
        entry = new CMRListElem(); // the one allocating case: callers without their own cursor
    if (perThreadCursors_ && slot == halmora::effects::kNonAudioSlot)
        slotZeroWalk_.lock(); // held until EndIteration
    if (lockDuringIteration_ && lockingEnabled_)
        lock_.lock(); // held until EndIteration
    if (keepCursor)
        return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (perSlot)
    {
        const int32_t depth = depths_[slot].load(std::memory_order_relaxed);
        if (depth >= 0 && depth < kSavedLevels)
            saved_[slot][depth] = cursors_[slot];
        depths_[slot].fetch_add(1, std::memory_order_acq_rel);
    }
    else
    {
        // Link the prepared entry at the end of the cursor stack ring.
        entry->item_ = sharedCursor_;
        entry->prev_ = stackHeader_.prev_;
        entry->next_ = &stackHeader_;
        stackHeader_.prev_->next_ = entry;
        stackHeader_.prev_ = entry;
        ++stackDepth_;
    }
}

void CMRListCore::EndIteration(bool keepCursor, int32_t slot)
{
    slot = ResolveSlot(slot);
    const bool perSlot = perThreadCursors_ && slot >= 0 && slot < kSlots;
    CMRListElem* entryToFree = nullptr;
    if (!keepCursor)
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (perSlot)
        {
            const int32_t depth = depths_[slot].load(std::memory_order_relaxed);
            if (depth >= 1 && depth <= kSavedLevels)
            {
                CMRListElem* saved = saved_[slot][depth - 1];
                if (ContainsNode(saved))
                    cursors_[slot] = saved;
            }
            if (depth > 0)
                depths_[slot].fetch_sub(1, std::memory_order_acq_rel);
        }
        else if (stackHeader_.prev_ != &stackHeader_)
        {
            CMRListElem* entry = stackHeader_.prev_;
            auto* saved = static_cast<CMRListElem*>(entry->item_);
            if (stackDepth_ != 0 && ContainsNode(saved))
                sharedCursor_ = saved;
            --stackDepth_;
            entryToFree = entry; // unlinked by its destructor below
        }
    }
    delete entryToFree;
    if (lockDuringIteration_ && lockingEnabled_)
        lock_.unlock();
    if (perThreadCursors_ && slot == halmora::effects::kNonAudioSlot)
        slotZeroWalk_.unlock();
}

int32_t CMRListCore::GetIterationDepth(int32_t slot) const noexcept
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    return depths_[slot].load(std::memory_order_acquire);
}

int32_t CMRListCore::GetRemovedCount(int32_t slot)
{
    if (!IsSlotZero(ResolveSlot(slot)))
        return -1;
    std::lock_guard<std::recursive_mutex> hold(removedLock_);
    int32_t n = 0;
    for (CMRListElem* e = removedHeader_.next_; e != &removedHeader_; e = e->next_)
        ++n;
    return n;
}

void* CMRListCore::GetFirstRemoved(int32_t slot)
{
    if (!IsSlotZero(ResolveSlot(slot)))
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(removedLock_);
    if (removedHeader_.next_ == &removedHeader_)
        return nullptr;
    removedCursor_ = removedHeader_.next_;
    return static_cast<CMRListElem*>(removedCursor_->item_)->item_;
}

void* CMRListCore::GetNextRemoved(int32_t slot)
{
    if (!IsSlotZero(ResolveSlot(slot)))
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(removedLock_);
    if (removedCursor_->next_ == &removedHeader_)
        return nullptr;
    removedCursor_ = removedCursor_->next_;
    return static_cast<CMRListElem*>(removedCursor_->item_)->item_;
}

void* CMRListCore::TakeCurrentRemoved(int32_t slot)
{
    if (!IsSlotZero(ResolveSlot(slot)))
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::lock_guard<std::recursive_mutex> holdRemoved(removedLock_);
    CMRListElem* entry = removedCursor_;
    if (entry == &removedHeader_)
        return nullptr;
    auto* node = static_cast<CMRListElem*>(entry->item_);
    void* item = node->item_;
    removedCursor_ = entry->prev_;
    delete entry;
    // A walker that stopped on the removed node starts again from the head.
    FreeNodeLocked(node, &header_);
    return item;
}

int32_t CMRListCore::PurgeRemoved(bool force, void (*destroyItem)(void*))
{
    if (!IsSlotZero(ResolveSlot(-1)))
        return -1;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::lock_guard<std::recursive_mutex> holdRemoved(removedLock_);
    if (!force)
        for (const auto& depth : depths_)
            if (depth.load(std::memory_order_acquire) > 0)
                return 0;
    int32_t freed = 0;
    while (removedHeader_.next_ != &removedHeader_)
    {
        CMRListElem* entry = removedHeader_.next_;
        auto* node = static_cast<CMRListElem*>(entry->item_);
        void* item = node->item_;
        delete entry;
        FreeNodeLocked(node, &header_);
        if (destroyItem != nullptr && item != nullptr)
            destroyItem(item);
        ++freed;
    }
    removedCursor_ = &removedHeader_;
    return freed;
}
