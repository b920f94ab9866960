#include "model/tracks/Iterators.h"

#include "model/base/seams/MixerServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace
{
// The list rules: a node whose successor is null, or whose successor's own successor is null
// (the header's tail sentinel), ends the walk; likewise backwards with the header's null pred.
ListNode* IterSucc(const ListNode* node)
{
    if (!node || !node->ln_Succ || !node->ln_Succ->ln_Succ)
        return nullptr;
    return node->ln_Succ;
}

ListNode* IterPred(const ListNode* node)
{
    if (!node || !node->ln_Pred || !node->ln_Pred->ln_Pred)
        return nullptr;
    return node->ln_Pred;
}

ListNode* IterHead(const ListHeader* list)
{
    if (!list || !list->lh_Head || !list->lh_Head->ln_Succ)
        return nullptr;
    return list->lh_Head;
}

ListNode* IterTail(const ListHeader* list)
{
    if (!list || !list->lh_TailPred || !list->lh_TailPred->ln_Pred)
        return nullptr;
    return list->lh_TailPred;
}

template <typename T>
T* IterRecord(ListNode* node)
{
    return static_cast<T*>(node);
}

bool IterLimitReached(int32_t limit, int32_t steps) { return limit >= 0 && steps >= limit; }
} // namespace

// ---- tracks -------------------------------------------------------------------------------
bool SiIteratorBase::IsAtLimit() const { return IterLimitReached(limit, steps); }

SiIterator::SiIterator(ProjektInfo* projekt, int32_t skip, int32_t limitSteps)
{
    current = projekt ? IterRecord<SampleInfo>(IterHead(&projekt->pi_Tracks)) : nullptr;
    for (int32_t i = 0; i < skip && current; ++i)
    {
        current = IterRecord<SampleInfo>(IterSucc(current));
        ++steps;
    }
    limit = limitSteps;
    if (current && IsAtLimit())
        current = nullptr;
}

bool SiIterator::Skip() const { return false; }

bool SiIterator::Advance()
{
    do
    {
        current = IterRecord<SampleInfo>(IterSucc(current));
        ++steps;
        if (IsAtLimit())
        {
            current = nullptr;
            return true;
        }
    } while (current && Skip());
    return false;
}

SiIteratorWithChannelGrouping::SiIteratorWithChannelGrouping(ProjektInfo* projekt, SampleInfo* start,
                                                             int32_t mode)
    : groupingMode(mode), startTrack(start)
{
    current = projekt ? IterRecord<SampleInfo>(IterHead(&projekt->pi_Tracks)) : nullptr;
    limit = projekt ? projekt->pi_Mode : 0;
    group = start ? halmora::seams::Mixer().getChannelGroup(start, mode) : 0;
}

bool SiIteratorWithChannelGrouping::IsAtLimit() const
{
    return IterLimitReached(limit, steps) || group == 0;
}

bool SiIteratorWithChannelGrouping::Skip() const
{
    if (group == 0)
        return false;
    if (current == startTrack)
        return true;
    return halmora::seams::Mixer().getChannelGroup(current, groupingMode) != group;
}

// ---- objects ------------------------------------------------------------------------------
bool PleIteratorBase::IsAtLimit() const { return IterLimitReached(limit, steps); }

bool PleIteratorBase::Step(PlayListEntry* to)
{
    current = to;
    ++steps;
    if (IsAtLimit())
    {
        current = nullptr;
        return true;
    }
    return false;
}

PleIterator::PleIterator(SampleInfo* track)
{
    if (!track)
        return;
    current = IterRecord<PlayListEntry>(IterHead(&track->si_Objects));
    limit = track->si_ObjectCount;
}

bool PleIterator::Advance() { return Step(IterRecord<PlayListEntry>(IterSucc(current))); }

PleIteratorRobust::PleIteratorRobust(SampleInfo* track)
    : PleIteratorRobust(track ? &track->si_Objects : nullptr, track ? track->si_ObjectCount : -1)
{
}

PleIteratorRobust::PleIteratorRobust(ListHeader* list, int32_t limitSteps)
{
    current = IterRecord<PlayListEntry>(IterHead(list));
    next = IterRecord<PlayListEntry>(IterSucc(current));
    limit = limitSteps;
}

bool PleIteratorRobust::Advance()
{
    PlayListEntry* to = next;
    next = IterRecord<PlayListEntry>(IterSucc(to));
    return Step(to);
}

PleIteratorRobustInTempList::PleIteratorRobustInTempList(ListHeader* list) : PleIteratorRobust(list, -1) {}

PleIteratorReverse::PleIteratorReverse(SampleInfo* track)
{
    if (!track)
        return;
    current = IterRecord<PlayListEntry>(IterTail(&track->si_Objects));
    limit = track->si_ObjectCount;
}

bool PleIteratorReverse::Advance() { return Step(IterRecord<PlayListEntry>(IterPred(current))); }

// ---- markers ------------------------------------------------------------------------------
bool MleIteratorBase::IsAtLimit() const { return IterLimitReached(limit, steps); }

bool MleIteratorBase::Step(MarkerListEntry* to)
{
    current = to;
    ++steps;
    if (IsAtLimit())
    {
        current = nullptr;
        return true;
    }
    return false;
}

MleIterator::MleIterator(ProjektInfo* projekt, bool limited)
{
    if (limited)
        limit = projekt ? projekt->pi_MarkerCount[0] : 0;
    if (projekt)
        current = IterRecord<MarkerListEntry>(IterHead(&projekt->pi_Markers[0]));
    if (IsAtLimit())
        current = nullptr;
}

bool MleIterator::Advance() { return Step(IterRecord<MarkerListEntry>(IterSucc(current))); }

MleIteratorRobust::MleIteratorRobust(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    current = IterRecord<MarkerListEntry>(IterHead(&projekt->pi_Markers[0]));
    next = IterRecord<MarkerListEntry>(IterSucc(current));
}

bool MleIteratorRobust::Advance()
{
    MarkerListEntry* to = next;
    next = IterRecord<MarkerListEntry>(IterSucc(to));
    return Step(to);
}

MleIteratorReverse::MleIteratorReverse(ProjektInfo* projekt)
{
    if (projekt)
        current = IterRecord<MarkerListEntry>(IterTail(&projekt->pi_Markers[0]));
}

bool MleIteratorReverse::Advance() { return Step(IterRecord<MarkerListEntry>(IterPred(current))); }

// ---- blocks -------------------------------------------------------------------------------
bool BleIteratorBase::IsAtLimit() const { return IterLimitReached(limit, steps); }

BleIterator::BleIterator(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    current = IterRecord<BlockEntry>(IterHead(&projekt->pi_BlockList));
    limit = projekt->pi_BlockCount;
}

bool BleIterator::Advance()
{
    current = IterRecord<BlockEntry>(IterSucc(current));
    ++steps;
    if (IsAtLimit())
    {
        current = nullptr;
        return true;
    }
    return false;
}
