// The application object's settings: every kind of value read back as written (and as other
// programs' files hold them), the per-user settings file names, the program's words loaded with
// their defaults and written only when changed, and the feature switches.
#include "app/AppProfile.h"
#include "model/base/OptionWords.h"
#include "model/base/ProgramState.h"
#include "app/AppServicesInstall.h"

#include "StartupTestSupport.h"

#include "devices/DeviceOptions.h"
#include "model/base/SettingsTable.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramPaths.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
using namespace halmora::app;

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AppProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { halmora::model::SetSettingsProgramProfile(ini_.c_str()); }
    void TearDown() override
    {
        halmora::model::SetSettingsProgramProfile(nullptr);
        halmora::model::ResetSettingsTable();
        halmora::profile::DropProfileCache();
        // The option words and device values the test loaded are the whole program's.
        halmora::ResetDeviceOptions();
    }
    apptest::TempFolder dir_;
    std::string ini_ = dir_ / "program.ini";
};

TEST_F(AppProfileTest, ValuesReadBackAsWrittenAndAsOtherFilesHoldThem)
{
    ASSERT_TRUE(WriteIniInt("Factors", "Flags", -123456));
    ASSERT_TRUE(WriteIniDouble("Factors", "ZoomInOutPoint", 2.5));
    ASSERT_TRUE(WriteIniString("Infos", "Text", "two\r\nlines"));
    EXPECT_EQ(GetIniInt("Factors", "Flags", 7), -123456);
    EXPECT_EQ(GetIniLong("Factors", "Flags", 7), -123456);
    EXPECT_DOUBLE_EQ(GetIniDouble("Factors", "ZoomInOutPoint", 0.0), 2.5);
    EXPECT_EQ(GetIniString("Infos", "Text", ""), "two\r\nlines");
    // The line break is stored as the byte pair the program has always written.
    EXPECT_NE(FileText(ini_).find("Text=two\x8D\x8Alines"), std::string::npos);

    // Values as people and other tools write them.
    std::ofstream(ini_, std::ios::app) << "[Look]\nRgb=10, 20,30\nNumber=255\nBad=red\nPoint=3,4\nHalfPoint=3\n"
                                          "Rect=1,2,3,4\nShortRect=1,2,3\nWord=  -5xyz\nEmpty=\n";
    halmora::profile::DropProfileCache();
    struct ColourCase
    {
        const char* key;
        COLORREF want;
    };
    for (const ColourCase& c : {ColourCase{"Rgb", RGB(10, 20, 30)}, ColourCase{"Number", 255u},
                                ColourCase{"Bad", 0x123456u}, ColourCase{"Missing", 0x123456u}})
        EXPECT_EQ(GetIniColor("Look", c.key, 0x123456u), c.want) << c.key;
    const POINT p = GetIniPoint("Look", "Point", POINT{-1, -1});
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(GetIniPoint("Look", "HalfPoint", POINT{-1, -2}).y, -2);
    EXPECT_EQ(GetIniRect("Look", "Rect", RECT{}).bottom, 4);
    EXPECT_EQ(GetIniRect("Look", "ShortRect", RECT{9, 9, 9, 9}).left, 9);
    EXPECT_EQ(GetIniInt("Look", "Word", 0), -5);
    EXPECT_EQ(GetIniInt("Look", "Empty", 11), 11);
    EXPECT_EQ(GetIniString("Look", "Empty", "default"), "");
    EXPECT_EQ(GetIniString("Look", "Missing", "default"), "default");

    // A given file is read and written instead of the program profile.
    const std::string other = dir_ / "other.ini";
    ASSERT_TRUE(WriteIniInt("Setup", "Veltrano_EDL", 0, other.c_str()));
    EXPECT_EQ(GetIniInt("Setup", "Veltrano_EDL", 1, other.c_str()), 0);
    EXPECT_EQ(GetIniInt("Setup", "Veltrano_EDL", 1), 1);
    char buffer[8];
    ASSERT_TRUE(GetIniStringToBuffer("Infos", "Text", "", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "two\r\nli");
    EXPECT_FALSE(GetIniStringToBuffer("Infos", "Text", "", buffer, 0));
}

TEST_F(AppProfileTest, SettingsFilesAreNamedAfterTheProgramBesideTheProfile)
{
    const std::string folder = dir_.path() + "/";
    const std::string title = halmora::osal::ProgramTitle();
    EXPECT_EQ(AudioSettingsFilePath(), folder + title + "_audio.ini");
    EXPECT_EQ(BuildSettingsFilePath(0x210006u, 257), folder + title + ".TBX2");
    EXPECT_EQ(BuildSettingsFilePath(0x210006u, 0x22), folder + "~" + title + "_TB.ini");
    EXPECT_EQ(BuildSettingsFilePath(0x123u, 49), "");
    EXPECT_EQ(GetConfigFilePath(0x210006u, 49), ""); // not there yet
    std::ofstream(AudioSettingsFilePath()) << "[Factors]\n";
    EXPECT_EQ(GetConfigFilePath(0x210006u, 49), AudioSettingsFilePath());
}

TEST_F(AppProfileTest, ProgramWordsLoadWithDefaultsAndOnlyChangesAreWritten)
{
    std::ofstream(ini_) << "[Factors]\nFlags=65\nFlags5=4096\n[Paths]\nZezDirectory=/music/projects/\n";
    halmora::profile::DropProfileCache();
    LoadProgramSettings();
    EXPECT_EQ(FactorsWord(5), 4096u);
    EXPECT_EQ(FactorsWord(1), 1u) << "bit 6 of Flags is cleared at every start";
    EXPECT_EQ(FactorsWord(8), 536903680u); // not stored: its default
    EXPECT_EQ(FactorsWord(0), 0u);
    EXPECT_EQ(FactorsWord(13), 0u);
    EXPECT_EQ(FolderSetting("ZezDirectory"), "/music/projects/");
    {
        // The program's folders follow the "Paths" settings once the application's table is in.
        halmora::seams::ScopedInstall<halmora::seams::AppServices> app(halmora::app::ProvidedAppServices());
        EXPECT_STREQ(GetProgramPathStatic(36), "/music/projects/");
    }
    SaveProgramSettings();
    EXPECT_EQ(FileText(ini_).find("Flags8"), std::string::npos) << "unchanged words are not written";

    SetFactorsWord(6, 0x180000);
    SaveProgramSettings();
    halmora::profile::DropProfileCache();
    EXPECT_EQ(GetIniInt("Factors", "Flags6", 0), 0x180000);
    EXPECT_EQ(FileText(ini_).find("Flags8"), std::string::npos);
}

// The option words have one store: what the application loads, the device layer and the sample
// store's settings read; a word written by its key (the broadcast page's "Flags5") is saved.
// The device layer's own values load with the program's settings.
TEST_F(AppProfileTest, EveryLayerReadsTheOptionWordsTheApplicationLoaded)
{
    std::ofstream(ini_) << "[Factors]\nFlags4=131072\nFlags5=256\nStudioBuffer=2048\n[Sync]\nSyncFlags=3\n";
    halmora::profile::DropProfileCache();
    LoadProgramSettings();
    EXPECT_EQ(halmora::GetOptionWord(4), 131072u);
    EXPECT_TRUE(halmora::OptionBit(4, halmora::kFlags4AsioDevice));
    EXPECT_EQ(halmora::model::Seams().getSetting("Flags5", 0), 256);
    EXPECT_EQ(halmora::GetOptionWord(halmora::kSyncOptionWord), 3u);
    EXPECT_EQ(halmora::GetWaveBufferSettings().studioBuffer, 2048);

    halmora::model::SetOptionWordValue(5, 0);
    EXPECT_EQ(FactorsWord(5), 0u);
    SaveProgramSettings();
    halmora::profile::DropProfileCache();
    EXPECT_EQ(GetIniInt("Factors", "Flags5", -1), 0);
}

// Without an installation file: the fixed rules, the settings rows and "on".
TEST_F(AppProfileTest, FeatureSwitchesFollowTheirRules)
{
    halmora::model::ResetSettingsTable();
    LoadProgramSettings();
    struct Case
    {
        int32_t feature;
        bool on;
    };
    for (const Case& c : {Case{2, true}, Case{5, true}, Case{140, false}, Case{0, false}, Case{181, false},
                          Case{42, true}, Case{177, false}})
        EXPECT_EQ(halmora::model::IsFeatureEnabled(c.feature), c.on) << c.feature;
    EXPECT_EQ(halmora::model::IsFeatureEnabled(141), GetFactorSetting(321) != 0);
    EXPECT_EQ(halmora::model::IsFeatureEnabled(46), GetFactorSetting(295) != 0);
}
} // namespace
