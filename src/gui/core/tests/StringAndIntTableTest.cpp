#include "gui/core/OptionNameVocabulary.h"
#include "gui/core/StringAndIntTable.h"

#include "platform/msg/MessageQueue.h"
#include "platform/testing/GuiHarness.h"
#include "platform/win/WinWindows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using halmora::gui::OptionNameGroup;

namespace
{
const CYQStringAndIntTable& Table()
{
    static CYQStringAndIntTable table;
    return table;
}

int32_t Parsed(const char* text, int32_t start = 0)
{
    int32_t value = start;
    Table().ParseNameText(text, &value);
    return value;
}

// A window of a class of that exact name (registered once per test program).
HWND WindowOfClass(const char* className)
{
    halmora::testing::EnsureApplication();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

std::string StyleText(DWORD style, HWND window)
{
    CString text;
    Table().StyleToText(style, &text, window);
    return text.GetString();
}
} // namespace

TEST(OptionNameTable, HoldsEveryNameOnceInByteOrder)
{
    const auto& entries = Table().GetEntries();
    EXPECT_EQ(entries.size(), 883u);
    std::map<std::string, int32_t> seen;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            EXPECT_LE(std::strcmp(entries[i - 1].name.c_str(), entries[i].name.c_str()), 0);
        auto [it, fresh] = seen.emplace(entries[i].name, entries[i].value);
        EXPECT_TRUE(fresh || it->second == entries[i].value) << entries[i].name << " has two values";
    }
    EXPECT_EQ(seen.size(), 883u) << "a name is listed twice";
}

TEST(OptionNameTable, VocabularyRoundTripsEveryName)
{
    std::vector<OptionNameGroup> groups;
    ASSERT_TRUE(halmora::gui::ParseOptionNameVocabulary(halmora::gui::kOptionNameVocabulary, groups));
    size_t count = 0;
    for (const OptionNameGroup& g : groups)
    {
        // Within a group a value leads back to the names that carry it.
        std::map<int32_t, std::set<std::string>> byValue;
        for (const auto& n : g.names)
            byValue[n.value].insert(n.name);
        for (const auto& n : g.names)
        {
            ++count;
            const int32_t value = Table().ValueOfName(n.name.c_str());
            EXPECT_EQ(value, n.value) << g.title << ": " << n.name;
            EXPECT_TRUE(byValue[value].count(n.name)) << n.name;
            // Parsing the name gives its bits (-1 is the value of no name).
            if (n.value != -1)
                EXPECT_EQ(Parsed(n.name.c_str()), n.value) << n.name;
        }
    }
    EXPECT_EQ(count, 707u);

    std::vector<OptionNameGroup> broken;
    EXPECT_FALSE(halmora::gui::ParseOptionNameVocabulary("title without a colon\n", broken));
    EXPECT_FALSE(halmora::gui::ParseOptionNameVocabulary("t: NAME notanumber\n", broken));
}

TEST(OptionNameTable, ValuesOfDocumentedNames)
{
    struct Case
    {
        const char* text;
        int32_t start;
        int32_t expected;
    };
    const Case cases[] = {
        {"WS_EX_TOOLWINDOW", 0, 0x80},
        {"WS_EX_TOOLWINDOW | WS_EX_TOPMOST", 0x100, 0x188},
        {"WS_CHILD|WS_VISIBLE|NotAName", 0, 0x50000000},
        {"WS_ CHILD", 0, 0x40000000},
        {"WS_CHILD\t", 0, 0},
        {"0x10", 5, 5},
        {"0", 5, 5},
        {"ws_ex_toolwindow", 0, 0},
        {"WS_EX_", 0, 0},
        {"YQB_DIB_INVALID", 0, 0},
        {"YQCOLF_OPT_INIT", 0, 0x8},
        {"YQCOLF_OPT_SETFLAGS|YQCOLF_OPT_GRAPHIC", 0, 0x8},
        {"YQB_OPT_MOUSEOVERDIBS", 0, static_cast<int32_t>(0x80000000u)},
        {"YQFTC_OPTION_CREATE", 0, 0x1},
        {"YQB_OPT_CREATE", 0, 0x2},
        {"YQB_XFLG_NONE|YQB_XFLG_HANDLEKEYDOWN", 0, 0},
        {"YQB_HANDLE_KEYPRESSED|YQB_HANDLE_SHORTCUTS", 0, static_cast<int32_t>(0xC0000000u)},
        {"YQCB_DEFAULT_BUTTONFLAGS", 0, static_cast<int32_t>(0xE8100008u)},
        {"YQGUI_CENTER", 0, 0x600},
        {"SRCCOPY", 0, 0x00CC0020},
        {"BS_AUTOCHECKBOX|SBS_SIZEBOX", 0, 0xB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.text, c.start), c.expected) << c.text;

    EXPECT_EQ(Table().ValueOfName("WS_EX_TOOLWINDOW"), 0x80);
    EXPECT_EQ(Table().ValueOfName("ws_ex_toolwindow"), -1);
    int32_t value = 3;
    EXPECT_FALSE(Table().ParseNameText("", &value));
    EXPECT_FALSE(Table().ParseNameText("WS_CHILD", nullptr));
    EXPECT_EQ(value, 3);
    // A "|" first met after the 512th character: the open token is never looked up.
    const std::string longText = "WS_CHILD" + std::string(592, 'x') + "|WS_VISIBLE";
    EXPECT_EQ(Parsed(longText.c_str()), 0);

    uint16_t small = 0x0005;
    EXPECT_TRUE(Table().ParseNameText16("WS_CHILD", &small));
    EXPECT_EQ(small, 0x0005);
    EXPECT_TRUE(Table().ParseNameText16("YQS_GENERIC_GENERATE", &small));
    EXPECT_EQ(small, 0x0007);
}

TEST(OptionNameTable, StyleTextsParseBack)
{
    HWND button = WindowOfClass("Button");
    HWND scroll = WindowOfClass("ScrollBar");
    HWND edit = WindowOfClass("EDIT"); // "Edit" in another case: no class part
    ASSERT_TRUE(button && scroll && edit);

    const DWORD check = 0x40000000 | 0x10000000 | 0x00010000 | 0x3;
    EXPECT_EQ(StyleText(check, button), "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX");
    EXPECT_EQ(Parsed(StyleText(check, button).c_str()), static_cast<int32_t>(check));
    EXPECT_EQ(StyleText(0x300, button), "BS_LEFT | BS_RIGHT | BS_CENTER");
    EXPECT_EQ(StyleText(0, button), "");
    EXPECT_EQ(StyleText(0, scroll), "SBS_HORZ");
    EXPECT_EQ(StyleText(0x4, scroll), "SBS_HORZ | SBS_BOTTOMALIGN | SBS_RIGHTALIGN | SBS_SIZEBOXBOTTOMRIGHTALIGN");
    EXPECT_EQ(StyleText(0x40000000 | 0x4, edit), "WS_CHILD");
    EXPECT_EQ(StyleText(0x40000000 | 0x4, nullptr), "WS_CHILD");

    CString prefilled("X");
    Table().StyleToText(0x10000000, &prefilled, nullptr);
    EXPECT_STREQ(prefilled.GetString(), "XWS_VISIBLE");
    EXPECT_FALSE(Table().StyleToText(0, nullptr, nullptr));

    CString ex;
    Table().ExStyleToText(0x300, &ex);
    EXPECT_STREQ(ex.GetString(), "WS_EX_CLIENTEDGE | WS_EX_OVERLAPPEDWINDOW | WS_EX_WINDOWEDGE");
    EXPECT_EQ(Parsed(ex.GetString()), 0x300);
    CString none;
    Table().ExStyleToText(0x40000, &none);
    EXPECT_TRUE(none.IsEmpty());
    halmora::testing::DestroyAllWindows();
}
