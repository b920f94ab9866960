#include "model/base/PathRoutines.h"
#include "ModelTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace halmora::model::test
{
namespace
{
struct SplitCase
{
    const char* path;
    const char* drive;
    const char* directory;
};

TEST(PathRoutinesTest, SplitFolderPathTakesTheWholeTextAsFolder)
{
    const SplitCase cases[] = {
        {"C:\\Audio\\Takes", "C:", "\\Audio\\Takes\\"},
        {"C:\\Audio\\Takes\\", "C:", "\\Audio\\Takes\\"},
        {"D:", "D:", ""},
        {"/home/me/Audio/Takes", "", "/home/me/Audio/Takes/"},
        {"/home/me/Audio/Takes/", "", "/home/me/Audio/Takes/"},
        {"", "", ""},
    };
    for (const SplitCase& c : cases)
    {
        char drive[3] = "x", directory[MAX_PATH] = "x", name[MAX_PATH] = "x", extension[MAX_PATH] = "x";
        SplitFolderPath(c.path, drive, directory, name, extension);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, "") << c.path;
        EXPECT_STREQ(extension, "") << c.path;
    }
    // A folder longer than the working text is cut, never overrun.
    const std::string longPath = "/" + std::string(300, 'a');
    char directory[MAX_PATH];
    SplitFolderPath(longPath.c_str(), nullptr, directory, nullptr, nullptr);
    EXPECT_EQ(std::string(directory), longPath.substr(0, 254) + "/");
}

TEST(PathRoutinesTest, StaticFolderBufferIsShared)
{
    const char* first = GetStaticFolderOfPath("/music/a/take.wav");
    EXPECT_STREQ(first, "/music/a/");
    const char* second = GetStaticFolderOfPath("C:\\b\\mix.wav");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "C:\\b\\");
}

TEST(PathRoutinesTest, TrailingSeparators)
{
    char path[MAX_PATH] = "";
    StripTrailingSeparator(path, 0);
    EXPECT_STREQ(path, "");
    std::snprintf(path, sizeof path, "/data/takes");
    StripTrailingSeparator(path, 0);
    EXPECT_STREQ(path, "/data/takes/");
    StripTrailingSeparator(path, 0);
    EXPECT_STREQ(path, "/data/takes/");
    StripTrailingSeparator(path, 1);
    EXPECT_STREQ(path, "/data/takes");
    std::snprintf(path, sizeof path, "C:\\data");
    StripTrailingSeparator(path, 0);
    EXPECT_STREQ(path, "C:\\data\\");

    char blanks[] = "name   ";
    TrimTrailingBlanks(blanks);
    EXPECT_STREQ(blanks, "name");
}

TEST(PathRoutinesTest, CreatesFolderChains)
{
    ModelTempFolder temp;
    EXPECT_EQ(IsDriveRoot("C:\\"), 1);
    EXPECT_EQ(IsDriveRoot("/"), 1);
    EXPECT_EQ(IsDriveRoot("1:\\"), 0);
    EXPECT_EQ(IsDriveRoot("C:\\x"), 0);
    EXPECT_EQ(CreateDirectoryPath("C:\\", nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists("C:\\"));
    EXPECT_EQ(CreateDirectoryPath(nullptr, nullptr), 0);

    const std::string deep = temp.File("one/two");
    int32_t existed = 0;
    EXPECT_EQ(CreateDirectoryPath(deep.c_str(), &existed), 1);
    EXPECT_EQ(existed, 0);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(CreateDirectoryPath((deep + "/").c_str(), &existed), 1);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(IsDirectoryPath((deep + "/").c_str()), 1);

    const std::string file = temp.Write("plain.txt", "x");
    EXPECT_EQ(IsDirectoryPath(file.c_str()), 0);
    EXPECT_EQ(CreateDirectoryPath((file + "/below").c_str(), nullptr), 0);
    EXPECT_EQ(CreateDirectoryPath("", nullptr), 0);
}

TEST(PathRoutinesTest, WideToAnsiPath)
{
    char ansi[MAX_PATH];
    const char16_t plain[] = u"/home/me/Stücke/take.wav";
    EXPECT_EQ(WideToAnsiPath(reinterpret_cast<const WCHAR*>(plain), ansi), 0);
    EXPECT_STREQ(ansi, "/home/me/St\xC3\xBC" "cke/take.wav");
    // A lone surrogate has no form in the ANSI code page: the round trip changes the path.
    const char16_t broken[] = {u'/', u'a', 0xD800, u'b', 0};
    EXPECT_EQ(WideToAnsiPath(reinterpret_cast<const WCHAR*>(broken), ansi), 1);
}
} // namespace
} // namespace halmora::model::test
