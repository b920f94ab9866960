// The list node and list header of the data model. Every record kept in a list (projects,
// tracks, objects, markers, blocks, curve points, pages, pool descriptors) begins with the
// two node fields, so a record pointer is also a node pointer.
//
// An empty list: lh_Head points at the header's own lh_Tail field, lh_Tail is always null,
// lh_TailPred points at the header. The first node's ln_Pred is the header; the last node's
// ln_Succ points at lh_Tail, so a walk ends at the node whose successor's ln_Succ is null.
#pragma once

struct ListNode
{
    ListNode* ln_Succ;
    ListNode* ln_Pred;
};

struct ListHeader
{
    ListNode* lh_Head;
    ListNode* lh_Tail; // always null
    ListNode* lh_TailPred;
};

static_assert(sizeof(ListNode) == 2 * sizeof(void*));
static_assert(sizeof(ListHeader) == 3 * sizeof(void*));
