#include "platform/mfc/wnd/FormView.h"

#include "platform/mfc/wnd/AfxWin.h"
#include "platform/res/ResourceScript.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

namespace halmora::mfc::detail
{
// The form being made on this thread: the dialog manager's first call binds it.
thread_local CFormView* t_pFormInit = nullptr;
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

INT_PTR FormViewDlgProc(HWND hWnd, UINT, WPARAM, LPARAM)
{
    if (CWnd::FromHandlePermanent(hWnd) == nullptr && t_pFormInit != nullptr)
    {
        CFormView* form = t_pFormInit;
        t_pFormInit = nullptr;
        form->SubclassWindow(hWnd);
    }
    return FALSE;
}

CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName)
{
    if (reinterpret_cast<uintptr_t>(lpszTemplateName) >= 0x10000)
    {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    }
}

CFormView::CFormView(UINT nIDTemplate)
    : m_lpszTemplateName(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(nIDTemplate)))
{
}

CFormView::~CFormView() = default;

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext)
{
    if (m_hWnd != nullptr || pParentWnd == nullptr)
        return FALSE;
    InitCommonControls(); // the scripts' style names come with the control classes
    const halmora::res::DialogTemplate* source =
        halmora::res::ProgramResources().FindDialog(halmora::res::ResourceName::From(m_lpszTemplateName));
    if (source == nullptr)
        return FALSE;
    // The template's own frame goes: the form is a pane of its frame window.
    m_childTemplate = std::make_unique<halmora::res::DialogTemplate>(*source);
    constexpr DWORD kFrameStyles = WS_POPUP | WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_SYSMENU | DS_MODALFRAME |
                                   WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    m_childTemplate->style = (m_childTemplate->style & ~kFrameStyles) | WS_CHILD | DS_CONTROL | (dwStyle & WS_VISIBLE);
    m_childTemplate->exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    t_pFormInit = this;
    HWND h = ::CreateDialogIndirectParamA(nullptr, m_childTemplate.get(), pParentWnd->m_hWnd, &FormViewDlgProc, 0);
    t_pFormInit = nullptr;
    if (h == nullptr || m_hWnd != h)
    {
        if (h != nullptr)
            ::DestroyWindow(h);
        return FALSE;
    }
    // What WM_CREATE does for other views (a dialog is bound after it).
    ::SetWindowLongPtrA(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID));
    if (auto* context = static_cast<CCreateContext*>(pContext); context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    SetScrollSizes(MM_TEXT, CSize(r.right - r.left, r.bottom - r.top));
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    // The dialog keys for the form's own controls.
    return m_hWnd != nullptr && pMsg->hwnd != nullptr && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) &&
           pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && ::IsDialogMessageA(m_hWnd, pMsg);
}
