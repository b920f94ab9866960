#include "ModelTempFolder.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/DisplayDefaults.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

namespace halmora::model::test
{
namespace
{
std::string g_skinFile;

class DisplayDefaultsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        seams::Reset<seams::MixerServices>();
        g_skinFile.clear();
        halmora::profile::DropProfileCache();
    }
};

TEST_F(DisplayDefaultsTest, ColoursBackToTheirFirstValues)
{
    DisplaySettings settings{};
    std::fill(std::begin(settings.ds_Colours), std::end(settings.ds_Colours), 12345);
    settings.ds_DisplayFlags = 0x2001;
    ResetColoursToDefaults(&settings, 1);
    EXPECT_EQ(GetDisplayColour(settings, "RulerTextColor_dB"), GetDisplayColour(settings, "Grid"));
    EXPECT_EQ(GetDisplayColour(settings, "Grid"), 0x202020);
    EXPECT_EQ(GetDisplayColour(settings, "ForeGround"), 0x41B5F3);
    EXPECT_EQ(GetDisplayColour(settings, "ZEZColorForSelectedTrack"), kNoColour);
    EXPECT_EQ(GetDisplayColour(settings, "OsciPeakColor2"), 0x0B36F0);
    EXPECT_EQ(GetDisplayColour(settings, "NoSuchColour"), kNoColour);
    EXPECT_EQ(settings.ds_FurtherColours[0], 0xC2E8FC);
    EXPECT_EQ(settings.ds_FurtherColours[4], 0xC8A0A0);
    EXPECT_EQ(settings.ds_DisplayFlags, 0x1u);
    EXPECT_STREQ(DisplayColourKeys()[kDisplayColourCount - 1].section, "Colors_P0");
}

TEST_F(DisplayDefaultsTest, SkinColourFileOverrides)
{
    ModelTempFolder temp;
    g_skinFile = temp.Write("skin.ini", "[Dialog]\ntrackselectcolor=10,20,30\n[Colors]\nGrid=255\n"
                                        "BackGround=not a colour\nOsciWaveColor=7\n");
    seams::MixerServices skin{};
    skin.skinColourFile = [](int32_t variant, char* path, int32_t capacity) {
        EXPECT_EQ(variant, 0);
        std::snprintf(path, static_cast<size_t>(capacity), "%s", g_skinFile.c_str());
        return true;
    };
    seams::Install(skin);
    DisplaySettings settings{};
    ResetColoursToDefaults(&settings, 0);
    EXPECT_EQ(GetDisplayColour(settings, "ZEZColorForSelectedTrackFrame"), 10 | (20 << 8) | (30 << 16));
    EXPECT_EQ(GetDisplayColour(settings, "Grid"), 255);
    EXPECT_EQ(GetDisplayColour(settings, "BackGround"), 0xEED5CA); // unreadable: default kept
    EXPECT_EQ(GetDisplayColour(settings, "RulerTextColor_dB"), 0x202020);
    EXPECT_EQ(GetDisplayColour(settings, "OsciWaveColor"), 0x00FF00); // another section
}

TEST_F(DisplayDefaultsTest, WheelPresets)
{
    for (int32_t variant : {0, 1})
    {
        DisplaySettings settings{};
        std::fill(std::begin(settings.ds_WheelWords), std::end(settings.ds_WheelWords), 9);
        ResetMouseWheelActions(&settings, variant);
        const int32_t expected[2][5] = {{7, 1, 3, 2, 4}, {1, 4, 2, 5, 3}};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(WheelAction(settings, i), expected[variant][i]) << variant << " " << i;
        EXPECT_EQ(WheelAction(settings, 6), 8);
        for (int32_t i : {5, 7, 8, 9})
            EXPECT_EQ(WheelAction(settings, i), 0);
        EXPECT_EQ(WheelButtonAction(settings, 0), 100);
        for (int32_t i = 1; i < 10; ++i)
            EXPECT_EQ(WheelButtonAction(settings, i), 0);
        for (int32_t i = 20; i < kWheelWordCount; ++i)
            EXPECT_EQ(settings.ds_WheelWords[i], 0);
    }
}
} // namespace
} // namespace halmora::model::test
