// Operations on the exec-style lists of ExecList.h. Every insert and remove takes the owner's
// element counter (or null) and a lock index: 0..70 a list-access lock taken for the call;
// -1 no lock, the counter changed atomically (one thread alone changes the links); other
// negatives no lock and a plain counter update (a list still private to its creator).
// Every counting operation changes the counter by exactly one.
//
// Threads: any thread; the locked forms may block on their list-access lock.
#pragma once

#include "model/base/ExecList.h"

#include <cstdint>

void InitList(ListHeader* header, int32_t* counter);
void InitListLocked(ListHeader* header, int32_t* counter, int32_t lockIndex);

// Null for an empty list or a header pointer that is null or below 65535.
ListNode* GetHead(const ListHeader* header);
ListNode* GetTail(const ListHeader* header);
// Null at the end of the list (also for a null node or a successor below 65535).
ListNode* GetSucc(const ListNode* node);
// Null at the front of the list.
ListNode* GetPred(const ListNode* node);
bool IsListEmpty(const ListHeader* header);

void AddTailLocked(ListHeader* header, ListNode* node, int32_t* counter, int32_t lockIndex);
void AddHeadLocked(ListHeader* header, ListNode* node, int32_t* counter, int32_t lockIndex);
// Links node behind after; a null after, or the header itself, puts it first.
void InsertNodeAfterLocked(ListHeader* header, ListNode* node, ListNode* after, int32_t* counter, int32_t lockIndex);

// Remove and return the first (last) node, or null for an empty list. The removed node keeps
// its own links.
ListNode* RemHead_NoProtection(ListHeader* header, int32_t* counter, int32_t lockIndex);
ListNode* RemHeadLocked(ListHeader* header, int32_t* counter, int32_t lockIndex);
ListNode* RemTailLocked(ListHeader* header, int32_t* counter, int32_t lockIndex);

// Unlinks the node from whatever list holds it; its own links stay as they were.
void Remove_NoProtection(ListNode* node, int32_t* counter, int32_t lockIndex);
void RemoveLocked(ListNode* node, int32_t* counter, int32_t lockIndex);

// Moves all nodes of source in front of target's nodes, adds the source count to the target
// count and leaves source empty with count 0. Takes no lock: the caller holds what guards
// both lists.
void PrependList(ListHeader* target, int32_t* targetCounter, ListHeader* source, int32_t* sourceCounter);
