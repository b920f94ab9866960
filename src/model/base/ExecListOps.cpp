#include "model/base/ExecListOps.h"

#include "model/base/EngineLocks.h"
#include "platform/kernel/Interlocked.h"

#include <cstring>

namespace
{
// The header doubles as the node in front of the first node and its lh_Tail field as the
// node behind the last one, so links are read and written through memcpy: the same bytes
// are seen as ListHeader and as ListNode, and the compiler must not assume they differ.
ListNode* ExecSucc(const void* node)
{
    ListNode* value;
    std::memcpy(&value, node, sizeof value);
    return value;
}
ListNode* ExecPred(const void* node)
{
    ListNode* value;
    std::memcpy(&value, static_cast<const char*>(node) + sizeof(ListNode*), sizeof value);
    return value;
}
void ExecSetSucc(void* node, ListNode* value) { std::memcpy(node, &value, sizeof value); }
void ExecSetPred(void* node, ListNode* value)
{
    std::memcpy(static_cast<char*>(node) + sizeof(ListNode*), &value, sizeof value);
}

ListNode* ExecHeaderNode(ListHeader* header) { return reinterpret_cast<ListNode*>(header); }
ListNode* ExecTailNode(ListHeader* header) { return reinterpret_cast<ListNode*>(&header->lh_Tail); }

constexpr uintptr_t kLowestListAddress = 65535;
bool ExecIsBadListPointer(const void* p) { return reinterpret_cast<uintptr_t>(p) < kLowestListAddress; }

void ExecCountUp(int32_t* counter, int32_t lockIndex)
{
    if (!counter)
        return;
    if (lockIndex == -1)
        InterlockedIncrement(counter);
    else
        ++*counter;
}

void ExecCountDown(int32_t* counter, int32_t lockIndex)
{
    if (!counter)
        return;
    if (lockIndex == -1)
        InterlockedDecrement(counter);
    else
        --*counter;
}

void ExecLinkBetween(ListNode* node, ListNode* pred, ListNode* succ)
{
    ExecSetSucc(node, succ);
    ExecSetPred(node, pred);
    ExecSetSucc(pred, node);
    ExecSetPred(succ, node);
}

void ExecUnlinkNode(ListNode* node)
{
    ListNode* succ = ExecSucc(node);
    ListNode* pred = ExecPred(node);
    ExecSetSucc(pred, succ);
    ExecSetPred(succ, pred);
}

ListNode* ExecUnlinkHead(ListHeader* header)
{
    ListNode* node = ExecSucc(ExecHeaderNode(header));
    ListNode* next = ExecSucc(node);
    if (!next)
        return nullptr; // the head is lh_Tail itself: empty
    ExecSetSucc(ExecHeaderNode(header), next);
    ExecSetPred(next, ExecHeaderNode(header));
    return node;
}
} // namespace

void InitList(ListHeader* header, int32_t* counter)
{
    ExecSetSucc(ExecHeaderNode(header), ExecTailNode(header));
    ExecSetPred(ExecHeaderNode(header), nullptr); // lh_Tail
    ExecSetPred(ExecTailNode(header), ExecHeaderNode(header)); // lh_TailPred
    if (counter)
        *counter = 0;
}

void InitListLocked(ListHeader* header, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    InitList(header, counter);
}

ListNode* GetHead(const ListHeader* header)
{
    if (ExecIsBadListPointer(header))
        return nullptr;
    ListNode* head = ExecSucc(header);
    return (ExecIsBadListPointer(head) || !ExecSucc(head)) ? nullptr : head;
}

ListNode* GetTail(const ListHeader* header)
{
    if (ExecIsBadListPointer(header))
        return nullptr;
    ListNode* tail = ExecPred(&header->lh_Tail);
    return (ExecIsBadListPointer(tail) || !ExecPred(tail)) ? nullptr : tail;
}

ListNode* GetSucc(const ListNode* node)
{
    if (!node)
        return nullptr;
    ListNode* succ = ExecSucc(node);
    return (ExecIsBadListPointer(succ) || !ExecSucc(succ)) ? nullptr : succ;
}

ListNode* GetPred(const ListNode* node)
{
    if (!node)
        return nullptr;
    ListNode* pred = ExecPred(node);
    return (ExecIsBadListPointer(pred) || !ExecPred(pred)) ? nullptr : pred;
}

bool IsListEmpty(const ListHeader* header) { return GetHead(header) == nullptr; }

void AddTailLocked(ListHeader* header, ListNode* node, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    ExecLinkBetween(node, ExecPred(ExecTailNode(header)), ExecTailNode(header));
    ExecCountUp(counter, lockIndex);
}

void AddHeadLocked(ListHeader* header, ListNode* node, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    ExecLinkBetween(node, ExecHeaderNode(header), ExecSucc(ExecHeaderNode(header)));
    ExecCountUp(counter, lockIndex);
}

void InsertNodeAfterLocked(ListHeader* header, ListNode* node, ListNode* after, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    if (!after)
        after = ExecHeaderNode(header);
    ExecLinkBetween(node, after, ExecSucc(after));
    ExecCountUp(counter, lockIndex);
}

ListNode* RemHead_NoProtection(ListHeader* header, int32_t* counter, int32_t lockIndex)
{
    ListNode* node = ExecUnlinkHead(header);
    if (node)
        ExecCountDown(counter, lockIndex);
    return node;
}

ListNode* RemHeadLocked(ListHeader* header, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    return RemHead_NoProtection(header, counter, lockIndex);
}

ListNode* RemTailLocked(ListHeader* header, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    ListNode* node = ExecPred(ExecTailNode(header));
    ListNode* pred = ExecPred(node);
    if (!pred)
        return nullptr; // lh_TailPred is the header: empty
    ExecSetPred(ExecTailNode(header), pred);
    ExecSetSucc(pred, ExecTailNode(header));
    ExecCountDown(counter, lockIndex);
    return node;
}

void Remove_NoProtection(ListNode* node, int32_t* counter, int32_t lockIndex)
{
    ExecUnlinkNode(node);
    ExecCountDown(counter, lockIndex);
}

void RemoveLocked(ListNode* node, int32_t* counter, int32_t lockIndex)
{
    LockListAccess lock(lockIndex >= 0, lockIndex);
    Remove_NoProtection(node, counter, lockIndex);
}

void PrependList(ListHeader* target, int32_t* targetCounter, ListHeader* source, int32_t* sourceCounter)
{
    ListNode* first = GetHead(source);
    if (first)
    {
        ListNode* last = ExecPred(ExecTailNode(source));
        ListNode* oldFirst = ExecSucc(ExecHeaderNode(target));
        ExecSetSucc(last, oldFirst);
        ExecSetPred(oldFirst, last);
        ExecSetSucc(ExecHeaderNode(target), first);
        ExecSetPred(first, ExecHeaderNode(target));
        InitList(source, nullptr);
    }
    if (targetCounter && sourceCounter)
        *targetCounter += *sourceCounter;
    if (sourceCounter)
        *sourceCounter = 0;
}
