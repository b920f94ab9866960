#include "HookCapture.h"
#include "PoolTestSupport.h"
#include "model/base/CommonPools.h"
#include "model/base/CountedText.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/LeakCheck.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace halmora::model
{
namespace
{
class RecordPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { pools_ = test::FreshStorePools(); }
    void TearDown() override
    {
        detail::SetAllocationFailureInjector(nullptr);
        SetStorePools(nullptr);
    }

    StorePools* pools_ = nullptr;
    test::HookCapture hooks_;
};

TEST_F(RecordPoolTest, FirstMarkerMakesOneBlockOf500)
{
    const int64_t type1 = GetMemTypeUsage(1);
    const int64_t type2 = GetMemTypeUsage(2);
    MarkerListEntry* marker = CreateMarkerListEntry();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(pools_->sp_MLPool.rp_DescriptorCount, 1);
    EXPECT_EQ(pools_->sp_MLPool.rp_FreeCount, 499);
    EXPECT_EQ(GetMemTypeUsage(1), type1 + 500 * static_cast<int64_t>(sizeof(MarkerListEntry)));
    EXPECT_EQ(GetMemTypeUsage(2), type2 + 40);
    EXPECT_EQ(marker->mle_Kind, MLE_KIND_MARKER);
    EXPECT_EQ(marker->mle_Name, marker->mle_NameBuffer);
    EXPECT_EQ(marker->mle_Position, 0);
    // The first record of the block, taken from the head.
    auto* descriptor = reinterpret_cast<PoolDescriptor*>(GetHead(&pools_->sp_MLPool.rp_Descriptors));
    EXPECT_EQ(reinterpret_cast<char*>(marker), descriptor->pd_BlockStart);

    marker->mle_Position = 4711;
    marker->mle_Flags = 0x100;
    FreeMarkerListEntry(marker);
    EXPECT_EQ(pools_->sp_MLPool.rp_FreeCount, 500);
    MarkerListEntry* again = CreateMarkerListEntry(); // the same record, cleared again
    EXPECT_EQ(again, marker);
    EXPECT_EQ(again->mle_Position, 0);
    EXPECT_EQ(again->mle_Flags, 0u);
    FreeMarkerListEntry(again);
}

TEST_F(RecordPoolTest, MarkerNamesInlineOrInALongBuffer)
{
    struct Case
    {
        std::string text;
        bool longBuffer;
        std::string name;   // what mle_Name shows
        std::string inline_; // what the inline field holds
    };
    const std::string s29(29, 'a'), s30(30, 'b'), s300(300, 'c');
    const std::string utf = std::string(28, 'd') + "\xC3\xA9"; // 30 bytes, the last character two
    const Case cases[] = {
        {"Verse", false, "Verse", "Verse"},
        {s29, false, s29, s29},
        {s30, true, s30, s30.substr(0, 29)},
        {s300, true, s300.substr(0, 255), s300.substr(0, 29)},
        {utf, true, utf, utf.substr(0, 28)},
        {"", false, "", ""},
    };
    MarkerListEntry* marker = CreateMarkerListEntry();
    ASSERT_NE(marker, nullptr);
    const int64_t type1 = GetMemTypeUsage(1);
    for (const Case& c : cases)
    {
        SetMarkerName(marker, c.text.c_str());
        EXPECT_EQ(marker->mle_Name != marker->mle_NameBuffer, c.longBuffer) << c.text;
        EXPECT_EQ(std::string(marker->mle_Name), c.name) << c.text;
        EXPECT_EQ(std::string(marker->mle_NameBuffer), c.inline_) << c.text;
        EXPECT_EQ(GetMemTypeUsage(1), type1 + (c.longBuffer ? LONG_NAME_SIZE : 0)) << c.text;
    }
    SetMarkerName(marker, "kept");
    SetMarkerName(marker, nullptr);
    EXPECT_STREQ(marker->mle_Name, "kept");

    // Without memory for the long buffer the name is cut inline.
    detail::SetAllocationFailureInjector([](int64_t, int32_t type) { return type == 1; });
    SetMarkerName(marker, s30.c_str());
    EXPECT_EQ(marker->mle_Name, marker->mle_NameBuffer);
    EXPECT_EQ(std::string(marker->mle_Name), s30.substr(0, 29));
    FreeMarkerListEntry(marker);
}

TEST_F(RecordPoolTest, FreeingAMarkerReleasesWhatItHolds)
{
    const ModelLeakSnapshot before = ModelLeakSnapshot::Take();
    MarkerListEntry* marker = CreateMarkerListEntry();
    SetMarkerName(marker, std::string(40, 'n').c_str());
    marker->mle_Extension = static_cast<MarkerExtension*>(MyGlobalAllocMemPtr(72, 1));
    marker->mle_FilePath = static_cast<char*>(MyGlobalAllocMemPtr(PROJEKT_PATH_SIZE, 1));
    EXPECT_NE(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    FreeMarkerListEntry(marker);
    EXPECT_EQ(marker->mle_Extension, nullptr);
    EXPECT_EQ(marker->mle_FilePath, nullptr);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");

    FreeMarkerListEntry(nullptr);
    EXPECT_TRUE(hooks_.Logged("No MarkerListEntry in FreeMarkerListEntry"));
}

TEST_F(RecordPoolTest, MarkerListsOfAProject)
{
    auto projekt = std::make_unique<ProjektInfo>();
    for (int list = 0; list < 2; ++list)
        InitList(&projekt->pi_Markers[list], &projekt->pi_MarkerCount[list]);
    MarkerListEntry* m[3] = {CreateMarkerListEntry(), CreateMarkerListEntry(), CreateMarkerListEntry()};
    AddTailLocked(&projekt->pi_Markers[0], m[0], &projekt->pi_MarkerCount[0], 0);
    AddTailLocked(&projekt->pi_Markers[0], m[1], &projekt->pi_MarkerCount[0], 0);
    AddTailLocked(&projekt->pi_Markers[1], m[2], &projekt->pi_MarkerCount[1], 0);

    EXPECT_EQ(GetFirstMarker(projekt.get(), 0), m[0]);
    EXPECT_EQ(GetLastMarker(projekt.get(), 0), m[1]);
    EXPECT_EQ(GetFirstMarker(projekt.get(), 1), m[2]);
    EXPECT_EQ(GetMarkerCount(projekt.get(), 0), 2);
    EXPECT_EQ(GetMarkerCountField(projekt.get(), 1), &projekt->pi_MarkerCount[1]);
    for (int32_t bad : {2, -1})
    {
        EXPECT_EQ(GetFirstMarker(projekt.get(), bad), nullptr);
        EXPECT_EQ(GetLastMarker(projekt.get(), bad), nullptr);
        EXPECT_EQ(GetMarkerCount(projekt.get(), bad), 0);
        EXPECT_EQ(GetMarkerCountField(projekt.get(), bad), nullptr);
    }
    EXPECT_EQ(GetMarkerCount(nullptr, 0), 0);

    const int32_t freeBefore = pools_->sp_MLPool.rp_FreeCount;
    FreeMarkerList(&projekt->pi_Markers[0], &projekt->pi_MarkerCount[0]);
    EXPECT_EQ(projekt->pi_MarkerCount[0], 0);
    EXPECT_EQ(GetFirstMarker(projekt.get(), 0), nullptr);
    EXPECT_EQ(pools_->sp_MLPool.rp_FreeCount, freeBefore + 2);
    FreeMarkerList(&projekt->pi_Markers[1], &projekt->pi_MarkerCount[1]);
}

TEST_F(RecordPoolTest, PoolCreationFailuresAreReportedAndLeaveNothingBehind)
{
    struct Case
    {
        int32_t failingType;
        const char* report;
    };
    const Case cases[] = {{2, "No memory for MLPoolInfo "}, {1, "No memory for MLPoolMemory "}};
    static int32_t failingType;
    for (const Case& c : cases)
    {
        test::HookCapture hooks;
        const ModelLeakSnapshot before = ModelLeakSnapshot::Take();
        failingType = c.failingType;
        detail::SetAllocationFailureInjector([](int64_t, int32_t type) { return type == failingType; });
        EXPECT_EQ(CreateMarkerListEntry(), nullptr);
        detail::SetAllocationFailureInjector(nullptr);
        EXPECT_TRUE(hooks.Logged(c.report)) << c.report;
        EXPECT_TRUE(hooks.Logged("Error in CreateMLPool"));
        EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
        EXPECT_EQ(pools_->sp_MLPool.rp_DescriptorCount, 0);
    }
}

TEST_F(RecordPoolTest, CurvePointsAlwaysLeaveThePoolWithTheDefaultValue)
{
    RubberListEntry* point = CreateRubberListEntry(__FILE__, __LINE__);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(pools_->sp_RLPool.rp_FreeCount, 499);
    EXPECT_EQ(point->rle_Value, 30000.0f);
    point->rle_Value = -3.5f;
    point->rle_Flags = 0xFF;
    point->rle_Flags2 = 7;
    point->rle_Extra[1] = 99;
    point->rle_Position = 1234;
    FreeRubberListEntry(point);
    RubberListEntry* again = CreateRubberListEntry(__FILE__, __LINE__);
    ASSERT_EQ(again, point);
    EXPECT_EQ(again->rle_Value, 30000.0f);
    EXPECT_EQ(again->rle_Flags, 0u);
    EXPECT_EQ(again->rle_Flags2, 0);
    EXPECT_EQ(again->rle_Extra[1], 0);
    EXPECT_EQ(again->rle_Position, 1234); // left as the previous user left it
    FreeRubberListEntry(again);
    FreeRubberListEntry(nullptr);
    EXPECT_TRUE(hooks_.Logged("No RubberListEntry in FreeRubberListEntry"));
}

TEST_F(RecordPoolTest, ReleaseCurvePointsSplicesAllPointsUnlessTheCurveKeepsThem)
{
    struct Case
    {
        int32_t linkCount;
        uint32_t flags;
        bool released;
    };
    const Case cases[] = {{1, 0x1000 | 0x2000 | 0x1, true}, {2, 0, false}, {1, kCurveKeepPoints, false}};
    for (const Case& c : cases)
    {
        const ModelLeakSnapshot before = ModelLeakSnapshot::Take();
        AutomationCurve curve{};
        InitList(&curve.ac_Points, &curve.ac_PointCount);
        for (int i = 0; i < 12; ++i)
            AddTailLocked(&curve.ac_Points, &CreateRubberListEntry(__FILE__, __LINE__)->rle_Node, &curve.ac_PointCount,
                          0);
        curve.ac_LinkCount = c.linkCount;
        curve.ac_Flags = c.flags;
        curve.ac_LeftCursor = reinterpret_cast<RubberListEntry*>(GetHead(&curve.ac_Points));
        const int32_t freeBefore = pools_->sp_RLPool.rp_FreeCount;

        ReleaseCurvePoints(&curve, 0);
        if (c.released)
        {
            EXPECT_EQ(pools_->sp_RLPool.rp_FreeCount, freeBefore + 12);
            EXPECT_EQ(curve.ac_PointCount, 0);
            EXPECT_TRUE(IsListEmpty(&curve.ac_Points));
            EXPECT_EQ(curve.ac_LeftCursor, nullptr);
            EXPECT_EQ(curve.ac_Flags, 0x1u);
            EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
        }
        else
        {
            EXPECT_EQ(pools_->sp_RLPool.rp_FreeCount, freeBefore);
            EXPECT_EQ(curve.ac_PointCount, 12);
            EXPECT_NE(curve.ac_LeftCursor, nullptr);
            curve.ac_LinkCount = 1;
            curve.ac_Flags = 0;
            LockListAccess lock(true, 0);
            ReleaseCurvePoints(&curve, 1); // the caller holds lock 0
            EXPECT_EQ(pools_->sp_RLPool.rp_FreeCount, freeBefore + 12);
        }
    }
}

TEST_F(RecordPoolTest, BlockEntriesComeAsLeftAndGoBackAsAList)
{
    BlockEntry* entry = CreateBlockEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(pools_->sp_BlockPool.rp_FreeCount, 49);
    entry->be_Size = 77;
    FreeBlockEntry(entry);
    BlockEntry* again = CreateBlockEntry();
    ASSERT_EQ(again, entry);
    EXPECT_EQ(again->be_Size, 77); // not cleared

    ListHeader blocks{};
    LONG count = 0;
    InitList(&blocks, &count);
    AddTailLocked(&blocks, again, &count, 0);
    for (int i = 0; i < 60; ++i) // past one block of 50
        AddTailLocked(&blocks, CreateBlockEntry(), &count, 0);
    EXPECT_EQ(pools_->sp_BlockPool.rp_DescriptorCount, 2);
    FreeBlockList(&blocks);
    EXPECT_TRUE(IsListEmpty(&blocks));
    EXPECT_EQ(pools_->sp_BlockPool.rp_FreeCount, 100);

    FreeBlockEntry(nullptr);
    EXPECT_TRUE(hooks_.Logged("No BlockEntry in FreeBlockEntry"));
}

TEST_F(RecordPoolTest, SavedObjectsAreCleared)
{
    UndoPlayListEntry* entry = CreateUndoPlayListEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(pools_->sp_UPLPool.rp_FreeCount, 499);
    entry->uple_Kind = PLE_KIND_PROXY;
    entry->uple_PLE = reinterpret_cast<PlayListEntry*>(entry);
    FreeUndoPlayListEntry(entry);
    UndoPlayListEntry* again = CreateUndoPlayListEntry();
    ASSERT_EQ(again, entry);
    EXPECT_EQ(again->uple_Kind, 0);
    EXPECT_EQ(again->uple_PLE, nullptr);
    FreeUndoPlayListEntry(again);
    EXPECT_NE(CreatePLPool(), nullptr);
    EXPECT_EQ(pools_->sp_PLPool.rp_FreeCount, 50);
}

TEST_F(RecordPoolTest, WithoutTheStoreNothingIsHandedOut)
{
    SetStorePools(nullptr);
    EXPECT_EQ(CreateMarkerListEntry(), nullptr);
    EXPECT_EQ(CreateBlockEntry(), nullptr);
    EXPECT_EQ(CreateRubberListEntry(__FILE__, __LINE__), nullptr);
    EXPECT_EQ(CreatePeakPositionListEntry(__FILE__, __LINE__, 0), nullptr);
    MarkerListEntry stray{};
    FreeMarkerListEntry(&stray); // does nothing before the store exists
    EXPECT_TRUE(hooks_.LogEntries().empty());
}

TEST_F(RecordPoolTest, PeakPositionPoolsKeepTheirLastRecord)
{
    // Create only: the block is made, nothing handed out.
    EXPECT_EQ(CreatePeakPositionListEntry(__FILE__, __LINE__, 3 | kPeakPositionCreateOnly), nullptr);
    RecordPoolLists& pool = pools_->sp_PPPools[3];
    EXPECT_EQ(pool.rp_FreeCount, kPeakPositionPerBlock);
    EXPECT_EQ(CreatePPPool(3), nullptr); // one block per pool

    std::vector<PeakPositionListEntry*> taken;
    while (PeakPositionListEntry* entry = CreatePeakPositionListEntry(__FILE__, __LINE__, 3))
        taken.push_back(entry);
    EXPECT_EQ(taken.size(), static_cast<size_t>(kPeakPositionPerBlock - 1));
    EXPECT_EQ(pool.rp_FreeCount, 1);

    // Returns go to the tail; the head is what the taker meets next.
    FreePeakPositionListEntry(taken[0], 3);
    EXPECT_EQ(GetTail(&pool.rp_Free), &taken[0]->ppe_Node);
    ListNode* head = GetHead(&pool.rp_Free);
    PeakPositionListEntry* next = CreatePeakPositionListEntry(__FILE__, __LINE__, 3);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(&next->ppe_Node, head);
    EXPECT_EQ(CreatePeakPositionListEntry(__FILE__, __LINE__, 3), nullptr);
    taken[0] = next;
    FreePeakPositionListEntry(taken[0], 3);
    for (size_t i = 1; i < taken.size(); ++i)
        FreePeakPositionListEntry(taken[i], 3);

    // Other pool numbers, null entries and the store's own headers.
    EXPECT_EQ(CreatePeakPositionListEntry(__FILE__, __LINE__, 65), nullptr);
    const int32_t freeCount = pool.rp_FreeCount;
    FreePeakPositionListEntry(reinterpret_cast<PeakPositionListEntry*>(&pools_->sp_PPPools[3].rp_Free), 3);
    FreePeakPositionListEntry(taken[0], 65);
    auto store = std::make_unique<ProjectStore>();
    g_ProjectStore = store.get();
    FreePeakPositionListEntry(reinterpret_cast<PeakPositionListEntry*>(&store->sb_PeakQueues[2]), 3);
    g_ProjectStore = nullptr;
    EXPECT_EQ(pool.rp_FreeCount, freeCount);
    FreePeakPositionListEntry(nullptr, 3);
    EXPECT_TRUE(hooks_.Logged("No PeakPositionListEntry in FreePeakPositionListEntry"));
}

TEST_F(RecordPoolTest, CommonPoolsHandOutClearedElements)
{
    static CommonPoolSet set; // kept: pool blocks are never freed
    InitPoolSet(&set);
    auto* curve = static_cast<unsigned char*>(AllocElement(&set, 44, 192, "Curves", 10));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(set.cps_Pools[44].rp_FreeCount, 49);
    std::memset(curve, 0xEE, 192);
    FreeElement(&set, curve, 44);
    auto* again = static_cast<unsigned char*>(AllocElement(&set, 44, 192, "Curves", 11));
    ASSERT_EQ(again, curve);
    for (int i = 0; i < 192; ++i)
        ASSERT_EQ(again[i], 0) << i;

    // Returns go to the front; invalid pool numbers and null elements change nothing.
    FreeElement(&set, again, 59);
    EXPECT_EQ(GetHead(&set.cps_Pools[59].rp_Free), reinterpret_cast<ListNode*>(again));
    EXPECT_EQ(set.cps_Pools[59].rp_FreeCount, 1);
    FreeElement(&set, again, 60);
    FreeElement(&set, again, -1);
    FreeElement(&set, nullptr, 59);
    EXPECT_EQ(set.cps_Pools[59].rp_FreeCount, 1);

    EXPECT_EQ(AllocElement(&set, 60, 16, "Curves", 12), nullptr);
    EXPECT_TRUE(hooks_.Logged("Error in CreateCommonPool\nFile: Curves\nLine: 12"));
    // A larger element than the pool's blocks hold would run into the next one.
    EXPECT_EQ(AllocElement(&set, 44, 193, "Curves", 13), nullptr);
    EXPECT_FALSE(CreateCommonPool(&set, 60, 64));
    EXPECT_FALSE(CreateCommonPool(&set, 5, 8));
}

TEST_F(RecordPoolTest, CountedTextsAreSharedUntilTheLastRelease)
{
    const ModelLeakSnapshot before = ModelLeakSnapshot::Take();
    CountedText* first = nullptr;
    AllocCountedText(&first, 64);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ct_Capacity, 64);
    EXPECT_EQ(first->ct_RefCount, 1);
    std::strcpy(CountedTextChars(first), "a description");
    CountedText* copy = ShareCountedText(first);
    FreeCountedText(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(copy->ct_RefCount, 1);
    EXPECT_STREQ(CountedTextChars(copy), "a description");
    FreeCountedText(&copy);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");

    CountedText* none = nullptr;
    AllocCountedText(&none, 0);
    EXPECT_EQ(none, nullptr);
    FreeCountedText(&none);
}

TEST_F(RecordPoolTest, LeakCheckNamesWhatWasNotGivenBack)
{
    const ModelLeakSnapshot before = ModelLeakSnapshot::Take();
    MarkerListEntry* marker = CreateMarkerListEntry();
    void* buffer = MyGlobalAllocMemPtr(100, 12);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()),
              "memory type 12: +100 bytes\npool MLPool: +1 records\n");
    FreeMarkerListEntry(marker);
    MyGlobalFreeMemPtr(buffer, 100, 12);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}
} // namespace
} // namespace halmora::model
