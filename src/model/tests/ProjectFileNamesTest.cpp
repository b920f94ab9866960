#include "SampleStoreTestSupport.h"
#include "StoreFixture.h"

#include "model/projects/ProjectFileNames.h"
#include "model/records/NewProjekt.h"
#include "model/store/FileNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace halmora::model::test;

namespace
{
class ProjectFileNamesTest : public StoreFixture
{
};
} // namespace

TEST_F(ProjectFileNamesTest, NumberedNamesSkipWhatExists)
{
    SampleTempDir dir;
    ProjektInfo* pi = MakeProjekt(PI_KIND_WAVE);
    std::strcpy(pi->pi_Name, "Take07.HDP");
    WriteWholeFile(dir / "Take07.wav", "x");
    WriteWholeFile(dir / "Take01.wav", "x");
    char name[MAX_PATH] = {};
    MakeNumberedFileName(pi, name, dir.path().c_str(), nullptr, 1);
    EXPECT_STREQ(name, "Take02.wav");

    // Without the folder: names of open projects are taken.
    ProjektInfo* other = MakeProjekt(PI_KIND_WAVE);
    std::strcpy(other->pi_Name, "Mix.HDP");
    ProjektInfo* other2 = MakeProjekt(PI_KIND_WAVE);
    std::strcpy(other2->pi_Name, "Mix01.HDP");
    std::strcpy(name, "Mix1.HDP");
    MakeNumberedFileName(nullptr, name, nullptr, ".HDP", 0);
    EXPECT_STREQ(name, "Mix1.HDP");
    std::strcpy(name, "Mix.HDP");
    MakeNumberedFileName(nullptr, name, nullptr, ".HDP", 0);
    EXPECT_STREQ(name, "Mix02.HDP");
}

TEST_F(ProjectFileNamesTest, OpenWaveProjectByNameAndFolder)
{
    auto make = [this](LONG kind, const char* folder, const char* name) {
        ProjektInfo* pi = MakeProjekt(kind);
        std::strcpy(pi->pi_Folder, folder);
        std::strcpy(pi->pi_Name, name);
        return pi;
    };
    ProjektInfo* song = make(PI_KIND_WAVE, "/a/", "Song.HDP");
    ProjektInfo* clip = make(PI_KIND_WAVE, "/a/", "clip");
    ProjektInfo* tune = make(PI_KIND_WAVE, "/b", "Tune.mp3");
    make(PI_KIND_ZEZ, "/c/", "Song.HDP");
    struct Case
    {
        const char* name;
        const char* source;
        const char* folder;
        ProjektInfo* found;
    };
    const Case cases[] = {
        {"Song.wav", "/src/x.WAV", "/a/", song}, // a wave source stands for the ".HDP" project
        {"Song.wav", "", "/a/", nullptr},        // without a source the name stays as it is
        {"clip.hdp", "", "/a", clip},            // "clip.hdp" also names "clip"; separators do not count
        {"Tune.mp3", "/src/t.mp3", "/b/", tune},
        {"clip", "", "/a\\", clip},            // a folder written with a backslash
        {"Song.HDP", "", "/b/", nullptr},        // another folder
        {"Song.HDP", "", "/c/", nullptr},        // a virtual project is no wave project
        {nullptr, "", "/a/", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " in " + c.folder);
        char name[MAX_PATH] = {};
        char folder[MAX_PATH] = {};
        std::strcpy(folder, c.folder);
        NewProjekt request{};
        if (c.name)
        {
            std::strcpy(name, c.name);
            request.np_Name = name;
        }
        request.np_ProjektDir = folder;
        std::strcpy(request.np_SourcePath, c.source);
        EXPECT_EQ(FindOpenWaveProjekt(&request), c.found);
    }
    EXPECT_EQ(FindOpenWaveProjekt(nullptr), nullptr);
}

TEST_F(ProjectFileNamesTest, OverviewFamilyAndFit)
{
    ProjektInfo* pi = MakeProjekt(PI_KIND_WAVE);
    char path[MAX_PATH] = "/p/song.wav";
    SetOverviewFileExtension(path, kMarkFlac, pi);
    EXPECT_STREQ(path, "/p/song.HF2") << "no tracks: the second family";
    SampleInfo* track = AddTrack(pi, 128 * 100);
    SetOverviewFileExtension(path, kMarkFlac, pi);
    EXPECT_STREQ(path, "/p/song.HF0");
    track->si_ProcFlags |= SIP_MINMAX_PAIRS;
    SetOverviewFileExtensionByType(path, 7, pi);
    EXPECT_STREQ(path, "/p/song.HG2");
    EXPECT_EQ(FindProjektOfTrack(track), pi);

    SampleTempDir dir;
    // 200 pair values of 2 bytes expected; 399 still fit, 400 are twice too many.
    WriteWholeFile(dir / "o.H2", std::string(400, '\0'));
    EXPECT_EQ(OverviewFileFits(track, (dir / "o.H2").c_str()), 1);
    WriteWholeFile(dir / "o.H2", std::string(798, '\0'));
    EXPECT_EQ(OverviewFileFits(track, (dir / "o.H2").c_str()), 1);
    WriteWholeFile(dir / "o.H2", std::string(800, '\0'));
    EXPECT_EQ(OverviewFileFits(track, (dir / "o.H2").c_str()), 0);
    WriteWholeFile(dir / "o.H2", std::string(398, '\0'));
    EXPECT_EQ(OverviewFileFits(track, (dir / "o.H2").c_str()), 0);
    EXPECT_EQ(OverviewFileFits(track, (dir / "none").c_str()), 0);
}
