#include "platform/mfc/wnd/Dialog.h"

#include "platform/controls/MessageBox.h"
#include "platform/controls/ModalHook.h"
#include "platform/mfc/wnd/AfxWin.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace halmora::mfc::detail
{
// The dialog object being made on this thread: the dialog manager's first call for a new
// dialog (WM_SETFONT, before the controls exist) binds the window to it.
thread_local CDialog* t_pDialogInit = nullptr;
// WM_ENTERIDLE's and WM_KICKIDLE's code for a dialog's loop.
constexpr WPARAM kIdleInDialogBox = 0;

LPCSTR TemplateNameOf(UINT nIDTemplate)
{
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(nIDTemplate));
}

class DialogInitScope
{
public:
    explicit DialogInitScope(CDialog* dialog) : saved_(t_pDialogInit) { t_pDialogInit = dialog; }
    ~DialogInitScope() { t_pDialogInit = saved_; }

private:
    CDialog* saved_;
};
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr)
    {
        CDialog* dialog = t_pDialogInit;
        t_pDialogInit = nullptr;
        if (dialog == nullptr || !dialog->SubclassWindow(hWnd))
            return FALSE;
        wnd = dialog;
    }
    // WM_INITDIALOG comes here through the dialog's DefWindowProc (the dialog manager calls
    // its dialog procedure), after the map had its chance.
    if (message == WM_INITDIALOG && wnd->IsKindOf(RUNTIME_CLASS(CDialog)))
        return static_cast<CDialog*>(wnd)->OnInitDialog();
    return FALSE;
}

// ---- CDialog ------------------------------------------------------------------------------------------------
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd)
{
    // A name is copied (the caller's text may not outlive the object); an id stays a pointer.
    if (reinterpret_cast<uintptr_t>(lpszTemplateName) >= 0x10000)
    {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    }
    else
        m_lpszTemplateName = lpszTemplateName;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(TemplateNameOf(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDHelp = nIDTemplate;
    return Create(TemplateNameOf(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    if (m_hWnd != nullptr)
        return FALSE;
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    DialogInitScope scope(this);
    HWND h = ::CreateDialogParamA(nullptr, lpszTemplateName, m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr,
                                  &AfxDlgProc, 0);
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    if (m_hWnd != nullptr || lpDialogTemplate == nullptr)
        return FALSE;
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    DialogInitScope scope(this);
    HWND h = ::CreateDialogIndirectParamA(nullptr, lpDialogTemplate,
                                          m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr, &AfxDlgProc, 0);
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

HWND CDialog::PreModal()
{
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    while (owner != nullptr && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    return owner;
}

INT_PTR CDialog::DoModal()
{
    HWND owner = PreModal();
    const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    // Set before the dialog exists: OnInitDialog may end it at once.
    m_bModalLoop = TRUE;
    m_nModalResult = -1;
    CWnd* parent = m_pParentWnd;
    if (parent == nullptr && owner != nullptr)
        parent = CWnd::FromHandle(owner);
    BOOL created = m_lpDialogTemplate != nullptr ? CreateIndirect(m_lpDialogTemplate, parent)
                                                 : Create(m_lpszTemplateName, parent);
    if (!created)
    {
        m_bModalLoop = FALSE;
        return -1;
    }
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    if (ContinueModal())
    {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        RunModalLoop();
    }
    if (ownerWasEnabled && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (owner != nullptr && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    DestroyWindow();
    return m_nModalResult;
}

int CWnd::RunModalLoop(DWORD)
{
    HWND self = m_hWnd;
    MSG msg;
    // Ended by the dialog manager's EndDialog (which hides the window) or hidden: a cancel.
    auto goesOn = [&] {
        if (ContinueModal() && ::IsWindow(self) && !::IsWindowVisible(self))
            EndModalLoop(IDCANCEL);
        return ContinueModal() && ::IsWindow(self);
    };
    while (goesOn())
    {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            ::SendMessageA(self, WM_KICKIDLE, kIdleInDialogBox, 0);
            halmora::controls::NotifyModalIdle(self);
            if (!goesOn())
                break;
        }
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0)
        {
            EndModalLoop(-1);
            PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop ends too
            break;
        }
        if (got < 0)
            break;
        if (!WalkPreTranslateTree(self, &msg))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    m_bModalLoop = FALSE;
    return m_nModalResult;
}

void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_bModalLoop)
    {
        m_bModalLoop = FALSE;
        PostMessage(WM_NULL); // the loop may wait in GetMessage
    }
}

void CDialog::EndDialog(int nResult)
{
    if (m_bModalLoop)
        EndModalLoop(nResult);
    else
        m_nModalResult = nResult;
    ::EndDialog(m_hWnd, nResult); // hides it at once, as the original does
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return; // a value was refused: the dialog stays, its message was shown
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // The dialog's keyboard interface (Tab, arrows, Enter, Escape, mnemonics).
    return m_hWnd != nullptr && ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const { const_cast<CDialog*>(this)->SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { const_cast<CDialog*>(this)->SendMessage(WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl != nullptr)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

// ---- CDialogEx ------------------------------------------------------------------------------------------------
void CDialogEx::SetBackgroundColor(COLORREF color, BOOL bRepaint)
{
    if (m_brush != nullptr)
        ::DeleteObject(m_brush);
    m_background = color;
    m_brush = ::CreateSolidBrush(color);
    if (bRepaint && m_hWnd != nullptr)
        Invalidate();
}

HBRUSH CDialogEx::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (m_brush != nullptr && (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN))
    {
        pDC->SetBkColor(m_background);
        return m_brush;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CDialogEx::OnEraseBkgnd(CDC* pDC)
{
    if (m_brush == nullptr)
        return CDialog::OnEraseBkgnd(pDC);
    CRect r;
    GetClientRect(&r);
    pDC->FillRect(&r, CBrush::FromHandle(m_brush));
    return TRUE;
}

// ---- message boxes --------------------------------------------------------------------------------------------
int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    HWND owner = ::GetActiveWindow();
    return ::MessageBoxA(owner, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    if (!text.LoadString(nIDPrompt))
        text.Format("(string %u)", nIDPrompt); // the original shows an empty box
    return AfxMessageBox(text, nType, nIDHelp);
}
