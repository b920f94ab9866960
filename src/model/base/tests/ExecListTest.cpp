#include "model/base/ExecListOps.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TestNode
{
    ListNode node;
    int value;
};

class ExecListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitList(&list_, &count_);
        for (int i = 0; i < 5; ++i)
            nodes_[i].value = i;
    }

    std::vector<int> Walk(const ListHeader* header) const
    {
        std::vector<int> values;
        for (ListNode* n = GetHead(header); n; n = GetSucc(n))
            values.push_back(reinterpret_cast<TestNode*>(n)->value);
        return values;
    }
    std::vector<int> WalkBack(const ListHeader* header) const
    {
        std::vector<int> values;
        for (ListNode* n = GetTail(header); n; n = GetPred(n))
            values.insert(values.begin(), reinterpret_cast<TestNode*>(n)->value);
        return values;
    }
    void ExpectEmpty(const ListHeader& header) const
    {
        EXPECT_EQ(header.lh_Head, reinterpret_cast<const ListNode*>(&header.lh_Tail));
        EXPECT_EQ(header.lh_Tail, nullptr);
        EXPECT_EQ(header.lh_TailPred, reinterpret_cast<const ListNode*>(&header));
    }

    ListHeader list_{};
    int32_t count_ = -7;
    TestNode nodes_[5]{};
};

TEST_F(ExecListTest, EmptyAndBadHeadersWalkAsEmpty)
{
    ExpectEmpty(list_);
    EXPECT_EQ(count_, 0);
    EXPECT_EQ(GetHead(&list_), nullptr);
    EXPECT_EQ(GetTail(&list_), nullptr);
    EXPECT_EQ(GetHead(nullptr), nullptr);
    EXPECT_EQ(GetHead(reinterpret_cast<const ListHeader*>(uintptr_t{65534})), nullptr);
    EXPECT_EQ(GetTail(reinterpret_cast<const ListHeader*>(uintptr_t{4096})), nullptr);
    EXPECT_EQ(GetSucc(nullptr), nullptr);
    EXPECT_EQ(RemHeadLocked(&list_, &count_, 0), nullptr);
    EXPECT_EQ(RemTailLocked(&list_, &count_, 0), nullptr);
    EXPECT_EQ(count_, 0);
}

TEST_F(ExecListTest, InsertsKeepOrderLinksAndCounts)
{
    AddTailLocked(&list_, &nodes_[1].node, &count_, 0);
    AddTailLocked(&list_, &nodes_[3].node, &count_, -1);
    AddHeadLocked(&list_, &nodes_[0].node, &count_, -2);
    InsertNodeAfterLocked(&list_, &nodes_[2].node, &nodes_[1].node, &count_, 0);
    InsertNodeAfterLocked(&list_, &nodes_[4].node, &nodes_[3].node, nullptr, 0);
    EXPECT_EQ(Walk(&list_), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(WalkBack(&list_), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(count_, 4); // the last insert counted nothing
    EXPECT_EQ(GetSucc(&nodes_[4].node), nullptr);
    EXPECT_EQ(GetPred(&nodes_[0].node), nullptr);
    EXPECT_EQ(nodes_[0].node.ln_Pred, reinterpret_cast<ListNode*>(&list_));
    EXPECT_EQ(nodes_[4].node.ln_Succ, reinterpret_cast<ListNode*>(&list_.lh_Tail));
}

TEST_F(ExecListTest, InsertAfterTheHeaderOrNullPutsTheNodeFirst)
{
    AddTailLocked(&list_, &nodes_[2].node, &count_, 0);
    InsertNodeAfterLocked(&list_, &nodes_[1].node, reinterpret_cast<ListNode*>(&list_), &count_, 0);
    InsertNodeAfterLocked(&list_, &nodes_[0].node, nullptr, &count_, 0);
    EXPECT_EQ(Walk(&list_), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(WalkBack(&list_), (std::vector<int>{0, 1, 2}));
}

TEST_F(ExecListTest, RemovalsFromEitherEndAndTheMiddle)
{
    for (TestNode& n : nodes_)
        AddTailLocked(&list_, &n.node, &count_, 0);
    EXPECT_EQ(RemHeadLocked(&list_, &count_, 0), &nodes_[0].node);
    EXPECT_EQ(RemTailLocked(&list_, &count_, -1), &nodes_[4].node);
    RemoveLocked(&nodes_[2].node, &count_, 0);
    EXPECT_EQ(Walk(&list_), (std::vector<int>{1, 3}));
    EXPECT_EQ(WalkBack(&list_), (std::vector<int>{1, 3}));
    EXPECT_EQ(count_, 2);
    // Removed nodes keep their links.
    EXPECT_EQ(nodes_[2].node.ln_Succ, &nodes_[3].node);
    EXPECT_EQ(nodes_[4].node.ln_Pred, &nodes_[3].node);
}

TEST_F(ExecListTest, RemTailOfTheLastNodeLeavesAnEmptyList)
{
    AddTailLocked(&list_, &nodes_[0].node, &count_, 0);
    EXPECT_EQ(RemTailLocked(&list_, &count_, 0), &nodes_[0].node);
    ExpectEmpty(list_);
    EXPECT_EQ(count_, 0);
    EXPECT_EQ(RemTailLocked(&list_, &count_, 0), nullptr);
    EXPECT_EQ(count_, 0);
    AddHeadLocked(&list_, &nodes_[1].node, &count_, 0);
    EXPECT_EQ(Walk(&list_), (std::vector<int>{1}));
}

TEST_F(ExecListTest, PrependListMovesAllNodesInOrder)
{
    ListHeader source{};
    int32_t sourceCount = 0;
    InitList(&source, &sourceCount);
    for (int i = 0; i < 3; ++i)
        AddTailLocked(&source, &nodes_[i].node, &sourceCount, 0);

    // Into an empty target.
    PrependList(&list_, &count_, &source, &sourceCount);
    EXPECT_EQ(Walk(&list_), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(WalkBack(&list_), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(count_, 3);
    EXPECT_EQ(sourceCount, 0);
    ExpectEmpty(source);

    // In front of existing nodes; an empty source changes nothing.
    AddTailLocked(&source, &nodes_[3].node, &sourceCount, 0);
    AddTailLocked(&source, &nodes_[4].node, &sourceCount, 0);
    PrependList(&list_, &count_, &source, &sourceCount);
    PrependList(&list_, &count_, &source, &sourceCount);
    EXPECT_EQ(Walk(&list_), (std::vector<int>{3, 4, 0, 1, 2}));
    EXPECT_EQ(WalkBack(&list_), (std::vector<int>{3, 4, 0, 1, 2}));
    EXPECT_EQ(count_, 5);
}
} // namespace
