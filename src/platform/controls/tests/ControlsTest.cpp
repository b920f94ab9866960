// The standard controls: owner drawing, the parent's colours, list and combo boxes, edits,
// buttons and scroll-bar controls.
#include "ControlTestSupport.h"

#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/Static.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinScroll.h"

#include <cstring>

using namespace controls_test;
using namespace halmora::testing;

namespace
{
using Controls = ControlTest;

// Owner drawing: red for the selected item, item data as the shade of blue for the others.
struct OwnerDrawer
{
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<MEASUREITEMSTRUCT> measures;
    ParentAnswer Answer()
    {
        return [this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg == WM_MEASUREITEM)
            {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                mis->itemHeight = 20;
                measures.push_back(*mis);
                return TRUE;
            }
            if (msg == WM_DRAWITEM)
            {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                draws.push_back(*dis);
                const COLORREF c = (dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, static_cast<BYTE>(dis->itemData));
                HBRUSH b = CreateSolidBrush(c);
                FillRect(dis->hDC, &dis->rcItem, b);
                DeleteObject(b);
                return TRUE;
            }
            return std::nullopt;
        };
    }
};

POINT ClientOffset(HWND child)
{
    POINT p{0, 0};
    ClientToScreen(child, &p);
    HWND parent = GetParent(child);
    ScreenToClient(parent, &p);
    return p;
}
} // namespace

TEST_F(Controls, OwnerDrawnListBoxItemsAreMeasuredAndDrawnByTheParent)
{
    OwnerDrawer drawer;
    CurrentParentAnswer() = drawer.Answer();
    HWND top = Parent();
    HWND list = Child(top, "ListBox", "", LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, {10, 10, 110, 110}, 40);
    ASSERT_NE(list, nullptr);
    for (LPARAM data : {LPARAM{200}, LPARAM{120}, LPARAM{60}})
        SendMessageA(list, LB_ADDSTRING, 0, data);
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    const QImage shot = GrabWindow(top);
    ASSERT_FALSE(drawer.measures.empty());
    EXPECT_EQ(drawer.measures[0].CtlType, ODT_LISTBOX);
    EXPECT_EQ(drawer.measures[0].CtlID, 40u);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 20);
    ASSERT_GE(drawer.draws.size(), 3u);
    const DRAWITEMSTRUCT& second = drawer.draws[1];
    EXPECT_EQ(second.itemID, 1u);
    EXPECT_EQ(second.itemData, 120u);
    EXPECT_EQ(second.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_TRUE(second.itemState & ODS_SELECTED);
    EXPECT_EQ(second.rcItem.top, 20);
    EXPECT_EQ(second.hwndItem, list);
    // Pixel probes: the parent's drawing is what shows.
    const POINT o = ClientOffset(list);
    EXPECT_EQ(PixelOf(shot, o.x + 50, o.y + 10), RGB(0, 0, 200));
    EXPECT_EQ(PixelOf(shot, o.x + 50, o.y + 30), RGB(255, 0, 0)) << "the selected item";
    EXPECT_EQ(PixelOf(shot, o.x + 50, o.y + 50), RGB(0, 0, 60));
    // Without strings, the list's "text" is the item data.
    ULONG_PTR data = 0;
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
    EXPECT_EQ(data, 60u);
}

TEST_F(Controls, OwnerDrawnComboBoxDrawsItsFieldAndItsList)
{
    OwnerDrawer drawer;
    CurrentParentAnswer() = drawer.Answer();
    HWND top = Parent();
    HWND combo = Child(top, "ComboBox", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, {10, 10, 150, 200}, 41);
    ASSERT_NE(combo, nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, 90);
    SendMessageA(combo, CB_ADDSTRING, 0, 180);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    GrabWindow(top);
    ASSERT_GE(drawer.measures.size(), 1u);
    EXPECT_EQ(drawer.measures[0].itemID, static_cast<UINT>(-1)) << "the selection field is measured first";
    bool fieldDrawn = false;
    for (const DRAWITEMSTRUCT& d : drawer.draws)
        fieldDrawn = fieldDrawn || ((d.itemState & ODS_COMBOBOXEDIT) && d.itemID == 1 && d.CtlType == ODT_COMBOBOX &&
                                    d.hwndItem == combo && d.itemData == 180);
    EXPECT_TRUE(fieldDrawn);
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 190) << "the window is the field; the list drops below";

    // Dropping the list: its items are drawn for the combo box, and choosing one notifies.
    SetFocus(combo);
    drawer.draws.clear();
    MessageTrace trace;
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    PumpUntilIdle();
    bool listItemDrawn = false;
    for (const DRAWITEMSTRUCT& d : drawer.draws)
        listItemDrawn = listItemDrawn || (!(d.itemState & ODS_COMBOBOXEDIT) && d.CtlType == ODT_COMBOBOX && d.itemID == 0);
    EXPECT_TRUE(listItemDrawn);
    SendMessageA(combo, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(combo, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    std::vector<WORD> codes;
    for (const TracedMessage& m : trace.Find(top, WM_COMMAND))
        codes.push_back(HIWORD(m.wParam));
    EXPECT_EQ(codes, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(Controls, StaticsPaintInTheColoursTheParentGives)
{
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    CurrentParentAnswer() = [green](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_CTLCOLORSTATIC)
            return std::nullopt;
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(green);
    };
    HWND top = Parent();
    HWND label = Child(top, "Static", "WWWW", SS_LEFT, {10, 10, 110, 40}, 42);
    const QImage shot = GrabWindow(top);
    EXPECT_EQ(PixelOf(shot, 100, 35), RGB(0, 160, 0)) << "background";
    int yellow = 0;
    for (int y = 10; y < 25; ++y)
        for (int x = 10; x < 60; ++x)
            yellow += PixelOf(shot, x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 10) << "text";
    (void)label;
    DeleteObject(green);
}

TEST_F(Controls, ListBoxesSelectSortAndNotify)
{
    HWND top = Parent();
    HWND list = Child(top, "ListBox", "", LBS_SORT | LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, {10, 10, 150, 60}, 43);
    for (const char* t : {"pear", "Apple", "fig", "banana", "cherry", "date", "elder"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    char text[32];
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Apple") << "sorted ignoring case";
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FIG")), 5);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ch")), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << "more items than fit: the bar shows";

    MessageTrace trace;
    SetFocus(list);
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "the first arrow selects the first item";
    SendMessageA(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 6);
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "the selection is scrolled into view";
    SendMessageA(list, WM_CHAR, 'b', 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1) << "typing selects by the first letter";
    RECT item;
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, static_cast<WORD>(item.top + 2)));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, static_cast<WORD>(item.top + 2)));
    std::vector<WORD> codes;
    for (const TracedMessage& m : trace.Find(top, WM_COMMAND))
        codes.push_back(HIWORD(m.wParam));
    EXPECT_EQ(codes, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 6);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 9, 0), LB_ERR);

    // Extended selection: Shift extends from the anchor.
    HWND multi = Child(top, "ListBox", "", LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, {200, 10, 300, 100}, 44);
    for (const char* t : {"a", "b", "c", "d"})
        SendMessageA(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    RECT r1, r3;
    SendMessageA(multi, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    SendMessageA(multi, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r3));
    SendMessageA(multi, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, static_cast<WORD>(r1.top + 1)));
    SendMessageA(multi, WM_LBUTTONUP, 0, 0);
    SendMessageA(multi, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(2, static_cast<WORD>(r3.top + 1)));
    SendMessageA(multi, WM_LBUTTONUP, 0, 0);
    INT selected[4] = {};
    EXPECT_EQ(SendMessageA(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 3);
    EXPECT_EQ(selected[0], 1);
    EXPECT_EQ(selected[2], 3);
}

TEST_F(Controls, EditMessagesCountBytesOfUtf8AndNotifyChanges)
{
    HWND top = Parent();
    HWND edit = Child(top, "Edit", "Grüße", ES_AUTOHSCROLL | WS_BORDER, {10, 10, 200, 34}, 45);
    EXPECT_EQ(GetWindowTextLengthA(edit), 7) << "bytes of UTF-8";
    SendMessageA(edit, EM_SETSEL, 2, 4); // "ü"
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 4u);
    MessageTrace trace;
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("u"));
    char text[32];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Gruße");
    EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    SendMessageA(edit, EM_UNDO, 0, 0);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Grüße");
    std::vector<WORD> codes;
    for (const TracedMessage& m : trace.Find(top, WM_COMMAND))
        codes.push_back(HIWORD(m.wParam));
    EXPECT_EQ(codes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));

    // The limit counts bytes; a character that would pass it is refused with EN_MAXTEXT.
    SetWindowTextA(edit, "");
    SendMessageA(edit, EM_LIMITTEXT, 3, 0);
    trace.Clear();
    for (WPARAM ch : {WPARAM{'a'}, WPARAM{0xFC}, WPARAM{'b'}})
        SendMessageA(edit, WM_CHAR, ch, 1);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "a\xC3\xBC");
    codes.clear();
    for (const TracedMessage& m : trace.Find(top, WM_COMMAND))
        codes.push_back(HIWORD(m.wParam));
    EXPECT_EQ(codes.back(), EN_MAXTEXT);

    // Number fields take digits only; multi-line text has "\r\n" line breaks.
    HWND number = Child(top, "Edit", "", ES_NUMBER, {10, 40, 100, 60}, 46);
    for (WPARAM ch : {WPARAM{'4'}, WPARAM{'x'}, WPARAM{'2'}})
        SendMessageA(number, WM_CHAR, ch, 1);
    GetWindowTextA(number, text, sizeof text);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(GetDlgItemInt(top, 46, nullptr, FALSE), 42u);
    HWND multi = Child(top, "Edit", "one\r\ntwo\r\nthree", ES_MULTILINE | ES_WANTRETURN, {10, 70, 200, 150}, 47);
    EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(multi, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(SendMessageA(multi, EM_LINELENGTH, 10, 0), 5);
    EXPECT_EQ(SendMessageA(multi, EM_LINEFROMCHAR, 6, 0), 1);
    char line[16] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line;
    EXPECT_EQ(SendMessageA(multi, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::string(line, 3), "two");
    EXPECT_EQ(GetWindowTextLengthA(multi), 15);
}

TEST_F(Controls, ButtonsCheckToggleAndTellTheParent)
{
    HWND top = Parent();
    HWND check = Child(top, "Button", "Loud", BS_AUTO3STATE, {10, 10, 100, 30}, 50);
    HWND radio1 = Child(top, "Button", "One", BS_AUTORADIOBUTTON | WS_GROUP, {10, 40, 100, 60}, 51);
    HWND radio2 = Child(top, "Button", "Two", BS_AUTORADIOBUTTON, {10, 70, 100, 90}, 52);
    Child(top, "Button", "Next group", BS_AUTORADIOBUTTON | WS_GROUP, {10, 100, 100, 120}, 53);
    MessageTrace trace;
    for (UINT expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED})
    {
        SendMessageA(check, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
    }
    SendMessageA(radio2, BM_CLICK, 0, 0);
    SendMessageA(radio1, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(top, 51), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(top, 52), BST_UNCHECKED) << "the group's other button was cleared";
    EXPECT_EQ(IsDlgButtonChecked(top, 53), BST_UNCHECKED) << "another group is left alone";
    EXPECT_EQ(trace.Find(top, WM_COMMAND).size(), 5u);
    EXPECT_EQ(trace.Of(check, {WM_LBUTTONDOWN, WM_LBUTTONUP}).size(), 6u) << "BM_CLICK sends the mouse messages";

    // A real click, and a press released outside, on a push button.
    HWND push = Child(top, "Button", "Go", BS_PUSHBUTTON, {150, 10, 230, 40}, 54);
    PumpUntilIdle();
    trace.Clear();
    Click(push, POINT{10, 10});
    PumpUntilIdle();
    ASSERT_EQ(trace.Find(top, WM_COMMAND).size(), 1u);
    EXPECT_EQ(trace.Find(top, WM_COMMAND)[0].wParam, MAKEWPARAM(54, BN_CLICKED));
    trace.Clear();
    MouseDown(push, POINT{10, 10});
    MouseMove(push, POINT{200, 200});
    MouseUp(push, POINT{200, 200});
    PumpUntilIdle();
    EXPECT_TRUE(trace.Find(top, WM_COMMAND).empty());
    (void)radio1;
}

TEST_F(Controls, ScrollBarControlsTellTheirParentWithThemselvesInLParam)
{
    HWND top = Parent();
    HWND bar = Child(top, "ScrollBar", "", SBS_VERT, {10, 10, 27, 200}, 60);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 50);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    MessageTrace trace;
    SendMessageA(bar, WM_KEYDOWN, VK_NEXT, 0);
    const auto scrolls = trace.Find(top, WM_VSCROLL);
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_PAGEDOWN);
    EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), bar);
    EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);
    const QImage shot = GrabWindow(top);
    EXPECT_NE(PixelOf(shot, 18, 100), PixelOf(shot, 100, 100)) << "the bar is drawn";
}
