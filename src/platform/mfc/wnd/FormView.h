// A view made of a dialog template's controls: the template becomes a child dialog of the
// frame (no caption or border of its own), the controls' notifications reach the view's
// message map and then the document, the dialog keys (Tab, arrows, mnemonics) work, and the
// form scrolls when its frame is smaller than the template. Thread: the user-interface thread.
#pragma once

#include "platform/mfc/wnd/DocView.h"

#include <memory>

namespace halmora::res
{
struct DialogTemplate;
}

class CFormView : public CScrollView
{
    DECLARE_DYNAMIC(CFormView)
public:
    ~CFormView() override;
    // The form's window from the template; FALSE when the template is unknown.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;
    // Data exchange into the controls, then the scroll view's update.
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LPCSTR GetTemplateName() const { return m_lpszTemplateName; }

protected:
    explicit CFormView(LPCSTR lpszTemplateName);
    explicit CFormView(UINT nIDTemplate);
    void OnDraw(CDC* pDC) override { (void)pDC; } // the controls draw themselves

    LPCSTR m_lpszTemplateName;
    CString m_strTemplateName; // keeps a named template's text alive
    std::unique_ptr<halmora::res::DialogTemplate> m_childTemplate;
    friend INT_PTR FormViewDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// The dialog procedure of forms: binds the form's window to its object at the first call.
INT_PTR FormViewDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
