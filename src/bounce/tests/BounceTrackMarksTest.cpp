#include "bounce/BounceTrackMarks.h"

#include "ModelProjectFixture.h"

#include "model/tracks/TrackRouteTable.h"

#include <gtest/gtest.h>

#include <string>

namespace halmora::bounce
{
namespace
{
// Tracks: 0 plain on the unit; 1 into bus 3; 2 into bus 4; 3 a bus on the unit; 4 a bus into
// bus 3; 5 an AUX return; 6 sends to the AUX return; 7 the master track.
class BounceTrackMarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static ProjectStore store{};
        static StorePools pools{};
        if (!g_ProjectStore)
            modelproject::StartModelStore(store, pools);
        project_ = modelproject::NewChannelProject(8, 48000, 48000, "/tmp/", channels_);
        ASSERT_NE(project_, nullptr);
        ToBus(1, 3);
        ToBus(2, 4);
        ToBus(4, 3);
        T(3)->si_TypeFlags |= SITY_SUBMIX_BUS;
        T(4)->si_TypeFlags |= SITY_SUBMIX_BUS;
        T(5)->si_TypeFlags |= SITY_AUX_BUS;
        int32_t slot = -1;
        FindTrackRouteSlot(&T(6)->si_MixerChannel->mc_Routes, 5, true, &slot, 0, -1)->tr_Gain = 0.5f;
        T(7)->si_MixerChannel->mc_Flags |= MC_F_MASTER_TRACK;
    }
    void TearDown() override
    {
        for (auto& c : channels_)
            FreeTrackRouteTable(&c->mc_Routes);
        modelproject::DeleteChannelProject(project_);
    }
    SampleInfo* T(int32_t i) { return modelproject::TrackAt(project_, i); }
    void ToBus(int32_t track, int32_t bus)
    {
        T(track)->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
        T(track)->si_MixerChannel->mc_Output = bus;
    }
    // "i" taking part, "r" taking part by a route, "-" not taking part, per track.
    std::string Marks()
    {
        std::string s;
        for (int32_t i = 0; i < 8; ++i)
        {
            const uint32_t f = T(i)->si_TrackFlags;
            s += (f & kTrackNotTakingPart) ? '-' : (f & kTrackTakingPartByRoute) ? 'r' : 'i';
        }
        return s;
    }

    ProjektInfo* project_ = nullptr;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
};

TEST_F(BounceTrackMarksTest, RoutingDecidesWhoTakesPart)
{
    const struct
    {
        int32_t first, last;
        const char* marks;
    } cases[] = {
        {0, 0, "i------i"}, // a plain track alone; the master track always plays
        {3, 3, "-iiii--i"}, // a bus with its members and the members of a nested bus
        {4, 4, "--iri--i"}, // the nested bus with its member, through the bus it plays into
        {1, 1, "-i-r---i"}, // a member plays through its bus
        {5, 5, "-----iri"}, // an AUX return with the track that sends to it
        {6, 6, "-----rii"}, // the sending track through its AUX return
        {2, 2, "--irr--i"}, // a member of the nested bus through both buses
    };
    for (const auto& c : cases)
    {
        ClearTrackFlagsAll(project_);
        MarkTracksForBounce(project_, c.first, c.last);
        EXPECT_EQ(Marks(), c.marks) << c.first;
    }
    ClearTrackFlagsAll(project_);
    EXPECT_EQ(Marks(), "iiiiiiii");
}

// Without indices: the selected tracks when two or more are selected, else the range's span.
TEST_F(BounceTrackMarksTest, SelectionAndRangeSpan)
{
    T(0)->si_TrackFlags |= SIT_SELECTED;
    T(6)->si_TrackFlags |= SIT_SELECTED;
    MarkTracksForBounce(project_, -1, -1);
    EXPECT_EQ(Marks(), "i----rii");
    T(0)->si_TrackFlags &= ~SIT_SELECTED;
    T(6)->si_TrackFlags &= ~SIT_SELECTED;
    ClearTrackFlagsAll(project_);
    project_->pi_RangeInfo.ri_Left = 10;
    project_->pi_RangeInfo.ri_Right = 100;
    project_->pi_RangeInfo.ri_StartChannel = 0;
    project_->pi_RangeInfo.ri_EndChannel = 1;
    MarkTracksForBounce(project_, -1, -1);
    EXPECT_EQ(Marks(), "ii-r---i");
}
} // namespace
} // namespace halmora::bounce
