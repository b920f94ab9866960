// Frame windows and control bars. A frame lays out its control bars along its edges and
// gives the rest to its view (or, in an MDI frame, to the client area that holds the child
// frames). A frame routes commands to its active view first, then handles them itself, then
// passes them to the application; an MDI frame asks its active child frame before itself.
// Menus are updated through ON_UPDATE_COMMAND_UI when they open; control bars at idle time.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/wnd/Controls.h"
#include "platform/mfc/wnd/DocView.h"

class CControlBar;

constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT ID_SEPARATOR = 0;
constexpr DWORD CBRS_ALIGN_TOP = 0x1000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x4000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr UINT FWS_ADDTOTITLE = 0x00008000;

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;
    using CWnd::Create;

    // A top-level frame with a menu resource (lpszMenuName) and the view of pContext.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), CWnd* pParentWnd = nullptr,
                LPCSTR lpszMenuName = nullptr, DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Title from the string table (nIDResource), menu from the menu resource of that id.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    // Shows the frame (nCmdShow -1: as it is, restored when minimised) and brings it to the front.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Places the control bars and gives the rest to the view (or client).
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void SetMessageText(LPCSTR lpszText);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // Updates every item of a pop-up menu through the command targets (as when it opens).
    void UpdateMenuItems(CMenu* pPopupMenu);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    BOOL m_bAutoMenuEnable = TRUE; // items without handlers are disabled
    CString m_strTitle;

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    virtual CRect ClientForView(); // the area the bars leave
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    void PostNcDestroy() override; // frames are made with new and delete themselves
    CView* m_pViewActive = nullptr;
    CPtrList m_listControlBars;
    CCreateContext* m_pCreateContext = nullptr;
    BOOL m_bInRecalcLayout = FALSE;
    friend class CView;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDINext();
    void MDICascade();
    void MDITile(int nType = 0);
    CFrameWnd* GetActiveFrame() override;
    CView* GetActiveView() const override { return nullptr; } // the active child's view is its own
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    CWnd m_wndMDIClient; // the area that holds the child frames
    HMENU m_hMenuCurrent = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnWindowNext() { MDINext(); }
    void OnWindowCascade() { MDICascade(); }
    void OnWindowTile() { MDITile(); }
    void SetMenuFor(CMDIChildWnd* pChild);
    CPtrList m_children; // in activation order, the active last
    CMDIChildWnd* m_pActiveChild = nullptr;
    friend class CMDIChildWnd;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void ActivateFrame(int nCmdShow = -1) override; // and makes it the active child
    void MDIActivate();
    void MDIDestroy();
    // WM_MDIACTIVATE's handler: the child that becomes active (bActivate) or stops being so.
    virtual void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    HMENU m_hMenuShared = nullptr;

protected:
    void OnDestroy();
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    friend class CMDIFrameWnd;
    DECLARE_MESSAGE_MAP()
};

constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT ID_WINDOW_NEW = 0xE130;
constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
constexpr UINT ID_WINDOW_CASCADE = 0xE132;
constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
constexpr UINT ID_WINDOW_NEXT = 0xE136; // our own id: the next child frame

// ---- control bars ------------------------------------------------------------------------------------
class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    // The bar's height (CBRS_TOP/BOTTOM) for a frame of width cxFrame.
    virtual int CalcHeight() const;
    // Sets every element's state through pTarget (the frame).
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    CFrameWnd* m_pDockSite = nullptr;

protected:
    ~CControlBar() override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
    void PostNcDestroy() override {} // bars are members of their frames
    DWORD m_dwStyle = 0;
    DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    using CWnd::Create;
    using CWnd::CreateEx;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect rcBorders = CRect(), UINT nID = AFX_IDW_TOOLBAR);
    // Buttons with these commands (ID_SEPARATOR: a gap); button i shows image i of the bitmap.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // A bitmap of nImages images of sizeImage each, left to right.
    BOOL SetBitmap(HBITMAP hbmImageWell, SIZE sizeImage);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    int GetCount() const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    // The toolbar control of the bar's own window (an unbound object over the same handle).
    CToolBarCtrl& GetToolBarCtrl() const { return const_cast<CToolBarCtrl&>(m_ctrl); }
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    int CalcHeight() const override;

protected:
    void PostNcDestroy() override { m_ctrl.m_hWnd = nullptr; }
    CToolBarCtrl m_ctrl;
};

class CStatusBar : public CControlBar
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    using CWnd::Create;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // Panes for these ids: ID_SEPARATOR is the stretching message pane; the others take the
    // text of their id in the string table and are as wide as it.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    int CalcHeight() const override;

protected:
    struct Pane
    {
        UINT nID;
        UINT nStyle;
        int cxText;
        CString text;
    };
    void UpdateParts();
    void OnSize(UINT nType, int cx, int cy);
    std::vector<Pane> m_panes;
    DECLARE_MESSAGE_MAP()
};

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;
