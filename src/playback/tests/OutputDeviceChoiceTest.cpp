// Changing the selected output device moves the projects' outputs from the old device to it.
#include "playback/OutputDeviceChoice.h"

#include "model/base/SettingsTable.h"
#include "model/seams/RoutingServices.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"
#include "playback/PortTables.h"

#include "ModelProjectFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace halmora;

namespace
{
// The routing's part: a track's main output follows its route.
void RouteTrack(ProjektInfo*, SampleInfo* track, int32_t target, int32_t, int32_t)
{
    if (track && track->si_MixerChannel)
        track->si_MixerChannel->mc_Output = target;
}

class OutputDeviceChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static auto* keptPools = new std::vector<std::unique_ptr<StorePools>>;
        keptPools->push_back(std::make_unique<StorePools>());
        store_ = std::make_unique<ProjectStore>();
        modelproject::StartModelStore(*store_, *keptPools->back());
        store_->sb_WaveOutDevCount = 4;
        LoadPortLists(false); // four output ports
        dir_ = std::filesystem::temp_directory_path() / ("halmora-outputs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        profile_ = (dir_ / "program.ini").string();
        model::SetSettingsProgramProfile(profile_.c_str());
        seams::RoutingServices routing{};
        routing.setTrackRoute = &RouteTrack;
        routing_ = std::make_unique<seams::ScopedInstall<seams::RoutingServices>>(routing);
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
            modelproject::DeleteChannelProject(p);
        for (auto& c : channels_)
            FreeTrackRouteTable(&c->mc_Routes);
        model::SetSettingsProgramProfile(nullptr);
        g_ProjectStore = nullptr;
        model::SetStorePools(nullptr);
        std::filesystem::remove_all(dir_);
    }
    ProjektInfo* Project(int32_t tracks)
    {
        ProjektInfo* p = modelproject::NewChannelProject(tracks, 48000, 4800, dir_.string() + "/", channels_);
        EXPECT_NE(p, nullptr);
        projects_.push_back(p);
        return p;
    }
    static MixerChannel* Channel(ProjektInfo* p, int32_t track)
    {
        return modelproject::TrackAt(p, track)->si_MixerChannel;
    }
    static int32_t OutputRoute(MixerChannel* c, int32_t target)
    {
        int32_t slot = -1;
        return FindTrackRouteSlot(&c->mc_Routes, target, false, &slot, ROUTE_OUTPUT, -1) ? slot : -1;
    }
    static void AddOutputRoute(MixerChannel* c, int32_t target)
    {
        int32_t slot = -1;
        FindTrackRouteSlot(&c->mc_Routes, target, true, &slot, ROUTE_OUTPUT, -1);
    }

    std::unique_ptr<ProjectStore> store_;
    std::filesystem::path dir_;
    std::string profile_;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
    std::vector<ProjektInfo*> projects_;
    std::unique_ptr<seams::ScopedInstall<seams::RoutingServices>> routing_;
};

// From device 0 to 2: a master on 0 moves with every track output and output route on 0; a
// track on another port, a track routed into a bus, a track that follows the master's device
// and a route whose track already plays to 2 stay. A master on another port stays, and so do
// its project's tracks.
TEST_F(OutputDeviceChoiceTest, ChangingTheDeviceMovesWhatPlayedOnTheOldOne)
{
    ProjektInfo* a = Project(5);
    GetMasterChannel(a, 0, false)->mc_Output = 0;
    Channel(a, 1)->mc_Output = 3;
    modelproject::TrackAt(a, 2)->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
    modelproject::TrackAt(a, 3)->si_TypeFlags |= SITY_DIRECT_MASTER_DEVICE;
    AddOutputRoute(Channel(a, 0), 0);
    AddOutputRoute(Channel(a, 1), 0);
    AddOutputRoute(Channel(a, 1), 2);
    ProjektInfo* b = Project(1);
    GetMasterChannel(b, 0, false)->mc_Output = 1;

    SetOutputDevice(2, nullptr, -1);
    EXPECT_EQ(GetSelectedOutputDevice(), 2);
    EXPECT_EQ(GetMasterChannel(a, 0, false)->mc_Output, 2);
    EXPECT_EQ(Channel(a, 0)->mc_Output, 2);
    EXPECT_EQ(Channel(a, 1)->mc_Output, 3);
    EXPECT_EQ(Channel(a, 2)->mc_Output, 0); // into a bus
    EXPECT_EQ(Channel(a, 3)->mc_Output, 0); // follows the master's device
    EXPECT_EQ(Channel(a, 4)->mc_Output, 2);
    EXPECT_EQ(OutputRoute(Channel(a, 0), 0), -1);
    EXPECT_EQ(OutputRoute(Channel(a, 0), 2), 0);
    EXPECT_EQ(OutputRoute(Channel(a, 1), 0), 0) << "a route to the new port exists already";
    EXPECT_EQ(GetMasterChannel(b, 0, false)->mc_Output, 1);
    EXPECT_EQ(Channel(b, 0)->mc_Output, 0);

    // A negative device keeps the selection and moves nothing.
    SetOutputDevice(-1, nullptr, -1);
    EXPECT_EQ(GetSelectedOutputDevice(), 2);
    EXPECT_EQ(Channel(a, 0)->mc_Output, 2);
}

TEST_F(OutputDeviceChoiceTest, MasterModesAndTheLastPort)
{
    struct Case
    {
        int32_t masterMode;
        int32_t masterBefore;
        int32_t oldPort;
        int32_t masterAfter;
        int32_t trackAfter; // a track on port 1 before
    };
    const Case cases[] = {
        {-1, 1, 1, 3, 3}, // the master on the old port: both move
        {-1, 0, 1, 0, 1}, // the master elsewhere: nothing moves
        {0, 0, 1, 3, 1},  // the master moves from its own port (0), tracks on 0 with it
        {0, 1, 0, 3, 3},
        {1, 1, 1, 1, 3},  // the master stays, the tracks move
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.masterMode << " " << c.masterBefore << " " << c.oldPort);
        ProjektInfo* p = Project(1);
        GetMasterChannel(p, 0, false)->mc_Output = c.masterBefore;
        Channel(p, 0)->mc_Output = 1;
        RemapProjectOutputPort(p, 3, c.oldPort, c.masterMode);
        EXPECT_EQ(GetMasterChannel(p, 0, false)->mc_Output, c.masterAfter);
        EXPECT_EQ(Channel(p, 0)->mc_Output, c.trackAfter);
    }
    // A master beyond the last port (3 of four) comes back to it, unless a surround master
    // track plays more channels.
    ProjektInfo* p = Project(2);
    GetMasterChannel(p, 0, false)->mc_Output = 9;
    RemapProjectOutputPort(p, -1, -1, -1);
    EXPECT_EQ(GetMasterChannel(p, 0, false)->mc_Output, 3);
    GetMasterChannel(p, 0, false)->mc_Output = 9;
    modelproject::TrackAt(p, 1)->si_TypeFlags |= SITY_SURROUND_MASTER;
    RemapProjectOutputPort(p, -1, -1, -1);
    EXPECT_EQ(GetMasterChannel(p, 0, false)->mc_Output, 9);
}
} // namespace
