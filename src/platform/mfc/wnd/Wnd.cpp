#include "platform/mfc/wnd/AfxWin.h"

#include "platform/controls/MessageBox.h"
#include "platform/mfc/wnd/HandleMap.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"

#include <set>
#include <string>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_CTLCOLOR()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace halmora::mfc::detail
{
HandleMap<CWnd, HWND>& WindowMap()
{
    static HandleMap<CWnd, HWND> map;
    return map;
}
thread_local CWnd* t_pWndInit = nullptr;
thread_local MSG t_lastMsg = {};

// A command's enabled state, asked before the command runs (a command its update handler
// disables is not carried out, even from an accelerator).
class CTestCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
    BOOL m_bEnabled = TRUE;
};
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

// ---- the procedure ------------------------------------------------------------------------------
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const MSG saved = t_lastMsg;
    t_lastMsg.hwnd = hWnd;
    t_lastMsg.message = nMsg;
    t_lastMsg.wParam = wParam;
    t_lastMsg.lParam = lParam;
    LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
    if (nMsg == WM_NCDESTROY && pWnd->m_hWnd == hWnd)
    {
        // The window is gone: unbind, then let the object end itself (it may delete itself).
        pWnd->Detach();
        pWnd->PostNcDestroy();
    }
    t_lastMsg = saved;
    return result;
}

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = WindowMap().FindPermanent(hWnd);
    if (pWnd == nullptr && t_pWndInit != nullptr)
    {
        // The first message of a window CreateEx is making: bind it now.
        pWnd = t_pWndInit;
        t_pWndInit = nullptr;
        pWnd->Attach(hWnd);
        WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
        pWnd->m_pfnSuper = proc == &AfxWndProc ? &DefWindowProcA : proc;
    }
    if (pWnd == nullptr)
        return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

WNDPROC AfxGetAfxWndProc()
{
    return &AfxWndProc;
}

const MSG* AfxGetCurrentMessage()
{
    return &t_lastMsg;
}

void AfxHookWindowCreate(CWnd* pWnd)
{
    t_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate()
{
    BOOL unused = t_pWndInit == nullptr;
    t_pWndInit = nullptr;
    return unused;
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // One class per combination, named after it; the names live as long as the process.
    static std::set<std::string> names;
    char name[128];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    auto [it, added] = names.insert(name);
    if (added)
    {
        WNDCLASSA wc = {};
        wc.style = nClassStyle;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = it->c_str();
        if (RegisterClassA(&wc) == 0)
        {
            names.erase(it);
            return nullptr;
        }
    }
    return it->c_str();
}

LPCSTR CWnd::AfxWndClassName()
{
    static LPCSTR name = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW));
    return name;
}

// ---- handles ------------------------------------------------------------------------------------
CWnd::~CWnd()
{
    if (m_hWnd != nullptr && WindowMap().FindPermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
}

namespace halmora::mfc::detail
{
// A temporary object has the class of its window's control, so the original's casts of
// GetDlgItem's result (a CListBox* for a list box) name an object of that class.
CWnd* NewWndForClass(HWND hWnd)
{
    char name[64] = {};
    GetClassNameA(hWnd, name, sizeof name);
    const CString cls(name);
    struct Kind
    {
        const char* name;
        CWnd* (*make)();
    };
    static const Kind kinds[] = {
        {"Button", [] { return static_cast<CWnd*>(new CButton); }},
        {"Edit", [] { return static_cast<CWnd*>(new CEdit); }},
        {"Static", [] { return static_cast<CWnd*>(new CStatic); }},
        {"ListBox", [] { return static_cast<CWnd*>(new CListBox); }},
        {"ComboBox", [] { return static_cast<CWnd*>(new CComboBox); }},
        {"ScrollBar", [] { return static_cast<CWnd*>(new CScrollBar); }},
        {"SysListView32", [] { return static_cast<CWnd*>(new CListCtrl); }},
        {"SysTreeView32", [] { return static_cast<CWnd*>(new CTreeCtrl); }},
        {"SysHeader32", [] { return static_cast<CWnd*>(new CHeaderCtrl); }},
        {"SysTabControl32", [] { return static_cast<CWnd*>(new CTabCtrl); }},
        {"msctls_trackbar32", [] { return static_cast<CWnd*>(new CSliderCtrl); }},
        {"msctls_updown32", [] { return static_cast<CWnd*>(new CSpinButtonCtrl); }},
        {"msctls_progress32", [] { return static_cast<CWnd*>(new CProgressCtrl); }},
        {"tooltips_class32", [] { return static_cast<CWnd*>(new CToolTipCtrl); }},
        {"RichEdit20A", [] { return static_cast<CWnd*>(new CRichEditCtrl); }},
        {"SysDateTimePick32", [] { return static_cast<CWnd*>(new CDateTimeCtrl); }},
        {"msctls_hotkey32", [] { return static_cast<CWnd*>(new CHotKeyCtrl); }},
        {"msctls_statusbar32", [] { return static_cast<CWnd*>(new CStatusBarCtrl); }},
        {"ToolbarWindow32", [] { return static_cast<CWnd*>(new CToolBarCtrl); }},
    };
    for (const Kind& k : kinds)
        if (cls.CompareNoCase(k.name) == 0)
            return k.make();
    return new CWnd;
}
} // namespace halmora::mfc::detail

CWnd* CWnd::FromHandle(HWND hWnd)
{
    return WindowMap().FromHandle(
        hWnd, [hWnd] { return NewWndForClass(hWnd); }, [](CWnd& w, HWND h) { w.m_hWnd = h; });
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return WindowMap().FindPermanent(hWnd);
}

void CWnd::DeleteTempMap()
{
    WindowMap().DeleteTemp([](CWnd& w) { w.m_hWnd = nullptr; });
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (hWndNew == nullptr || m_hWnd != nullptr || WindowMap().FindPermanent(hWndNew) != nullptr)
        return FALSE;
    WindowMap().SetPermanent(hWndNew, this);
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h != nullptr)
        WindowMap().RemovePermanent(h, this);
    m_hWnd = nullptr;
    return h;
}

// ---- creation -----------------------------------------------------------------------------------
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd != nullptr)
        return FALSE; // one window per object
    CREATESTRUCT cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxWndClassName();
    // The control classes exist before the first window of one is asked for.
    static const bool controlClassesRegistered = (InitCommonControls(), true);
    (void)controlClassesRegistered;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                  cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    if (hWnd == nullptr)
    {
        // A refused WM_NCCREATE/WM_CREATE already unbound the object through WM_NCDESTROY.
        if (m_hWnd == nullptr)
            return FALSE;
        Detach();
        PostNcDestroy();
        return FALSE;
    }
    if (m_hWnd == nullptr) // a class of the controls: bound from now on
        SubclassWindow(hWnd);
    return m_hWnd == hWnd;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    (void)cs;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc)
        *GetSuperWndProcAddr() = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = pParent != nullptr ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return hWndControl != nullptr && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd == nullptr)
        return nullptr;
    WNDPROC* super = GetSuperWndProcAddr();
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super != nullptr ? *super : &DefWindowProcA));
    *super = nullptr;
    return Detach();
}

void CWnd::PreSubclassWindow() {}
void CWnd::DoDataExchange(CDataExchange*) {}
void CWnd::PostNcDestroy() {}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT)
{
    AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, GetExStyle());
}

// ---- the message path ---------------------------------------------------------------------------
BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h))
    {
        CWnd* pWnd = FromHandlePermanent(h);
        if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (h == hWndStop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT ignored = 0;
    if (pResult == nullptr)
        pResult = &ignored;
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        return header != nullptr && header->hwndFrom != nullptr && OnNotify(wParam, lParam, pResult);
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), AfxSig_message, message, 0, 0);
    if (e == nullptr)
        return FALSE;
    AFX_MSGCALL call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    call.pResult = pResult;
    return e->pfn(this, call);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr)
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG msg = t_lastMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(static_cast<uintptr_t>(wParam));
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(static_cast<uintptr_t>(wParam));
    if (hWndCtrl == nullptr)
    {
        // A menu item or an accelerator.
        if (nID == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE; // disabled: swallowed, as a grey menu item would be
        nCode = CN_COMMAND;
    }
    else
    {
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectLastMsg(header->hwndFrom, pResult))
        return TRUE;
    AFX_NOTIFY notify = {pResult, header};
    return OnCmdMsg(static_cast<UINT>(header->idFrom), static_cast<int>(MAKELONG(header->code & 0xFFFF, WM_NOTIFY)),
                    &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* child = FromHandlePermanent(hWndChild);
    if (child == nullptr)
        return FALSE;
    const MSG msg = t_lastMsg;
    return child->OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT ignored = 0;
    if (pResult == nullptr)
        pResult = &ignored;
    if (message == WM_COMMAND)
    {
        int code = HIWORD(static_cast<uintptr_t>(wParam));
        return OnCmdMsg(0, static_cast<int>(MAKELONG(code, WM_COMMAND + WM_REFLECT_BASE)), nullptr, nullptr);
    }
    if (message == WM_NOTIFY)
    {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify = {pResult, header};
        return OnCmdMsg(0, static_cast<int>(MAKELONG(header->code & 0xFFFF, WM_NOTIFY + WM_REFLECT_BASE)),
                        &notify, nullptr);
    }
    return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
}

// ---- hierarchy ----------------------------------------------------------------------------------
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* p) { return FromHandle(::SetParent(m_hWnd, p != nullptr ? p->m_hWnd : nullptr)); }

CWnd* CWnd::GetOwner() const
{
    return m_hWndOwner != nullptr ? FromHandle(m_hWndOwner) : GetParent();
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    while (h != nullptr && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0 && ::GetParent(h) != nullptr)
        h = ::GetParent(h);
    return FromHandle(h);
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(SetWindowLongPtrA(m_hWnd, GWLP_ID, nID)); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl != nullptr ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl != nullptr ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return pWnd != nullptr && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND child = ::GetTopWindow(m_hWnd); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (!bOnlyPerm)
            ::SendMessageA(child, message, wParam, lParam);
        else if (CWnd* pWnd = FromHandlePermanent(child))
            AfxCallWndProc(pWnd, child, message, wParam, lParam);
        if (bDeep && ::IsWindow(child))
            if (CWnd* pChild = FromHandle(child))
                pChild->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
// The desktop decides which program is in front; inside the program it is the active window.
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetActiveWindow(m_hWnd) != nullptr || ::GetActiveWindow() == m_hWnd; }
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

// ---- state and geometry -------------------------------------------------------------------------
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return (GetStyle() & WS_MINIMIZE) != 0; }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL bRepaint) { ::MoveWindow(m_hWnd, x, y, w, h, bRepaint); }

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : HWND_TOP, x, y, cx, cy,
                          nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    ::MapWindowPoints(m_hWnd, pwndTo != nullptr ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    MapWindowPoints(pwndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect area;
    HWND over = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if ((GetStyle() & WS_CHILD) != 0)
        ::GetClientRect(over, &area);
    else if (over != nullptr && ::IsWindowVisible(over))
        ::GetWindowRect(over, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    CRect mine;
    GetWindowRect(&mine);
    SetWindowPos(nullptr, area.left + (area.Width() - mine.Width()) / 2, area.top + (area.Height() - mine.Height()) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

namespace halmora::mfc::detail
{
BOOL ModifyWindowLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, index));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle)
        return FALSE;
    SetWindowLongA(hWnd, index, static_cast<LONG>(newStyle));
    if (nFlags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
} // namespace halmora::mfc::detail

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR buffer, int nMaxCount) const { return ::GetWindowTextA(m_hWnd, buffer, nMaxCount); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

void CWnd::GetWindowText(CString& rString) const
{
    int length = ::GetWindowTextLengthA(m_hWnd);
    int got = ::GetWindowTextA(m_hWnd, rString.GetBuffer(length), length + 1);
    rString.ReleaseBuffer(got);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont != nullptr ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, HRGN rgn, UINT flags) { return ::RedrawWindow(m_hWnd, r, rgn, flags); }
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(bRedraw)); }
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return pDC != nullptr ? ::ReleaseDC(m_hWnd, pDC->Detach()) : 0; }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu != nullptr ? pMenu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
void CWnd::GetScrollRange(int nBar, LPINT a, LPINT b) const { ::GetScrollRange(m_hWnd, nBar, a, b); }
void CWnd::SetScrollRange(int nBar, int a, int b, BOOL r) { ::SetScrollRange(m_hWnd, nBar, a, b, r); }
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }

BOOL CWnd::GetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, UINT nMask)
{
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

BOOL CWnd::SetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, BOOL bRedraw)
{
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

// ---- dialog items ---------------------------------------------------------------------------------
void CWnd::CheckDlgButton(int id, UINT nCheck) { ::CheckDlgButton(m_hWnd, id, nCheck); }
void CWnd::CheckRadioButton(int a, int b, int c) { ::CheckRadioButton(m_hWnd, a, b, c); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) != 0)
            return id;
    return 0;
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND item = ::GetDlgItem(m_hWnd, nID);
    rString.Empty();
    if (item == nullptr)
        return 0;
    int length = ::GetWindowTextLengthA(item);
    int got = ::GetWindowTextA(item, rString.GetBuffer(length), length + 1);
    rString.ReleaseBuffer(got);
    return rString.GetLength();
}

void CWnd::SetDlgItemText(int nID, LPCSTR s) { ::SetDlgItemTextA(m_hWnd, nID, s); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* t, BOOL s) const { return ::GetDlgItemInt(m_hWnd, nID, t, s); }
void CWnd::SetDlgItemInt(int nID, UINT v, BOOL s) { ::SetDlgItemInt(m_hWnd, nID, v, s); }

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption != nullptr ? lpszCaption : AfxGetAppName(), nType);
}

// ---- default handlers ---------------------------------------------------------------------------------
#define HALMORA_DEFAULT_HANDLER_(ret, name, params) \
    ret CWnd::name params { return (ret)Default(); }
#define HALMORA_DEFAULT_HANDLER_V_(name, params) \
    void CWnd::name params { Default(); }

HALMORA_DEFAULT_HANDLER_(int, OnCreate, (LPCREATESTRUCT))
HALMORA_DEFAULT_HANDLER_V_(OnDestroy, ())
HALMORA_DEFAULT_HANDLER_V_(OnNcDestroy, ())
HALMORA_DEFAULT_HANDLER_V_(OnClose, ())
HALMORA_DEFAULT_HANDLER_V_(OnPaint, ())
HALMORA_DEFAULT_HANDLER_V_(OnNcPaint, ())
HALMORA_DEFAULT_HANDLER_(BOOL, OnEraseBkgnd, (CDC*))
HALMORA_DEFAULT_HANDLER_V_(OnSize, (UINT, int, int))
HALMORA_DEFAULT_HANDLER_V_(OnSizing, (UINT, LPRECT))
HALMORA_DEFAULT_HANDLER_V_(OnMove, (int, int))
HALMORA_DEFAULT_HANDLER_V_(OnTimer, (UINT_PTR))
HALMORA_DEFAULT_HANDLER_V_(OnLButtonDown, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnLButtonUp, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnLButtonDblClk, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnRButtonDown, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnRButtonUp, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnRButtonDblClk, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnMButtonDown, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnMButtonUp, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnMButtonDblClk, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnMouseMove, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_(BOOL, OnMouseWheel, (UINT, short, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnMouseHWheel, (UINT, short, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnMouseLeave, ())
HALMORA_DEFAULT_HANDLER_V_(OnMouseHover, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_(int, OnMouseActivate, (CWnd*, UINT, UINT))
HALMORA_DEFAULT_HANDLER_(BOOL, OnSetCursor, (CWnd*, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnKeyDown, (UINT, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnKeyUp, (UINT, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnSysKeyDown, (UINT, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnSysKeyUp, (UINT, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnChar, (UINT, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnSysChar, (UINT, UINT, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnSetFocus, (CWnd*))
HALMORA_DEFAULT_HANDLER_V_(OnKillFocus, (CWnd*))
HALMORA_DEFAULT_HANDLER_V_(OnShowWindow, (BOOL, UINT))
HALMORA_DEFAULT_HANDLER_V_(OnEnable, (BOOL))
HALMORA_DEFAULT_HANDLER_V_(OnActivate, (UINT, CWnd*, BOOL))
HALMORA_DEFAULT_HANDLER_V_(OnActivateApp, (BOOL, DWORD))
HALMORA_DEFAULT_HANDLER_(BOOL, OnNcActivate, (BOOL))
HALMORA_DEFAULT_HANDLER_V_(OnGetMinMaxInfo, (MINMAXINFO*))
HALMORA_DEFAULT_HANDLER_V_(OnMeasureItem, (int, MEASUREITEMSTRUCT*))
HALMORA_DEFAULT_HANDLER_V_(OnInitMenu, (CMenu*))
HALMORA_DEFAULT_HANDLER_V_(OnMenuSelect, (UINT, UINT, HMENU))
HALMORA_DEFAULT_HANDLER_(BOOL, OnDeviceChange, (UINT, DWORD_PTR))
HALMORA_DEFAULT_HANDLER_V_(OnContextMenu, (CWnd*, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnSysCommand, (UINT, LPARAM))
HALMORA_DEFAULT_HANDLER_(LRESULT, OnNcHitTest, (CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnNcLButtonDown, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnNcLButtonDblClk, (UINT, CPoint))
HALMORA_DEFAULT_HANDLER_V_(OnNcCalcSize, (BOOL, NCCALCSIZE_PARAMS*))
HALMORA_DEFAULT_HANDLER_V_(OnCaptureChanged, (CWnd*))
HALMORA_DEFAULT_HANDLER_(UINT, OnGetDlgCode, ())
HALMORA_DEFAULT_HANDLER_V_(OnWindowPosChanging, (WINDOWPOS*))
HALMORA_DEFAULT_HANDLER_V_(OnWindowPosChanged, (WINDOWPOS*))
HALMORA_DEFAULT_HANDLER_V_(OnCancelMode, ())
HALMORA_DEFAULT_HANDLER_V_(OnParentNotify, (UINT, LPARAM))
HALMORA_DEFAULT_HANDLER_V_(OnEnterIdle, (UINT, CWnd*))
HALMORA_DEFAULT_HANDLER_V_(OnSettingChange, (UINT, LPCSTR))
HALMORA_DEFAULT_HANDLER_V_(OnStyleChanged, (int, STYLESTRUCT*))

#undef HALMORA_DEFAULT_HANDLER_
#undef HALMORA_DEFAULT_HANDLER_V_

// Messages about a control go to the control first (reflection), then to the default.
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType == ODT_MENU)
    {
        if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem)))
        {
            menu->DrawItem(lpDrawItemStruct);
            return;
        }
    }
    else if (ReflectLastMsg(lpDrawItemStruct->hwndItem))
        return;
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT result = 0;
    if (pWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar != nullptr && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar != nullptr && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}
