#include "model/base/OptionWords.h"
#include "model/store/SampleStoreSeams.h"

#include "model/base/SettingsTable.h"
#include "platform/profile/PrivateProfile.h"

#include "ModelTempFolder.h"

#include <gtest/gtest.h>

namespace halmora::model::test
{
namespace
{
class SampleStoreSeamsTest : public ::testing::Test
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

    ModelTempFolder folder_;
};

TEST_F(SampleStoreSeamsTest, SettingsAreReadFromTheTableOnceItIsLoaded)
{
    folder_.Write("program.ini", "[Setup]\r\nBufferedIO=1\r\n");
    EXPECT_EQ(Seams().getSetting("BufferedIO", 0), 0);
    LoadSettingsTable("", 0);
    EXPECT_EQ(Seams().getSetting("BufferedIO", 0), 1);
    EXPECT_EQ(Seams().getSetting("NoSuchKey", 5), 5); // not a row of the table
    // The option words come from their own store, the one every layer reads.
    const uint32_t flags6 = OptionWord(6);
    SetOptionWordValue(6, 0x2);
    EXPECT_EQ(Seams().getSetting("Flags6", 5), 2);
    SetOptionWordValue(6, flags6);
}
} // namespace
} // namespace halmora::model::test
