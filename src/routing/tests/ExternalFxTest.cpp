#include "routing/ExternalFx.h"

#include "model/records/ProjektInfo.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace halmora::routing;

namespace
{
class ExternalFx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetExternalFxTable();
        ExternalFxBufferSize() = 0;
        file_ = (std::filesystem::temp_directory_path() /
                 ("externalfx-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini"))
                    .string();
        std::filesystem::remove(file_);
    }
    void TearDown() override
    {
        std::filesystem::remove(file_);
        ResetExternalFxTable();
        ExternalFxBufferSize() = 0;
    }
    std::string file_;
};

TEST_F(ExternalFx, LatenciesFollowTheBufferSize)
{
    ExternalFxDevice* t = ExternalFxTable();
    t[0].ef_Latency = 1100;
    t[1].ef_Latency = 300;
    t[1].ef_Flags = EF_MIDI_SEND;
    t[2].ef_Latency = 400;
    t[3].ef_Latency = 100;
    t[3].ef_Flags = EF_MIDI_SEND;
    AdjustExternalFxLatencies(512); // from no size: nothing moves
    EXPECT_EQ(t[0].ef_Latency, 1100);
    AdjustExternalFxLatencies(256);
    EXPECT_EQ(t[0].ef_Latency, 588);
    EXPECT_EQ(t[1].ef_Latency, 44);
    EXPECT_EQ(t[2].ef_Latency, 400) << "below the old size it stays";
    EXPECT_EQ(t[3].ef_Latency, 100);
    t[4].ef_Latency = 260;
    AdjustExternalFxLatencies(64);
    EXPECT_EQ(t[0].ef_Latency, 204);
    EXPECT_EQ(t[1].ef_Latency, 44) << "below half the old size it stays";
    EXPECT_EQ(t[4].ef_Latency, 0) << "never below 0";
    EXPECT_EQ(ExternalFxBufferSize(), 64);
}

TEST_F(ExternalFx, ProjectMaskAndDeviceSearch)
{
    ProjektInfo p{};
    ExternalFxDevice* t = ExternalFxTable();
    t[4].ef_ReturnDevice = 3;
    t[4].ef_SendDevice = 2;
    t[5].ef_SendDevice = 2;
    t[5].ef_Flags = EF_MIDI_SEND;
    EXPECT_EQ(FindExternalFxDevice(4, -1, nullptr), &t[4]);
    EXPECT_EQ(FindExternalFxDevice(32, -1, nullptr), nullptr);
    EXPECT_EQ(FindExternalFxDevice(3, 0, &p), nullptr) << "nothing is on in the project";
    EXPECT_EQ(FindExternalFxDevice(3, 0, nullptr), &t[4]);
    EXPECT_EQ(SetExternalFxActive(&p, 5, true), 1);
    EXPECT_EQ(FindExternalFxDevice(2, 1, &p), nullptr);
    EXPECT_EQ(FindExternalFxDevice(2, 2, &p), &t[5]);
    EXPECT_EQ(IsExternalFxActive(&p, 5), 1);
    EXPECT_EQ(IsExternalFxActive(&p, 4), 0);
    EXPECT_EQ(IsExternalFxActive(nullptr, 4), -1);

    t[6].ef_Flags = EF_MONO_SEND_LEFT | EF_MIDI_SEND;
    ChooseExternalFxSend(&t[6], 5);
    EXPECT_EQ(t[6].ef_SendDevice, 2);
    EXPECT_EQ(t[6].ef_Flags, static_cast<uint32_t>(EF_MONO_SEND_RIGHT));
    t[6].ef_Flags |= EF_MONO_RETURN_RIGHT;
    ChooseExternalFxReturn(&t[6], 4);
    EXPECT_EQ(t[6].ef_ReturnDevice, 2);
    EXPECT_TRUE(t[6].ef_Flags & EF_MONO_RETURN_LEFT);

    t[7].ef_Name[0] = '\0';
    char name[80];
    ExternalFxDisplayName(7, name, sizeof name);
    EXPECT_STREQ(name, "External FX 08");
    EXPECT_STREQ(t[7].ef_Name, "");

    // A ping result arrives from the audio thread; without a page it is kept for none.
    t[8].ef_ReturnDevice = 1;
    PostExternalFxPingResult(3, -1);
    EXPECT_EQ(ApplyExternalFxPingResult(&p, 8), 3);
    PostExternalFxPingResult(6, 777);
    EXPECT_EQ(ApplyExternalFxPingResult(&p, 8), -1);
    EXPECT_EQ(t[8].ef_SendDevice, 6);
    EXPECT_EQ(t[8].ef_Latency, 777);
    EXPECT_EQ(IsExternalFxActive(&p, 8), 1);
}

TEST_F(ExternalFx, SettingsRoundTripWritesUpToTheLastChangedRecord)
{
    ExternalFxDevice* t = ExternalFxTable();
    t[3].ef_Latency = 1234;
    t[3].ef_SendDevice = 4;
    t[3].ef_ReturnDevice = 5;
    t[3].ef_Flags = EF_MONO_RETURN_LEFT;
    std::snprintf(t[3].ef_Name, sizeof t[3].ef_Name, "Spring Reverb");
    ExternalFxBufferSize() = 256;
    SaveExternalFxSettings(file_.c_str());
    EXPECT_EQ(GetPrivateProfileIntA("ExternalFx", "ExternalFxUsedNumber", -1, file_.c_str()), 4u);
    const ExternalFxDevice saved = t[3];
    ResetExternalFxTable();
    ExternalFxBufferSize() = 0;
    LoadExternalFxSettings(file_.c_str());
    EXPECT_EQ(ExternalFxBufferSize(), 256);
    EXPECT_EQ(std::memcmp(&t[3], &saved, sizeof saved), 0);
    for (int32_t i = 0; i < kExternalFxCount; ++i)
        if (i != 3)
            EXPECT_TRUE(IsDefaultExternalFx(i)) << i;
}

TEST_F(ExternalFx, EarlyTablesOfEmptyRecordsAreErased)
{
    std::ofstream ini(file_);
    ini << "[Factors]\nIniFileVersion=10000\n[ExternalFx]\nExternalFxUsedNumber=32\n";
    for (int i = 0; i < 32; ++i)
    {
        char line[160];
        std::snprintf(line, sizeof line,
                      "ExternalFxName%02d=X\nExternalFxOutDevice%02d=0\nExternalFxInDevice%02d=0\n"
                      "ExternalFxFlags%02d=0\nExternalFxLatency%02d=0\n",
                      i, i, i, i, i);
        ini << line;
    }
    ini.close();
    LoadExternalFxSettings(file_.c_str());
    for (int32_t i = 0; i < kExternalFxCount; ++i)
        EXPECT_TRUE(IsDefaultExternalFx(i)) << i;
    EXPECT_EQ(GetPrivateProfileIntA("ExternalFx", "ExternalFxUsedNumber", -1, file_.c_str()), static_cast<UINT>(-1));
}
} // namespace
