// Mixer setup files: the lines a project's setup writes, the reader's rules, and the device
// assignment of a setup applied to a project.
#include "routing/MixerSetup.h"
#include "routing/TrackChannels.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "platform/files/WriteFaults.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/ChannelRecords.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace halmora;
using namespace halmora::routing;

class MixerSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old_ = seams::Install(routing::ProvidedServices());
        char dir[] = "/tmp/halmora-mis-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
            DeleteProjekt(p);
        seams::Install(old_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    ProjektInfo* Project(int tracks)
    {
        ProjektInfo* p = NewZezProjekt(48000, 48000);
        projects_.push_back(p);
        for (int t = 0; t < tracks; ++t)
            ZezChannelFieldsOf(p, AddZezTrack(p, ("T" + std::to_string(t)).c_str()));
        SetZezMasterTrack(p, AddZezTrack(p, "Master"));
        // As a load gives them: every track its channel, the master track the master channel.
        seams::Routing().takeOverChannels(p);
        return p;
    }
    std::vector<SampleInfo*> Tracks(ProjektInfo* p)
    {
        std::vector<SampleInfo*> v;
        for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
            v.push_back(static_cast<SampleInfo*>(n));
        return v;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    seams::RoutingServices old_{};
    std::vector<ProjektInfo*> projects_;
    std::string dir_;
};

// A project of three tracks (the second a submix bus the third feeds) writes the header, twelve
// values, an empty line and three blocks of seven lines, each followed by an empty line; the file
// reads back into the same setup.
TEST_F(MixerSetup, AProjectOfThreeTracksWritesTheGoldenLines)
{
    ProjektInfo* p = Project(3);
    const std::vector<SampleInfo*> t = Tracks(p);
    t[1]->si_TypeFlags |= SITY_SUBMIX_BUS;
    t[2]->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
    t[2]->si_MixerChannel->mc_Output = 1;
    t[0]->si_RecInput = 3;
    MixerSetupData s = MixerSetupFromProject(p);
    s.deviceMode = SetupMonoDevices;
    const std::string golden = "MixerSetup=1\r\nDeviceMode=4\r\nDevicePlayRecord=0\r\nDeviceStartTrack=0\r\n"
                               "DeviceTracks=0\r\nKeepTracks=1\r\nKeepBusses=1\r\nKeepAuxes=1\r\nTracks=2\r\n"
                               "SubmixBusses=1\r\nAuxBusses=0\r\nKeepMasters=1\r\nMasterMode=1\r\n\r\n"
                               "Track=0\r\nBus=0\r\nAux=0\r\n2Bus=0\r\n2Surround=0\r\nOutput=0\r\nInput=3\r\n\r\n"
                               "Track=1\r\nBus=1\r\nAux=0\r\n2Bus=0\r\n2Surround=0\r\nOutput=0\r\nInput=0\r\n\r\n"
                               "Track=2\r\nBus=0\r\nAux=0\r\n2Bus=1\r\n2Surround=0\r\nOutput=1\r\nInput=0\r\n\r\n";
    EXPECT_EQ(MixerSetupFileText(s), golden);
    const std::string path = dir_ + "/Three.mis";
    ASSERT_TRUE(WriteMixerSetupFile(path.c_str(), s));

    MixerSetupData back;
    ASSERT_EQ(ReadMixerSetupFile(path.c_str(), back, 0), 1);
    ASSERT_EQ(back.entries.size(), kMixerSetupDefaultEntries);
    back.entries.resize(3);
    s.deviceStartTrack = back.deviceStartTrack; // 0 is written, and read as written
    EXPECT_TRUE(back == s);
}

// A ".mis" goes through the safe save: a full disk at any of its writes leaves the old file and
// no "~" file and says so; a save killed at random moments leaves the old or the new file.
int g_misFailAt = 0;
int g_misWrites = 0;
int MisFailNthWrite(const char* path, size_t)
{
    if (std::string(path).find('~') == std::string::npos)
        return 0;
    return ++g_misWrites == g_misFailAt ? ENOSPC : 0;
}
std::vector<std::string> g_misMessages;
void MisMessage(const char* text) { g_misMessages.emplace_back(text); }
void MisLog(const char*, int32_t) {}

TEST_F(MixerSetup, ASaveThatFailsOrIsKilledLeavesTheOldOrTheNewFile)
{
    halmora::model::ModelHooks hooks{};
    hooks.messageBox = MisMessage;
    hooks.writeLog = MisLog;
    halmora::seams::ScopedInstall<halmora::model::ModelHooks> quiet(hooks);
    MixerSetupData a = MixerSetupFromProject(Project(2));
    MixerSetupData b = MixerSetupFromProject(Project(40));
    const std::string path = dir_ + "/Desk.mis";
    auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(WriteMixerSetupFile(path.c_str(), a));
    const std::string old = read();
    g_misFailAt = 0;
    g_misWrites = 0;
    auto previous = halmora::files::InstallWriteFaultHook(MisFailNthWrite);
    ASSERT_TRUE(WriteMixerSetupFile(path.c_str(), b));
    halmora::files::InstallWriteFaultHook(previous);
    const std::string fresh = read();
    ASSERT_NE(fresh, old);
    for (int n = 1; n <= g_misWrites; ++n)
    {
        ASSERT_TRUE(WriteMixerSetupFile(path.c_str(), a));
        g_misMessages.clear();
        g_misFailAt = n;
        int writes = g_misWrites;
        g_misWrites = 0;
        previous = halmora::files::InstallWriteFaultHook(MisFailNthWrite);
        EXPECT_FALSE(WriteMixerSetupFile(path.c_str(), b)) << "write " << n;
        halmora::files::InstallWriteFaultHook(previous);
        g_misWrites = writes;
        EXPECT_EQ(read(), old) << "write " << n;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/Desk~.mis")) << "write " << n;
        ASSERT_EQ(g_misMessages.size(), 1u);
        EXPECT_NE(g_misMessages[0].find("The disk is full."), std::string::npos);
    }
    for (int round = 0; round < 40; ++round)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            for (;;)
            {
                WriteMixerSetupFile(path.c_str(), b);
                WriteMixerSetupFile(path.c_str(), a);
            }
        ::usleep(static_cast<useconds_t>(137 * round % 2500));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = read();
        ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
    }
}

// The reader's rules: nothing before the header, comments, keys only at the start and followed
// by a value, "Tracks" is not "Track", entries out of range ignored, bits only ever set.
TEST_F(MixerSetup, TheReaderFollowsItsLineRules)
{
    MixerSetupData s;
    s.tracks = 7;
    s.devicePlayRecord = 2;
    EXPECT_EQ(ReadMixerSetupFile((dir_ + "/none.mis").c_str(), s, 0), 0);
    EXPECT_EQ(s.tracks, 7);
    EXPECT_EQ(s.devicePlayRecord, 2) << "a file that cannot be opened changes no value";

    const std::string noHeader = Write("a.mis", "Tracks=5\nMixerSetup=2\nAuxBusses=3\n");
    ASSERT_EQ(ReadMixerSetupFile(noHeader.c_str(), s, 0), 1);
    EXPECT_EQ(s.tracks, 7);
    EXPECT_EQ(s.auxBusses, 0);
    EXPECT_EQ(s.devicePlayRecord, 0);
    EXPECT_EQ(s.deviceStartTrack, 1);

    const std::string text = "Tracks=1\n"
                             "MixerSetup=1\n"
                             "# Tracks=9\n"
                             "; Tracks=9\n"
                             " Tracks=9\n"
                             "Tracks=\n"
                             "Tracks=4\n"
                             "Track=3\n"
                             "Bus=1\n"
                             "2Bus=1\n"
                             "Bus=0\n"
                             "Output=2\n"
                             "Track=5000\n"
                             "Aux=1\n"
                             "Output=9\n"
                             "MixerSetup=0\n"
                             "AuxBusses=6\n";
    const std::string path = Write("b.mis", text);
    MixerSetupData r;
    ASSERT_EQ(ReadMixerSetupFile(path.c_str(), r, 0), 1);
    EXPECT_EQ(r.tracks, 4);
    EXPECT_EQ(r.auxBusses, 0);
    EXPECT_EQ(r.entries[3].routeFlags, kSetupSubmixBus | kSetupRoutedToBus);
    EXPECT_EQ(r.entries[3].output, 2);
    for (size_t i = 0; i < r.entries.size(); ++i)
        if (i != 3)
            ASSERT_TRUE(r.entries[i] == MixerSetupTrackEntry{}) << i;
}

// Mode 4 on two output devices: positions 0 and 1 on device 0 panned left and right, 2 and 3 on
// device 1, position 4 on the default output; a track feeding a bus keeps its route. The range
// starts at the current track when the start track is 0.
TEST_F(MixerSetup, MonoDevicesPairTracksOnTwoDevices)
{
    ProjektInfo* p = Project(6);
    const std::vector<SampleInfo*> t = Tracks(p);
    for (size_t i = 0; i < 6; ++i)
        t[i]->si_MixerChannel->mc_Output = 7;
    const int32_t masterOutput = p->pi_MasterChannel->mc_Output;
    t[3]->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
    t[3]->si_MixerChannel->mc_Output = 5;
    MixerSetupData s;
    s.deviceMode = SetupMonoDevices;
    s.deviceStartTrack = 0;
    s.devicePlayRecord = 2;
    p->pi_CurrentTrack = 1;
    AssignMixerSetupDevices(p, s, 2, 1);
    struct Want
    {
        int32_t output;
        float pan;
        LONG input, channels;
    } want[] = {{7, 0.0f, 0, 0},          {0, -32768.0f, 0, SI_REC_LEFT}, {0, 32768.0f, 0, SI_REC_RIGHT},
                {5, 0.0f, 0, 0},          {1, 32768.0f, 0, SI_REC_STEREO}, {0, 0.0f, 0, SI_REC_STEREO}};
    // Track 3 feeds a bus: its route stays; it holds position 2, beyond the one input's pair.
    want[3] = {5, 0.0f, 0, SI_REC_STEREO};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i]->si_MixerChannel->mc_Output, want[i].output);
        EXPECT_EQ(t[i]->si_MixerChannel->mc_Pan, want[i].pan);
        EXPECT_EQ(t[i]->si_RecInput, want[i].input);
        EXPECT_EQ(t[i]->si_RecChannelMode, want[i].channels);
    }
    EXPECT_EQ(t[6]->si_MixerChannel, p->pi_MasterChannel);
    EXPECT_EQ(p->pi_MasterChannel->mc_Output, masterOutput) << "the master is never assigned";

    MixerSetupData off;
    off.keepTracks = off.keepBusses = off.keepAuxes = 1;
    off.masterMode = 0;
    ASSERT_EQ(ApplyMixerSetup(p, &off), 1);
    EXPECT_EQ(p->pi_MasterChannel->mc_Output, -2) << "without the stereo master the master goes nowhere";
    EXPECT_EQ(ApplyMixerSetup(p, nullptr), 0);
}
} // namespace
