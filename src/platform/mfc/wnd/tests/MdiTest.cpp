// Frames, documents and views: command routing through view, document, child frame, main
// frame and application; idle updates of toolbar buttons and status panes; menus updated
// when they open; the menu bar that follows the active child.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/controls/MessageBox.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/ModalScript.h"
#include "platform/win/WinMetrics.h"

#include <string>
#include <vector>

using namespace halmora::testing;

namespace
{
UINT Cmd(const char* name)
{
    return halmora::res::ResourceIdByName(name).value_or(0);
}

std::vector<std::string>& Handled()
{
    static std::vector<std::string> handled;
    return handled;
}

constexpr UINT kViewOnly = 9310, kDocOnly = 9311, kChildOnly = 9312, kMainOnly = 9313, kAppOnly = 9314,
               kEverywhere = 9315, kLoop = 9316, kNobody = 9317, kIndicatorCaps = 9320, kIndicatorRec = 9321;

class CTakeDoc : public CDocument
{
    DECLARE_DYNCREATE(CTakeDoc)
protected:
    void OnDocOnly() { Handled().push_back("doc " + std::string(GetTitle())); }
    void OnEverywhere() { Handled().push_back("doc everywhere"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTakeDoc, CDocument)
BEGIN_MESSAGE_MAP(CTakeDoc, CDocument)
    ON_COMMAND(kDocOnly, &CTakeDoc::OnDocOnly)
    ON_COMMAND(kEverywhere, &CTakeDoc::OnEverywhere)
END_MESSAGE_MAP()

bool g_loopAllowed = false;
bool g_looping = false;

class CTakeView : public CView
{
    DECLARE_DYNCREATE(CTakeView)
protected:
    void OnDraw(CDC* pDC) override
    {
        CDocument* doc = GetDocument();
        CRect r;
        GetClientRect(&r);
        pDC->DrawText(doc != nullptr ? doc->GetTitle() : CString(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    void OnViewOnly() { Handled().push_back("view " + std::string(GetDocument()->GetTitle())); }
    void OnEverywhere() { Handled().push_back("view everywhere"); }
    void OnLoop() { Handled().push_back("loop"); }
    void OnUpdateLoop(CCmdUI* ui)
    {
        ui->Enable(g_loopAllowed);
        ui->SetCheck(g_looping ? 1 : 0);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTakeView, CView)
BEGIN_MESSAGE_MAP(CTakeView, CView)
    ON_COMMAND(kViewOnly, &CTakeView::OnViewOnly)
    ON_COMMAND(kEverywhere, &CTakeView::OnEverywhere)
    ON_COMMAND(kLoop, &CTakeView::OnLoop)
    ON_UPDATE_COMMAND_UI(kLoop, &CTakeView::OnUpdateLoop)
END_MESSAGE_MAP()

// A document whose reading shows a notice (as a project whose files were moved does) and then
// succeeds or fails; it counts the live documents and the closes of what it read.
int g_noticeDocs = 0;
int g_noticeReadsClosed = 0;
BOOL g_noticeReadResult = TRUE;

class CNoticeDoc : public CDocument
{
    DECLARE_DYNCREATE(CNoticeDoc)
public:
    CNoticeDoc() { ++g_noticeDocs; }
    ~CNoticeDoc() override { --g_noticeDocs; }
    BOOL OnOpenDocument(LPCSTR) override
    {
        AfxMessageBox("The take was moved.", MB_OK);
        m_read = g_noticeReadResult;
        return m_read;
    }
    void OnCloseDocument() override
    {
        if (m_read)
            ++g_noticeReadsClosed;
        m_read = FALSE;
        CDocument::OnCloseDocument();
    }

private:
    BOOL m_read = FALSE;
};
IMPLEMENT_DYNCREATE(CNoticeDoc, CDocument)

class CTakeChild : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CTakeChild)
protected:
    void OnChildOnly() { Handled().push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTakeChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTakeChild, CMDIChildWnd)
    ON_COMMAND(kChildOnly, &CTakeChild::OnChildOnly)
END_MESSAGE_MAP()

class CMainTestFrame : public CMDIFrameWnd
{
public:
    CToolBar m_toolBar;
    CStatusBar m_statusBar;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT buttons[] = {kAppOnly, ID_SEPARATOR, kLoop, kViewOnly, kNobody};
        static const UINT indicators[] = {ID_SEPARATOR, kIndicatorCaps, kIndicatorRec};
        if (!m_toolBar.Create(this) || !m_toolBar.SetButtons(buttons, 5) || !m_statusBar.Create(this) ||
            !m_statusBar.SetIndicators(indicators, 3))
            return -1;
        return 0;
    }
    void OnMainOnly() { Handled().push_back("main"); }
    void OnUpdateCaps(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnUpdateRec(CCmdUI* ui) { ui->SetText(g_looping ? "LOOP" : "REC"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMainTestFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(kMainOnly, &CMainTestFrame::OnMainOnly)
    ON_UPDATE_COMMAND_UI(kIndicatorCaps, &CMainTestFrame::OnUpdateCaps)
    ON_UPDATE_COMMAND_UI(kIndicatorRec, &CMainTestFrame::OnUpdateRec)
END_MESSAGE_MAP()

class CTestApp : public CWinApp
{
public:
    CTestApp() : CWinApp("HalmoraMfcTest") {}

protected:
    void OnAppOnly() { Handled().push_back("app"); }
    void OnEverywhere() { Handled().push_back("app everywhere"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(kAppOnly, &CTestApp::OnAppOnly)
    ON_COMMAND(kEverywhere, &CTestApp::OnEverywhere)
END_MESSAGE_MAP()

class MfcMdi : public GuiTest
{
protected:
    void SetUp() override
    {
        InitCommonControls(); // the style names of the scripts
        ASSERT_EQ(Cmd("ID_MFC_LOOP"), kLoop) << "the ids of resources/menus/mfc.menu";
        Handled().clear();
        main = new CMainTestFrame;
        ASSERT_TRUE(main->LoadFrame(Cmd("IDR_MFC_MAIN")));
        app.m_pMainWnd = main;
        app.AddDocTemplate(new CMultiDocTemplate(Cmd("IDR_MFC_TAKE"), RUNTIME_CLASS(CTakeDoc),
                                                 RUNTIME_CLASS(CTakeChild), RUNTIME_CLASS(CTakeView)));
        main->MoveWindow(0, 0, 640, 420);
        main->ShowWindow(SW_SHOW);
        app.OnFileNew();
        firstChild = main->MDIGetActive();
        app.OnFileNew();
        PumpUntilIdle();
    }
    void TearDown() override
    {
        if (app.m_pMainWnd != nullptr)
            app.m_pMainWnd->DestroyWindow();
        GuiTest::TearDown();
    }
    void Command(UINT id) { main->SendMessage(WM_COMMAND, id); }
    // Opens a notice document and, while its notice shows, closes the main window with the
    // system command the desktop's close button gives; the notice's OK is pressed if it is
    // still up.
    CDocument* OpenWhileTheMainWindowCloses()
    {
        auto* notices = new CMultiDocTemplate(Cmd("IDR_MFC_TAKE"), RUNTIME_CLASS(CNoticeDoc), RUNTIME_CLASS(CTakeChild),
                                              RUNTIME_CLASS(CTakeView));
        app.AddDocTemplate(notices);
        const HWND mainWindow = main->m_hWnd;
        ModalScript script;
        script.MessageBox("The take was moved.", IDOK,
                          [mainWindow](HWND) { ::SendMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); });
        CDocument* doc = notices->OpenDocumentFile("/takes/moved.wav");
        PumpUntilIdle();
        EXPECT_EQ(script.Remaining(), 0u);
        return doc;
    }
    CTestApp app;
    CMainTestFrame* main = nullptr;
    CMDIChildWnd* firstChild = nullptr;
};

TEST_F(MfcMdi, CommandsGoViewDocumentChildFrameMainFrameApplicationOfTheActiveChild)
{
    CMDIChildWnd* second = main->MDIGetActive();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetActiveDocument()->GetTitle(), "Untitled2");
    for (UINT id : {kViewOnly, kDocOnly, kChildOnly, kMainOnly, kAppOnly, kEverywhere, kNobody})
        Command(id);
    EXPECT_EQ(Handled(), (std::vector<std::string>{"view Untitled2", "doc Untitled2", "child", "main", "app",
                                                   "view everywhere"}));

    // Another child becomes active: its view and document get the commands.
    ASSERT_NE(firstChild, second);
    main->MDIActivate(firstChild);
    Handled().clear();
    Command(kViewOnly);
    Command(kDocOnly);
    EXPECT_EQ(Handled(), (std::vector<std::string>{"view Untitled1", "doc Untitled1"}));
    CString title;
    main->GetWindowText(title);
    EXPECT_STREQ(title, "Halmora MDI - Untitled1");
}

TEST_F(MfcMdi, TheMenuBarFollowsTheActiveChildAndMenusAreUpdatedWhenTheyOpen)
{
    HMENU shared = ::GetMenu(main->m_hWnd);
    EXPECT_NE(shared, main->m_hMenuDefault) << "a child is active: its template's menu";
    EXPECT_EQ(::GetMenuItemCount(shared), 3);

    CMenu* take = CMenu::FromHandle(::GetSubMenu(shared, 1));
    g_loopAllowed = true;
    g_looping = true;
    main->UpdateMenuItems(take);
    EXPECT_EQ(take->GetMenuState(kLoop, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), MF_CHECKED);
    EXPECT_NE(take->GetMenuState(kNobody, MF_BYCOMMAND) & MF_GRAYED, 0u) << "no handler: disabled";
    g_loopAllowed = false;
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(take->m_hMenu), 1);
    EXPECT_NE(take->GetMenuState(kLoop, MF_BYCOMMAND) & MF_GRAYED, 0u);
    Handled().clear();
    Command(kLoop);
    EXPECT_TRUE(Handled().empty()) << "a disabled command is not carried out";

    // Both documents closed: the main frame's own menu.
    app.CloseAllDocuments(FALSE);
    PumpUntilIdle();
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(::GetMenu(main->m_hWnd), main->m_hMenuDefault);
    g_looping = false;
}

TEST_F(MfcMdi, IdleTimeUpdatesToolbarButtonsAndStatusPanes)
{
    CToolBarCtrl& buttons = main->m_toolBar.GetToolBarCtrl();
    g_loopAllowed = false;
    g_looping = false;
    app.OnIdle(0);
    EXPECT_FALSE(buttons.IsButtonEnabled(kLoop));
    EXPECT_TRUE(buttons.IsButtonEnabled(kViewOnly)) << "handled, no update handler";
    EXPECT_TRUE(buttons.IsButtonEnabled(kAppOnly)) << "the application handles it";
    EXPECT_FALSE(buttons.IsButtonEnabled(kNobody));
    EXPECT_STREQ(main->m_statusBar.GetPaneText(2), "REC");

    g_loopAllowed = true;
    g_looping = true;
    app.OnIdle(0);
    EXPECT_TRUE(buttons.IsButtonEnabled(kLoop));
    EXPECT_TRUE(buttons.IsButtonChecked(kLoop));
    EXPECT_STREQ(main->m_statusBar.GetPaneText(2), "LOOP");
    UINT id, style;
    int width;
    main->m_statusBar.GetPaneInfo(1, id, style, width);
    EXPECT_NE(style & SBPS_DISABLED, 0u);
    g_looping = false;

    // The view fills what the bars leave.
    CRect client, bar, status, area;
    main->GetClientRect(&client);
    main->m_toolBar.GetWindowRect(&bar);
    main->m_statusBar.GetWindowRect(&status);
    main->m_wndMDIClient.GetWindowRect(&area);
    EXPECT_EQ(area.Height(), client.Height() - bar.Height() - status.Height());
}
// The main window closed while a document's file is read and a message shows: the document
// closes with the others (letting go of what it read) instead of being shown in a frame that
// is gone.
TEST_F(MfcMdi, ClosingTheMainWindowWhileAFileOpensClosesItsDocument)
{
    for (BOOL readResult : {TRUE, FALSE})
    {
        SCOPED_TRACE(readResult ? "read" : "refused");
        if (readResult == FALSE)
            SetUp(); // the first round closed the program's window
        g_noticeReadResult = readResult;
        g_noticeReadsClosed = 0;
        EXPECT_EQ(OpenWhileTheMainWindowCloses(), nullptr);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        EXPECT_EQ(g_noticeDocs, 0);
        EXPECT_EQ(g_noticeReadsClosed, readResult ? 1 : 0);
    }
}
} // namespace

// Child frames as a person uses them: each has a title bar with its document's name above its
// view, and a click on a child behind another brings it to the front and makes it active.
TEST_F(MfcMdi, ChildFramesHaveTitleBarsAndComeForwardOnAClick)
{
    main->MDICascade();
    PumpUntilIdle();
    CMDIChildWnd* second = main->MDIGetActive();
    ASSERT_NE(second, firstChild);
    for (CMDIChildWnd* child : {firstChild, second})
    {
        CRect window, client;
        child->GetWindowRect(&window);
        child->GetClientRect(&client);
        child->ClientToScreen(&client);
        EXPECT_GE(client.top - window.top, GetSystemMetrics(SM_CYCAPTION)) << "a title bar above the view";
    }
    // The first child's title bar shows outside the second (cascaded below and right of it).
    CRect firstWindow;
    firstChild->GetWindowRect(&firstWindow);
    POINT onTitle{firstWindow.left + 40, firstWindow.top + GetSystemMetrics(SM_CYCAPTION) / 2};
    HWND hit = ::WindowFromPoint(onTitle);
    EXPECT_TRUE(hit == firstChild->m_hWnd || ::IsChild(firstChild->m_hWnd, hit));
    ::ScreenToClient(hit, &onTitle);
    Click(hit, onTitle);
    PumpUntilIdle();
    EXPECT_EQ(main->MDIGetActive(), firstChild);
    // In front now: its client area's centre belongs to it.
    CRect firstClient;
    firstChild->GetClientRect(&firstClient);
    firstChild->ClientToScreen(&firstClient);
    HWND front = ::WindowFromPoint(firstClient.CenterPoint());
    EXPECT_TRUE(front == firstChild->m_hWnd || ::IsChild(firstChild->m_hWnd, front));
}
