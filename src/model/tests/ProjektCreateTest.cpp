// Creating projects: a hard-disk wave project end to end (channel files as outside tools read
// them, nothing left behind after closing), the tracks of virtual projects by layout, and the
// limits and messages of the request.
#include "ProjektLifeFixture.h"

#include "model/base/SettingsTable.h"
#include "model/projects/ProjektLists.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/VPointer.h"
#include "model/tempo/TempoMap.h"
#include "platform/files/FileApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
int16_t CreatePattern(int64_t i, int32_t channel) { return static_cast<int16_t>((i * 31 + channel * 977) % 30000); }

class ProjektCreateTest : public ProjektLifeFixture
{
protected:
    static void WritePattern(SampleInfo* si, int32_t channel, int64_t count)
    {
        VPointer* vp = CreateShortPointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0, nullptr);
        ASSERT_NE(vp, nullptr);
        for (int64_t i = 0; i < count; ++i)
        {
            const int16_t v = CreatePattern(i, channel);
            std::memcpy(vp->vp_Current, &v, 2);
            if (i + 1 < count)
                AdvanceVPointer(vp);
        }
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    static std::string PatternBytes(int32_t channel, int64_t count)
    {
        std::string bytes(static_cast<size_t>(count * 2), '\0');
        for (int64_t i = 0; i < count; ++i)
        {
            const int16_t v = CreatePattern(i, channel);
            std::memcpy(&bytes[static_cast<size_t>(i * 2)], &v, 2);
        }
        return bytes;
    }
    static std::vector<std::string> Names(ProjektInfo* pi)
    {
        std::vector<std::string> names;
        for (SampleInfo* t : Tracks(pi))
            names.emplace_back(t->si_Name ? t->si_Name : "(none)");
        return names;
    }
};
} // namespace

TEST_F(ProjektCreateTest, HardDiskWaveProjectWritesItsChannelFilesAndClosingLeavesNothingBehind)
{
    const auto before = ModelLeakSnapshot::Take();
    const int32_t handlesBefore = g_MyOpenHandleCount.load();
    constexpr int64_t kLength = 300000;
    NewProjekt request = Request(PI_KIND_WAVE, 2, kLength, kLifeHardDisk | SI_KIND_NEW_FILE, "Take.wav");
    ProjektInfo* pi = CreateProjekt(&request);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(request.np_ProjektDir, nullptr) << "a request serves one creation";
    EXPECT_STREQ(pi->pi_Name, "Take.HDP");
    EXPECT_STREQ(pi->pi_DataExtension, ".wav");
    EXPECT_EQ(pi->pi_Mode, 2);
    EXPECT_EQ(pi->pi_Length, kLength);
    EXPECT_EQ(pi->pi_SnapMode, 3);
    EXPECT_DOUBLE_EQ(pi->pi_SamplesPerBeat, 44100 * 60 / 120.0);
    EXPECT_EQ(probe_.saves, 1) << "a new hard-disk project is saved at once";
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 1);

    // Channel files are named by their hexadecimal index; each channel has two overview levels.
    const std::vector<SampleInfo*> channels = Tracks(pi);
    ASSERT_EQ(channels.size(), 2u);
    for (int32_t c = 0; c < 2; ++c)
    {
        SampleInfo* channel = channels[static_cast<size_t>(c)];
        ASSERT_NE(channel->si_Extension, nullptr);
        EXPECT_EQ(std::string(channel->si_Extension->ext_FileName), dir_ / ("Take.wa" + std::to_string(c)));
        ASSERT_NE(channel->si_Linked, nullptr);
        ASSERT_NE(channel->si_Linked->si_Linked, nullptr);
        EXPECT_EQ(channel->si_Linked->si_OverviewLevel, 1);
        EXPECT_EQ(channel->si_Linked->si_Linked->si_OverviewLevel, 2);
        EXPECT_EQ(channel->si_Projekt, pi);
        WritePattern(channel, c, kLength);
    }
    // The overview files follow the pairs family (index + 2) beside the channel files.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Take.H2"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Take.H3"));

    EXPECT_EQ(CloseProjekt(pi, 1), 1);
    EXPECT_EQ(probe_.saves, 2) << "closing saves a hard-disk wave project";
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 0);
    EXPECT_EQ(g_MyOpenHandleCount.load(), handlesBefore);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");

    if (!SampleToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    for (int32_t c = 0; c < 2; ++c)
    {
        const std::string path = dir_ / ("Take.wa" + std::to_string(c));
        auto raw = SampleRunTool({"sox", "-t", "wav", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
        ASSERT_TRUE(raw) << path;
        EXPECT_TRUE(*raw == PatternBytes(c, kLength)) << "sox reads " << raw->size() << " bytes of " << path;
        auto info = SampleRunTool({"soxi", "-t", "wav", path});
        if (info)
        {
            EXPECT_NE(info->find("Channels       : 1"), std::string::npos) << *info;
            EXPECT_NE(info->find("Sample Rate    : 44100"), std::string::npos) << *info;
        }
    }
}

TEST_F(ProjektCreateTest, ANewChannelFileSaysItsRateFromTheStart)
{
    if (!SampleToolExists("soxi"))
        GTEST_SKIP() << "soxi missing";
    struct Case
    {
        LONG rate;
        LONG bits;
        DWORD stereo;
        const char* channels;
        const char* depth;
    };
    for (const Case& c : {Case{48000, 16, 0, "1", "16"}, Case{96000, 32, SI_STEREO, "2", "32"}})
    {
        SCOPED_TRACE(c.rate);
        NewProjekt request = Request(PI_KIND_WAVE, 1, 0, kLifeHardDisk | SI_KIND_NEW_FILE | c.stereo, "Fresh.wav");
        request.np_SampleRate = c.rate;
        request.np_Bits = c.bits;
        request.np_Options = NPO_NEVER_REUSE;
        ProjektInfo* pi = CreateProjekt(&request);
        ASSERT_NE(pi, nullptr);
        const std::vector<SampleInfo*> channels = Tracks(pi);
        ASSERT_EQ(channels.size(), 1u);
        ASSERT_NE(channels[0]->si_Extension, nullptr);
        const std::string path = channels[0]->si_Extension->ext_FileName;
        // Read while the project is open: no later save has touched the header.
        const auto rate = SampleRunTool({"soxi", "-r", path});
        const auto count = SampleRunTool({"soxi", "-c", path});
        const auto bits = SampleRunTool({"soxi", "-b", path});
        ASSERT_TRUE(rate && count && bits) << path;
        EXPECT_EQ(*rate, std::to_string(c.rate) + "\n");
        EXPECT_EQ(*count, std::string(c.channels) + "\n");
        EXPECT_EQ(*bits, std::string(c.depth) + "\n");
        EXPECT_EQ(CloseProjekt(pi, 1), 1);
    }
}

TEST_F(ProjektCreateTest, OpenHardDiskProjectOfTheSameFileIsReused)
{
    const std::string source = dir_ / "Song.wav";
    NewProjekt first = Request(PI_KIND_WAVE, 1, 1000, kLifeHardDisk | SI_KIND_NEW_FILE, "Song.wav");
    std::snprintf(first.np_SourcePath, MAX_PATH, "%s", source.c_str());
    ProjektInfo* pi = CreateProjekt(&first);
    ASSERT_NE(pi, nullptr);
    EXPECT_STREQ(pi->pi_Name, "Song.HDP");
    NewProjekt again = Request(PI_KIND_WAVE, 1, 1000, kLifeHardDisk | SI_KIND_NEW_FILE, "Song.wav");
    std::snprintf(again.np_SourcePath, MAX_PATH, "%s", source.c_str());
    EXPECT_EQ(CreateProjekt(&again), pi);
    EXPECT_EQ(again.np_ProjektDir, nullptr);
    // Never reusing makes a second project; kept out of the list, it is deleted directly.
    NewProjekt fresh = Request(PI_KIND_WAVE, 1, 1000, kLifeHardDisk | SI_KIND_NEW_FILE, "Other.wav");
    fresh.np_Options = NPO_NEVER_REUSE | NPO_NOT_LISTED;
    ProjektInfo* second = CreateProjekt(&fresh);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, pi);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 1);
    DeleteProjekt(second);
}

// Tracks of virtual projects: count, master track, names and pans by layout.
TEST_F(ProjektCreateTest, VirtualProjectTracksFollowTheLayout)
{
    struct Case
    {
        const char* what;
        LONG tracks;
        LONG layout;
        DWORD options;
        std::vector<std::string> names;
        std::vector<int32_t> pans;
    };
    const Case cases[] = {
        {"layout 1 without master", 4, 1, NPO_NO_MASTER_TRACK, {"L:  1", "R:  2", "L:  3", "R:  4"},
         {-32768, 32768, -32768, 32768}},
        {"layout 5 stereo tracks", 4, 5, NPO_NO_MASTER_TRACK, {"T:  1", "T:  2", "T:  3", "T:  4"}, {0, 0, 0, 0}},
        {"layout 1 with extra master", 4, 1, 0, {"L:  1", "R:  2", "L:  3", "R:  4", "Master"},
         {-32768, 32768, -32768, 32768, -32768}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        probe_.pans.clear();
        const auto before = ModelLeakSnapshot::Take();
        NewProjekt request = Request(PI_KIND_ZEZ, c.tracks, 48000, 0, "Song.ZEZ");
        request.np_TrackLayout = c.layout;
        request.np_Options = c.options;
        ProjektInfo* pi = CreateProjekt(&request);
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(Names(pi), c.names);
        std::vector<int32_t> pans;
        for (SampleInfo* t : Tracks(pi))
            pans.push_back(probe_.pans[t]);
        EXPECT_EQ(pans, c.pans);
        EXPECT_EQ(pi->pi_Flags & PI_F_ZEZ, PI_F_ZEZ);
        EXPECT_STREQ(pi->pi_DataExtension, ".ZEZ");
        EXPECT_EQ(pi->pi_FixVertically, 1);
        EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 1);
        // A published tempo map goes with the project.
        UpdateTempoMap(pi, 0, nullptr);
        EXPECT_NE(pi->pi_TempoCopies, nullptr);
        DeleteProjekt(pi);
        EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 0);
        EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    }
}

TEST_F(ProjektCreateTest, MasterTrackZeroWithEightTracksAddsANinthNamedMaster)
{
    NewProjekt request = Request(PI_KIND_ZEZ, 8, 0, 0, "Eight.ZEZ");
    ProjektInfo* pi = CreateProjekt(&request);
    ASSERT_NE(pi, nullptr);
    const auto tracks = Tracks(pi);
    ASSERT_EQ(tracks.size(), 9u);
    EXPECT_STREQ(tracks[8]->si_Name, "Master");
    EXPECT_EQ(tracks[8]->si_TypeFlags & 0x2, 0x2u);
    EXPECT_STREQ(tracks[7]->si_Name, "R:  8") << "layout 0: left and right in turn";
    EXPECT_EQ(tracks[7]->si_Index, 7);
}

TEST_F(ProjektCreateTest, RequestsAreClampedAndDefaulted)
{
    // 1200 tracks give 1000 (a ZEZ one more, its master).
    NewProjekt many = Request(PI_KIND_ZEZ, 1200, 0, 0, "Many.ZEZ");
    many.np_Tempo = 0.5;
    ProjektInfo* zez = CreateProjekt(&many);
    ASSERT_NE(zez, nullptr);
    EXPECT_EQ(zez->pi_Mode, 1001);
    EXPECT_DOUBLE_EQ(zez->pi_Tempo, 120.0);
    EXPECT_EQ(zez->pi_TicksPerBeat, 384);
    EXPECT_EQ(zez->pi_VisibleEndChannels[0], 1000);
    DeleteProjekt(zez);

    NewProjekt wave = Request(PI_KIND_WAVE, 1200, 256, NPS_RAM, "Many.HMP");
    ProjektInfo* ram = CreateProjekt(&wave);
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram->pi_Mode, 1000);
    EXPECT_STREQ(ram->pi_Name, "Many.mp3");
    EXPECT_STREQ(ram->pi_DataExtension, ".RAP");
    EXPECT_EQ(ram->pi_VideoPlayOffset, 0);
    DeleteProjekt(ram);

    // The video offset comes from the program profile, in samples at the project's rate.
    const std::string profile = std::string(folder_) + "/program.ini";
    std::ofstream(profile) << "[Factors]\nVideoPlayOffsetMillis=-250\n";
    SetSettingsProgramProfile(profile.c_str());
    NewProjekt offset = Request(PI_KIND_ZEZ, 2, 0, 0, "Offset.ZEZ");
    offset.np_SampleRate = 48000;
    ProjektInfo* video = CreateProjekt(&offset);
    SetSettingsProgramProfile(nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->pi_VideoPlayOffset, -12000);
    DeleteProjekt(video);
}

TEST_F(ProjektCreateTest, OverviewLevelsHoldPairsPer128Values)
{
    NewProjekt request = Request(PI_KIND_WAVE, 1, 1280000, NPS_RAM, "Long.RAP");
    ProjektInfo* pi = CreateProjekt(&request);
    ASSERT_NE(pi, nullptr);
    SampleInfo* channel = Tracks(pi).at(0);
    ASSERT_NE(channel->si_Linked, nullptr);
    EXPECT_EQ(channel->si_Linked->si_Length, 20000);
    EXPECT_EQ(channel->si_Linked->si_Linked->si_Length, 156);
    EXPECT_EQ(channel->si_ProcFlags & SIP_MINMAX_PAIRS, SIP_MINMAX_PAIRS);
}

// A project opened over an existing wave file builds a small channel's overview at once and
// hands a large one to the disk cache.
TEST_F(ProjektCreateTest, ExistingFileOverviewIsComputedOrScheduledByLength)
{
    for (const int64_t length : {int64_t{2646000}, int64_t{2646001}})
    {
        SCOPED_TRACE(length);
        probe_.overviewsBuilt = 0;
        probe_.cacheRequests = 0;
        const std::string name = "Over" + std::to_string(length);
        {
            NewProjekt make = Request(PI_KIND_WAVE, 1, length, kLifeHardDisk | SI_KIND_NEW_FILE, (name + ".wav").c_str());
            ProjektInfo* made = CreateProjekt(&make);
            ASSERT_NE(made, nullptr);
            DeleteProjekt(made);
        }
        probe_.overviewsBuilt = 0;
        probe_.saves = 0;
        std::filesystem::remove(dir_ / (name + ".H2"));
        NewProjekt open = Request(PI_KIND_WAVE, 1, length, kLifeHardDisk | SI_KIND_EXISTING_FILE, (name + ".wav").c_str());
        ProjektInfo* pi = CreateProjekt(&open);
        ASSERT_NE(pi, nullptr);
        const bool large = length > 2646000;
        EXPECT_EQ(probe_.overviewsBuilt, large ? 0 : 1);
        EXPECT_EQ(probe_.cacheRequests, large ? 1 : 0);
        EXPECT_EQ((pi->pi_Flags & PI_F_OVERVIEWS_MISSING) != 0, large);
        EXPECT_EQ(probe_.saves, 0) << "a project over existing files is not saved at creation";
        DeleteProjekt(pi);
    }
}

TEST_F(ProjektCreateTest, PathLengthErrorIsShownOncePerRunAndLoggedEveryTime)
{
    const std::string longName = std::string(200, 'n') + ".ZEZ";
    std::snprintf(folder_, sizeof folder_, "/%s", std::string(59, 'f').c_str());
    script_.Expect(PromptKind::MessageBox, "PathSizeError-CreateNewProject  /fff", Answer(IDOK_RESULT));
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, longName.c_str());
        std::snprintf(folder_, sizeof folder_, "/%s", std::string(59, 'f').c_str());
        EXPECT_EQ(CreateNewProject(&request), nullptr);
    }
    int32_t logged = 0;
    for (const std::string& line : seams_.logs)
        logged += line.find("PathSizeError-CreateNewProject  /") == 0 ? 1 : 0;
    EXPECT_EQ(logged, 2);
    EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, 0);
}

TEST_F(ProjektCreateTest, PathLengthWarningBandCreatesTheProject)
{
    const std::string name = std::string(186, 'w') + ".ZEZ"; // 190 characters
    script_.Expect(PromptKind::MessageBox, "PathSizeWarning-CreateNewProject", Answer(IDOK_RESULT));
    NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, name.c_str());
    std::snprintf(folder_, sizeof folder_, "%s", (dir_.path() + "/" + std::string(40 - dir_.path().size() - 1, 'd')).c_str());
    ASSERT_EQ(std::strlen(folder_), 40u);
    ProjektInfo* pi = CreateNewProject(&request);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->pi_Name, name);
}

TEST_F(ProjektCreateTest, SecondCreationFromOneRequestLogsTheMutatorMessage)
{
    NewProjekt request = Request(PI_KIND_ZEZ, 1, 0, 0, "Twice.ZEZ");
    ASSERT_NE(CreateProjekt(&request), nullptr);
    EXPECT_TRUE(seams_.logs.empty());
    ProjektInfo* second = CreateProjekt(&request);
    ASSERT_FALSE(seams_.logs.empty());
    EXPECT_NE(seams_.logs.back().find("np_ProjektDir is NULL. Mutator may be applied a second time."), std::string::npos);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->pi_Folder, "");
}

TEST_F(ProjektCreateTest, TooLittleDiskSpaceAndACancelledRequesterCreateNothing)
{
    seams_.freeSpace = 1000;
    const auto before = ModelLeakSnapshot::Take();
    script_.Expect(PromptKind::ThreeButton, "but the project needs", Answer(1)); // "Other &Directory"
    script_.Expect(PromptKind::FileDialog, "", Answer(0));
    NewProjekt request = Request(PI_KIND_WAVE, 2, 100000, kLifeHardDisk | SI_KIND_NEW_FILE, "Big.wav");
    EXPECT_EQ(CreateProjekt(&request), nullptr);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Big.wa0"));
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(ProjektCreateTest, DefaultTrackNamesKeepUserNamesWhenRenaming)
{
    NewProjekt request = Request(PI_KIND_ZEZ, 2, 0, 0, "Names.ZEZ");
    request.np_TrackLayout = 5;
    request.np_Options = NPO_NO_MASTER_TRACK;
    ProjektInfo* pi = CreateProjekt(&request);
    ASSERT_NE(pi, nullptr);
    const auto tracks = Tracks(pi);
    SetTrackName(tracks[1], "Vocals");
    SetDefaultTrackName(pi, tracks[0], 4, 1, -1);
    SetDefaultTrackName(pi, tracks[1], 5, 1, -1);
    EXPECT_STREQ(tracks[0]->si_Name, "T:  5");
    EXPECT_STREQ(tracks[1]->si_Name, "Vocals");

    const struct
    {
        const char* name;
        int32_t isDefault;
    } names[] = {{"T: ", 1}, {"T:  7", 1}, {"T: 12", 1}, {"T: 123", 1}, {"T: 1234", 0}, {"T: x1", 0}, {"T: 1x", 0},
                 {"S: 3", 0}};
    for (const auto& n : names)
    {
        SetTrackName(tracks[0], n.name);
        EXPECT_EQ(IsDefaultTrackName(tracks[0], "T: "), n.isDefault) << n.name;
    }
    SetTrackName(tracks[0], std::string(300, 'a').c_str());
    EXPECT_EQ(std::strlen(tracks[0]->si_Name), 255u);
}

// Only a channel file opened for reading makes a wave project write-protected: the plain-handle
// mark of a new large-capable channel file (the same bit in the sample flags) does not.
TEST_F(ProjektCreateTest, WriteProtectionFollowsTheChannelsReadOnlyState)
{
    NewProjekt make = Request(PI_KIND_WAVE, 2, 1000, kLifeHardDisk | SI_KIND_NEW_FILE, "Guard.wav");
    ProjektInfo* made = CreateProjekt(&make);
    ASSERT_NE(made, nullptr);
    for (SampleInfo* channel : Tracks(made))
    {
        EXPECT_NE(channel->si_Flags & SI_PLAIN_HANDLE, 0u) << "a new channel file on this volume is large-capable";
        EXPECT_EQ(channel->si_State & SIS_READ_ONLY, 0u);
    }
    EXPECT_FALSE(IsProjektWriteProtected(made));
    // The mark goes into the project's sample flags; bit 17 of the project flags means an open
    // crossfade editor (its own undo list) and stays clear.
    EXPECT_NE(made->pi_SampleFlags & SI_PLAIN_HANDLE, 0u);
    EXPECT_EQ(made->pi_Flags & PI_F_XFADE_EDITOR, 0u);
    DeleteProjekt(made);

    for (const DWORD options : {0u, NS_OPT_READ_ONLY})
    {
        SCOPED_TRACE(options);
        NewProjekt open = Request(PI_KIND_WAVE, 2, 1000, kLifeHardDisk | SI_KIND_EXISTING_FILE, "Guard.wav");
        open.np_ExtraFlags |= options;
        ProjektInfo* pi = CreateProjekt(&open);
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(IsProjektWriteProtected(pi), options == NS_OPT_READ_ONLY);
        DeleteProjekt(pi);
    }
}
} // namespace halmora::model::test
