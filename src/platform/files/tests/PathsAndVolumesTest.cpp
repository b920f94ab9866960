// The run-time path calls, the shell path helpers, volumes and folder change notifications.
#include "platform/files/ChangeNotify.h"
#include "platform/files/CodePage.h"
#include "platform/files/CrtPaths.h"
#include "platform/files/FileApi.h"
#include "platform/files/ShellPath.h"
#include "platform/files/Volumes.h"
#include "platform/files/tests/TempFolder.h"
#include "platform/kernel/Sync.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

using halmora::files::testing::TempFolder;

namespace
{
TEST(CrtPaths, SplitAndJoin)
{
    struct Case
    {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"/home/user/take 1.wav", "", "/home/user/", "take 1", ".wav"},
        {"C:\\Audio\\mix.final.zez", "C:", "\\Audio\\", "mix.final", ".zez"},
        {"relative/name", "", "relative/", "name", ""},
        {"file.", "", "", "file", "."},
        {"/folder/.hidden", "", "/folder/", "", ".hidden"},
        {"mixed\\and/slashes.txt", "", "mixed\\and/", "slashes", ".txt"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        char joined[_MAX_PATH];
        _makepath(joined, drive, dir, fname, ext);
        EXPECT_STREQ(joined, c.path) << "split and joined again";
    }
    char out[_MAX_PATH];
    _makepath(out, nullptr, "/a/b", "c", "wav");
    EXPECT_STREQ(out, "/a/b/c.wav") << "separator and dot added";
    _makepath(out, "D", "\\x", "y", nullptr);
    EXPECT_STREQ(out, "D:\\x\\y");

    char small[4], dir[_MAX_DIR];
    EXPECT_EQ(_splitpath_s("/a/long-name.txt", nullptr, 0, dir, sizeof dir, small, sizeof small, nullptr, 0), EINVAL);
    EXPECT_STREQ(dir, "") << "outputs emptied on failure";
    EXPECT_EQ(_splitpath_s("/a/b.c", nullptr, 0, dir, sizeof dir, small, sizeof small, nullptr, 0), 0);
    EXPECT_STREQ(small, "b");
}

TEST(CrtPaths, AccessAndMkdirFindNamesInAnyCase)
{
    TempFolder t;
    std::ofstream(t / "Take.WAV") << "x";
    EXPECT_EQ(_access((t / "take.wav").c_str(), 0), 0);
    EXPECT_EQ(_access((t / "take.wav").c_str(), 6), 0);
    EXPECT_EQ(_access((t / "missing.wav").c_str(), 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_mkdir((t / "Presets").c_str()), 0);
    EXPECT_EQ(_mkdir((t / "presets").c_str()), -1) << "the folder exists in another case";
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_mkdir((t / "no/such/parent").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(ShellPath, CanonicalizeCommonPrefixAndRoot)
{
    struct Canon
    {
        const char* in;
        const char* out;
    } canon[] = {
        {"/a/b/../c/./d", "/a/c/d"}, {"/a/../../b", "/b"},          {"C:\\x\\..\\y", "C:\\y"},
        {"/a/b/..", "/a"},           {"/..", "/"},                   {"dir\\.\\file", "dir\\file"},
        {"a/../../b", "../b"},       {"/a//b/", "/a/b/"},            {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
    };
    char out[MAX_PATH];
    for (const Canon& c : canon)
    {
        ASSERT_TRUE(PathCanonicalizeA(out, c.in)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    EXPECT_FALSE(PathCanonicalizeA(out, ("/" + std::string(300, 'x')).c_str()));

    struct Common
    {
        const char* a;
        const char* b;
        const char* prefix;
    } common[] = {
        {"C:\\win\\desktop", "C:\\WIN\\tray", "C:\\win"},
        {"/home/a/x.wav", "/home/a/y.wav", "/home/a"},
        {"/home/ab", "/home/abc", "/home"},
        {"/x", "/y", "/"},
        {"C:\\a", "D:\\a", ""},
        {"rel/a", "rel/b", "rel"},
    };
    for (const Common& c : common)
    {
        EXPECT_EQ(PathCommonPrefixA(c.a, c.b, out), static_cast<int>(std::strlen(c.prefix))) << c.a;
        EXPECT_STREQ(out, c.prefix) << c.a;
    }

    const char* unc = "\\\\server\\share\\folder";
    EXPECT_STREQ(PathSkipRootA(unc), "folder");
    EXPECT_STREQ(PathSkipRootA("C:\\x\\y"), "x\\y");
    EXPECT_STREQ(PathSkipRootA("/usr/share"), "usr/share");
    EXPECT_EQ(PathSkipRootA("relative/x"), nullptr);
}

TEST(Volumes, RootsKindsAndDescriptions)
{
    char drives[4096];
    const DWORD n = GetLogicalDriveStringsA(sizeof drives, drives);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, sizeof drives);
    EXPECT_STREQ(drives, "/") << "the root comes first";
    EXPECT_EQ(drives[n], '\0');
    EXPECT_EQ(GetLogicalDriveStringsA(2, drives), n + 1) << "the size needed";

    TempFolder t;
    EXPECT_NE(GetDriveTypeA(t.path().c_str()), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA((t / "missing").c_str()), DRIVE_NO_ROOT_DIR);

    char label[64] = "untouched", fs[32] = {};
    DWORD serial = 0, longest = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA(t.path().c_str(), label, sizeof label, &serial, &longest, &flags, fs, sizeof fs));
    EXPECT_STRNE(label, "untouched");
    EXPECT_GT(std::strlen(fs), 0u);
    EXPECT_GE(longest, 14u);
    EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
    EXPECT_FALSE(GetVolumeInformationA((t / "missing").c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST(CodePages, CharacterSetsOfCodePages)
{
    struct Case
    {
        uintptr_t codePage;
        BOOL ok;
        UINT charset;
    } cases[] = {{1252, TRUE, ANSI_CHARSET},        {932, TRUE, SHIFTJIS_CHARSET}, {1251, TRUE, RUSSIAN_CHARSET},
                 {950, TRUE, CHINESEBIG5_CHARSET},  {65001, FALSE, 0},             {850, FALSE, 0}};
    for (const Case& c : cases)
    {
        CHARSETINFO info{};
        EXPECT_EQ(TranslateCharsetInfo(reinterpret_cast<DWORD*>(c.codePage), &info, TCI_SRCCODEPAGE), c.ok) << c.codePage;
        if (c.ok)
        {
            EXPECT_EQ(info.ciCharset, c.charset);
            EXPECT_EQ(info.ciACP, c.codePage);
        }
    }
    CHARSETINFO back{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t{HANGUL_CHARSET}), &back, TCI_SRCCHARSET));
    EXPECT_EQ(back.ciACP, 949u);
}

// Waits until the handle is signalled (the watching thread sees the change a moment later).
DWORD WaitForChange(HANDLE h) { return WaitForSingleObject(h, 10000); }

TEST(ChangeNotify, SignalsNamedChangesUntilRearmed)
{
    TempFolder t;
    HANDLE h = FindFirstChangeNotificationA(t.path().c_str(), TRUE,
                                            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

    std::ofstream(t / "new.wav") << "x";
    EXPECT_EQ(WaitForChange(h), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "stays signalled until re-armed";
    EXPECT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

    // A folder made after the watch began is watched too.
    ASSERT_EQ(mkdir((t / "sub").c_str(), 0777), 0);
    EXPECT_EQ(WaitForChange(h), WAIT_OBJECT_0);
    EXPECT_TRUE(FindNextChangeNotification(h));
    std::ofstream(t / "sub/inner.wav") << "x";
    EXPECT_EQ(WaitForChange(h), WAIT_OBJECT_0);
    EXPECT_TRUE(FindNextChangeNotification(h));

    // A change the filter does not name leaves it alone.
    chmod((t / "new.wav").c_str(), 0600);
    std::ofstream(t / "new.wav", std::ios::app) << "more";
    EXPECT_EQ(WaitForSingleObject(h, 300), WAIT_TIMEOUT);

    EXPECT_TRUE(FindCloseChangeNotification(h));
    EXPECT_FALSE(FindNextChangeNotification(h));
    EXPECT_EQ(FindFirstChangeNotificationA((t / "missing").c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(ChangeNotify, AFolderWatchIgnoresSubfoldersUnlessAsked)
{
    TempFolder t;
    ASSERT_EQ(mkdir((t / "sub").c_str(), 0777), 0);
    HANDLE h = FindFirstChangeNotificationA(t.path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::ofstream(t / "sub/deep.wav") << "x";
    EXPECT_EQ(WaitForSingleObject(h, 300), WAIT_TIMEOUT);
    std::ofstream(t / "top.wav") << "x";
    EXPECT_EQ(WaitForChange(h), WAIT_OBJECT_0);
    CloseHandle(h);
}
} // namespace
