#include "model/ui/TextFitting.h"

#include "osal/seams/AppServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"
#include "platform/testing/GuiHarness.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinWindows.h"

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
// The width of a text in a stock font, measured as a person's screen shows it.
int32_t StockWidth(int stock, const char* text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(stock));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// A borderless window whose client area is `width` pixels wide (no font of its own).
HWND PopupOfWidth(int width)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ModelTestFitWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ModelTestFitWindow", "", WS_POPUP, 0, 0, width, 20, nullptr, nullptr, nullptr, nullptr);
}

class TextFittingTest : public halmora::testing::GuiTest
{
};

TEST_F(TextFittingTest, EllipsisFitsThePathIntoTheWidth)
{
    char path[272] = "/music/takes/song.wav";
    DrawEllipsisText(nullptr, path, 400);
    EXPECT_STREQ(path, "/music/takes/song.wav");

    std::snprintf(path, sizeof path, "/home/me/projects/album/session/takes/vocal.wav");
    DrawEllipsisText(nullptr, path, 200);
    const std::string text = path;
    EXPECT_EQ(text.rfind("/...", 0), 0u) << text;
    EXPECT_EQ(text.back(), ' ');
    EXPECT_NE(text.find("/vocal.wav "), std::string::npos) << text;
    EXPECT_LE(StockWidth(ANSI_VAR_FONT, text.c_str()), 200) << text;

    std::snprintf(path, sizeof path, "C:\\Audio\\Long folder name\\take.wav");
    DrawEllipsisText(nullptr, path, 160);
    EXPECT_EQ(std::string(path).rfind("C:\\...\\", 0), 0u) << path;
    EXPECT_LE(StockWidth(ANSI_VAR_FONT, path), 160) << path;

    // Width 0: the window's client width.
    HWND window = PopupOfWidth(StockWidth(ANSI_VAR_FONT, "/.../vocal.wav "));
    std::snprintf(path, sizeof path, "/home/me/projects/album/session/takes/vocal.wav");
    DrawEllipsisText(window, path, 0);
    EXPECT_STREQ(path, "/.../vocal.wav ");
}

TEST_F(TextFittingTest, TextIsCutCharacterByCharacterUntilItFits)
{
    struct Case
    {
        const char* what;
        int clientWidth;
        const char* text;
        const char* fitted;
    };
    const Case cases[] = {
        {"a window of zero width leaves only the dots", 0, "Vocals", "..."},
        {"cut until it fits, less 2 pixels", StockWidth(ANSI_VAR_FONT, "Long...") + 2, "Long track name", "Long..."},
        {"a text that fits stays", StockWidth(ANSI_VAR_FONT, "Short") + 2, "Short", "Short"},
        // "ä" is two bytes and is never split.
        {"UTF-8", StockWidth(ANSI_VAR_FONT, "\xC3\xA4...") + 2, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "\xC3\xA4..."},
    };
    for (const Case& c : cases)
    {
        HWND window = PopupOfWidth(c.clientWidth);
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.text);
        FitTextToWindow(window, text);
        EXPECT_STREQ(text, c.fitted) << c.what;
        DestroyWindow(window);
    }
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

TEST_F(TextFittingTest, ComboDropWidthFollowsTheWidestItem)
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
    const int32_t frame = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(frame, 2 * 2 + 17);
    EXPECT_EQ(g_comboDropWidth, frame + StockWidth(ANSI_VAR_FONT, "the longest item"));

    seams::AppServices app{};
    app.programDpi = [] { return 144; };
    seams::Install(app);
    ::setenv("YQ_LANGUAGE", "ja", 1); // a Japanese interface measures in the system font
    FitComboDropWidth(combo);
    EXPECT_EQ(g_comboDropWidth, frame + static_cast<int32_t>(StockWidth(SYSTEM_FONT, "the longest item") * 1.5 + 0.1));
    seams::Reset<seams::AppServices>();
    ::unsetenv("YQ_LANGUAGE");
    msg::ReleaseWindow(combo);
}
} // namespace
} // namespace halmora::model::test
