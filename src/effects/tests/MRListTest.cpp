#include "effects/MRList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
int items[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// A list of effects: per-thread cursors, no lock during iteration.
struct EffectList : CMRList<int>
{
    EffectList() : CMRList<int>(false, true, false) {}
    ~EffectList() override
    {
        while (GetFirstRemoved(0) != nullptr)
            TakeCurrentRemoved(0);
        RemoveAll(false);
    }
};

void Fill(EffectList& list, int n)
{
    for (int i = 0; i < n; ++i)
        list.AddTail(&items[i]);
}
} // namespace

TEST(MRList, WalksAndCursorRules)
{
    EffectList list;
    EXPECT_EQ(list.GetFirst(0), nullptr);
    EXPECT_EQ(list.GetCurrent(0), nullptr);
    // InsertAfterCurrent with the cursor at the header inserts at the head.
    list.AddTail(&items[2]);
    list.InsertAfterCurrent(&items[1], 0);
    EXPECT_EQ(list.GetFirst(0), &items[1]);
    // GetNext from the header returns the first item (slot 5's cursor has not moved).
    EXPECT_EQ(list.GetNext(5), &items[1]);
    EXPECT_EQ(list.GetNext(5), &items[2]);
    EXPECT_EQ(list.GetNext(5), nullptr);
    EXPECT_EQ(list.GetCurrent(5), &items[2]);
    EXPECT_EQ(list.GetCurrent(0), &items[1]); // independent cursors
    EXPECT_EQ(list.GetLast(0), &items[2]);
    EXPECT_EQ(list.GetPrev(0), &items[1]);
    EXPECT_EQ(list.GetPrev(0), nullptr);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(MRList, RemoveCurrentLeavesCursorBeforeOrOnNewFirst)
{
    EffectList list;
    Fill(list, 4); // 0 1 2 3
    list.GetFirst(0);
    EXPECT_EQ(list.RemoveCurrent(false, 0), &items[0]);
    EXPECT_EQ(list.GetCurrent(0), &items[1]); // the new first node
    EXPECT_EQ(list.GetNext(0), &items[2]);
    EXPECT_EQ(list.RemoveCurrent(false, 0), &items[2]);
    EXPECT_EQ(list.GetCurrent(0), &items[1]); // the node before it
    EXPECT_EQ(list.GetNext(0), &items[3]);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(MRList, RemoveTailMovesCursorsOntoNewTail)
{
    EffectList list;
    Fill(list, 3);
    list.GetLast(7);
    EXPECT_EQ(list.RemoveTail(false), &items[2]);
    EXPECT_EQ(list.GetCurrent(7), &items[1]);
    EXPECT_EQ(list.GetNext(7), nullptr);
}

TEST(MRList, NestedIterationsRestoreOnlyLiveCursors)
{
    EffectList list;
    Fill(list, 4);
    list.GetFirst(3);
    list.GetNext(3); // on 1
    list.BeginIteration(false, 3);
    list.GetFirst(3);
    EXPECT_EQ(list.GetNext(3), &items[1]);
    list.GetNext(3); // on 2
    list.EndIteration(false, 3);
    EXPECT_EQ(list.GetCurrent(3), &items[1]); // restored

    // A saved cursor whose node was removed meanwhile is not restored.
    list.BeginIteration(false, 3);
    list.GetFirst(0);
    list.GetNext(0); // slot 0 on item 1
    list.RemoveCurrent(false, 0);
    list.GetLast(3);
    list.EndIteration(false, 3);
    EXPECT_EQ(list.GetCurrent(3), &items[3]);
    EXPECT_EQ(list.GetIterationDepth(3), 0);
}

TEST(MRList, NinthNestedIterationStoresNothingButCounts)
{
    EffectList list;
    Fill(list, 3);
    for (int i = 0; i < 9; ++i)
    {
        list.GetFirst(2);
        list.BeginIteration(false, 2);
    }
    EXPECT_EQ(list.GetIterationDepth(2), 9);
    list.GetLast(2);
    list.EndIteration(false, 2); // depth 9: nothing restored
    EXPECT_EQ(list.GetCurrent(2), &items[2]);
    EXPECT_EQ(list.GetIterationDepth(2), 8);
    list.EndIteration(false, 2); // level 8 saved the first node
    EXPECT_EQ(list.GetCurrent(2), &items[0]);
    for (int i = 0; i < 7; ++i)
        list.EndIteration(false, 2);
    EXPECT_EQ(list.GetIterationDepth(2), 0);
}

TEST(MRList, DeferredRemovalLetsAudioCursorStepOn)
{
    EffectList list;
    Fill(list, 3);
    list.GetFirst(1);
    list.GetNext(1); // audio slot on item 1
    list.GetFirst(0);
    list.GetNext(0);
    EXPECT_EQ(list.RemoveCurrent(true, 0), &items[1]);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetRemovedCount(0), 1);
    EXPECT_EQ(list.GetRemovedCount(1), -1);
    EXPECT_EQ(list.GetNext(1), &items[2]); // the item that followed it
    EXPECT_EQ(list.GetFirst(1), &items[0]);
    EXPECT_EQ(list.GetNext(1), &items[2]); // no longer in the ring

    // Deferral only happens on slot 0: an audio slot removes at once.
    list.GetFirst(1);
    EXPECT_EQ(list.RemoveCurrent(true, 1), &items[0]);
    EXPECT_EQ(list.GetRemovedCount(0), 1);
}

TEST(MRList, FreeingARemovedNodeKeepsOtherWaitingNodesLinksValid)
{
    EffectList list;
    Fill(list, 4); // 0 1 2 3
    list.GetFirst(1);
    list.GetNext(1); // audio on 1
    list.GetFirst(0);
    list.GetNext(0);
    list.RemoveCurrent(true, 0); // 1 waits, its next is 2
    list.GetNext(0);             // cursor on 2
    list.RemoveCurrent(false, 0);
    // The waiting node's successor was freed: stepping on reaches 3, not freed memory.
    EXPECT_EQ(list.GetNext(1), &items[3]);
}

TEST(MRList, ReplaceCurrentDeferredKeepsPositionAndCursor)
{
    EffectList list;
    Fill(list, 3);
    list.GetFirst(0);
    EXPECT_EQ(list.ReplaceCurrent(&items[5], true, 0), &items[0]);
    EXPECT_EQ(list.GetCurrent(0), &items[5]);
    list.GetNext(0);
    EXPECT_EQ(list.ReplaceCurrent(&items[6], true, 0), &items[1]);
    EXPECT_EQ(list.GetCurrent(0), &items[6]);
    int* expect[] = {&items[5], &items[6], &items[2]};
    int i = 0;
    for (int* p = list.GetFirst(0); p != nullptr; p = list.GetNext(0))
        EXPECT_EQ(p, expect[i++]);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(list.GetRemovedCount(0), 2);
}

TEST(MRList, PurgeWaitsForOpenIterationsUnlessForced)
{
    CMRList<int> list(false, true, false);
    int* kept = new int(2);
    list.AddTail(new int(1));
    list.AddTail(kept);
    list.GetFirst(0);
    list.RemoveCurrent(true, 0);
    list.BeginIteration(false, 4); // an audio slot has a walk open
    EXPECT_EQ(list.PurgeRemoved(false), 0);
    EXPECT_EQ(list.GetRemovedCount(0), 1);
    list.EndIteration(false, 4);
    EXPECT_EQ(list.PurgeRemoved(false), 1); // frees node and item (ASan checks both)
    EXPECT_EQ(list.GetRemovedCount(0), 0);
    list.RemoveAll(false);
    delete kept;
}

TEST(MRList, SharedCursorStackWithoutPerThreadCursors)
{
    CMRList<int> list(true, false, true);
    for (int i = 0; i < 3; ++i)
        list.AddTail(&items[i]);
    list.GetFirst(9);
    list.BeginIteration(false, 9);
    list.GetLast(9);
    list.EndIteration(false, 9);
    EXPECT_EQ(list.GetCurrent(9), &items[0]);
    EXPECT_EQ(list.GetCurrent(0), &items[0]); // one shared cursor
    list.RemoveAll(false);
}

// An audio thread walks while two non-audio threads change and walk the list. Meant for the
// tsan preset; in other builds it checks that the walk stays inside the list's items.
TEST(MRList, DeferredRemovalWhileAudioWalks)
{
    EffectList list;
    Fill(list, 8);
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    std::thread audio([&] {
        while (!stop.load())
        {
            list.BeginIteration(false, 1);
            for (int* p = list.GetFirst(1); p != nullptr; p = list.GetNext(1))
            {
                EXPECT_TRUE(p >= &items[0] && p <= &items[7]);
                steps.fetch_add(1);
            }
            list.EndIteration(false, 1);
        }
    });
    auto worker = [&](int from) {
        for (int round = 0; round < 200; ++round)
        {
            list.BeginIteration(false, 0);
            for (int* p = list.GetFirst(0); p != nullptr; p = list.GetNext(0))
                if (*p == from + (round % 2))
                {
                    list.RemoveCurrent(true, 0);
                    break;
                }
            list.EndIteration(false, 0);
            list.AddTail(&items[from + (round % 2)]);
        }
    };
    std::thread ui([&] { worker(0); });
    std::thread other([&] { worker(4); });
    ui.join();
    other.join();
    stop.store(true);
    audio.join();
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetRemovedCount(0), 400);
}
