// Renaming projects in a temporary folder: every file that carries the project's name follows,
// open handles stay valid, clashes ask once, and a cancelled or failed rename leaves the files
// as they were.
#include "model/store/seams/RecordingServices.h"
#include "PagedSampleFixture.h"

#include "model/base/Prompts.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/projectfiles/ProjectRename.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
bool RenameTestExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool RenameTestHasHandle(const SampleInfo* s)
{
    return s->si_Extension->ext_Handle
           || (s->si_Extension->ext_FileHandle && s->si_Extension->ext_FileHandle != INVALID_HANDLE_VALUE);
}

PromptAnswer RenameReply(int32_t result)
{
    PromptAnswer a;
    a.result = result;
    return a;
}

// What the tests answer for the project file code's slots (the fixture puts the stand-ins back).
std::function<void()> g_onSave;
std::function<void()> g_onSaveCommand;

class ProjectRenameTest : public PagedSampleFixture
{
protected:
    void SetUp() override
    {
        PagedSampleFixture::SetUp();
        previousPrompts_ = InstallPromptBackend(&script_);
        g_onSave = [this] { ++saves_; };
        g_onSaveCommand = [] {};
        halmora::seams::ProjectioServices projectio = halmora::seams::Projectio();
        projectio.saveProjekt = [](ProjektInfo*, int32_t) {
            g_onSave();
            return int32_t{1};
        };
        projectio.saveProjektCommand = [](ProjektInfo*) {
            g_onSaveCommand();
            return true;
        };
        halmora::seams::Install(projectio);
    }
    void TearDown() override
    {
        for (auto& [projekt, track] : files_)
        {
            if (SampleInfo* overview = track->si_Linked)
            {
                track->si_Linked = nullptr;
                DeleteSample(projekt, overview, 0);
            }
        }
        files_.clear();
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previousPrompts_);
        PagedSampleFixture::TearDown();
    }

    SampleInfo* NewFile(const std::string& path, int64_t length)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = 16;
        request.ns_Flags = SI_KIND_NEW_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, name, 0);
        if (si)
            si->si_SampleRate = 44100;
        return si;
    }

    // A wave project "Song" with one channel file, its overview file, its hidden project file
    // and a ".ASC" companion.
    ProjektInfo* MakeSong()
    {
        ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
        std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s/", dir_.path().c_str());
        std::snprintf(p->pi_Name, sizeof p->pi_Name, "Song.HDP");
        std::snprintf(p->pi_DataExtension, sizeof p->pi_DataExtension, ".wav");
        p->pi_SampleFlags = SI_FILE;
        SampleInfo* channel = NewFile(dir_ / "Song.wav", 4000);
        SampleInfo* overview = NewFile(dir_ / "Song.H0", 40);
        if (!channel || !overview)
            return nullptr;
        channel->si_Linked = overview;
        AddTailLocked(&p->pi_Tracks, channel, &p->pi_Mode, -2);
        channel->si_Projekt = p;
        files_.emplace_back(p, channel);
        WriteWholeFile(dir_ / "Song.HDP", "hidden project");
        WriteWholeFile(dir_ / "Song.ASC", "companion");
        return p;
    }

    // The user project plays the used one: an object of its first track plays the used project's
    // first track (both made when missing).
    void Plays(ProjektInfo* user, ProjektInfo* used)
    {
        auto* source = static_cast<SampleInfo*>(GetHead(&used->pi_Tracks));
        if (!source)
            source = AddTrack(used);
        auto* track = static_cast<SampleInfo*>(GetHead(&user->pi_Tracks));
        if (!track)
            track = AddTrack(user, 10, SI_MEM_RAM | SI_LENGTH_ONLY);
        PlayListEntry* object = CreatePlayListEntry("test", __LINE__, PLE_KIND_OBJECT);
        object->ple_SI = source;
        AddTailLocked(&track->si_Objects, object, &track->si_ObjectCount, -2);
    }

    ProjektInfo* MakeZez(const std::string& name)
    {
        ProjektInfo* p = MakeProjekt(PI_KIND_ZEZ);
        std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s/", dir_.path().c_str());
        std::snprintf(p->pi_Name, sizeof p->pi_Name, "%s", name.c_str());
        WriteWholeFile(dir_ / name, "zez " + name);
        return p;
    }

    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt: " << what; }};
    PromptBackend* previousPrompts_ = nullptr;
    std::vector<std::pair<ProjektInfo*, SampleInfo*>> files_;
    int saves_ = 0;
};

TEST_F(ProjectRenameTest, SongBecomesTuneWithEveryCompanionFile)
{
    ProjektInfo* p = MakeSong();
    ASSERT_NE(p, nullptr);
    SampleInfo* channel = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));

    ASSERT_EQ(RenameProjectFiles(p, (dir_ / "Tune.HDP").c_str()), 1);

    for (const char* name : {"Tune.wav", "Tune.H0", "Tune.HDP", "Tune.ASC"})
        EXPECT_TRUE(RenameTestExists(dir_ / name)) << name;
    for (const char* name : {"Song.wav", "Song.H0", "Song.HDP", "Song.ASC"})
        EXPECT_FALSE(RenameTestExists(dir_ / name)) << name;
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune.HDP"), "hidden project");
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune.ASC"), "companion");
    EXPECT_STREQ(p->pi_Name, "Tune.HDP");
    EXPECT_EQ(std::string(p->pi_Folder), dir_.path() + "/");
    EXPECT_EQ(std::string(channel->si_Extension->ext_FileName), dir_ / "Tune.wav");
    EXPECT_EQ(std::string(channel->si_Linked->si_Extension->ext_FileName), dir_ / "Tune.H0");
    EXPECT_TRUE(RenameTestHasHandle(channel)) << "the handle stays usable under the new name";
    EXPECT_TRUE(RenameTestHasHandle(channel->si_Linked));
    EXPECT_EQ(saves_, 1) << "the project is saved in place before its file moves";

    EXPECT_EQ(ReOpenSampleFile(channel), 1);
    EXPECT_TRUE(RenameTestHasHandle(channel));
}

TEST_F(ProjectRenameTest, ContinuationFilesOfASplitWaveFollow)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s/", dir_.path().c_str());
    std::snprintf(p->pi_Name, sizeof p->pi_Name, "Song.HDP");
    p->pi_SampleFlags = SI_FILE;
    const std::string path = dir_ / "Song.wav";
    auto s = MakeWaveSample(path, 16, 1, 48000);
    SampleInfo* si = &s->si;
    const int64_t dataSize = 3000000000; // sparse: past the split size, a part file continues it
    si->si_Length = dataSize / 2;
    ASSERT_EQ(MySetFileSize(&s->ext.ext_Handle, 44 + WAVE_SPLIT_SIZE, path.c_str(), 0), 44 + WAVE_SPLIT_SIZE);
    ASSERT_EQ(LargeWave_Init(si, dataSize, 1, 1), 1);
    ASSERT_TRUE(RenameTestExists(dir_ / "Song.W01"));
    AddTailLocked(&p->pi_Tracks, si, &p->pi_Mode, -2);

    EXPECT_EQ(RenameProjectFiles(p, (dir_ / "Tune.HDP").c_str()), 1);
    EXPECT_TRUE(RenameTestExists(dir_ / "Tune.wav"));
    EXPECT_TRUE(RenameTestExists(dir_ / "Tune.W01"));
    EXPECT_FALSE(RenameTestExists(dir_ / "Song.W01"));
    EXPECT_EQ(s->ext.ext_PartCount, 2);
    EXPECT_NE(s->ext.ext_Parts[1].wp_Handle, nullptr) << "the part is open again under its new name";
    RemoveLocked(si, &p->pi_Mode, -2);
}

TEST_F(ProjectRenameTest, CommandAsksForTheNameAndSavesUnderIt)
{
    ProjektInfo* p = MakeSong();
    ASSERT_NE(p, nullptr);
    int commandSaves = 0;
    g_onSaveCommand = [&] { ++commandSaves; };
    PromptAnswer chosen = RenameReply(1);
    chosen.path = dir_ / "Tune.wav";
    script_.Expect(PromptKind::FileDialog, "", chosen);

    EXPECT_EQ(RenameProjectCommand(p), 1);
    EXPECT_STREQ(p->pi_Name, "Tune.HDP") << "the project keeps its own extension";
    EXPECT_TRUE(RenameTestExists(dir_ / "Tune.wav"));
    EXPECT_TRUE(RenameTestExists(dir_ / "Tune.HDP"));
    EXPECT_EQ(p->pi_Internal, 1);
    EXPECT_EQ(commandSaves, 1);

    script_.Expect(PromptKind::FileDialog, "", RenameReply(0));
    EXPECT_EQ(RenameProjectCommand(p), 1) << "cancel is no failure";
    EXPECT_STREQ(p->pi_Name, "Tune.HDP");
}

TEST_F(ProjectRenameTest, ClashAsksOnceAndCancelLeavesEveryFileAsItWas)
{
    ProjektInfo* p = MakeSong();
    ASSERT_NE(p, nullptr);
    WriteWholeFile(dir_ / "Tune.wav", "keep");
    script_.Expect(PromptKind::TwoButton, "Error while renaming Wave File", RenameReply(0));

    EXPECT_EQ(RenameProjectFiles(p, (dir_ / "Tune.HDP").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune.wav"), "keep");
    for (const char* name : {"Song.wav", "Song.H0", "Song.HDP", "Song.ASC"})
        EXPECT_TRUE(RenameTestExists(dir_ / name)) << name;
    EXPECT_FALSE(RenameTestExists(dir_ / "Tune.H0"));
    EXPECT_STREQ(p->pi_Name, "Song.HDP");
    EXPECT_EQ(saves_, 0);
}

TEST_F(ProjectRenameTest, OverwriteReplacesTheClashingFile)
{
    ProjektInfo* p = MakeSong();
    ASSERT_NE(p, nullptr);
    WriteWholeFile(dir_ / "Tune.wav", "old tune");
    const std::string songData = ReadWholeFile(dir_ / "Song.wav");
    script_.Expect(PromptKind::TwoButton, "Error while renaming Wave File", RenameReply(1));

    EXPECT_EQ(RenameProjectFiles(p, (dir_ / "Tune.HDP").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune.wav"), songData);
    EXPECT_FALSE(RenameTestExists(dir_ / "Song.wav"));
}

TEST_F(ProjectRenameTest, LinkedProjectKeepsItsOwnSuffix)
{
    ProjektInfo* song = MakeZez("Song.ZEZ");
    ProjektInfo* linked = MakeZez("Song_2.ZEZ");
    ProjektInfo* unrelated = MakeZez("Other.ZEZ");
    WriteWholeFile(dir_ / "Song.mcp", "mcp");
    Plays(linked, song);
    Plays(unrelated, song);

    ASSERT_EQ(RenameProjectFiles(song, (dir_ / "Tune.ZEZ").c_str()), 1);
    EXPECT_STREQ(song->pi_Name, "Tune.ZEZ");
    EXPECT_STREQ(linked->pi_Name, "Tune_2.ZEZ");
    EXPECT_STREQ(unrelated->pi_Name, "Other.ZEZ") << "not named after the renamed project";
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune_2.ZEZ"), "zez Song_2.ZEZ");
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune.ZEZ"), "zez Song.ZEZ");
    EXPECT_EQ(ReadWholeFile(dir_ / "Tune.mcp"), "mcp");
    EXPECT_TRUE(RenameTestExists(dir_ / "Other.ZEZ"));
    EXPECT_FALSE(RenameTestExists(dir_ / "Song_2.ZEZ"));
    EXPECT_FALSE(RenameTestExists(dir_ / "Song.ZEZ"));
}

TEST_F(ProjectRenameTest, RenamesAreOnlyMarkedWhileRecording)
{
    ProjektInfo* song = MakeZez("Song.ZEZ");
    ProjektInfo* linked = MakeZez("Song_2.ZEZ");
    Plays(linked, song);
    {
        halmora::seams::RecordingServices recording{};
        recording.recordingState = [](const ProjektInfo*) -> int32_t { return 1; };
        halmora::seams::ScopedInstall<halmora::seams::RecordingServices> installed(recording);
        EXPECT_EQ(RenameZezFiles(song, "Tune.ZEZ"), 1);
    }
    EXPECT_EQ(linked->pi_Internal, 1);
    EXPECT_STREQ(linked->pi_Name, "Song_2.ZEZ");
    EXPECT_TRUE(RenameTestExists(dir_ / "Song_2.ZEZ"));
}

TEST_F(ProjectRenameTest, RecordNamesFollowTheNewName)
{
    ProjektInfo* song = MakeZez("Song.ZEZ");
    SampleInfo* first = AddTrack(song);
    SampleInfo* second = AddTrack(song);
    ASSERT_EQ(RenameLinkedProjects(song, "Tune.ZEZ", 0, 0, nullptr, nullptr), 1);
    EXPECT_STREQ(first->si_RecordName, "") << "a check changes nothing";
    ASSERT_EQ(RenameLinkedProjects(song, "Tune.ZEZ", 1, 0, nullptr, nullptr), 1);
    EXPECT_STREQ(first->si_RecordName, "Tune_01.HDP");
    EXPECT_STREQ(second->si_RecordName, "Tune_02.HDP");
}

TEST_F(ProjectRenameTest, ReplacingRenameNeverLosesAFile)
{
    WriteWholeFile(dir_ / "a.wav", "new");
    WriteWholeFile(dir_ / "b.wav", "old");
    chmod((dir_ / "b.wav").c_str(), 0444);
    EXPECT_EQ(MyRenameFile((dir_ / "a.wav").c_str(), (dir_ / "b.wav").c_str(), 1, 1), -1);
    EXPECT_EQ(ReadWholeFile(dir_ / "b.wav"), "new");
    EXPECT_FALSE(RenameTestExists(dir_ / "a.wav"));

    // A missing source is nothing to do: the target stays as it is.
    EXPECT_EQ(MyRenameFile((dir_ / "gone.wav").c_str(), (dir_ / "b.wav").c_str(), 1, 1), -1);
    EXPECT_EQ(ReadWholeFile(dir_ / "b.wav"), "new");
}

TEST_F(ProjectRenameTest, ReopenGivesAStaleMultimediaHandleBack)
{
    auto sample = MakeWaveSample(dir_ / "m.wav", 16, 1, 44100);
    ASSERT_NE(sample->ext.ext_Handle, nullptr);
    MyClose(sample->ext.ext_Handle);
    sample->ext.ext_Handle = nullptr;
    EXPECT_EQ(ReOpenSampleFile(&sample->si), 1);
    EXPECT_NE(sample->ext.ext_Handle, nullptr);
}

TEST_F(ProjectRenameTest, ReopenWithoutFileRecordIsReported)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* memory = AddTrack(p);
    EXPECT_EQ(ReOpenSampleFile(memory), 0);
    EXPECT_TRUE(hooks_.Logged("No SI->si_Extension ReOpenSampleFile"));
}

TEST_F(ProjectRenameTest, MovedTrackTakesTheOtherProjectsName)
{
    ProjektInfo* from = MakeSong();
    ASSERT_NE(from, nullptr);
    ProjektInfo* to = MakeProjekt(PI_KIND_WAVE);
    std::snprintf(to->pi_Folder, sizeof to->pi_Folder, "%s/", dir_.path().c_str());
    std::snprintf(to->pi_Name, sizeof to->pi_Name, "Mix.HDP");
    SampleInfo* track = static_cast<SampleInfo*>(GetHead(&from->pi_Tracks));

    MoveTrackToProject(from, to, 0);
    EXPECT_EQ(from->pi_Mode, 0);
    EXPECT_EQ(to->pi_Mode, 1);
    EXPECT_EQ(track->si_Projekt, to);
    EXPECT_EQ(std::string(track->si_Extension->ext_FileName), dir_ / "Mix.wav");
    EXPECT_EQ(std::string(track->si_Linked->si_Extension->ext_FileName), dir_ / "Mix.H0");
    EXPECT_TRUE(RenameTestExists(dir_ / "Mix.wav"));
    EXPECT_TRUE(RenameTestExists(dir_ / "Mix.H0"));
    files_.front().first = to;
}

TEST_F(ProjectRenameTest, MultitrackTrackFilesFollowTheProjectName)
{
    ProjektInfo* zez = MakeZez("Song.ZEZ");
    std::snprintf(zez->pi_DataExtension, sizeof zez->pi_DataExtension, ".ZEZ");
    SampleInfo* track = NewFile(dir_ / "Song.wav", 1000);
    ASSERT_NE(track, nullptr);
    AddTailLocked(&zez->pi_Tracks, track, &zez->pi_Mode, -2);
    track->si_Projekt = zez;

    ASSERT_EQ(RenameProjectTrackFiles(zez, "Tune.ZEZ"), 1);
    EXPECT_EQ(std::string(track->si_Extension->ext_FileName), dir_ / "Tune.wav")
        << "the track file is never named like the project file";
    EXPECT_TRUE(RenameTestExists(dir_ / "Tune.wav"));
    EXPECT_TRUE(RenameTestExists(dir_ / "Tune.ZEZ"));
    EXPECT_FALSE(RenameTestExists(dir_ / "Song.ZEZ"));
    EXPECT_STREQ(zez->pi_Name, "Tune.ZEZ");
    EXPECT_EQ(saves_, 1);
}

TEST_F(ProjectRenameTest, NewTrackLikeATemplate)
{
    ProjektInfo* song = MakeSong();
    ASSERT_NE(song, nullptr);
    SampleInfo* templ = static_cast<SampleInfo*>(GetHead(&song->pi_Tracks));
    ProjektInfo* other = MakeProjekt(PI_KIND_WAVE);
    std::snprintf(other->pi_Folder, sizeof other->pi_Folder, "%s/", dir_.path().c_str());
    std::snprintf(other->pi_Name, sizeof other->pi_Name, "Other.HDP");
    other->pi_Mode = 1;

    SampleInfo* made = CreateSampleLike(other, templ, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->si_Length, templ->si_Length);
    EXPECT_EQ(made->si_Bits, templ->si_Bits);
    EXPECT_EQ(std::string(made->si_Extension->ext_FileName), dir_ / "Other.wav");
    ASSERT_NE(made->si_Linked, nullptr);
    ASSERT_NE(made->si_Linked->si_Linked, nullptr);
    EXPECT_EQ(made->si_Linked->si_Length, templ->si_Length / 128);
    EXPECT_EQ(made->si_Linked->si_OverviewLevel, 1);
    EXPECT_EQ(made->si_Linked->si_Linked->si_OverviewLevel, 2);
    EXPECT_EQ(made->si_Linked->si_Linked->si_Flags & (SI_FILE | SI_MEM_RAM), SI_MEM_RAM);
    EXPECT_TRUE(RenameTestExists(dir_ / "Other.H0"));
    SampleInfo* level1 = made->si_Linked;
    SampleInfo* level2 = level1->si_Linked;
    made->si_Linked = level1->si_Linked = nullptr;
    DeleteSample(other, level2, 0);
    DeleteSample(other, level1, 0);
    DeleteSample(other, made, 0);
    other->pi_Mode = 0;
}

TEST_F(ProjectRenameTest, NameClashesAmongUsedProjectsGetANumber)
{
    ProjektInfo* zez = MakeZez("Song.ZEZ");
    ProjektInfo* a = MakeProjekt(PI_KIND_WAVE);
    ProjektInfo* b = MakeProjekt(PI_KIND_WAVE);
    ProjektInfo* c = MakeProjekt(PI_KIND_WAVE);
    std::snprintf(a->pi_Folder, sizeof a->pi_Folder, "/x/");
    std::snprintf(b->pi_Folder, sizeof b->pi_Folder, "/y/");
    std::snprintf(c->pi_Folder, sizeof c->pi_Folder, "/z/");
    std::snprintf(a->pi_Name, sizeof a->pi_Name, "Take.wav");
    std::snprintf(b->pi_Name, sizeof b->pi_Name, "Take.wav");
    std::snprintf(c->pi_Name, sizeof c->pi_Name, "Take01.wav");
    for (ProjektInfo* used : {a, b, c})
        Plays(zez, used);

    char path[MAX_PATH] = "/t/Take.wav";
    EXPECT_EQ(ResolveProjectNameClash(zez, b, path, 1), 0);
    EXPECT_STREQ(path, "/t/Take.wav");
    EXPECT_EQ(ResolveProjectNameClash(zez, b, path, 0), 0);
    EXPECT_STREQ(path, "/t/Take02.wav") << "01 is taken by another used project";
    char free[MAX_PATH] = "/t/Solo.wav";
    EXPECT_EQ(ResolveProjectNameClash(zez, b, free, 0), 1);
    b->pi_Flags |= 0x10;
    char flagged[MAX_PATH] = "/t/Take.wav";
    EXPECT_EQ(ResolveProjectNameClash(zez, b, flagged, 0), 1) << "a new project flagged 0x2010 never clashes";
}
} // namespace
} // namespace halmora::model::test
