// Dialogs of the class library: CDialog over the dialog manager's templates, modal (its own
// loop, so PreTranslateMessage and the testing scripts see every message) or modeless, with
// data exchange (DoDataExchange, DDX_/DDV_ routines) and the OK/Cancel rules: OnOK saves and
// validates the controls and ends only when that succeeded; OnCancel ends without saving.
// Thread: the user-interface thread.
#pragma once

#include "platform/controls/Dialogs.h"
#include "platform/mfc/wnd/Wnd.h"

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: FALSE when the template is unknown or a control could not be made.
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // Modal: IDOK, IDCANCEL or what EndDialog gave; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    BOOL InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    // Default: UpdateData(FALSE); TRUE gives the first control the focus.
    virtual BOOL OnInitDialog();
    // Default: UpdateData(TRUE), and EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSetFont(CFont* pFont) { (void)pFont; }

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    using CWnd::Create;
    // The owner a modal dialog disables: the parent's top-level window, else the active one.
    HWND PreModal();
    LPCDLGTEMPLATEA m_lpDialogTemplate = nullptr;
    CString m_strTemplateName; // keeps a named template's text alive
    friend INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The dialog of the newer class library: a CDialog with a background colour of its own.
class CDialogEx : public CDialog
{
    DECLARE_DYNAMIC(CDialogEx)
public:
    using CDialog::CDialog;
    void SetBackgroundColor(COLORREF color, BOOL bRepaint = TRUE);

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    BOOL OnEraseBkgnd(CDC* pDC);
    COLORREF m_background = CLR_INVALID;
    HBRUSH m_brush = nullptr;
    DECLARE_MESSAGE_MAP()
};

// The procedure the class library gives the dialog manager for its dialogs.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The class library's message box, owned by the active window (testing scripts answer it).
int AfxMessageBox(LPCSTR lpszText, UINT nType = 0, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = 0, UINT nIDHelp = (UINT)-1);
