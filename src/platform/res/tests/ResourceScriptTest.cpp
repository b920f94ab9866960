#include "platform/res/ResourceScript.h"

#include <gtest/gtest.h>

using namespace halmora::res;

namespace
{
void RegisterTestNames()
{
    static const SymbolName names[] = {
        {"WS_POPUP", 0x80000000u},   {"WS_CAPTION", 0x00C00000u}, {"WS_SYSMENU", 0x00080000u},
        {"WS_VISIBLE", 0x10000000u}, {"WS_TABSTOP", 0x00010000u}, {"WS_BORDER", 0x00800000u},
        {"WS_GROUP", 0x00020000u},   {"DS_MODALFRAME", 0x80u},    {"BS_DEFPUSHBUTTON", 1},
        {"ES_AUTOHSCROLL", 0x80},    {"WS_EX_CLIENTEDGE", 0x200}, {"VK_F1", 0x70},
    };
    AddSymbolNames(names, std::size(names));
}

TEST(ResourceScript, DialogsMenusAndAcceleratorsAreRead)
{
    RegisterTestNames();
    ResourceScripts s;
    s.LoadTexts({{R"(// the ids of the second file serve the first
IDD_TEST DIALOGEX 10, 20, 200, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Test ""quoted"" caption"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 80, 50, 14
    CONTROL "", IDC_EDIT, "Edit", ES_AUTOHSCROLL | WS_BORDER | NOT WS_VISIBLE, 7, 7, 100, 12, WS_EX_CLIENTEDGE
    CONTROL "Line\ttab", IDC_STATIC, "Static", 0, 7, 30, 40, 8
    CONTROL 701, 5, "Static", 3, 7, 40, 20, 20 /* an icon by resource number */
END
)",
                  "a.dlg"},
                 {R"(#define IDD_TEST 114
#define IDC_EDIT 0x1FA
MAIN MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...\tCtrl+O", 57601
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 57665, GRAYED, CHECKED
        POPUP "Recent" BEGIN MENUITEM "One", 2 END
    END
    MENUITEM "Help", 57670, HELP
END
MAIN ACCELERATORS
BEGIN
    "o", 57601, VIRTKEY, CONTROL
    VK_F1, 57670, VIRTKEY, SHIFT, NOINVERT
    "^C", 3
    "a", 4
END
)",
                  "b.menu"}});
    ASSERT_TRUE(s.errors().empty()) << s.errors().front();

    const DialogTemplate* d = s.FindDialog(ResourceName::From(reinterpret_cast<LPCSTR>(114)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(s.FindDialog(ResourceName::From("#114")), d);
    EXPECT_EQ(s.FindDialog(ResourceName::From("idd_test")), d); // a #define'd name finds its number
    EXPECT_EQ(d->style, 0x80C80080u);
    EXPECT_EQ(d->x, 10);
    EXPECT_EQ(d->cy, 100);
    EXPECT_EQ(d->caption, "Test \"quoted\" caption");
    EXPECT_TRUE(d->hasFont);
    EXPECT_EQ(d->pointSize, 8);
    EXPECT_EQ(d->face, "MS Shell Dlg");
    ASSERT_EQ(d->items.size(), 4u);
    EXPECT_EQ(d->items[0].style, 0x50010001u) << "child and visible are implied";
    EXPECT_EQ(d->items[1].id, 506);
    EXPECT_EQ(d->items[1].style, 0x40800080u) << "NOT WS_VISIBLE";
    EXPECT_EQ(d->items[1].exStyle, 0x200u);
    EXPECT_EQ(d->items[2].id, -1);
    EXPECT_EQ(d->items[2].text, "Line\ttab");
    EXPECT_EQ(d->items[3].textId, 701u);
    EXPECT_EQ(s.Symbol("idc_edit"), 506u);

    const MenuTemplate* m = s.FindMenu(ResourceName::From("main"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 2u);
    const MenuItemTemplate& file = m->items[0];
    EXPECT_TRUE(file.popup);
    ASSERT_EQ(file.children.size(), 4u);
    EXPECT_EQ(file.children[0].text, "&Open...\tCtrl+O");
    EXPECT_TRUE(file.children[1].separator);
    EXPECT_TRUE(file.children[2].grayed && file.children[2].checked);
    EXPECT_EQ(file.children[3].children.at(0).id, 2u);
    EXPECT_TRUE(m->items[1].help);

    const AcceleratorTemplate* a = s.FindAccelerators(ResourceName::From("MAIN"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->entries.size(), 4u);
    EXPECT_EQ(a->entries[0].key, 'O') << "a letter's virtual key is upper case";
    EXPECT_TRUE(a->entries[0].virtKey && a->entries[0].control);
    EXPECT_EQ(a->entries[1].key, 0x70);
    EXPECT_TRUE(a->entries[1].shift && a->entries[1].noInvert);
    EXPECT_EQ(a->entries[2].key, 3) << "^C is the control character";
    EXPECT_EQ(a->entries[3].key, 'a');
    EXPECT_FALSE(a->entries[3].virtKey);
}

TEST(ResourceScript, ErrorsNameTheLineAndReadingGoesOn)
{
    RegisterTestNames();
    ResourceScripts s;
    s.LoadText(R"(1 DIALOGEX 0, 0, 10, 10
BEGIN
    CONTROL "x", 1, "Button", NO_SUCH_STYLE, 0, 0, 5, 5
END
2 DIALOGEX 0, 0, 10, 10
BEGIN
END
2 DIALOGEX 0, 0, 20, 20
BEGIN
END
3 MENU
BEGIN
    MENUITEM "x", 1, SPARKLY
END
#define A 1
#define A 2
4 DIALOGEX 0, 0, 99999, 1
BEGIN
END
5 BITMAP
)",
               "bad.dlg");
    for (const std::string& e : s.errors())
        SCOPED_TRACE(e);
    ASSERT_EQ(s.errors().size(), 6u) << ::testing::PrintToString(s.errors());
    EXPECT_EQ(s.errors()[0], "bad.dlg:3: unknown name NO_SUCH_STYLE");
    EXPECT_NE(s.errors()[1].find("dialog 2 is defined twice"), std::string::npos);
    EXPECT_NE(s.errors()[2].find("unknown menu option SPARKLY"), std::string::npos);
    EXPECT_NE(s.errors()[3].find("A is already defined at bad.dlg:15"), std::string::npos);
    EXPECT_NE(s.errors()[4].find("coordinate out of range"), std::string::npos);
    EXPECT_NE(s.errors()[5].find("unknown resource type BITMAP"), std::string::npos);
    EXPECT_EQ(s.FindDialog(ResourceName::From(reinterpret_cast<LPCSTR>(1))), nullptr);
    ASSERT_NE(s.FindDialog(ResourceName::From(reinterpret_cast<LPCSTR>(2))), nullptr);
    EXPECT_EQ(s.FindDialog(ResourceName::From(reinterpret_cast<LPCSTR>(2)))->cx, 10) << "the first one is kept";
}
} // namespace
