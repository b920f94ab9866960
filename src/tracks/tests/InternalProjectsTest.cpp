// The internal default and monitoring projects and the monitoring settings that follow them.
#include "model/tracks/TrackLike.h"
#include "tracks/InternalProjects.h"
#include "model/base/ProgramState.h"

#include "arranger/model/TrackWalk.h"
#include "model/base/ExecListOps.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/seams/EditServices.h"
#include "model/seams/RoutingServices.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "platform/base/ServiceTable.h"
#include "playback/MixerChannel.h"
#include "playback/UnitBlockEntry.h"
#include "projectio/ZezFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
bool g_monitoringFeature = true;
std::vector<std::unique_ptr<MixerChannel>>* g_channels = nullptr;

// Track insertion as the edit code will do it: new tracks after the given index.
int32_t ProbeInsertTracks(ProjektInfo* projekt, int32_t after, int32_t count)
{
    ListNode* at = GetHead(&projekt->pi_Tracks);
    for (int32_t i = 0; i < after && at; ++i)
        at = GetSucc(at);
    for (int32_t i = 0; i < count; ++i)
    {
        SampleInfo* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
        SampleInfo* track = model::CreateTrackLike(projekt, first);
        if (!track)
            return 0;
        InsertNodeAfterLocked(&projekt->pi_Tracks, track, after < 0 ? nullptr : at, &projekt->pi_Mode, -2);
        at = track;
    }
    return 1;
}

// The master's stand-in: the last track, as new projects and loaded files place it.
bool ProbeIsMaster(ProjektInfo* projekt, SampleInfo* track)
{
    return track == GetTail(&projekt->pi_Tracks);
}

class InternalProjectsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (g_ProjectStore)
            return;
        static auto* store = new ProjectStore{};
        model::InitStorePools(&store->sb_Pools);
        model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        store->sb_PageLimit = 8;
        g_ProjectStore = store;
    }
    void SetUp() override
    {
        home_ = ::testing::TempDir() + "internal-projects-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(home_);
        osal::ProgramPathEnvironment e;
        e.programFolder = home_ + "prog/";
        e.programFile = home_ + "prog/bin/Halmora_x64";
        const std::string home = home_.substr(0, home_.size() - 1);
        e.getenv = [home](const std::string& name, std::string& value) {
            if (name != "HOME")
                return false;
            value = home;
            return true;
        };
        osal::SetProgramPathEnvironment(std::move(e));
        model::SetFeatureSwitchesForTesting(
            [](int32_t feature) { return feature == kFeatureMonitoringSection && g_monitoringFeature; });
        seams::RoutingServices routing = seams::Routing();
        routing.isMasterChannel = ProbeIsMaster;
        seams::Install(routing);
        seams::EditServices edit = seams::Edit();
        edit.insertTracks = ProbeInsertTracks;
        seams::Install(edit);
        g_monitoringFeature = true;
        g_channels = &channels_;
        SetUnitLevelSettings(UnitLevelSettings{});
        ForgetInternalProjects();
        ConnectInternalProjectSignals();
    }
    void TearDown() override
    {
        model::SetFeatureSwitchesForTesting(nullptr);
        for (ProjektInfo* p : {GetDefaultProject(LoadLoadedOnly), GetMonitorProject(LoadLoadedOnly)})
            if (p)
                Delete(p);
        ForgetInternalProjects();
        seams::Reset<seams::EditServices>();
        seams::Reset<seams::RoutingServices>();
        seams::Reset<seams::AppServices>();
        osal::ResetProgramPathEnvironment();
        SetUnitLevelSettings(UnitLevelSettings{});
        std::filesystem::remove_all(home_);
    }
    static void Delete(ProjektInfo* p)
    {
        arranger::ForEachTrack(p, [](SampleInfo* t, int32_t) { t->si_MixerChannel = nullptr; });
        DeleteProjekt(p);
    }
    void GiveChannels(ProjektInfo* p)
    {
        arranger::ForEachTrack(p, [&](SampleInfo* t, int32_t) {
            channels_.push_back(std::make_unique<MixerChannel>());
            InitMixerChannel(channels_.back().get());
            t->si_MixerChannel = channels_.back().get();
        });
    }
    // A Monitor.ZEZ with two tracks in the user's templates folder.
    void WriteMonitorFile()
    {
        char path[MAX_PATH];
        GetProgramPath(131, path, MAX_PATH);
        const std::filesystem::path file(path);
        std::filesystem::create_directories(file.parent_path());
        std::string folder = file.parent_path().string() + "/";
        std::string name = "Written.ZEZ";
        NewProjekt request{};
        request.np_Kind = PI_KIND_ZEZ;
        request.np_Tracks = 2;
        request.np_SampleRate = 44100;
        request.np_Bits = 16;
        request.np_Name = name.data();
        request.np_ProjektDir = folder.data();
        request.np_Options = NPO_NO_SPACE_CHECK | NPO_NEVER_REUSE;
        request.np_SampleFlags = NPS_FILES_EXIST;
        ProjektInfo* p = CreateProjekt(&request);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->pi_Mode, 3); // two tracks and the master
        ASSERT_EQ(SaveZezFile(p, path, 0), 1);
        DeleteProjekt(p);
    }

    std::string home_;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
};

TEST_F(InternalProjectsTest, LoadModesAndTheMonitoringFeature)
{
    EXPECT_EQ(GetDefaultProject(LoadLoadedOnly), nullptr);
    EXPECT_EQ(GetDefaultProject(LoadFromFile), nullptr); // no Template.ZEZ: nothing made
    ProjektInfo* made = GetDefaultProject(LoadOrCreate);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->pi_Name, "Template.ZEZ");
    EXPECT_EQ(made->pi_Mode, 3); // two tracks and the master
    EXPECT_NE(made->pi_Changes, 0);
    EXPECT_EQ(GetDefaultProject(LoadLoadedOnly), made);

    g_monitoringFeature = false;
    EXPECT_EQ(GetMonitorProject(LoadOrCreate), nullptr);

    // A project going away empties its slot.
    NotifyProjectChanged(made, nullptr, NotifyType::Removed, 0);
    EXPECT_EQ(GetDefaultProject(LoadLoadedOnly), nullptr);
    Delete(made);
}

TEST_F(InternalProjectsTest, AMonitoringFileWithTwoTracksGainsTwoAndTheirNames)
{
    WriteMonitorFile();
    ProjektInfo* monitor = GetMonitorProject(LoadFromFile);
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(monitor->pi_Mode, 5); // four tracks and the master
    std::vector<std::string> names;
    std::vector<bool> buses;
    arranger::ForEachTrack(monitor, [&](SampleInfo* t, int32_t) {
        names.push_back(t->si_Name ? t->si_Name : "");
        buses.push_back((t->si_TypeFlags & SITY_SUBMIX_BUS) != 0);
    });
    EXPECT_EQ(names[0], "Monitor 1");
    EXPECT_EQ(names[1], "Monitor 2");
    EXPECT_EQ(names[2], "TalkBack");
    EXPECT_TRUE(buses[0]);
    EXPECT_TRUE(buses[1]);
}

TEST_F(InternalProjectsTest, MonitoringVolumeFollowsTrackZeroWithoutALoop)
{
    WriteMonitorFile();
    ProjektInfo* monitor = GetMonitorProject(LoadFromFile);
    ASSERT_NE(monitor, nullptr);
    GiveChannels(monitor);
    SampleInfo* first = static_cast<SampleInfo*>(GetHead(&monitor->pi_Tracks));
    ASSERT_STREQ(first->si_Name, "Monitor 1");

    // The mixer moves track 0: the setting follows; the event it fires comes back marked as the
    // monitoring code's own and changes nothing.
    SetChannelVolumeGain(first->si_MixerChannel, 0.5f, -1.0f);
    NotifyTrackChanged(monitor, first, NotifyType::Volume, 0);
    EXPECT_NEAR(GetUnitLevelSettings().monitoringVolume, 0.5f, 1e-4f);
    EXPECT_NEAR(GetChannelVolumeGain(first->si_MixerChannel, 0), 0.5f, 1e-4f);

    // A surface changes the setting: track 0 follows.
    UnitLevelSettings levels = GetUnitLevelSettings();
    levels.monitoringVolume = 0.25f;
    SetUnitLevelSettings(levels);
    NotifyGlobal(NotifyType::MonitorVolume, 0);
    EXPECT_NEAR(GetChannelVolumeGain(first->si_MixerChannel, 0), 0.25f, 1e-4f);
    EXPECT_NEAR(GetUnitLevelSettings().monitoringVolume, 0.25f, 1e-4f);

    // Routing track 0 sets the solo output; clearing the solo output closes the project.
    first->si_MixerChannel->mc_Output = 3;
    NotifyTrackChanged(monitor, first, NotifyType::Outputs, 0);
    EXPECT_EQ(GetUnitLevelSettings().soloOutputDevice, 3);
    levels = GetUnitLevelSettings();
    levels.soloOutputDevice = -1;
    SetUnitLevelSettings(levels);
    arranger::ForEachTrack(monitor, [](SampleInfo* t, int32_t) { t->si_MixerChannel = nullptr; });
    NotifyGlobal(NotifyType::SoloOutput, 0);
    EXPECT_EQ(GetMonitorProject(LoadLoadedOnly), nullptr);
}
} // namespace
