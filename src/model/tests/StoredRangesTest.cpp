#include "StoreFixture.h"
#include "model/seams/BounceServices.h"
#include "model/support/StoredRanges.h"

namespace halmora::model::test
{
namespace
{
int g_rangeRelocations = 0;

class StoredRangesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        seams::BounceServices probes{};
        probes.relocatePlayback = [](ProjektInfo*, int32_t, DWORD flags) {
            EXPECT_EQ(flags, 0x20000000u);
            ++g_rangeRelocations;
        };
        seams::Install(probes);
        g_rangeRelocations = 0;
        projekt_ = MakeProjekt(PI_KIND_ZEZ);
        projekt_->pi_Length = 1000000;
        projekt_->pi_RangeInfo = {10000, 20000, 0, 0, {}};
    }
    void TearDown() override
    {
        for (auto& entry : entries_)
            RemoveLocked(entry.get(), &projekt_->pi_BlockCount, -2);
        seams::Reset<seams::BounceServices>();
        StoreFixture::TearDown();
    }
    MarkerListEntry* Store(const char* name, int64_t start, int64_t end, LONG first, LONG last, DWORD flags = 0)
    {
        auto entry = std::make_unique<MarkerListEntry>();
        entry->mle_Kind = MLE_KIND_RANGE;
        std::snprintf(entry->mle_NameBuffer, sizeof entry->mle_NameBuffer, "%s", name);
        entry->mle_Name = entry->mle_NameBuffer;
        entry->mle_Position = start;
        entry->mle_End = end;
        entry->mle_FirstTrack = first;
        entry->mle_LastTrack = last;
        entry->mle_Flags = flags;
        AddTailLocked(&projekt_->pi_BlockList, entry.get(), &projekt_->pi_BlockCount, -2);
        entries_.push_back(std::move(entry));
        return entries_.back().get();
    }

    ProjektInfo* projekt_ = nullptr;
    std::vector<std::unique_ptr<MarkerListEntry>> entries_;
};

TEST_F(StoredRangesTest, StoredLengthFromTheLeftEdge)
{
    MarkerListEntry* stored = Store("F2", 500000, 548000, 1, 3);
    projekt_->pi_InsertTemplate = stored;
    SelectMarkerRange(projekt_, 2);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Left, 10000);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Right, 58000);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_StartChannel, 1);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_EndChannel, 3);
    EXPECT_EQ(g_rangeRelocations, 1);
    // The project is now the source of the next insertion, and that takes the range: the old
    // insert template is gone.
    EXPECT_EQ(store_->sb_InsertSource, projekt_);
    EXPECT_EQ(projekt_->pi_InsertTemplate, nullptr);

    projekt_->pi_RangeInfo.ri_Left = 990000;
    SelectMarkerRange(projekt_, 2);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Right, 1000000); // cut at the project length
}

TEST_F(StoredRangesTest, EntryWithoutLengthChangesOnlyChannels)
{
    Store("F3", 0, 48000, 2, 2, kStoredRangeNoLength);
    SelectMarkerRange(projekt_, 3);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Left, 10000);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Right, 20000);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_StartChannel, 2);
}

TEST_F(StoredRangesTest, NamesMustMatchExactly)
{
    Store("f7", 0, 48000, 1, 1);
    Store("F70", 0, 48000, 1, 1);
    SelectMarkerRange(projekt_, 7);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Right, 20000);
    EXPECT_EQ(g_rangeRelocations, 0);
    EXPECT_EQ(store_->sb_InsertSource, nullptr);
    SelectMarkerRange(nullptr, 7);
}

TEST_F(StoredRangesTest, FixedVerticallyTakesTheFirstTrack)
{
    Store("F4", 0, 100, 5, 6);
    projekt_->pi_FixVertically = 1;
    SelectMarkerRange(projekt_, 4); // no track: the channels stay
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_StartChannel, 0);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_Right, 10100);
    SampleInfo* track = AddTrack(projekt_);
    track->si_MaxValue = 32767;
    track->si_MinValue = -32768;
    SelectMarkerRange(projekt_, 4);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_StartChannel, 32767);
    EXPECT_EQ(projekt_->pi_RangeInfo.ri_EndChannel, -32768);
}
} // namespace
} // namespace halmora::model::test
