// The tracks' mixer channels of a project: made with the project, given the fields a project file
// holds, handed back for the next save, and released with their tracks.
#include "routing/TrackChannels.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "model/records/LeakCheck.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace halmora;

class RoutingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static auto* store = new ProjectStore{};
        model::InitStorePools(&store->sb_Pools);
        model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        g_ProjectStore = store;
        // The tables start-up fills for the routing code and the project file.
        seams::Install(routing::ProvidedServices());
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
    }
};
[[maybe_unused]] ::testing::Environment* const g_routingEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoutingEnvironment);

std::vector<SampleInfo*> Tracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

// Made by the data model, every track has its channel and the master track's is the project's
// master channel; deleting the project gives back every channel and route table.
TEST(TrackChannels, ProjectTracksGetChannelsThatGoWithThem)
{
    const auto before = model::ModelLeakSnapshot::Take();
    ProjektInfo* p = NewZezProjektWithTracks(1000, 44100, 2, 2, nullptr);
    ASSERT_NE(p, nullptr);
    const std::vector<SampleInfo*> tracks = Tracks(p);
    ASSERT_EQ(tracks.size(), 2u);
    for (SampleInfo* t : tracks)
        ASSERT_NE(t->si_MixerChannel, nullptr);
    EXPECT_EQ(p->pi_MasterChannel, tracks[1]->si_MixerChannel);
    EXPECT_TRUE(tracks[1]->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK);
    EXPECT_FALSE(tracks[0]->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK);
    EXPECT_EQ(GetZezMasterTrack(p), tracks[1]);
    int32_t slot = -1;
    ASSERT_NE(FindTrackRouteSlot(routing::ChannelRoutes(tracks[0]->si_MixerChannel), 1, true, &slot, 0, -1), nullptr);
    DeleteProjekt(p);
    EXPECT_EQ(model::DescribeModelLeaks(before, model::ModelLeakSnapshot::Take()), "");
}

// The kept fields of a loaded track become its channel's values, the stored processing order
// gains the plug-in step older files lack, and the channel's values come back for the save.
TEST(TrackChannels, FieldsGoIntoTheChannelsAndComeBack)
{
    ProjektInfo* p = NewZezProjektWithTracks(1000, 44100, 3, 0, nullptr);
    ASSERT_NE(p, nullptr);
    const std::vector<SampleInfo*> tracks = Tracks(p);
    ASSERT_EQ(tracks.size(), 4u);
    ZezChannelFields& f = ZezChannelFieldsOf(p, tracks[0]);
    f.volume = 12000.0f;
    f.pan = -4096.0f;
    f.output = 2;
    f.number = 5;
    const BYTE order[] = {'H', 'F', 4, 'E', 2, 75, 38};
    std::memcpy(f.order, order, sizeof order);
    int32_t slot = -1;
    FindTrackRouteSlot(f.routes.address(), 2, true, &slot, 0, -1)->tr_Gain = 0.25f;
    tracks[0]->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
    ZezChannelFieldsOf(p, tracks[1]).flags = MC_F_MASTER_TRACK; // not the master the header made

    routing::TakeOverTrackChannels(p);
    const MixerChannel* c = tracks[0]->si_MixerChannel;
    EXPECT_EQ(c->mc_Volume, 12000.0f);
    EXPECT_EQ(c->mc_Pan, -4096.0f);
    EXPECT_EQ(c->mc_Output, 2);
    EXPECT_EQ(c->mc_Number, 5);
    // The plug-in step after pan, then the older order's repair: delay/reverb and AUX post last.
    const BYTE expected[] = {'H', 'F', 4, 'E', 2, 75, 200, 38, 39, 73};
    EXPECT_EQ(std::memcmp(c->mc_Order, expected, sizeof expected), 0);
    EXPECT_EQ(c->mc_Order[sizeof expected], 0);
    const TrackRouteTable* routes = *routing::ChannelRoutes(const_cast<MixerChannel*>(c));
    ASSERT_NE(routes, nullptr);
    EXPECT_EQ(routes->Entries()[0].tr_Target, 2);
    EXPECT_EQ(routes->Entries()[0].tr_Gain, 0.25f);
    EXPECT_FALSE(tracks[1]->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK) << "one master: the project's";
    EXPECT_TRUE(p->pi_MasterChannel->mc_Flags & MC_F_MASTER_TRACK);

    tracks[0]->si_MixerChannel->mc_Volume = 9000.0f;
    routing::HandBackTrackChannels(p);
    EXPECT_EQ(ZezChannelFieldsOf(p, tracks[0]).volume, 9000.0f);
    ASSERT_NE(ZezChannelFieldsOf(p, tracks[0]).routes.get(), nullptr);
    EXPECT_EQ(ZezChannelFieldsOf(p, tracks[0]).routes.get()->Entries()[0].tr_Gain, 0.25f);
    EXPECT_EQ(GetZezMasterTrack(p), tracks[3]);
    DeleteProjekt(p);
}
} // namespace
