#include "osal/ProgramText.h"
#include "osal/ThreadSlots.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace
{
bool ProgramTextTestTranslation(const char* key, std::string& text)
{
    if (std::strcmp(key, "IDD_AUDIO_FX_RACK_DLG_ECHO_#_halmora") == 0) text = "%v echo %v";
    else if (std::strcmp(key, "IDS_REVERB") == 0) text = "plain reverb";
    else if (std::strcmp(key, "IDS_ECHO_#_halmora") == 0) text = ""; // empty: the plain key is tried
    else if (std::strcmp(key, "IDS_ECHO") == 0) text = std::string(2040, 'a') + "%v tail";
    else return false;
    return true;
}

bool ProgramTextTestLanguage(const char* section, const char* key, std::string& value)
{
    if (std::strcmp(section, "WEB") != 0 || std::strcmp(key, "ProgramText") != 0) return false;
    value = "Tom & Co";
    return true;
}

TEST(ProgramText, TextsDefaultsAndProductName)
{
    EXPECT_STREQ(GetProgramText(179), "Halmora");
    EXPECT_STREQ(GetProductShortName(), "Halmora");
    EXPECT_STREQ(GetProgramText(64999, "fallback"), "fallback");
    EXPECT_STREQ(GetProgramText(64999), "");
    EXPECT_STREQ(GetProgramText(0, "zero"), "zero");
    EXPECT_STREQ(GetProgramText(1080), "Audio/Project Files/");
}

TEST(ProgramText, TranslationsOfNamedTextsAndTheFirstPlaceholder)
{
    halmora::osal::SetProgramTextTranslation(ProgramTextTestTranslation);
    // Only the first "%v" is replaced; without a resource text the translation is the result.
    EXPECT_STREQ(GetProgramText(923), "Halmora echo %v");
    EXPECT_STREQ(GetProgramText(33100), "plain reverb");
    // A default given for a missing resource text wins over the translation.
    EXPECT_STREQ(GetProgramText(33100, "default"), "default");
    // The product name still fits the 2048-character buffer; what follows it is cut.
    EXPECT_EQ(std::string(GetProgramText(21466)), std::string(2040, 'a') + "Halmora");
    EXPECT_STREQ(GetProgramText(1876), "");
    halmora::osal::SetProgramTextTranslation(nullptr);

    CString name("stale");
    EXPECT_TRUE(GetDialogTemplateName(41808, name));
    EXPECT_STREQ(name, "IDS_AFXPAGE_OPEN_VIDEOFILES");
    EXPECT_FALSE(GetDialogTemplateName(922, name));
    EXPECT_STREQ(name, "");
}

TEST(ProgramText, SharedBuffersRotateAndSlotThreadsKeepTheirOwn)
{
    const char* first = GetProgramText(0, "first");
    for (int i = 0; i < 7; ++i) GetProgramText(0, "other");
    EXPECT_STREQ(first, "first"); // seven further texts leave it alone
    GetProgramText(0, "other");
    EXPECT_STREQ(first, "other"); // the eighth reuses its buffer

    std::thread play([] {
        SetPlayThreadId(GetCurrentThreadId()); // the "Play" thread's slot is 1
        const char* own = GetProgramText(0, "play");
        std::thread([] {
            for (int i = 0; i < 20; ++i) GetProgramText(0, "ui");
        }).join();
        EXPECT_STREQ(own, "play");
        SetPlayThreadId(0);
    });
    play.join();
}

TEST(ProgramText, CaptionRewrite)
{
    halmora::osal::SetLanguageConfigReader(ProgramTextTestLanguage);
    struct Case
    {
        const char* text;
        int item;
        const char* expected;
    } cases[] = {
        {"%v and %v", 0, "Halmora and Halmora"},
        {"About Corvelane", 0, "About Halmora"},
        {"Visit %V", 12, "Visit Tom && Co"},
        {"Visit %V", 0, "Visit Tom & Co"},
        {"(c) %yyyy", 0, "(c) 2021"},
        {"Zoruriz Odaru", 4333, "Zoruriz Odaru"},
        {"Zoruriz Odaru", 4332, "Vivad Uvov"},
        {"plain", 0, "plain"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        ApplyProductTextToCaption(text, c.item);
        EXPECT_EQ(text, c.expected) << c.text << " item " << c.item;
    }
    halmora::osal::SetLanguageConfigReader(nullptr);
    std::string text = "Visit %V";
    ApplyProductTextToCaption(text, 0);
    EXPECT_EQ(text, "Visit ");
}
} // namespace
