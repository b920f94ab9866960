#include "model/ui/TextFitting.h"

#include "model/support/SupportServices.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
TEST(TextFittingTest, EllipsisFitsThePathIntoTheWidth)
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

int32_t g_clientWidth = 0;

TEST(TextFitToWindowTest, TextIsCutCharacterByCharacterUntilItFits)
{
    SupportServices support = Support();
    support.measureTextWidth = [](HWND, const char* text) { return int32_t(std::strlen(text)) * 10; };
    support.clientWidth = [](HWND) { return g_clientWidth; };
    const halmora::seams::ScopedInstall<SupportServices> installed(support);
    int32_t& client = g_clientWidth;
    client = 0;

    char text[32] = "Vocals";
    FitTextToWindow(nullptr, text);
    EXPECT_STREQ(text, "...") << "a window of zero width leaves only the dots";

    client = 72; // room for 7 characters
    std::strcpy(text, "Long track name");
    FitTextToWindow(nullptr, text);
    EXPECT_STREQ(text, "Long...");

    client = 200;
    std::strcpy(text, "Short");
    FitTextToWindow(nullptr, text);
    EXPECT_STREQ(text, "Short");

    client = 62; // 6 bytes: "ä" is two bytes and is never split
    std::strcpy(text, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4");
    FitTextToWindow(nullptr, text);
    EXPECT_STREQ(text, "\xC3\xA4...");
}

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

TEST(TextFittingTest, ComboDropWidthFollowsTheWidestItem)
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
    scaled.measureTextInFont = [](int32_t font, const char* text) {
        return font == kFontSystem ? static_cast<int32_t>(std::strlen(text)) * 10 : 0;
    };
    seams::Install(scaled);
    seams::AppServices app{};
    app.programDpi = [] { return 144; };
    seams::Install(app);
    ::setenv("YQ_LANGUAGE", "ja", 1); // a Japanese interface measures in the system font
    FitComboDropWidth(combo);
    EXPECT_EQ(g_comboDropWidth, 2 * 2 + 17 + 240); // 160 * 144 / 96
    seams::Reset<SupportServices>();
    seams::Reset<seams::AppServices>();
    ::unsetenv("YQ_LANGUAGE");
    msg::ReleaseWindow(combo);
}
} // namespace
} // namespace halmora::model::test
