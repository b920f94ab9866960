#include "model/base/SettingsTable.h"

#include "ModelTempFolder.h"
#include "SettingsRowsExpected.h"
#include "model/base/ChangeChannel.h"
#include "osal/seams/AppServices.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
struct ExpectedSettingRow
{
    int32_t id;
    std::string section;
    std::string key;
    int32_t value;
    uint32_t flags;
};

std::vector<ExpectedSettingRow> ParseExpectedSettingRows()
{
    std::vector<ExpectedSettingRow> rows;
    std::istringstream lines(kExpectedSettingsRows);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t'))
            cells.push_back(cell);
        cells.resize(5);
        uint32_t flags = 0;
        if (cells[4].find("saved") != std::string::npos)
            flags |= kSettingSaved;
        if (cells[4].find("per-user") != std::string::npos)
            flags |= kSettingPerUser;
        rows.push_back({std::stoi(cells[0]), cells[1], cells[2], std::stoi(cells[3]), flags});
    }
    return rows;
}

int g_titleUpdates = 0;

class SettingsTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSettingsTable();
        SetSettingsProgramProfile(folder_.File("program.ini").c_str());
        g_titleUpdates = 0;
        model::DeliverChanges(); // what earlier tests left
        titles_.emplace(model::KindBit(model::ChangeKind::View),
                        [](const model::Change& change)
                        {
                            if (!change.project && (change.view.parts & model::kViewTitle)) ++g_titleUpdates;
                        });
        previous_ = seams::App();
    }
    void TearDown() override
    {
        titles_.reset();
        seams::Install(previous_);
        SetSettingsProgramProfile(nullptr);
        halmora::profile::DropProfileCache();
        ResetSettingsTable();
    }

    ModelTempFolder folder_;
    seams::AppServices previous_{};
    std::optional<model::ChangeSubscription> titles_;
};

TEST_F(SettingsTableTest, EveryRowMatchesTheDocumentedTable)
{
    const std::vector<ExpectedSettingRow> expected = ParseExpectedSettingRows();
    std::map<int32_t, const FactorSettingEntry*> byId;
    int32_t rows = 0;
    for (const FactorSettingEntry* row = SettingsTableRows(); row->key; ++row, ++rows)
    {
        EXPECT_TRUE(byId.emplace(row->id, row).second) << "identifier twice: " << row->id;
    }
    EXPECT_EQ(rows, static_cast<int32_t>(expected.size()));

    LoadSettingsTable("", 0); // no profile file: every row keeps its default
    for (const ExpectedSettingRow& want : expected)
    {
        SCOPED_TRACE(want.key);
        auto found = byId.find(want.id);
        ASSERT_NE(found, byId.end());
        EXPECT_EQ(found->second->section, want.section);
        EXPECT_EQ(found->second->key, want.key);
        EXPECT_EQ(found->second->flags, want.flags);
        EXPECT_EQ(GetFactorSetting(want.id), want.value);
    }
    for (int32_t missing : {70, 97, 159, 239, 272, 286, 287, 288})
        EXPECT_EQ(byId.count(missing), 0u) << missing;
}

TEST_F(SettingsTableTest, TableOrderKeepsTheProgramOrder)
{
    // The order decides the order of keys written to a new profile.
    std::vector<int32_t> order;
    for (const FactorSettingEntry* row = SettingsTableRows(); row->key; ++row)
        order.push_back(row->id);
    auto after = [&](int32_t first, int32_t second) {
        for (size_t i = 0; i + 1 < order.size(); ++i)
            if (order[i] == first)
                return order[i + 1] == second;
        return false;
    };
    EXPECT_TRUE(after(109, 290));
    EXPECT_TRUE(after(290, 110));
    EXPECT_TRUE(after(186, 184));
    EXPECT_TRUE(after(284, 283));
}

TEST_F(SettingsTableTest, BeforeLoadingOnlyTheSpinCountAnswers)
{
    EXPECT_EQ(GetFactorSetting(119), 4000);
    EXPECT_EQ(GetFactorSetting(126), 0); // LoopRangeMode's default 1 is not returned yet
    EXPECT_EQ(SetFactorSetting(126, 5), 0);
    LoadSettingsTable("", 0);
    EXPECT_EQ(GetFactorSetting(126), 1);
}

TEST_F(SettingsTableTest, IdentifiersWithoutRowAnswerZeroAndStoreNothing)
{
    LoadSettingsTable("", 0);
    for (int32_t id : {340, -1, 97, INT32_MIN})
    {
        EXPECT_EQ(GetFactorSetting(id), 0) << id;
        EXPECT_EQ(SetFactorSetting(id, 7), 0) << id;
        EXPECT_EQ(GetFactorSetting(id), 0) << id;
    }
    EXPECT_EQ(FindSettingRow(97), nullptr);
    EXPECT_EQ(FindSettingRow(126)->value, 1);
    EXPECT_EQ(FindSettingIdByKey("looprangemode"), 126);
    EXPECT_EQ(FindSettingIdByKey("NoSuchKey"), -1);
    EXPECT_EQ(FindSettingIdByKey(nullptr), -1);
}

TEST_F(SettingsTableTest, LoadsTheProfilesOfAFixture)
{
    folder_.Write("program.ini", "[Factors]\r\nLoopRangeMode=7\r\nEDLSaveVersion= -12\r\nMaxMenuEntries=abc\r\n"
                                 "[Setup]\r\nIndirectAsioPost=0\r\nMultiCpuMaxNumberForEconomyEngine=9\r\n"
                                 "MultiCpuMaxNumberForDuvuEngine=8\r\n");
    const std::string perUser = folder_.Write("audio.ini", "[Setup]\r\nMultiCpuMaxNumberForDuvuEngine=5\r\n");
    LoadSettingsTable(perUser.c_str(), 12090);
    EXPECT_EQ(GetFactorSetting(126), 7);
    EXPECT_EQ(GetFactorSetting(123), -12);
    EXPECT_EQ(GetFactorSetting(118), 0); // not a number: the default
    EXPECT_EQ(GetFactorSetting(117), 0);
    EXPECT_EQ(GetFactorSetting(152), 3); // per-user rows ignore the program profile from 12090 on
    EXPECT_EQ(GetFactorSetting(153), 5);

    // An older profile hands its values on as defaults of the per-user file.
    LoadSettingsTable(perUser.c_str(), 12089);
    EXPECT_EQ(GetFactorSetting(152), 9);
    EXPECT_EQ(GetFactorSetting(153), 5);
}

TEST_F(SettingsTableTest, SavesOnlyChangedSavedRows)
{
    folder_.Write("program.ini", "[Factors]\r\nLoopRangeMode=4\r\n");
    const std::string perUser = folder_.File("audio.ini");
    LoadSettingsTable(perUser.c_str(), 12090);

    EXPECT_EQ(SetFactorSetting(55, 1), 1);   // WriteProjectXML: not saved
    EXPECT_EQ(SetFactorSetting(126, 4), 4);  // saved, same value: still written
    EXPECT_EQ(SetFactorSetting(152, 6), 6);  // saved, per-user
    SaveChangedSettings(perUser.c_str());
    halmora::profile::DropProfileCache();

    char text[64];
    GetPrivateProfileStringA("Factors", "LoopRangeMode", "", text, sizeof text, folder_.File("program.ini").c_str());
    EXPECT_STREQ(text, "4");
    GetPrivateProfileStringA("Setup", "WriteProjectXML", "none", text, sizeof text, folder_.File("program.ini").c_str());
    EXPECT_STREQ(text, "none");
    GetPrivateProfileStringA("Setup", "MultiCpuMaxNumberForEconomyEngine", "none", text, sizeof text,
                             folder_.File("program.ini").c_str());
    EXPECT_STREQ(text, "none");
    GetPrivateProfileStringA("Setup", "MultiCpuMaxNumberForEconomyEngine", "", text, sizeof text, perUser.c_str());
    EXPECT_STREQ(text, "6");

    // The next start reads the profile again: the unsaved change is gone.
    ResetSettingsTable();
    LoadSettingsTable(perUser.c_str(), 12090);
    EXPECT_EQ(GetFactorSetting(55), 0);
    EXPECT_EQ(GetFactorSetting(152), 6);
}

TEST_F(SettingsTableTest, PatcherSwitchKeepsTimestretchBitInStep)
{
    LoadSettingsTable("", 0);
    EXPECT_EQ(SetFactorSetting(307, 1), 1);
    EXPECT_EQ(GetFactorSetting(280), 2);
    model::DeliverChanges();
    EXPECT_EQ(SetFactorSetting(307, 0), 0);
    EXPECT_EQ(GetFactorSetting(280), 0);
    model::DeliverChanges();
    SetFactorSetting(280, -1);
    SetFactorSetting(307, 1);
    EXPECT_EQ(GetFactorSetting(280), -1);
    model::DeliverChanges();
    EXPECT_EQ(g_titleUpdates, 3); // the main frame's title follows each switch
}
} // namespace
} // namespace halmora::model::test
