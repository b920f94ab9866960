#include "platform/mfc/wnd/Frame.h"

#include "platform/menus/Accelerators.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/WinApp.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_INITMENUPOPUP()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_NEXT, &CMDIFrameWnd::OnWindowNext)
    ON_COMMAND(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowTile)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace halmora::mfc::detail
{
LPCSTR FrameClassName()
{
    static LPCSTR name = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1)));
    return name;
}

LPCSTR ResourceName(UINT id)
{
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id));
}

// The title of a frame's resource: the string of its id, up to the first line break.
CString FrameTitle(UINT id)
{
    CString title;
    if (title.LoadString(id))
    {
        int end = title.Find('\n');
        if (end >= 0)
            title = title.Left(end);
    }
    return title;
}
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

// ---- CFrameWnd -------------------------------------------------------------------------------------------------
CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable != nullptr)
        DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU menu = nullptr;
    if (lpszMenuName != nullptr && (dwStyle & WS_CHILD) == 0)
    {
        menu = ::LoadMenuA(nullptr, lpszMenuName);
        if (menu == nullptr)
            return FALSE;
    }
    m_strTitle = lpszWindowName;
    m_pCreateContext = pContext;
    CRect r(rect);
    const int x = r.left, y = r.top;
    const int w = r.left == CW_USEDEFAULT ? CW_USEDEFAULT : r.Width();
    const int h = r.left == CW_USEDEFAULT ? CW_USEDEFAULT : r.Height();
    BOOL ok = CreateEx(dwExStyle, lpszClassName != nullptr ? lpszClassName : FrameClassName(), lpszWindowName,
                       dwStyle & ~FWS_ADDTOTITLE, x, y, w, h, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, menu,
                       pContext);
    m_pCreateContext = nullptr;
    if (!ok)
    {
        if (menu != nullptr)
            ::DestroyMenu(menu);
        return FALSE;
    }
    m_hMenuDefault = menu;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CString title = FrameTitle(nIDResource);
    HMENU probe = (dwDefaultStyle & WS_CHILD) == 0 ? ::LoadMenuA(nullptr, ResourceName(nIDResource)) : nullptr;
    if (probe != nullptr)
        ::DestroyMenu(probe);
    if (!Create(nullptr, title, dwDefaultStyle, CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), pParentWnd,
                probe != nullptr ? ResourceName(nIDResource) : nullptr, 0, pContext))
        return FALSE;
    m_hAccelTable = LoadAcceleratorsA(nullptr, ResourceName(nIDResource));
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    return OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams)) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CWnd)))
    {
        delete object;
        return nullptr;
    }
    CWnd* view = static_cast<CWnd*>(object);
    // The view owns itself from here: a failed creation deletes it in PostNcDestroy.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), this, nID,
                      pContext))
        return nullptr;
    if (view->IsKindOf(RUNTIME_CLASS(CView)) && m_pViewActive == nullptr)
        m_pViewActive = static_cast<CView*>(view);
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    m_pViewActive = pViewNew;
    if (!bNotify)
        return;
    if (old != nullptr)
        old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
        nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    if (pBar != nullptr && m_listControlBars.Find(pBar) == nullptr)
        m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    if (POSITION pos = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(pos);
}

CRect CFrameWnd::ClientForView()
{
    CRect client;
    GetClientRect(&client);
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;)
    {
        CControlBar* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->m_hWnd == nullptr || (bar->GetStyle() & WS_VISIBLE) == 0) // its own flag: the frame may be hidden
            continue;
        const int h = bar->CalcHeight();
        if ((bar->GetBarStyle() & CBRS_ALIGN_BOTTOM) != 0)
        {
            bar->MoveWindow(client.left, client.bottom - h, client.Width(), h);
            client.bottom -= h;
        }
        else
        {
            bar->MoveWindow(client.left, client.top, client.Width(), h);
            client.top += h;
        }
    }
    return client;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = TRUE;
    CRect rest = ClientForView();
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST))
        pane->MoveWindow(&rest);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    // The view covers the client area: erasing under it would only flicker.
    return GetDlgItem(AFX_IDW_PANE_FIRST) != nullptr ? TRUE : CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (m_pViewActive == nullptr)
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST); pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CView)))
            SetActiveView(static_cast<CView*>(pane));
    (void)pDoc;
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible)
    {
        ActivateFrame();
        RecalcLayout();
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (!bAddToTitle || doc == nullptr)
    {
        SetWindowText(m_strTitle);
        return;
    }
    CString title = doc->GetTitle() + " - " + m_strTitle;
    SetWindowText(title);
}

void CFrameWnd::SetMessageText(LPCSTR lpszText)
{
    CWnd* bar = GetDlgItem(AFX_IDW_STATUS_BAR);
    if (bar != nullptr && bar->IsKindOf(RUNTIME_CLASS(CStatusBar)))
        static_cast<CStatusBar*>(bar)->SetPaneText(0, lpszText);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view (which passes to its document and template), the frame, the application.
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // A child frame leaves the application to its MDI frame, which asks it after itself.
    if ((GetStyle() & WS_CHILD) != 0)
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccelTable != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        return TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
    return FALSE;
}

void CFrameWnd::UpdateMenuItems(CMenu* pPopupMenu)
{
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
            continue; // separators and sub-menus
        state.m_pSubMenu = nullptr;
        state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!bSysMenu && pPopupMenu != nullptr)
        UpdateMenuItems(pPopupMenu);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // The bars are updated by their own WM_IDLEUPDATECMDUI; the frame keeps its title.
    return 0;
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this)
    {
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
        return;
    }
    // A frame of a document: the document closes when its last frame goes.
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && !doc->SaveModified())
        return;
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this)
    {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    delete this;
}

// ---- CMDIFrameWnd ------------------------------------------------------------------------------------------------
BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    m_hMenuCurrent = m_hMenuDefault;
    return TRUE;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // The client: a plain child that holds the child frames (the window layer has no MDI client).
    LPCSTR cls = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1)));
    return m_wndMDIClient.CreateEx(WS_EX_CLIENTEDGE, cls, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                   m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)));
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify)
{
    CFrameWnd::RecalcLayout(bNotify);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (pbMaximized != nullptr)
        *pbMaximized = m_pActiveChild != nullptr && m_pActiveChild->IsZoomed();
    return m_pActiveChild;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    return m_pActiveChild != nullptr ? static_cast<CFrameWnd*>(m_pActiveChild) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    return m_pActiveChild != nullptr ? m_pActiveChild->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::SetMenuFor(CMDIChildWnd* pChild)
{
    HMENU menu = pChild != nullptr && pChild->m_hMenuShared != nullptr ? pChild->m_hMenuShared : m_hMenuDefault;
    if (menu != m_hMenuCurrent)
    {
        ::SetMenu(m_hWnd, menu);
        ::DrawMenuBar(m_hWnd);
        m_hMenuCurrent = menu;
    }
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    CMDIChildWnd* next = pWndActivate != nullptr && pWndActivate->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))
                             ? static_cast<CMDIChildWnd*>(pWndActivate)
                             : nullptr;
    CMDIChildWnd* old = m_pActiveChild;
    if (next == old)
        return;
    m_pActiveChild = next;
    if (next != nullptr)
    {
        if (POSITION pos = m_children.Find(next))
            m_children.RemoveAt(pos);
        m_children.AddTail(next);
        next->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The title bars show which child is active.
    if (old != nullptr)
    {
        old->SendMessage(WM_NCACTIVATE, FALSE);
        old->OnMDIActivate(FALSE, next, old);
    }
    if (next != nullptr)
    {
        next->SendMessage(WM_NCACTIVATE, TRUE);
        next->OnMDIActivate(TRUE, next, old);
    }
    SetMenuFor(next);
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDINext()
{
    if (m_children.GetCount() > 1)
        MDIActivate(static_cast<CWnd*>(m_children.GetHead()));
}

void CMDIFrameWnd::MDICascade()
{
    int offset = 0;
    CRect client;
    m_wndMDIClient.GetClientRect(&client);
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr; offset += 24)
    {
        CWnd* child = static_cast<CWnd*>(m_children.GetNext(pos));
        child->MoveWindow(offset, offset, client.Width() * 2 / 3, client.Height() * 2 / 3);
    }
}

void CMDIFrameWnd::MDITile(int)
{
    INT_PTR n = m_children.GetCount();
    if (n == 0)
        return;
    CRect client;
    m_wndMDIClient.GetClientRect(&client);
    int i = 0;
    const int w = client.Width() / static_cast<int>(n);
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr; ++i)
        static_cast<CWnd*>(m_children.GetNext(pos))->MoveWindow(i * w, 0, w, client.Height());
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child frame (its view, document, template, itself) before the main frame.
    if (m_pActiveChild != nullptr && m_pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    SetWindowText(bAddToTitle && doc != nullptr ? m_strTitle + " - " + doc->GetTitle() : m_strTitle);
}

// ---- CMDIChildWnd ------------------------------------------------------------------------------------------------
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CMDIFrameWnd* main = nullptr;
    if (pParentWnd != nullptr && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        main = static_cast<CMDIFrameWnd*>(pParentWnd);
    else if (CWnd* w = AfxGetMainWnd(); w != nullptr && w->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        main = static_cast<CMDIFrameWnd*>(w);
    if (main == nullptr)
    {
        PostNcDestroy(); // a child frame needs an MDI frame
        return FALSE;
    }
    m_pMDIFrame = main;
    m_strTitle = FrameTitle(nIDResource);
    CRect client;
    main->m_wndMDIClient.GetClientRect(&client);
    const int offset = 24 * static_cast<int>(main->m_children.GetCount() % 8);
    CRect r(offset, offset, offset + client.Width() * 2 / 3, offset + client.Height() * 2 / 3);
    if (!Create(nullptr, m_strTitle, (dwDefaultStyle | WS_CHILD | WS_CLIPSIBLINGS) & ~WS_POPUP, r,
                &main->m_wndMDIClient, nullptr, 0, pContext))
        return FALSE;
    if (pContext != nullptr && pContext->m_pNewDocTemplate != nullptr)
        m_hMenuShared = pContext->m_pNewDocTemplate->m_hMenuShared;
    main->m_children.AddTail(this);
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CFrameWnd::ActivateFrame(nCmdShow);
    MDIActivate();
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame != nullptr)
        m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy()
{
    DestroyWindow();
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*)
{
    if (bActivate && m_pViewActive != nullptr)
        m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    SetWindowText(bAddToTitle && doc != nullptr ? doc->GetTitle() : m_strTitle);
    if (m_pMDIFrame != nullptr && m_pMDIFrame->MDIGetActive() == this)
        m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnDestroy()
{
    if (m_pMDIFrame != nullptr)
    {
        if (POSITION pos = m_pMDIFrame->m_children.Find(this))
            m_pMDIFrame->m_children.RemoveAt(pos);
        if (m_pMDIFrame->m_pActiveChild == this)
        {
            m_pMDIFrame->m_pActiveChild = nullptr;
            CWnd* next = m_pMDIFrame->m_children.IsEmpty() ? nullptr : static_cast<CWnd*>(m_pMDIFrame->m_children.GetTail());
            m_pMDIFrame->m_pActiveChild = nullptr;
            m_pMDIFrame->MDIActivate(next);
            if (next == nullptr)
                m_pMDIFrame->SetMenuFor(nullptr);
        }
    }
    CFrameWnd::OnDestroy();
}

int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int result = CFrameWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    MDIActivate();
    return result;
}

// ---- control bars -------------------------------------------------------------------------------------------------
CControlBar::~CControlBar()
{
    if (m_pDockSite != nullptr)
        m_pDockSite->RemoveControlBar(this);
}

int CControlBar::CalcHeight() const
{
    CRect r;
    GetWindowRect(&r);
    return r.Height();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // The frame that owns the bar decides (its view first); wParam: disable what nobody handles.
    CFrameWnd* target = m_pDockSite;
    if (target != nullptr && IsWindowVisible())
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

namespace halmora::mfc::detail
{
CFrameWnd* FrameOf(CWnd* parent)
{
    return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(parent) : nullptr;
}

// A toolbar button's state through CCmdUI.
class CToolCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        static_cast<CToolBar*>(m_pOther)->GetToolBarCtrl().EnableButton(static_cast<int>(m_nID), bOn);
    }
    void SetCheck(int nCheck) override
    {
        static_cast<CToolBar*>(m_pOther)->GetToolBarCtrl().CheckButton(static_cast<int>(m_nID), nCheck != 0);
    }
    void SetText(LPCSTR) override {} // a toolbar button has no text of its own
};

// A status pane's state: disabled panes show no text.
class CStatusCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        CStatusBar* bar = static_cast<CStatusBar*>(m_pOther);
        UINT id, style;
        int width;
        bar->GetPaneInfo(static_cast<int>(m_nIndex), id, style, width);
        bar->SetPaneInfo(static_cast<int>(m_nIndex), id, bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED), width);
    }
    void SetCheck(int nCheck) override
    {
        CStatusBar* bar = static_cast<CStatusBar*>(m_pOther);
        UINT id, style;
        int width;
        bar->GetPaneInfo(static_cast<int>(m_nIndex), id, style, width);
        bar->SetPaneInfo(static_cast<int>(m_nIndex), id, nCheck != 0 ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT), width);
    }
    void SetText(LPCSTR lpszText) override { static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText); }
};
} // namespace halmora::mfc::detail

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID)
{
    m_dwStyle = dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY);
    const DWORD windowStyle = (dwStyle & (WS_CHILD | WS_VISIBLE)) | WS_CHILD | dwCtrlStyle | CCS_NOPARENTALIGN |
                              CCS_NORESIZE | CCS_NODIVIDER | ((dwStyle & CBRS_TOOLTIPS) != 0 ? TBSTYLE_TOOLTIPS : 0);
    if (!CWnd::Create("ToolbarWindow32", nullptr, windowStyle, CRect(0, 0, 100, 26), pParentWnd, nID))
        return FALSE;
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    m_ctrl.m_hWnd = m_hWnd; // not bound: messages stay the bar's
    m_pDockSite = FrameOf(pParentWnd);
    if (m_pDockSite != nullptr)
        m_pDockSite->AddControlBar(this);
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    while (ctrl.GetButtonCount() > 0)
        ctrl.DeleteButton(0);
    int image = 0;
    for (int i = 0; i < nIDCount; ++i)
    {
        TBBUTTON b = {};
        b.idCommand = lpIDArray != nullptr ? static_cast<int>(lpIDArray[i]) : 0;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = b.idCommand == 0 ? BTNS_SEP : BTNS_BUTTON;
        b.iBitmap = b.idCommand == 0 ? 8 : image++;
        if (!ctrl.AddButtons(1, &b))
            return FALSE;
    }
    ctrl.AutoSize();
    return TRUE;
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell, SIZE sizeImage)
{
    BITMAP bm = {};
    if (hbmImageWell == nullptr || ::GetObjectA(hbmImageWell, sizeof bm, &bm) == 0 || sizeImage.cx <= 0)
        return FALSE;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    ctrl.SetBitmapSize(CSize(sizeImage));
    return ctrl.AddBitmap(bm.bmWidth / sizeImage.cx, hbmImageWell) >= 0;
}

int CToolBar::GetCount() const { return GetToolBarCtrl().GetButtonCount(); }

UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON b = {};
    return GetToolBarCtrl().GetButton(nIndex, &b) ? static_cast<UINT>(b.idCommand) : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetItemID(i) == nIDFind)
            return i;
    return -1;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON b = {};
    return GetToolBarCtrl().GetButton(nIndex, &b) ? b.fsStyle | (static_cast<UINT>(b.fsState) << 16) : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    TBBUTTON b = {};
    if (!GetToolBarCtrl().GetButton(nIndex, &b))
        return;
    b.fsStyle = static_cast<BYTE>(nStyle & 0xFF);
    b.fsState = static_cast<BYTE>((nStyle >> 16) & 0xFF);
    GetToolBarCtrl().DeleteButton(nIndex);
    SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
}

int CToolBar::CalcHeight() const
{
    return std::max(CControlBar::CalcHeight(), 26);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    halmora::mfc::detail::CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = GetItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID != 0)
            state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    const DWORD windowStyle = (dwStyle & (WS_CHILD | WS_VISIBLE)) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE;
    if (!CWnd::Create("msctls_statusbar32", nullptr, windowStyle, CRect(0, 0, 100, 22), pParentWnd, nID))
        return FALSE;
    m_pDockSite = FrameOf(pParentWnd);
    if (m_pDockSite != nullptr)
        m_pDockSite->AddControlBar(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    CClientDC dc(this);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    for (int i = 0; i < nIDCount; ++i)
    {
        Pane pane{lpIDArray[i], i == 0 && lpIDArray[i] == ID_SEPARATOR ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL, 0, {}};
        if (pane.nID != ID_SEPARATOR)
        {
            if (!pane.text.LoadString(pane.nID))
                pane.text.Empty();
            pane.cxText = dc.GetTextExtent(pane.text).cx;
        }
        m_panes.push_back(pane);
    }
    ::SelectObject(dc, old);
    UpdateParts();
    return TRUE;
}

void CStatusBar::UpdateParts()
{
    if (m_hWnd == nullptr || m_panes.empty())
        return;
    CRect client;
    GetClientRect(&client);
    // Right edges from the right: fixed panes at their text width, the stretching one takes the rest.
    std::vector<int> edges(m_panes.size());
    int right = client.right - 16; // the size grip
    for (size_t i = m_panes.size(); i-- > 0;)
    {
        edges[i] = i + 1 == m_panes.size() ? -1 : right;
        if (i + 1 < m_panes.size())
            right -= 0;
        if ((m_panes[i].nStyle & SBPS_STRETCH) == 0 && i > 0)
            right -= m_panes[i].cxText + 12;
    }
    edges.back() = -1;
    // Recompute left to right so every fixed pane ends where the next begins.
    int x = client.right - 16;
    for (size_t i = m_panes.size(); i-- > 1;)
    {
        x -= m_panes[i].cxText + 12;
        edges[i - 1] = x;
    }
    SendMessage(SB_SETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
    for (size_t i = 0; i < m_panes.size(); ++i)
        SendMessage(SB_SETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(
                        (m_panes[i].nStyle & SBPS_DISABLED) != 0 ? "" : m_panes[i].text.GetString()));
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    UpdateParts();
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    CString text = lpszNewText != nullptr ? lpszNewText : "";
    if (pane.text == text)
        return TRUE;
    pane.text = text;
    if (bUpdate && (pane.nStyle & SBPS_DISABLED) == 0)
        SendMessage(SB_SETTEXTA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pane.text.GetString()));
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].text : CString();
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[static_cast<size_t>(i)].nID == nIDFind)
            return i;
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    const bool changed = pane.nStyle != nStyle || pane.cxText != cxWidth;
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = cxWidth;
    if (changed)
        UpdateParts();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    const Pane* pane = nIndex >= 0 && nIndex < GetCount() ? &m_panes[static_cast<size_t>(nIndex)] : nullptr;
    nID = pane != nullptr ? pane->nID : 0;
    nStyle = pane != nullptr ? pane->nStyle : 0;
    cxWidth = pane != nullptr ? pane->cxText : 0;
}

int CStatusBar::CalcHeight() const
{
    return std::max(CControlBar::CalcHeight(), 22);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    halmora::mfc::detail::CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = GetItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID != ID_SEPARATOR)
            state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}
