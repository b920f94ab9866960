#include "osal/YqPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using YqOSAL::YqPath;
using YqOSAL::YqString;

namespace
{
struct PathSplitCase
{
    const char* text;
    const char* drive;
    const char* dir;
    const char* title;
    const char* ext;
};
} // namespace

TEST(YqPath, SplitsLocalNetworkAndUrlTexts)
{
    const PathSplitCase cases[] = {
        {"/a/b/x.txt", "", "/a/b/", "x", ".txt"},
        {"/a//b///x.tar.gz", "", "/a/b/", "x.tar", ".gz"}, // doubled separators split as single ones
        {"/", "", "/", "", ""},
        {"rel/x", "", "rel/", "x", ""},
        {"/a/.hidden", "", "/a/", "", ".hidden"},
        {"//srv/share", "//srv/share", "/", "", ""},
        {"//srv", "//srv", "", "", ""},
        {"//srv/share/dir/f.wav", "//srv/share", "/dir/", "f", ".wav"},
        {"http://host", "http://host", "", "", ""},
        {"http://host/a/b/name", "http://host", "/a/b/", "name", ""},
        {"http://host/a/file.txt", "http://host", "/a/", "file", ".txt"},
        {"http://host/a/.cfg", "http://host", "/a/", "", ""},
    };
    for (const PathSplitCase& c : cases)
    {
        YqPath p(c.text);
        EXPECT_STREQ(p.GetDrive(), c.drive) << c.text;
        EXPECT_STREQ(p.GetDirectory(), c.dir) << c.text;
        EXPECT_STREQ(p.GetFileTitle(), c.title) << c.text;
        EXPECT_STREQ(p.GetExtension(), c.ext) << c.text;
        EXPECT_STREQ(p.GetPathText(), c.text) << "the full text keeps its form";
    }
}

TEST(YqPath, JoinRules)
{
    YqPath p;
    EXPECT_TRUE(p.MakePath("", "/a", "x", "txt"));
    EXPECT_STREQ(p.GetPathText(), "/a/x.txt");
    EXPECT_TRUE(p.MakePath("//srv/share/", "a", "x", ".txt"));
    EXPECT_STREQ(p.GetPathText(), "//srv/share/a/x.txt");
    EXPECT_TRUE(p.MakePath("", "/a///", "x", ""));
    EXPECT_STREQ(p.GetPathText(), "/a/x");
    EXPECT_TRUE(p.MakePath("", "/", "x", "")); // the root stays the root
    EXPECT_STREQ(p.GetPathText(), "/x");

    // A trailing blank is removed and reported: from the extension when there is one.
    YqPath q("/a/take");
    EXPECT_FALSE(q.SetFileTitle("song "));
    EXPECT_STREQ(q.GetPathText(), "/a/song");
    YqPath r("/a/take.wav");
    EXPECT_TRUE(r.SetFileTitle("song "));
    EXPECT_STREQ(r.GetPathText(), "/a/song .wav");
    EXPECT_FALSE(r.SetExtension("mp3 "));
    EXPECT_STREQ(r.GetPathText(), "/a/song .mp3");
}

TEST(YqPath, Setters)
{
    YqPath p("/a/b/x.txt");
    EXPECT_TRUE(p.SetFileName("y.wav"));
    EXPECT_STREQ(p.GetPathText(), "/a/b/y.wav");
    EXPECT_TRUE(p.SetFileName("noext"));
    EXPECT_STREQ(p.GetPathText(), "/a/b/noext");
    EXPECT_TRUE(p.SetExtension("wav"));
    EXPECT_STREQ(p.GetPathText(), "/a/b/noext.wav");
    EXPECT_TRUE(p.SetFileTitle(""));
    EXPECT_STREQ(p.GetPathText(), "/a/b/");
    EXPECT_TRUE(p.IsFolderPath());
    EXPECT_STREQ(p.GetLastFolderName(), "b");
    EXPECT_TRUE(p.SetDirectory("/c"));
    EXPECT_STREQ(p.GetPathText(), "/c/");
    YqPath f("/a/x.txt");
    EXPECT_TRUE(f.SetFolder("/other"));
    EXPECT_STREQ(f.GetPathText(), "/other/x.txt");
    EXPECT_STREQ(f.GetFolder(), "/other/");
    EXPECT_STREQ(f.GetFileName(), "x.txt");
    EXPECT_TRUE(f.IsCompleteFilePath());
    EXPECT_FALSE(YqPath("rel/x.txt").IsCompleteFilePath());
}

TEST(YqPath, AppendMoveUpAndCanonicalize)
{
    YqPath p("/a/b/x.txt");
    EXPECT_TRUE(p.Append("../c"));
    EXPECT_STREQ(p.GetPathText(), "/a/c/x.txt");
    EXPECT_TRUE(p.Append("/d/"));
    EXPECT_STREQ(p.GetPathText(), "/a/c/d/x.txt");
    EXPECT_FALSE(p.Append("//srv/share/x"));      // a text with a drive
    EXPECT_FALSE(p.Append(YqPath("e/name.txt"))); // a relative path with a name
    EXPECT_STREQ(p.GetPathText(), "/a/c/d/x.txt");

    EXPECT_TRUE(p.MoveUp());
    EXPECT_STREQ(p.GetPathText(), "/a/c/x.txt");
    YqPath root("/");
    EXPECT_FALSE(root.MoveUp());
    YqPath one("/a/");
    EXPECT_TRUE(one.MoveUp());
    EXPECT_STREQ(one.GetPathText(), "/");

    YqPath c("/a/./b/../x.txt");
    EXPECT_FALSE(c.IsCanonical());
    EXPECT_TRUE(c.Canonicalize());
    EXPECT_STREQ(c.GetPathText(), "/a/x.txt");
    EXPECT_FALSE(c.Canonicalize());
}

TEST(YqPath, CompareAndInside)
{
    EXPECT_TRUE(YqPath("/Data/Take.WAV") == YqPath("/data/take.wav"));
    EXPECT_FALSE(YqPath("/data/") == YqPath("/data"));
    EXPECT_TRUE(YqPath("/a/b/../c/") == YqPath("/a/c/"));
    EXPECT_TRUE(YqPath("/a/b/x.txt").IsInside(YqPath("/a/")));
    EXPECT_TRUE(YqPath("/a/b/x.txt").IsInside(YqPath("/A/b/")));
    EXPECT_FALSE(YqPath("/a/").IsInside(YqPath("/a/")));
    EXPECT_FALSE(YqPath("/ab/x.txt").IsInside(YqPath("/a/")));
    EXPECT_TRUE(YqPath("/x/y").IsInside(YqPath("/")));
}

TEST(YqPath, Combine)
{
    YqPath result;
    EXPECT_TRUE(YqPath("/base/").Combine(YqPath("sub/x.txt"), result));
    EXPECT_STREQ(result.GetPathText(), "/base/sub/x.txt");
    EXPECT_TRUE(YqPath("//srv/share/a/").Combine(YqPath("b/x.txt"), result));
    EXPECT_STREQ(result.GetPathText(), "//srv/share/a/b/x.txt");
    EXPECT_FALSE(YqPath("//srv/s1/a/").Combine(YqPath("//srv/s2/b/"), result));
    EXPECT_TRUE(result.IsEmpty());
}

TEST(YqPath, NetworkRoots)
{
    EXPECT_TRUE(YqPath("//srv").IsUNCServerRoot());
    EXPECT_TRUE(YqPath("//srv/share/x").IsUNC());
    EXPECT_FALSE(YqPath("/srv/share").IsUNC());
    EXPECT_FALSE(YqPath("//srv/share").IsUNCServerRoot());
}

TEST(YqPath, IllegalCharacters)
{
    struct Case
    {
        const char* in;
        const char* out;
        bool mapped;
    };
    const Case cases[] = {
        {"x*y?..", "x-y", true},
        {"abc?", "abc", false},
        {"c:name", "c:name", false},
        {"a:b", "a:b", false}, // a leading letter and colon stay
        {"ab:c<d>|\"e", "ab;c(d)!'e", true},
        {"dir./", "dir/", false},
        {"tab\tx\\y", "tabx-y", true},
        {"/keep/the/separators", "/keep/the/separators", false},
    };
    for (const Case& c : cases)
    {
        YqString s(c.in);
        EXPECT_EQ(YqOSAL::ReplaceIllegalPathChars(s), c.mapped) << c.in;
        EXPECT_STREQ(s, c.out) << c.in;
    }
    YqString name("a/b:c\\d  ");
    EXPECT_TRUE(YqOSAL::MakeValidFileName(name));
    EXPECT_STREQ(name, "a-b c-d");
    YqString fine("song?");
    EXPECT_FALSE(YqOSAL::MakeValidFileName(fine));
    EXPECT_STREQ(fine, "song");
    YqPath p("/a/b*c.txt");
    EXPECT_TRUE(p.MakeValid());
    EXPECT_STREQ(p.GetPathText(), "/a/b-c.txt");
}

TEST(YqPath, FreeTextFunctions)
{
    EXPECT_EQ(YqOSAL::DriveIndexFromLetter("c"), 2);
    EXPECT_EQ(YqOSAL::DriveIndexFromLetter("Z:"), 25);
    EXPECT_EQ(YqOSAL::DriveIndexFromLetter("C:/"), -1);
    EXPECT_EQ(YqOSAL::DriveIndexFromLetter("1"), -1);
    EXPECT_FALSE(YqOSAL::IsDriveSpec(YqString("C:")));
    YqString t("/a");
    YqOSAL::AddTrailingBackslash(t);
    YqOSAL::AddTrailingBackslash(t);
    EXPECT_STREQ(t, "/a/");
    YqString e;
    YqOSAL::AddTrailingBackslash(e);
    EXPECT_TRUE(e.IsEmpty());
}

TEST(YqPath, SpecialFolders)
{
    // The test environment points the XDG base folders into the build tree.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config)
        EXPECT_EQ(std::string(YqPath(YqPath::AppData, nullptr).GetPathText()), std::string(config) + "/");
    YqPath exe(YqPath::ExecutableFile, nullptr);
    YqPath folder(YqPath::ExecutableFolder, nullptr);
    EXPECT_FALSE(exe.GetPathString().EndsWith("/"));
    EXPECT_TRUE(folder.GetPathString().EndsWith("/"));
    EXPECT_STREQ(exe.GetFolder(), folder.GetPathText());
    EXPECT_STREQ(YqPath(YqPath::VstPlugins, nullptr).GetPathText(), "/usr/local/lib/VSTPlugins/");
    YqPath sub(YqPath::Temp, "halmora/../x");
    EXPECT_TRUE(sub.GetPathString().EndsWith("/x/"));
    EXPECT_TRUE(YqPath(YqPath::Cookies, "sub").IsEmpty()); // no counterpart: empty, nothing appended
    for (int n = 0; n <= 47; ++n)
    {
        YqPath p(static_cast<YqPath::SpecialFolder>(n), nullptr);
        if (n != YqPath::ExecutableFile && !p.IsEmpty()) EXPECT_TRUE(p.GetPathString().EndsWith("/")) << n;
    }
}

TEST(YqPath, UserFoldersFromUserDirsFile)
{
    std::string root = (std::filesystem::temp_directory_path() / "yqpath-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
    std::filesystem::create_directories(root + "/cfg");
    std::ofstream(root + "/cfg/user-dirs.dirs") << "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Klang\"\n"
                                                << "XDG_VIDEOS_DIR=\"/media/films\"\n";
    EXPECT_EQ(std::string(YqPath(YqPath::MyMusic, nullptr).GetPathText()), root + "/home/Klang/");
    EXPECT_STREQ(YqPath(YqPath::MyVideo, nullptr).GetPathText(), "/media/films/");
    EXPECT_EQ(std::string(YqPath(YqPath::Personal, "Halmora").GetPathText()),
              root + "/home/Documents/Halmora/");
    EXPECT_EQ(std::string(YqPath(YqPath::Profile, nullptr).GetPathText()), root + "/home/");
    EXPECT_EQ(std::string(YqPath(YqPath::AppData, nullptr).GetPathText()), root + "/cfg/");
    setenv("HOME", oldHome.c_str(), 1);
    if (oldConfig.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    std::filesystem::remove_all(root);
}

// Odd texts split, join and move without faults (the sanitizer build checks).
TEST(YqPath, OddTexts)
{
    const char* texts[] = {"",
                           "/",
                           "//",
                           "///",
                           "//x",
                           "//x/",
                           "//x//",
                           "a://",
                           "://x",
                           "http://",
                           "http:///",
                           "/..",
                           "..",
                           ".",
                           "./",
                           "/./../..",
                           "x.",
                           ".x.",
                           "/a/b/../../../..",
                           "\xC3\xA9/\xFF",
                           "ftp://h/a.b/",
                           "C:",
                           "C:/x",
                           "//s/sh/../../x"};
    for (const char* text : texts)
    {
        YqPath p(text);
        YqString drive, dir, title, ext;
        p.GetParts(drive, dir, title, ext);
        p.GetFolder();
        p.GetLastFolderName();
        p.IsCompleteFilePath();
        p.IsUNCServerRoot();
        YqPath up(p);
        up.MoveUp();
        YqPath canonical(p);
        canonical.Canonicalize();
        YqPath appended(p);
        appended.Append("../y/./z");
        YqPath valid(p);
        valid.MakeValid();
        YqPath joined;
        joined.SetParts(drive, dir, title, ext);
        YqPath combined;
        p.Combine(YqPath("q/r.s"), combined);
        EXPECT_FALSE(p.IsInside(p)) << text;
        EXPECT_TRUE(p == YqPath(text)) << text;
    }
}
