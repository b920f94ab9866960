#include "SampleStoreTestSupport.h"

#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <string>

using namespace halmora::model::test;

namespace
{
std::string WithExtension(const std::string& path, const char* ext, int32_t mode)
{
    char buf[MAX_PATH] = {};
    std::strncpy(buf, path.c_str(), MAX_PATH - 1);
    SetFileExtension(buf, ext, mode);
    return buf;
}
} // namespace

TEST(FileNames, SetFileExtensionModes)
{
    struct Case
    {
        const char* path;
        const char* ext;
        int32_t mode;
        const char* expected;
    } cases[] = {
        {"/p/take.1", ".wav", 2, "/p/take.1.wav"},  // unknown extension stays in the title
        {"/p/take.mp3", ".wav", 2, "/p/take.wav"},  // known one is replaced
        {"/p/take.WAV", "wav", 2, "/p/take.wav"},   // equal one, dot added
        {"/p/take", ".wav", 0, "/p/take.wav"},
        {"/p/take.mp3", ".wav", 0, "/p/take.mp3"},
        {"/p/take.wav", "", 1, "/p/take"},
        {"/p.d/take", ".HDP", 1, "/p.d/take.HDP"},  // a dot in a folder is no extension
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithExtension(c.path, c.ext, c.mode), c.expected) << c.path << " " << c.ext << " " << c.mode;

    // A result that would not fit is an empty path, never a cut one.
    const std::string longPath = "/" + std::string(254, 'a') + ".x";
    EXPECT_EQ(WithExtension(longPath, ".flac", 2), "");
}

TEST(FileNames, JoinPathNeverCutsAndUsesOneSeparator)
{
    char out[MAX_PATH];
    JoinPath("/f/", "/n.wav", out);
    EXPECT_STREQ(out, "/f/n.wav");
    JoinPath("/f", "n.wav", out);
    EXPECT_STREQ(out, "/f/n.wav");
    JoinPath("", "n.wav", out);
    EXPECT_STREQ(out, "/n.wav");

    // 259 characters together, but the separator would make 260: empty.
    const std::string folder(200, 'f');
    const std::string name(59, 'n');
    JoinPath(folder.c_str(), name.c_str(), out);
    EXPECT_STREQ(out, "");
    JoinPath(folder.c_str(), name.substr(1).c_str(), out);
    EXPECT_EQ(std::strlen(out), 259u);

    MakeFolderPath(out, "/f", nullptr);
    EXPECT_STREQ(out, "");
}

TEST(FileNames, CompanionFileNamesByFormatMark)
{
    char out[MAX_PATH];
    BuildChannelFileName("/p/song.HDP", 1, out, SI_WAVE_FILE, 2);
    EXPECT_STREQ(out, "/p/song.wa1");
    BuildChannelFileName("/p/song.HDP", 0, out, SI_WAVE_FILE, 1);
    EXPECT_STREQ(out, "/p/song.wav");
    BuildChannelFileName("/p/song.HDP", 11, out, 0, 2);
    EXPECT_STREQ(out, "/p/song.Sb");
    BuildChannelFileName("/p/song.HDP", 0, out, SI_WAVE_FILE | kMarkMp3, 1);
    EXPECT_STREQ(out, "/p/song.mp3");

    SeamCapture seams;
    BuildOverviewFileName("/p/song.mp3", 3, out, kMarkMp3);
    EXPECT_STREQ(out, "/p/song.HM3");
    BuildOverviewFileName("/p/song.mp3", 10, out, kMarkMp3);
    EXPECT_STREQ(out, "/p/song.HMa");

    SampleTempDir dir;
    seams.projectFiles = dir / "central/";
    seams.settings = {{"AllHdpFilesInOneDirectory", 1}};
    BuildOverviewFileName("/p/q/song.mp3", 3, out, kMarkMp3);
    EXPECT_EQ(std::string(out), dir / "central/p_q_song.HM3");

    OverviewFileName("/p", "/x/song.HDP", 2, out, kMarkFlac);
    EXPECT_STREQ(out, "/p/song.HF2");

    const char* hidden[] = {"a.HDP", "a.hmp", "a.HAP", "a.HGP", "a.HPP", "a.HFP"};
    for (const char* h : hidden)
        EXPECT_TRUE(IsHiddenSampleExtension(h)) << h;
    EXPECT_FALSE(IsHiddenSampleExtension("a.HXP"));

    strcpy(out, "/p/a.wav");
    SetFileExtensionHxP(out, kMarkOgg | kSampleDecoded);
    EXPECT_STREQ(out, "/p/a.HGP");
    SetOverviewFileExtensionFamily(out, 0, false);
    EXPECT_STREQ(out, "/p/a.H2");
    SetSpectralCacheExtension(out, kMarkAiff);
    EXPECT_STREQ(out, "/p/a.HAS");
}

TEST(FileNames, FormatFlagsByExtension)
{
    EXPECT_EQ(GetFormatFlagsByExtension("/a/b.MP3"), 0xA0000000u);
    EXPECT_EQ(GetFormatFlagsByExtension("/a/b.aiff"), 0x28000000u);
    EXPECT_EQ(GetFormatFlagsByExtension("/a/b.ogg"), 0x22000000u);
    EXPECT_EQ(GetFormatFlagsByExtension("/a/missing.mpg"), 0x20800000u);
    EXPECT_EQ(GetFormatFlagsByExtension("/a/b.FLAC"), 0x20200000u);
    EXPECT_EQ(GetFormatFlagsByExtension("/a/b.wav"), 0u);
}

TEST(FileNames, CleaningNames)
{
    char name[64];
    strcpy(name, "a/b:c.d*");
    EXPECT_EQ(RemoveIllegalFileChars(name, FALSE, TRUE), 0);
    EXPECT_STREQ(name, "a_b_c.d_");
    strcpy(name, "a/b:c.d");
    EXPECT_EQ(RemoveIllegalFileChars(name, TRUE, FALSE), 0);
    EXPECT_STREQ(name, "abcd");
    strcpy(name, "clean");
    EXPECT_EQ(RemoveIllegalFileChars(name, TRUE, FALSE), 1);

    strcpy(name, "/a:b/c?\x8E");
    EXPECT_EQ(RemoveIllegalPathChars(name, TRUE, TRUE), 0);
    EXPECT_STREQ(name, "/a:b/c");

    strcpy(name, "/x.y/a.b.c.wav");
    EXPECT_EQ(RemoveDotsFromTitle(name), 0);
    EXPECT_STREQ(name, "/x.y/abc.wav");
}

TEST(FileNames, EffectSuffixDateOrderFollowsTheUsersLanguage)
{
    SeamCapture seams;
    seams.settings = {{"Flags5", 0x4000000}};
    std::tm when{};
    when.tm_year = 125;
    when.tm_mon = 11;
    when.tm_mday = 24;
    when.tm_hour = 9;
    when.tm_min = 8;
    when.tm_sec = 7;
    char path[MAX_PATH] = "/p/take";
    halmora::model::detail::AppendEffectSuffixAt(path, 0, "EQ", when);
    EXPECT_STREQ(path, "/p/take_FX_EQ_12-24-2025_09-08-07.WAV");
    ::setenv("YQ_LANGUAGE", "de", 1); // a German interface reads dates day first
    strcpy(path, "/p/take");
    halmora::model::detail::AppendEffectSuffixAt(path, 0, "EQ", when);
    EXPECT_STREQ(path, "/p/take_FX_EQ_24-12-2025_09-08-07.WAV");
    ::unsetenv("YQ_LANGUAGE");

    seams.settings = {};
    strcpy(path, "/p/take");
    halmora::model::detail::AppendEffectSuffixAt(path, 7, "EQ", when);
    EXPECT_STREQ(path, "/p/take_FX007.WAV");
}

TEST(FileNames, SplitWaveNames)
{
    struct Case
    {
        const char* main;
        int32_t part;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/p/a.wav", 1, "/p/a.W01", ".W01"},
        {"/p/a.wav", 15, "/p/a.W15", ".W15"},
        {"/p/a.WA0", 2, "/p/a.W20", ".W20"},
        {"/p/a.wa1", 3, "/p/a.W31", ".W31"},
        {"/p/a.wav", 0, "/p/a.wav", ".wav"},
    };
    for (const Case& c : cases)
    {
        char name[MAX_PATH];
        char ext[8];
        MakeSplitWaveName(c.main, c.part, name, ext);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
    }
}
