// Message maps: binding windows to objects, window messages and their crackers, commands with
// ranges and _EX entries, updates that disable commands, subclassing and reflection.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/testing/GuiHarness.h"

#include <string>
#include <vector>

using namespace halmora::testing;

namespace
{
constexpr UINT kAppMessage = WM_APP + 1;
UINT g_registeredForTest = 0;

class CMapBaseWnd : public CWnd
{
public:
    std::vector<std::string> heard;
    bool baseCommandRan = false;

protected:
    void OnBaseCommand() { baseCommandRan = true; heard.push_back("base 300"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMapBaseWnd, CWnd)
    ON_COMMAND(300, &CMapBaseWnd::OnBaseCommand)
    ON_COMMAND(301, &CMapBaseWnd::OnBaseCommand)
END_MESSAGE_MAP()

class CMapTestWnd : public CMapBaseWnd
{
public:
    bool ended = false;
    bool allow302 = true;
    CPoint clicked;
    LPVOID createParam = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        createParam = cs->lpCreateParams;
        heard.push_back("create");
        return CWnd::OnCreate(cs);
    }
    void OnLButtonDown(UINT, CPoint point) { clicked = point; heard.push_back("lbutton"); }
    LRESULT OnAppMessage(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
    LRESULT OnRegistered(WPARAM, LPARAM) { return 7; }
    LRESULT OnSetText(WPARAM, LPARAM)
    {
        heard.push_back("settext");
        return Default(); // the window layer keeps the text
    }
    void OnRange(UINT id) { heard.push_back("range " + std::to_string(id)); }
    // Declines 300: the base class's handler runs after it.
    BOOL OnMaybe(UINT id) { heard.push_back("maybe " + std::to_string(id)); return id != 300; }
    void OnUpdate302(CCmdUI* ui) { ui->Enable(allow302); }
    void On302() { heard.push_back("302"); }
    void PostNcDestroy() override { ended = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMapTestWnd, CMapBaseWnd)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(kAppMessage, &CMapTestWnd::OnAppMessage)
    ON_REGISTERED_MESSAGE(g_registeredForTest, &CMapTestWnd::OnRegistered)
    ON_MESSAGE(WM_SETTEXT, &CMapTestWnd::OnSetText)
    ON_COMMAND_EX_RANGE(300, 301, &CMapTestWnd::OnMaybe)
    ON_COMMAND_RANGE(400, 409, &CMapTestWnd::OnRange)
    ON_UPDATE_COMMAND_UI(302, &CMapTestWnd::OnUpdate302)
    ON_COMMAND(302, &CMapTestWnd::On302)
END_MESSAGE_MAP()

class MfcMessageMap : public GuiTest
{
};

TEST_F(MfcMessageMap, AWindowIsBoundFromItsFirstMessageAndUnboundWhenDestroyed)
{
    g_registeredForTest = RegisterWindowMessageA("HalmoraMfcTestMessage");
    CMapTestWnd wnd;
    int param = 0;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "map test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, nullptr,
                             nullptr, &param));
    EXPECT_EQ(wnd.createParam, &param) << "WM_CREATE reached the map";
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);

    EXPECT_EQ(wnd.SendMessage(kAppMessage, 40, 2), 42);
    EXPECT_EQ(wnd.SendMessage(g_registeredForTest), 7);
    wnd.SetWindowText("new title");
    CString title;
    wnd.GetWindowText(title);
    EXPECT_STREQ(title, "new title");

    Click(wnd.m_hWnd, {30, 40});
    PumpUntilIdle();
    EXPECT_EQ(wnd.clicked, CPoint(30, 40));

    HWND h = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.ended) << "PostNcDestroy ran";
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_EQ(wnd.heard, (std::vector<std::string>{"create", "settext", "lbutton"}));
}

TEST_F(MfcMessageMap, CommandsFindRangesDeclinedEntriesAndBaseMapsAndObeyTheirUpdates)
{
    CMapTestWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "commands", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    wnd.heard.clear();
    wnd.SendMessage(WM_COMMAND, 405);
    wnd.SendMessage(WM_COMMAND, 301);
    wnd.SendMessage(WM_COMMAND, 300); // the _EX handler declines: the base map's entry runs
    wnd.SendMessage(WM_COMMAND, 302);
    wnd.allow302 = false;
    wnd.SendMessage(WM_COMMAND, 302); // disabled by its update handler: not carried out
    EXPECT_EQ(wnd.heard, (std::vector<std::string>{"range 405", "maybe 301", "maybe 300", "base 300", "302"}));
    EXPECT_FALSE(wnd.OnCmdMsg(999, CN_COMMAND, nullptr, nullptr));

    AFX_CMDHANDLERINFO info;
    EXPECT_TRUE(wnd.OnCmdMsg(405, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &wnd);
    EXPECT_EQ(wnd.heard.size(), 5u) << "asking for a handler runs none";
}

TEST_F(MfcMessageMap, UpdatesSetMenuItemsAndDisableCommandsWithoutHandlers)
{
    CMapTestWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "update", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 302, "three-oh-two");
    menu.AppendMenu(MF_STRING, 405, "in the range");
    menu.AppendMenu(MF_STRING, 999, "nobody's");
    for (bool allow : {false, true})
    {
        wnd.allow302 = allow;
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
        {
            CCmdUI ui;
            ui.m_pMenu = &menu;
            ui.m_nIndex = i;
            ui.m_nID = menu.GetMenuItemID(static_cast<int>(i));
            ui.DoUpdate(&wnd, TRUE);
        }
        EXPECT_EQ((menu.GetMenuState(302, MF_BYCOMMAND) & MF_GRAYED) == 0, allow);
        EXPECT_EQ(menu.GetMenuState(405, MF_BYCOMMAND) & MF_GRAYED, 0u) << "a handler, no update handler";
        EXPECT_NE(menu.GetMenuState(999, MF_BYCOMMAND) & MF_GRAYED, 0u) << "no handler at all";
    }
}

// A control class that handles its own click through reflection.
class CReflectingButton : public CWnd
{
public:
    int clicks = 0;
    BOOL pass = FALSE;

protected:
    BOOL OnClicked() { ++clicks; return !pass; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CReflectingButton::OnClicked)
END_MESSAGE_MAP()

class CButtonParent : public CWnd
{
public:
    int parentClicks = 0;

protected:
    void OnButton() { ++parentClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CButtonParent, CWnd)
    ON_BN_CLICKED(77, &CButtonParent::OnButton)
END_MESSAGE_MAP()

TEST_F(MfcMessageMap, SubclassedControlsHandleReflectedNotificationsBeforeTheirParent)
{
    InitCommonControls();
    CButtonParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr));
    HWND button = CreateWindowExA(0, "Button", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                                  parent.m_hWnd, reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(CWnd::FromHandle(button), nullptr) << "a temporary object for an unbound window";
    CReflectingButton wrapper;
    ASSERT_TRUE(wrapper.SubclassDlgItem(77, &parent));
    EXPECT_EQ(CWnd::FromHandlePermanent(button), &wrapper);

    Click(button, {5, 5});
    PumpUntilIdle();
    EXPECT_EQ(wrapper.clicks, 1);
    EXPECT_EQ(parent.parentClicks, 0) << "the control handled its notification";
    wrapper.pass = TRUE;
    Click(button, {5, 5});
    PumpUntilIdle();
    EXPECT_EQ(wrapper.clicks, 2);
    EXPECT_EQ(parent.parentClicks, 1) << "an _EX reflection that declines lets the parent see it";

    EXPECT_EQ(wrapper.UnsubclassWindow(), button);
    Click(button, {5, 5});
    PumpUntilIdle();
    EXPECT_EQ(wrapper.clicks, 2);
    EXPECT_EQ(parent.parentClicks, 2);
    CWnd::DeleteTempMap();
}
} // namespace
