#include "model/base/PathRoutines.h"
#include "ModelTempFolder.h"
#include "model/support/SupportServices.h"
#include "model/ui/TextFitting.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

TEST(PathRoutinesTest, EllipsisFitsThePathIntoTheWidth)
{
    // Default measure: 8 pixels a character.
    char path[272] = "/music/takes/song.wav";
    DrawEllipsisText(nullptr, path, 400);
    EXPECT_STREQ(path, "/music/takes/song.wav");

    std::snprintf(path, sizeof path, "/home/me/projects/album/session/takes/vocal.wav");
    DrawEllipsisText(nullptr, path, 200);
    const std::string text = path;
    EXPECT_EQ(text.rfind("/...", 0), 0u) << text;
    EXPECT_EQ(text.back(), ' ');
    EXPECT_NE(text.find("/vocal.wav "), std::string::npos) << text;
    EXPECT_LE(static_cast<int>(text.size()) * 8, 200) << text;

    std::snprintf(path, sizeof path, "C:\\Audio\\Long folder name\\take.wav");
    DrawEllipsisText(nullptr, path, 160);
    EXPECT_EQ(std::string(path).rfind("C:\\...\\", 0), 0u) << path;
}
} // namespace
} // namespace halmora::model::test

namespace halmora::model::test
{
namespace
{
std::vector<std::string> g_comboItems;
LRESULT g_comboDropWidth = -1;

LRESULT FakeComboProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case 0x146: return static_cast<LRESULT>(g_comboItems.size());
    case 0x149: return wParam < g_comboItems.size() ? static_cast<LRESULT>(g_comboItems[wParam].size()) : -1;
    case 0x148:
        std::memcpy(reinterpret_cast<char*>(lParam), g_comboItems[wParam].c_str(), g_comboItems[wParam].size() + 1);
        return static_cast<LRESULT>(g_comboItems[wParam].size());
    case 0x160: g_comboDropWidth = static_cast<LRESULT>(wParam); return 1;
    default: return 0;
    }
}

TEST(PathRoutinesCombo, DropWidthFollowsTheWidestItem)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FakeComboProc;
    wc.lpszClassName = "ModelTestCombo";
    RegisterClassExA(&wc);
    HWND combo = msg::NewWindow(msg::FindClass("ModelTestCombo"), GetCurrentThreadId())->hwnd;

    g_comboItems.clear();
    g_comboDropWidth = -1;
    FitComboDropWidth(combo); // empty: left alone
    EXPECT_EQ(g_comboDropWidth, -1);
    FitComboDropWidth(nullptr);

    g_comboItems = {"short", "the longest item", "mid"};
    FitComboDropWidth(combo);
    EXPECT_EQ(g_comboDropWidth, 2 * 2 + 17 + 16 * 8);

    SupportServices scaled{};
    scaled.programDpi = [] { return 144; };
    scaled.isJapaneseUI = [] { return true; };
    scaled.measureTextInFont = [](int32_t font, const char* text) {
        return font == kFontSystem ? static_cast<int32_t>(std::strlen(text)) * 10 : 0;
    };
    InstallSupportServices(scaled);
    FitComboDropWidth(combo);
    EXPECT_EQ(g_comboDropWidth, 2 * 2 + 17 + 240); // 160 * 144 / 96
    InstallSupportServices(DefaultSupportServices());
    msg::ReleaseWindow(combo);
}
} // namespace
} // namespace halmora::model::test
