#include "gui/core/CoreServices.h"
#include "gui/core/GuiUtils.h"
#include "gui/core/LegacyIniFileSupport.h"

#include "osal/tests/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
class LegacyIni : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.Write("skin.ini", "[main]\r\n"
                                        "rgb=10,20,30\r\n"
                                        "two=10 20\r\n"
                                        "three=1 2 3\r\n"
                                        "emptyHere=\r\n"
                                        "size=12.9, 700, 1\r\n"
                                        "face=  Plain Face\r\n"
                                        "size7=10 400 0 0 0 0 5\r\n"
                                        "size5=10 400 0 0 0\r\n"
                                        "houseFace=House Font\r\n"
                                        "houseFace.alternative=Other Face\r\n"
                                        "houseSize.alternative=9\r\n"
                                        "int=77\r\n"
                                        "[fallback]\r\n"
                                        "onlyHere=5\r\n"
                                        "emptyHere=6\r\n");
        support.SetDefaultFileAndSection(path.c_str(), "main");
    }
    void TearDown() override { halmora::seams::ResetAllTables(); }

    OsalTempFolder folder;
    std::string path;
    CYQLegacyIniFileSupport support;
};
} // namespace

TEST_F(LegacyIni, ColoursAndRectanglesNeedAllTheirNumbers)
{
    for (bool withReader : {false, true})
    {
        CYQIniFileReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        support.SetReader(withReader ? &reader : nullptr);
        COLORREF colour = 0;
        EXPECT_EQ(support.ReadIniColor(&colour, "0 0 0", "rgb", "", "", ""), 1);
        EXPECT_EQ(colour, RGB(10, 20, 30));
        EXPECT_EQ(support.ReadIniColor(&colour, "0 0 0", "two", "", "", ""), 0);
        EXPECT_EQ(colour, RGB(10, 20, 0));
        RECT rect{};
        EXPECT_EQ(support.ReadIniRect(&rect, "0 232 26 246", "three", "", "", ""), 0);
        EXPECT_EQ(rect.left * 1000 + rect.top * 100 + rect.right * 10 + rect.bottom, 1230);
        EXPECT_EQ(support.ReadIniRect(&rect, "0 232 26 246", "missing", "", "", ""), 0);
        EXPECT_EQ(rect.top, 232);
        int32_t value = 0;
        EXPECT_EQ(support.ReadIniInt(&value, 3, "int", "", "", ""), 1);
        EXPECT_EQ(value, 77);
        EXPECT_EQ(support.ReadIniInt(&value, 3, "onlyHere", "", "", "fallback"), 1);
        EXPECT_EQ(value, 5);
        // An empty value counts as missing: the fallback section answers.
        EXPECT_EQ(support.ReadIniInt(&value, 3, "emptyHere", "", "", "fallback"), 1);
        EXPECT_EQ(value, 6);
        EXPECT_EQ(support.ReadIniInt(&value, 3, "emptyHere", "", "", ""), 0);
        EXPECT_EQ(value, 3);
        support.SetReader(nullptr);
    }
    CYQLegacyIniFileSupport unset;
    COLORREF colour = 0;
    EXPECT_EQ(unset.ReadIniColor(&colour, "255 0 0", "rgb", "", "", ""), 0);
    EXPECT_EQ(colour, RGB(255, 0, 0));

    char text[CYQLegacyIniFileSupport::kTextSize];
    EXPECT_EQ(support.ReadIniPrefixedString(text, "skins/", "none.bmp", "face", "", "", ""), 1);
    EXPECT_STREQ(text, "skins/Plain Face"); // the reader trims values
    support.SetStoredPrefix("pre");
    support.GetStoredPrefix(text);
    EXPECT_STREQ(text, "pre");
}

TEST_F(LegacyIni, FontsFromFaceAndSizeKeys)
{
    ShutdownGUILibrary();
    InitGUILibrary("", nullptr, 0, 77); // the library's default character set
    LOGFONTA font{};
    EXPECT_EQ(support.ReadIniFont(&font, "Def", "8", "face", "size", "", "", ""), 1);
    EXPECT_STREQ(font.lfFaceName, "Plain Face");
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfQuality, NONANTIALIASED_QUALITY);
    EXPECT_EQ(font.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(font.lfCharSet, 77);

    EXPECT_EQ(support.ReadIniFont(&font, "Def", "8", "face", "size7", "", "", ""), 1);
    EXPECT_EQ(font.lfQuality, 5);
    EXPECT_EQ(support.ReadIniFont(&font, "Def", "8", "face", "size5", "", "", ""), 1);
    EXPECT_EQ(font.lfQuality, 0);

    // A face that cannot be used: the ".alternative" keys, or the first read with 0.
    halmora::gui::FontLibraryServices fonts{};
    fonts.isCorporateFont = [](const char* face) { return std::string(face) == "House Font"; };
    fonts.isCorporateFontAvailable = [] { return false; };
    halmora::seams::Install(fonts);
    EXPECT_EQ(support.ReadIniFont(&font, "Def", "8", "houseFace", "houseSize", "", "", ""), 1);
    EXPECT_STREQ(font.lfFaceName, "Other Face");
    EXPECT_EQ(font.lfHeight, 9);
    // "size.alternative" is missing: the first read stays, with 0.
    EXPECT_EQ(support.ReadIniFont(&font, "Def", "8", "houseFace", "size", "", "", "fallback"), 0);
    EXPECT_STREQ(font.lfFaceName, "House Font");
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(support.ReadIniFont(&font, "Default Face", "11", "nothing", "nothing", "", "", ""), 0);
    EXPECT_STREQ(font.lfFaceName, "Default Face");
    EXPECT_EQ(font.lfHeight, 11);
    ShutdownGUILibrary();
}
