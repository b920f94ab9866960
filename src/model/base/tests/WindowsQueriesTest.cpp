#include "model/base/WindowsQueries.h"
#include "KeyStateProbe.h"
#include "ModelTempFolder.h"
#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "osal/YqOSVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace halmora::model::test
{
namespace
{

class WindowsQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetOsVersionRecord();
        SetSettingsProgramProfile(settingsFolder_.File("program.ini").c_str());
    }
    void TearDown() override
    {
        YqOSAL::SetSystemVersionForTesting(nullptr);
        ResetOsVersionRecord();
        ResetSettingsTable();
        SetSettingsProgramProfile(nullptr);
    }
    void UseVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t platform, uint16_t sp = 0)
    {
        version_ = {};
        version_.major = major;
        version_.minor = minor;
        version_.build = build;
        version_.platformId = platform;
        version_.servicePackMajor = sp;
        YqOSAL::SetSystemVersionForTesting(&version_);
        ResetOsVersionRecord();
    }

    ModelTempFolder settingsFolder_;
    KeyStateProbe keys_;
    YqOSAL::YqSystemVersion version_{};
};

TEST_F(WindowsQueriesTest, VersionQueriesOnTheReportedRelease)
{
    UseVersion(10, 0, 19045, 2);
    EXPECT_TRUE(IsWindows10OrLater());
    EXPECT_TRUE(IsWindows8OrLater());
    EXPECT_TRUE(IsWindowsVistaOrLater());
    EXPECT_FALSE(IsWindows8());
    EXPECT_FALSE(IsWindows81());
    EXPECT_FALSE(IsWindows7());
    EXPECT_TRUE(IsWindows2000SP1OrLater());
    EXPECT_EQ(GetOsVersionRecord().dwPlatformId, kPlatformWin32Nt);
    EXPECT_EQ(sizeof(OsVersionRecord), 148u);

    // The record is kept once filled; the SP1 query alone asks afresh.
    UseVersion(5, 0, 2195, 2, 4);
    int16_t servicePack = -1;
    EXPECT_TRUE(IsWindows2000(&servicePack));
    EXPECT_EQ(servicePack, 4);
    EXPECT_FALSE(IsWindows2000SP1OrLater());
    EXPECT_FALSE(IsWindowsXP(&servicePack));

    UseVersion(6, 3, 9600, 2);
    EXPECT_TRUE(IsWindows81());
    EXPECT_TRUE(IsWindows8());
    EXPECT_FALSE(IsWindows10OrLater());
    UseVersion(4, 10, 2222, 1);
    EXPECT_TRUE(IsWindows98SE());
    EXPECT_FALSE(IsWindows98());
    EXPECT_FALSE(IsWindows2000SP1OrLater());
    UseVersion(5, 1, 2600, 2, 3);
    EXPECT_TRUE(IsWindowsXP(&servicePack));
    EXPECT_EQ(servicePack, 3);
    EXPECT_FALSE(IsWindowsXPOtherBuild(nullptr));
}

TEST_F(WindowsQueriesTest, KeysFromThePlatformKeyState)
{
    EXPECT_FALSE(IsAltDown());
    KeyStateProbe::Press(0x12);
    EXPECT_TRUE(IsAltDown());
}

TEST_F(WindowsQueriesTest, AutomationModifierBySetting)
{
    ResetSettingsTable();
    LoadSettingsTable("", 0);
    KeyStateProbe::Press(0x11); // Ctrl
    EXPECT_FALSE(IsAutomationModifierDown());        // default -1: Ctrl and Alt
    KeyStateProbe::Press(0x12);
    EXPECT_TRUE(IsAutomationModifierDown());
    SetFactorSetting(kSettingForceAutomationModifier, 0);
    EXPECT_FALSE(IsAutomationModifierDown());
    SetFactorSetting(kSettingForceAutomationModifier, 0x10); // Shift
    EXPECT_FALSE(IsAutomationModifierDown());
    KeyStateProbe::Press(0x10);
    EXPECT_TRUE(IsAutomationModifierDown());
}

TEST_F(WindowsQueriesTest, PathThroughAFolderShortcut)
{
    ModelTempFolder temp;
    std::filesystem::create_directories(temp.File("real/inner"));
    ASSERT_EQ(symlink(temp.File("real").c_str(), temp.File("link.lnk").c_str()), 0);

    char target[MAX_PATH];
    EXPECT_EQ(ResolveShortcut(nullptr, temp.File("link.lnk").c_str(), target, MAX_PATH), 1);
    EXPECT_EQ(std::string(target), std::filesystem::canonical(temp.File("real")).string() + "/");
    // A shell-link file of the other system cannot be followed.
    temp.Write("file.lnk", "L\0\0\0");
    EXPECT_LT(ResolveShortcut(nullptr, temp.File("file.lnk").c_str(), target, MAX_PATH), 0);

    char path[MAX_PATH];
    std::snprintf(path, MAX_PATH, "%s", temp.File("link/inner/take.wav").c_str());
    ResolvePathShortcuts(path, -1);
    EXPECT_EQ(std::string(path), std::filesystem::canonical(temp.File("real")).string() + "/inner/take.wav");

    // An existing path is never changed; without the setting's bit nothing is resolved.
    const std::string existing = temp.File("real/inner");
    std::snprintf(path, MAX_PATH, "%s", existing.c_str());
    ResolvePathShortcuts(path, -1);
    EXPECT_EQ(std::string(path), existing);
    std::snprintf(path, MAX_PATH, "%s", temp.File("link/inner").c_str());
    ResetSettingsTable();
    LoadSettingsTable("", 0); // ResolvePathLinks 16
    ResolvePathShortcuts(path, 1);
    EXPECT_EQ(std::string(path), temp.File("link/inner"));
    ResolvePathShortcuts(path, 16);
    EXPECT_NE(std::string(path), temp.File("link/inner"));
}

TEST_F(WindowsQueriesTest, TextEncodings)
{
    std::string out = "old";
    Utf8ToAnsiText(out, "plain ASCII 123");
    EXPECT_EQ(out, "plain ASCII 123");
    AnsiToUtf8Text(out, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(out, "Gr\xC3\xBC\xC3\x9F" "e");
    Utf8ToAnsiText(out, nullptr);
    EXPECT_EQ(out, "");
    AnsiToUtf8Text(out, "x");
    AnsiToUtf8Text(out, "");
    EXPECT_EQ(out, "");
    // An invalid sequence is repaired, never passed on.
    Utf8ToAnsiText(out, "a\xFF" "b");
    EXPECT_EQ(out, "a\xEF\xBF\xBD" "b");
}
} // namespace
} // namespace halmora::model::test

namespace halmora::model::test
{
namespace
{
TEST(WindowsQueriesReport, MemoryReportNamesTheRelease)
{
    struct Case
    {
        uint32_t major, minor, build;
        const char* name;
    } cases[] = {{10, 0, 22631, "10 "}, {6, 3, 9600, "8.1 "}, {6, 2, 9200, "8 "}, {6, 1, 7601, "7 "},
                 {6, 0, 6002, "Vista"}, {5, 1, 2600, "XP"},   {4, 0, 1381, "NT"}};
    for (const Case& c : cases)
    {
        YqOSAL::YqSystemVersion v{};
        v.major = c.major;
        v.minor = c.minor;
        v.build = c.build;
        v.platformId = 2;
        YqOSAL::SetSystemVersionForTesting(&v);
        ResetOsVersionRecord();
        const OsDescription os = DescribeOperatingSystem();
        EXPECT_STREQ(os.versionName, c.name);
        EXPECT_EQ(os.major, static_cast<int32_t>(c.major));
        EXPECT_EQ(os.build, static_cast<int32_t>(c.build));
    }
    YqOSAL::SetSystemVersionForTesting(nullptr);
    ResetOsVersionRecord();
}
} // namespace
} // namespace halmora::model::test
