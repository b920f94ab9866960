// Menus: building and asking, pop-up menus run by mouse and keys with their messages, menu
// bars, owner-drawn items, and accelerators.
#include "platform/controls/ModalHook.h"
#include "platform/controls/OwnerDraw.h"
#include "platform/gdi/Gdi.h"
#include "platform/menus/Accelerators.h"
#include "platform/menus/MenuInternal.h"
#include "platform/menus/Menus.h"
#include "platform/msg/MessagePump.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/MessageTrace.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowSurface.h"

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

using namespace halmora::testing;

namespace
{
// A top-level window whose procedure records menu messages and may answer.
std::vector<std::pair<UINT, WPARAM>>& Heard()
{
    static std::vector<std::pair<UINT, WPARAM>> heard;
    return heard;
}
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>& Answer()
{
    static std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;
    return answer;
}

bool IsMenuMessage(UINT msg)
{
    return msg == WM_ENTERMENULOOP || msg == WM_EXITMENULOOP || msg == WM_INITMENU || msg == WM_INITMENUPOPUP ||
           msg == WM_UNINITMENUPOPUP || msg == WM_MENUSELECT || msg == WM_COMMAND || msg == WM_MENUCHAR;
}

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (IsMenuMessage(msg))
        Heard().emplace_back(msg, wParam);
    if (auto& a = Answer())
        if (auto r = a(hwnd, msg, wParam, lParam))
            return *r;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Menus : public GuiTest
{
protected:
    void SetUp() override
    {
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &OwnerProc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
            wc.lpszClassName = "MenuTestOwner";
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        Heard().clear();
        Answer() = nullptr;
    }
    void TearDown() override
    {
        halmora::controls::SetModalIdleHook(nullptr);
        Answer() = nullptr;
        GuiTest::TearDown();
    }
    static HWND Owner(DWORD style = WS_OVERLAPPEDWINDOW, HMENU bar = nullptr)
    {
        HWND hwnd = CreateWindowExA(0, "MenuTestOwner", "menus", style | WS_VISIBLE, 100, 100, 400, 300, nullptr, bar, nullptr,
                                    nullptr);
        SetActiveWindow(hwnd);
        SetFocus(hwnd);
        return hwnd;
    }
    // A pop-up: Cut, Copy (disabled), separator, More > (Sub one, Sub two), Paste.
    static HMENU Sample(HMENU* subOut = nullptr)
    {
        HMENU menu = CreatePopupMenu();
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 201, "Sub &one");
        AppendMenuA(sub, MF_STRING, 202, "Sub &two");
        AppendMenuA(menu, MF_STRING, 101, "Cu&t\tCtrl+X");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "&Copy");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
        AppendMenuA(menu, MF_STRING, 104, "&Paste");
        if (subOut)
            *subOut = sub;
        return menu;
    }
    // The centre of an item of an open menu, in the pop-up window's client coordinates.
    static POINT ItemPoint(HWND popup, HWND owner, HMENU menu, int position)
    {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(owner, menu, static_cast<UINT>(position), &r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(popup, &p);
        return p;
    }
    static std::string ClassOf(HWND hwnd)
    {
        char name[32] = {};
        GetClassNameA(hwnd, name, sizeof name);
        return name;
    }
};

std::vector<UINT> Messages(const std::vector<std::pair<UINT, WPARAM>>& heard)
{
    std::vector<UINT> out;
    for (const auto& h : heard)
        if (out.empty() || out.back() != h.first || h.first != WM_MENUSELECT)
            out.push_back(h.first);
    return out;
}
} // namespace

TEST_F(Menus, ItemsAreBuiltChangedAndAskedByCommandOrPosition)
{
    HMENU sub = nullptr;
    HMENU menu = Sample(&sub);
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1)); // a sub-menu
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    char text[32] = {};
    EXPECT_EQ(GetMenuStringA(menu, 101, text, sizeof text, MF_BYCOMMAND), 11);
    EXPECT_STREQ(text, "Cu&t\tCtrl+X");
    // By command the search goes into sub-menus.
    EXPECT_EQ(CheckMenuItem(menu, 202, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 202, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), static_cast<UINT>(-1));

    // Inserted before a command; modified; radio checks; the default item.
    EXPECT_TRUE(InsertMenuA(menu, 104, MF_BYCOMMAND | MF_STRING, 103, "Paste &special"));
    EXPECT_EQ(GetMenuItemID(menu, 4), 103u);
    EXPECT_TRUE(ModifyMenuA(menu, 103, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 105, "Paste &link"));
    EXPECT_EQ(GetMenuState(menu, 105, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_TRUE(CheckMenuRadioItem(menu, 0, 1, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_TRUE(SetMenuDefaultItem(menu, 104, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 104u);
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 5u);

    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
    info.dwTypeData = const_cast<LPSTR>("&Delete");
    info.wID = 106;
    info.fState = MFS_GRAYED;
    info.dwItemData = 77;
    EXPECT_TRUE(InsertMenuItemA(menu, 0, TRUE, &info));
    MENUITEMINFOA back{};
    back.cbSize = sizeof back;
    back.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_FTYPE;
    back.dwTypeData = text;
    back.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 106, FALSE, &back));
    EXPECT_STREQ(text, "&Delete");
    EXPECT_EQ(back.cch, 7u);
    EXPECT_EQ(back.fState, MFS_GRAYED);
    EXPECT_EQ(back.dwItemData, 77u);
    EXPECT_EQ(back.fType, MFT_STRING);

    // Menu information reaches the sub-menus when asked.
    MENUINFO mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIM_STYLE | MIM_APPLYTOSUBMENUS;
    mi.dwStyle = MNS_NOTIFYBYPOS;
    EXPECT_TRUE(SetMenuInfo(menu, &mi));
    MENUINFO got{};
    got.cbSize = sizeof got;
    got.fMask = MIM_STYLE;
    EXPECT_TRUE(GetMenuInfo(sub, &got));
    EXPECT_EQ(got.dwStyle, MNS_NOTIFYBYPOS);

    // Removing keeps the sub-menu, deleting destroys it.
    EXPECT_TRUE(RemoveMenu(menu, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    EXPECT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More"));
    EXPECT_TRUE(DeleteMenu(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
}

TEST_F(Menus, TrackPopupMenuReturnsTheItemClickedWithTheMenuMessages)
{
    HWND owner = Owner();
    HMENU sub = nullptr;
    HMENU menu = Sample(&sub);
    PumpUntilIdle();
    int idleCalls = 0;
    halmora::controls::SetModalIdleHook([&](HWND popup) {
        if (++idleCalls == 1)
        {
            EXPECT_EQ(ClassOf(popup), "#32768");
            Click(popup, ItemPoint(popup, owner, menu, 4));
        }
    });
    const BOOL id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 200, 200, 0, owner, nullptr);
    EXPECT_EQ(id, 104);
    EXPECT_EQ(Messages(Heard()), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                                    WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP}));
    EXPECT_EQ(Heard()[1].second, reinterpret_cast<WPARAM>(menu));
    // The last selection message tells the end: no item, 0xFFFF flags.
    EXPECT_EQ(Heard()[Heard().size() - 2], (std::pair<UINT, WPARAM>{WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF)}));

    // Without TPM_RETURNCMD the choice arrives as a posted WM_COMMAND; a disabled item is no choice.
    Heard().clear();
    idleCalls = 0;
    halmora::controls::SetModalIdleHook([&](HWND popup) {
        ++idleCalls;
        if (idleCalls == 1)
            Click(popup, ItemPoint(popup, owner, menu, 1)); // disabled: nothing
        else if (idleCalls == 2)
            Click(popup, ItemPoint(popup, owner, menu, 0));
    });
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 200, 200, 0, owner, nullptr));
    PumpUntilIdle();
    ASSERT_FALSE(Heard().empty());
    EXPECT_EQ(Heard().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, MAKEWPARAM(101, 0)}));

    // A click outside ends it with nothing chosen; TPM_NONOTIFY keeps the owner out of it.
    Heard().clear();
    halmora::controls::SetModalIdleHook([&](HWND) { Click(owner, POINT{5, 5}); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 200, 200, 0, owner, nullptr), 0);
    EXPECT_TRUE(Heard().empty());
    DestroyMenu(menu);
}

TEST_F(Menus, KeysMoveThroughItemsAndSubMenusAndMnemonicsChoose)
{
    HWND owner = Owner();
    HMENU sub = nullptr;
    HMENU menu = Sample(&sub);
    PumpUntilIdle();
    // Down lands on the first item, then skips the separator into "More"; Right opens it,
    // Down moves to its second item, Enter chooses.
    std::vector<Qt::Key> keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return};
    size_t next = 0;
    halmora::controls::SetModalIdleHook([&](HWND) {
        if (next < keys.size())
            KeyPress(owner, keys[next++]);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 202);
    std::vector<WPARAM> opened;
    for (const auto& h : Heard())
        if (h.first == WM_INITMENUPOPUP)
            opened.push_back(h.second);
    EXPECT_EQ(opened, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(menu), reinterpret_cast<WPARAM>(sub)}));

    // A mnemonic chooses; an unknown letter asks the owner (WM_MENUCHAR), whose answer counts.
    halmora::controls::SetModalIdleHook([&](HWND) { KeyPress(owner, Qt::Key_P, Qt::NoModifier, "p"); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 104);
    Answer() = [](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_MENUCHAR && LOWORD(static_cast<DWORD>(wParam)) == 'z')
            return static_cast<LRESULT>(MAKELONG(0, MNC_EXECUTE));
        return std::nullopt;
    };
    halmora::controls::SetModalIdleHook([&](HWND) { KeyPress(owner, Qt::Key_Z, Qt::NoModifier, "z"); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 101);
    // Escape closes: nothing chosen.
    halmora::controls::SetModalIdleHook([&](HWND) { KeyPress(owner, Qt::Key_Escape); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    DestroyMenu(menu);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    Answer() = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM)
        {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            mis->itemWidth = 80;
            mis->itemHeight = 30;
            measured.push_back(*mis);
            return TRUE;
        }
        if (msg == WM_DRAWITEM)
        {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(*dis);
            HBRUSH b = CreateSolidBrush(RGB(0, 0, static_cast<BYTE>(dis->itemData)));
            FillRect(dis->hDC, &dis->rcItem, b);
            DeleteObject(b);
            return TRUE;
        }
        return std::nullopt;
    };
    HWND owner = Owner();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_OWNERDRAW, 301, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(200)));
    AppendMenuA(menu, MF_STRING, 302, "Plain");
    QImage shot;
    halmora::controls::SetModalIdleHook([&](HWND popup) {
        if (shot.isNull())
        {
            shot = GrabWindow(popup);
            RECT r{};
            GetMenuItemRect(owner, menu, 0, &r);
            POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ScreenToClient(popup, &c);
            EXPECT_EQ(PixelOf(shot, c.x, c.y), RGB(0, 0, 200));
            EXPECT_EQ(r.bottom - r.top, 30);
            KeyPress(owner, Qt::Key_Escape);
        }
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].CtlType, ODT_MENU);
    EXPECT_EQ(measured[0].itemID, 301u);
    EXPECT_EQ(measured[0].itemData, 200u);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].CtlType, ODT_MENU);
    EXPECT_EQ(drawn[0].hwndItem, reinterpret_cast<HWND>(menu));
    EXPECT_FALSE(shot.isNull());
    DestroyMenu(menu);
}

TEST_F(Menus, MenuBarRunsFromAClickAndFromTheAltKey)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 401, "&New");
    AppendMenuA(file, MF_STRING, 402, "&Open");
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, 501, "&Undo");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    HWND owner = Owner(WS_OVERLAPPEDWINDOW, bar);
    EXPECT_EQ(GetMenu(owner), bar);
    RECT client{}, window{};
    GetClientRect(owner, &client);
    GetWindowRect(owner, &window);
    EXPECT_LT(client.bottom, window.bottom - window.top); // the bar takes its height
    PumpUntilIdle();

    // A click on "Edit", then on "Undo".
    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(owner, bar, 1, &item));
    int step = 0;
    halmora::controls::SetModalIdleHook([&](HWND popup) {
        if (++step == 1)
            Click(popup, ItemPoint(popup, owner, edit, 0));
    });
    POINT onBar{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    SendMessageA(owner, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(onBar.x, onBar.y));
    PumpUntilIdle();
    EXPECT_EQ(Heard().front().first, WM_ENTERMENULOOP);
    EXPECT_EQ(Heard().front().second, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(Heard().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, MAKEWPARAM(501, 0)}));

    // Alt opens the bar from the keyboard; Down opens "File", Down and Enter choose "Open".
    Heard().clear();
    std::vector<Qt::Key> keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};
    size_t next = 0;
    halmora::controls::SetModalIdleHook([&](HWND) {
        if (next < keys.size())
            KeyPress(owner, keys[next++]);
    });
    KeyPress(owner, Qt::Key_Alt, Qt::AltModifier);
    PumpUntilIdle();
    ASSERT_FALSE(Heard().empty());
    EXPECT_EQ(Heard().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, MAKEWPARAM(402, 0)}));

    // Alt and a mnemonic open that menu at once.
    Heard().clear();
    halmora::controls::SetModalIdleHook([&](HWND) { KeyPress(owner, Qt::Key_U, Qt::NoModifier, "u"); });
    KeyPress(owner, Qt::Key_E, Qt::AltModifier, "e");
    PumpUntilIdle();
    ASSERT_FALSE(Heard().empty());
    EXPECT_EQ(Heard().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, MAKEWPARAM(501, 0)}));

    // The system menu sends WM_SYSCOMMAND.
    HMENU system = GetSystemMenu(owner, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetMenuItemID(system, GetMenuItemCount(system) - 1), static_cast<UINT>(SC_CLOSE));
    EXPECT_TRUE(SetMenu(owner, nullptr));
    GetClientRect(owner, &client);
    EXPECT_EQ(client.bottom, window.bottom - window.top);
    DestroyMenu(bar);
}

TEST_F(Menus, AcceleratorsTurnKeysIntoCommands)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 0x1001, "&Save\tCtrl+S");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 0x1002, "&Print\tCtrl+P");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HWND owner = Owner(WS_OVERLAPPEDWINDOW, bar);
    ACCEL entries[] = {
        {FVIRTKEY | FCONTROL, 'S', 0x1001},
        {FVIRTKEY | FCONTROL, 'P', 0x1002},
        {FVIRTKEY | FSHIFT | FNOINVERT, VK_F1 + 4, 0x1003},
        {0, '+', 0x1004},
    };
    HACCEL table = CreateAcceleratorTableA(entries, 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 4);
    PumpUntilIdle();

    // The message loop translates accelerators before anything is dispatched.
    static HWND filterWindow;
    static HACCEL filterTable;
    static int translated;
    filterWindow = owner;
    filterTable = table;
    halmora::msg::SetMessageFilter([](MSG* m) -> BOOL {
        const int taken = TranslateAcceleratorA(filterWindow, filterTable, m);
        translated += taken;
        return taken ? TRUE : FALSE;
    });
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
        Heard().clear();
        translated = 0;
        KeyPress(owner, key, mods, text);
        PumpUntilIdle();
        return translated;
    };
    EXPECT_EQ(press(Qt::Key_S, Qt::ControlModifier, {}), 1);
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{WM_INITMENU, reinterpret_cast<WPARAM>(bar)},
                                                             {WM_COMMAND, MAKEWPARAM(0x1001, 1)}}));
    EXPECT_EQ(press(Qt::Key_P, Qt::ControlModifier, {}), 1); // taken, but the item is disabled
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{WM_INITMENU, reinterpret_cast<WPARAM>(bar)}}));
    EXPECT_EQ(press(Qt::Key_F5, Qt::ShiftModifier, {}), 1);
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, MAKEWPARAM(0x1003, 1)}}));
    EXPECT_EQ(press(Qt::Key_F5, Qt::NoModifier, {}), 0); // without Shift: no match
    EXPECT_EQ(press(Qt::Key_Plus, Qt::NoModifier, "+"), 1);
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, MAKEWPARAM(0x1004, 1)}}));
    halmora::msg::SetMessageFilter(nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    DestroyMenu(bar);
}

// A pop-up as a person sees it: every label and shortcut is drawn whole (the width follows the
// text as the style lays it out), and only a checked item shows a mark in the check column.
TEST_F(Menus, PopupsShowWholeLabelsAndMarkOnlyCheckedItems)
{
    HWND owner = Owner();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 301, "&New Project...\tCtrl+N");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 302, "&Loop");
    AppendMenuA(menu, MF_STRING, 303, "Save Project as &Template...");
    AppendMenuA(menu, MF_STRING, 304, "Export the Whole Project as a &Wave File...\tCtrl+Shift+W");
    PumpUntilIdle();
    QImage shot;
    std::vector<RECT> items;
    HWND shown = nullptr;
    halmora::controls::SetModalIdleHook([&](HWND popup) {
        if (!shot.isNull())
            return;
        shown = popup;
        shot = halmora::win::HostWidget(popup)->grab().toImage();
        for (UINT i = 0; i < 4; ++i)
        {
            RECT r{};
            EXPECT_TRUE(GetMenuItemRect(owner, menu, i, &r));
            POINT topLeft{r.left, r.top};
            ScreenToClient(popup, &topLeft);
            items.push_back(RECT{topLeft.x, topLeft.y, topLeft.x + r.right - r.left, topLeft.y + r.bottom - r.top});
        }
        Click(owner, POINT{5, 5});
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, 200, 200, 0, owner, nullptr);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(items.size(), 4u);
    if (const char* keep = std::getenv("HALMORA_KEEP_MENU_SHOT"))
        shot.save(QString::fromUtf8(keep)); // for a person to look at
    const QRgb ground = shot.pixel(items[0].left + 1, items[0].top + 1);
    auto differs = [&](int x, int y) { return std::abs(qGray(shot.pixel(x, y)) - qGray(ground)) > 60; };
    // The check column (its first 20 pixels): empty for unchecked items, the mark for the checked one.
    for (size_t i = 0; i < items.size(); ++i)
    {
        int ink = 0;
        for (int y = items[i].top + 2; y < items[i].bottom - 2; ++y)
            for (int x = items[i].left + 2; x < items[i].left + 20; ++x)
                ink += differs(x, y);
        if (i == 1)
            EXPECT_GT(ink, 10) << "the checked item's mark";
        else
            EXPECT_EQ(ink, 0) << "item " << i << " is not checked";
    }
    // The long label is drawn whole: its ink is as wide as the text.
    const RECT& save = items[2];
    int first = -1, last = -1;
    for (int x = save.left + 24; x < save.right; ++x) // past the check column
        for (int y = save.top + 2; y < save.bottom - 2; ++y)
            if (differs(x, y))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    const QFontMetrics metrics(halmora::menus::detail::MenuQFont());
    EXPECT_GE(last - first + 1, metrics.horizontalAdvance("Save Project as Template...") - 4) << "the label is cut";
    DestroyMenu(menu);
}
