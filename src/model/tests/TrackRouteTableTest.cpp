#include "model/base/Memory.h"
#include "model/records/LeakCheck.h"
#include "model/seams/SurroundServices.h"
#include "model/tracks/TrackRouteTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace halmora::model
{
namespace
{
// Counts the panner references the route code takes and gives back.
int g_routeTestPannerRefs = 0;

class TrackRouteTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seams::SurroundServices n{};
        n.retainPanner = [](PanSurTrack*) { ++g_routeTestPannerRefs; };
        n.releasePanner = [](PanSurTrack*) { --g_routeTestPannerRefs; };
        saved_ = seams::Install(n);
        g_routeTestPannerRefs = 0;
        before_ = ModelLeakSnapshot::Take();
    }
    void TearDown() override
    {
        FreeTrackRouteTable(&table_);
        FreeTrackRouteTable(&copy_);
        EXPECT_EQ(DescribeModelLeaks(before_, ModelLeakSnapshot::Take()), "");
        seams::Install(saved_);
    }
    seams::SurroundServices saved_{};
    ModelLeakSnapshot before_{};
    TrackRouteTable* table_ = nullptr;
    TrackRouteTable* copy_ = nullptr;
};

TEST_F(TrackRouteTableTest, FindCreatesInFreeSlotsAndGrowsByFour)
{
    int32_t slot = 7;
    EXPECT_EQ(FindTrackRouteSlot(&table_, 3, false, &slot, 0, -1), nullptr);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(table_, nullptr);

    // Targets 0..4 as plain sends: the fifth grows the table from 4 to 8 slots.
    for (int32_t target = 0; target < 5; ++target)
    {
        TrackRoute* r = FindTrackRouteSlot(&table_, target, true, &slot, 0, -1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(slot, target);
        EXPECT_EQ(r->tr_Gain, 0.0f);
        ASSERT_TRUE(SetTrackRouteTargetName(r, "Bus"));
    }
    EXPECT_EQ(table_->rt_Count, 8);
    EXPECT_STREQ(table_->Entries()[0].tr_TargetName, "Bus"); // kept through the growth

    // Same target, other kind: a new slot; monitoring feeds start at unity.
    TrackRoute* bus = FindTrackRouteSlot(&table_, 2, true, &slot, ROUTE_BUS, ROUTE_BUS | ROUTE_DIRECT);
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(bus->tr_Flags, static_cast<uint32_t>(ROUTE_BUS | ROUTE_DIRECT));
    TrackRoute* solo = FindTrackRouteSlot(&table_, kRouteSoloMonitor, true, &slot, ROUTE_OUTPUT, -1);
    EXPECT_EQ(solo->tr_Gain, 1.0f);

    // A freed slot is reused before the table grows; -1 finds any target but the main output.
    ResetTrackRoute(&table_->Entries()[1]);
    EXPECT_EQ(FindTrackRouteSlot(&table_, 9, true, &slot, 0, -1), &table_->Entries()[1]);
    FindTrackRouteSlot(&table_, kRouteMainOutput, true, &slot, ROUTE_OUTPUT, -1);
    EXPECT_EQ(FindTrackRouteSlot(&table_, kRouteFree, false, &slot, ROUTE_OUTPUT, -1), solo);
}

// A slot freed by setting its target to -1 and taken again starts clean: the last send's pan,
// target identity, name and surround panner do not carry over to the new route.
TEST_F(TrackRouteTableTest, AReusedSlotForgetsTheLastSend)
{
    int32_t slot = -1;
    TrackRoute* send = FindTrackRouteSlot(&table_, 5, true, &slot, 0, -1);
    ASSERT_NE(send, nullptr);
    send->tr_Pan = TrackRoutePan{0x1000, 3000, -0.5f, 1.0f};
    send->tr_TargetId = 77;
    ASSERT_TRUE(SetTrackRouteTargetName(send, "Bus"));
    send->tr_SurroundPanner = reinterpret_cast<PanSurTrack*>(0x10);
    ++g_routeTestPannerRefs;
    send->tr_Target = kRouteFree;
    TrackRoute* again = FindTrackRouteSlot(&table_, 6, true, &slot, 0, -1);
    ASSERT_EQ(again, send);
    EXPECT_EQ(again->tr_Target, 6);
    EXPECT_EQ(again->tr_Pan.tp_Flags, 0u);
    EXPECT_EQ(again->tr_Pan.tp_Pan, 0.0f);
    EXPECT_EQ(again->tr_TargetId, 0);
    EXPECT_EQ(again->tr_TargetName, nullptr);
    EXPECT_EQ(again->tr_SurroundPanner, nullptr);
    EXPECT_EQ(g_routeTestPannerRefs, 0) << "the panner's reference was given back";
}

TEST_F(TrackRouteTableTest, CopiesCarryEveryFieldButTheCopyOfATableHasNoPanners)
{
    auto* panner = reinterpret_cast<PanSurTrack*>(0x1000);
    ASSERT_TRUE(ResizeTrackRouteTable(&table_, 2));
    table_->rt_Flags = RT_BYPASS_SENDS;
    TrackRoute& r = table_->Entries()[0];
    r.tr_Target = 4;
    r.tr_Flags = ROUTE_PRE;
    r.tr_Gain = 0.5f;
    r.tr_Pan = {0x1000, 3, -0.25f, 2.0f};
    r.tr_TargetId = 0x123456789ALL;
    ASSERT_TRUE(SetTrackRouteTargetName(&r, "Reverb"));
    r.tr_SurroundPanner = panner;
    g_routeTestPannerRefs = 1; // the reference this entry holds

    // Growing shares the panner.
    ASSERT_TRUE(ResizeTrackRouteTable(&table_, 5));
    EXPECT_EQ(table_->rt_Count, 8);
    EXPECT_EQ(table_->rt_Flags, RT_BYPASS_SENDS);
    EXPECT_EQ(g_routeTestPannerRefs, 1);

    CopyTrackRouteTable(&copy_, table_);
    ASSERT_NE(copy_, nullptr);
    const TrackRoute& c = copy_->Entries()[0];
    EXPECT_EQ(copy_->rt_Count, 8);
    EXPECT_EQ(copy_->rt_Flags, RT_BYPASS_SENDS);
    EXPECT_EQ(c.tr_Target, 4);
    EXPECT_EQ(c.tr_Flags, static_cast<uint32_t>(ROUTE_PRE));
    EXPECT_EQ(c.tr_Gain, 0.5f);
    EXPECT_EQ(std::memcmp(&c.tr_Pan, &table_->Entries()[0].tr_Pan, sizeof c.tr_Pan), 0);
    EXPECT_EQ(c.tr_TargetId, 0x123456789ALL);
    EXPECT_STREQ(c.tr_TargetName, "Reverb");
    EXPECT_NE(c.tr_TargetName, table_->Entries()[0].tr_TargetName);
    EXPECT_EQ(c.tr_SurroundPanner, nullptr);

    CopyTrackRoute(&copy_->Entries()[1], &table_->Entries()[0], true);
    EXPECT_EQ(copy_->Entries()[1].tr_SurroundPanner, panner);
    EXPECT_EQ(g_routeTestPannerRefs, 2);
    CopyTrackRouteTable(&copy_, nullptr); // frees the old copy and its reference
    EXPECT_EQ(copy_, nullptr);
    FreeTrackRouteTable(&table_);
    EXPECT_EQ(g_routeTestPannerRefs, 0);
}

TEST_F(TrackRouteTableTest, RouteOffRules)
{
    struct Case
    {
        uint32_t flags;
        uint32_t tableFlags;
        bool off;
    } cases[] = {
        {0, 0, false},
        {ROUTE_OFF, 0, true},
        {0, RT_BYPASS_SENDS, true},
        {ROUTE_BUS, RT_BYPASS_SENDS, false},
        {ROUTE_OUTPUT, RT_BYPASS_SENDS, false},
        {ROUTE_OUTPUT | ROUTE_OFF, RT_BYPASS_SENDS, true},
        {ROUTE_SIDECHAIN, RT_BYPASS_SENDS, true},
    };
    for (const Case& c : cases)
    {
        TrackRoute r{};
        r.tr_Flags = c.flags;
        EXPECT_EQ(IsRouteOff(&r, c.tableFlags), c.off) << std::hex << c.flags << " " << c.tableFlags;
    }
}

TEST_F(TrackRouteTableTest, AFailedGrowthKeepsTheRoutes)
{
    ASSERT_TRUE(ResizeTrackRouteTable(&table_, 4));
    table_->Entries()[0].tr_Target = 1;
    detail::SetAllocationFailureInjector([](int64_t, int32_t) { return true; });
    EXPECT_FALSE(ResizeTrackRouteTable(&table_, 8));
    detail::SetAllocationFailureInjector(nullptr);
    ASSERT_NE(table_, nullptr);
    EXPECT_EQ(table_->rt_Count, 4);
    EXPECT_EQ(table_->Entries()[0].tr_Target, 1);
}
} // namespace
} // namespace halmora::model
