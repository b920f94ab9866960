#include "model/base/Settings.h"

#include "HookCapture.h"
#include "ModelTempFolder.h"
#include "model/base/SettingsTable.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSettingsTable();
        SetSettingsProgramProfile(folder_.File("program.ini").c_str());
    }
    void TearDown() override
    {
        SetSettingsProgramProfile(nullptr);
        halmora::profile::DropProfileCache();
        ResetSettingsTable();
    }
    void WriteProfile(const std::string& text)
    {
        folder_.Write("program.ini", text);
        halmora::profile::DropProfileCache();
    }
    int32_t LogLinesAbout(const HookCapture& log, const char* key) const
    {
        int32_t n = 0;
        for (const std::string& line : log.LogEntries())
            n += line.find(key) != std::string::npos ? 1 : 0;
        return n;
    }

    ModelTempFolder folder_;
};

TEST_F(SettingsTest, EverySettingIsDefinedOnceWithItsDefaultInsideItsRange)
{
    std::set<std::string> names;
    for (int32_t i = 0; i < kSettingCount; ++i)
    {
        const SettingDefinition& row = DefinitionOf(static_cast<SettingId>(i));
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(names.insert(std::string(row.section) + "/" + row.key).second);
        EXPECT_EQ(FindSetting(row.section, row.key), static_cast<SettingId>(i));
        // A key lives in one store: the numbered table and the option words have none of these.
        EXPECT_EQ(FindSettingIdByKey(row.key), -1);
        if (row.type == SettingType::Int)
        {
            EXPECT_LE(row.min, row.def);
            EXPECT_LE(row.def, row.max);
        }
    }
    EXPECT_EQ(FindSetting("factors", "studiobuffer"), SettingId::StudioBuffer);
    EXPECT_EQ(FindSetting("Setup", "StudioBuffer"), SettingId::Count);
}

// One bad value per row of the table: what it reads as and whether it is logged.
TEST_F(SettingsTest, BadValuesReadAsTheirClampOrDefaultWithOneLogLine)
{
    struct Case
    {
        const char* section;
        const char* key;
        const char* text; // null: the key is missing
        SettingId id;
        int32_t expected;
        bool logged;
    };
    const Case cases[] = {
        {"Factors", "StudioBuffer", nullptr, SettingId::StudioBuffer, 4096, false},
        {"Factors", "StudioBuffer", "", SettingId::StudioBuffer, 4096, false},
        {"Factors", "StudioBuffer", "2048", SettingId::StudioBuffer, 2048, false},
        {"Factors", "StudioBuffer", " -512", SettingId::StudioBuffer, 16, true},
        {"Factors", "StudioBuffer", "8", SettingId::StudioBuffer, 16, true},
        {"Factors", "StudioBuffer", "99999999999", SettingId::StudioBuffer, 26214400, true},
        {"Factors", "StudioBuffer", "big", SettingId::StudioBuffer, 4096, true},
        {"Factors", "StudioBuffer", "2048.5", SettingId::StudioBuffer, 2048, true},
        {"Factors", "BufferNumber", "12", SettingId::BufferNumber, 10, true},
        {"Factors", "BufferNumber", "10", SettingId::BufferNumber, 10, false},
        {"Factors", "UndoLevels", "0", SettingId::UndoLevels, 1, true},
        {"Factors", "PhysicalUndoLevels", "500", SettingId::PhysicalUndoLevels, 100, true},
        {"Factors", "CachingTime", "x6", SettingId::CachingTime, 6, true},
        {"Factors", "UndoFunctionFlags", "-1", SettingId::UndoFunctionFlags, -1, false},
        {"Factors", "UndoFlags", "0x10", SettingId::UndoFlags, 0, true},
        {"Special", "NoWaveFormatQuery", "yes", SettingId::NoWaveFormatQuery, 0, true},
        {"Special", "NoWaveFormatQuery", "7", SettingId::NoWaveFormatQuery, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.text ? c.text : "(missing)"));
        WriteProfile(c.text ? std::string("[") + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n" : std::string());
        HookCapture log;
        EXPECT_EQ(ReadSetting(c.id), c.expected);
        EXPECT_EQ(ReadSetting(c.id), c.expected);
        EXPECT_EQ(LogLinesAbout(log, c.key), c.logged ? 1 : 0); // once, not at every read
        WriteSetting(c.id, c.expected); // a write clears the report: the next bad value is told again
    }
}

TEST_F(SettingsTest, TypedAccessorsReadAndWriteTheirKeys)
{
    WriteProfile("[Factors]\r\nStudioBuffer=512\r\nUndoFunctionFlags=-1\r\n[Setup]\r\nNoMultiChannelMME=1\r\n");
    EXPECT_EQ(Settings().studioBuffer(), 512);
    EXPECT_EQ(Settings().undoFunctionFlags(), 0xFFFFFFFFu);
    EXPECT_TRUE(Settings().noMultiChannelMme());
    EXPECT_EQ(Settings().recordTransferBuffer(), 16384);
    // A default the caller works out applies only where the key is missing.
    EXPECT_EQ(Settings().insertSilenceSamples(48000), 48000);
    EXPECT_EQ(Settings().studioBuffer(1024), 512);

    Settings().setTestBuffer(2048);
    Settings().setUndoFlags(0x80000000u);
    halmora::profile::DropProfileCache();
    char text[32];
    GetPrivateProfileStringA("Factors", "UndoFlags", "", text, sizeof text, folder_.File("program.ini").c_str());
    EXPECT_STREQ(text, "-2147483648");
    EXPECT_EQ(Settings().testBuffer(), 2048);
    EXPECT_EQ(Settings().undoFlags(), 0x80000000u);
}

TEST_F(SettingsTest, TextSettingsReadTheirDefaultWhenMissingOrEmptyAndWriteTheTextAsGiven)
{
    EXPECT_EQ(Settings().patcherSearchString(), "_STR_ICOP=");
    EXPECT_EQ(Settings().usidOrgCode(), "");
    WriteProfile("[Patcher]\r\nSearchString=\r\n[Broadcast]\r\nUSID_OrgCode=DEXYZ\r\n");
    EXPECT_EQ(Settings().patcherSearchString(), "_STR_ICOP=");
    EXPECT_EQ(Settings().usidOrgCode(), "DEXYZ");

    EXPECT_TRUE(Settings().setUsidOrgCode("GB 12"));
    EXPECT_TRUE(WriteTextSetting(TextSettingId::BroadcastOriginator, "Studio A"));
    halmora::profile::DropProfileCache();
    EXPECT_EQ(folder_.Read("program.ini"),
              "[Patcher]\r\nSearchString=\r\n[Broadcast]\r\nUSID_OrgCode=GB 12\r\n[Special]\r\n"
              "BroadcastOriginator=Studio A\r\n");
    EXPECT_EQ(ReadTextSetting(TextSettingId::BroadcastOriginator), "Studio A");
}

TEST_F(SettingsTest, TheOldBlockAlignmentChangesTheBufferDefaultsOnly)
{
    WriteProfile("[Setup]\r\nOldZEZBufferAlignment=1\r\n");
    EXPECT_EQ(Settings().studioBuffer(), 4000);
    EXPECT_EQ(Settings().ramBuffer(), 4000);
    EXPECT_EQ(Settings().testBuffer(), 1000);
    EXPECT_EQ(Settings().realTimeBufferSize(), 8000);
    EXPECT_EQ(Settings().bufferNumber(), 4);
    EXPECT_EQ(Settings().recordTransferBuffer(), 16384);
    WriteProfile("[Setup]\r\nOldZEZBufferAlignment=1\r\n[Factors]\r\nStudioBuffer=4096\r\n");
    EXPECT_EQ(Settings().studioBuffer(), 4096);
}

TEST_F(SettingsTest, TheNumberedTableLogsTextThatIsNoNumberAndKeepsItsDefault)
{
    WriteProfile("[Factors]\r\nLoopRangeMode=on\r\nEDLSaveVersion=171\r\nMaxMenuEntries=12 items\r\n");
    HookCapture log;
    LoadSettingsTable("", 12090);
    EXPECT_EQ(GetFactorSetting(126), 1); // the row's default
    EXPECT_EQ(GetFactorSetting(123), 171);
    EXPECT_EQ(GetFactorSetting(118), 12);
    EXPECT_EQ(LogLinesAbout(log, "LoopRangeMode"), 1);
    EXPECT_EQ(LogLinesAbout(log, "EDLSaveVersion"), 0);
    EXPECT_EQ(LogLinesAbout(log, "MaxMenuEntries"), 1);
}

TEST_F(SettingsTest, UnknownKeysOfAnOwnedSectionAreLoggedAndLeftInTheFile)
{
    const std::string text = "[OTon]\r\nOTonPreRollMillis=20\r\nOTonPreRollMilis=30\r\n"
                             "[Factors]\r\nNotARegistryKeyYet=1\r\n";
    WriteProfile(text);
    HookCapture log;
    EXPECT_EQ(ReportUnknownSettingKeys(), 1);
    EXPECT_EQ(LogLinesAbout(log, "OTonPreRollMilis "), 1);
    EXPECT_EQ(LogLinesAbout(log, "NotARegistryKeyYet"), 0); // "Factors" still has other readers
    EXPECT_EQ(Settings().oTonPreRollMillis(), 20);
    Settings().setOTonPreRollMillis(20);
    halmora::profile::DropProfileCache();
    EXPECT_EQ(folder_.Read("program.ini"), text);
    for (const char* const* section = SectionsOwnedWhole(); *section; ++section)
    {
        bool rows = false;
        for (int32_t i = 0; i < kSettingCount; ++i)
            rows = rows || std::string(DefinitionOf(static_cast<SettingId>(i)).section) == *section;
        EXPECT_TRUE(rows) << *section;
    }
}

// Loading every setting and saving it back leaves the file as it was, byte for byte: other
// keys, comments, blanks and line breaks included. A bad value goes back clamped; nothing else
// changes.
TEST_F(SettingsTest, ALoadAndSaveRoundTripKeepsTheFileByteForByte)
{
    std::string full = "; the program profile\r\n[Factors]\r\nFlags=1234\r\nLoopRangeMode=3\r\n"
                       "SomeOtherProgramKey = keep me \r\n";
    std::vector<std::string> sections{"Factors"};
    for (int32_t i = 0; i < kSettingCount; ++i)
        if (std::find(sections.begin(), sections.end(), DefinitionOf(static_cast<SettingId>(i)).section) == sections.end())
            sections.emplace_back(DefinitionOf(static_cast<SettingId>(i)).section);
    for (const std::string& section : sections)
    {
        if (section != "Factors")
            full += "[" + section + "]\r\n";
        for (int32_t i = 0; i < kSettingCount; ++i)
        {
            const SettingDefinition& row = DefinitionOf(static_cast<SettingId>(i));
            if (row.section != section)
                continue;
            // A value other than the default, inside the range.
            const int32_t value = row.type == SettingType::Int ? std::max(row.min, std::min(row.def + 1, row.max)) : 1;
            full += std::string(row.key) + "=" + std::to_string(value) + "\r\n";
        }
    }
    full += "[Sync]\r\nSyncFlags=5\r\n";
    WriteProfile(full);

    auto roundTrip = [] {
        int32_t values[kSettingCount];
        for (int32_t i = 0; i < kSettingCount; ++i)
            values[i] = ReadSetting(static_cast<SettingId>(i));
        LoadSettingsTable("", 12090);
        SetFactorSetting(126, GetFactorSetting(126)); // "LoopRangeMode", a saved row
        for (int32_t i = 0; i < kSettingCount; ++i)
            WriteSetting(static_cast<SettingId>(i), values[i]);
        SaveChangedSettings("");
        halmora::profile::DropProfileCache();
    };
    roundTrip();
    EXPECT_EQ(folder_.Read("program.ini"), full);

    std::string bad = full;
    const std::string good = "\r\nPhysicalUndoLevels=11\r\n";
    ASSERT_NE(bad.find(good), std::string::npos);
    bad.replace(bad.find(good), good.size(), "\r\nPhysicalUndoLevels=1000\r\n");
    WriteProfile(bad);
    HookCapture log;
    roundTrip();
    std::string expected = bad;
    expected.replace(expected.find("PhysicalUndoLevels=1000"), 23, "PhysicalUndoLevels=100");
    EXPECT_EQ(folder_.Read("program.ini"), expected);
    EXPECT_EQ(LogLinesAbout(log, "PhysicalUndoLevels"), 1);
}
} // namespace
} // namespace halmora::model::test
