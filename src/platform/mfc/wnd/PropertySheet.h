// Property sheets: a window with a tab per page and OK, Cancel and Apply buttons; each page is
// a child dialog made from its template when the sheet opens (the sheet fits the largest). Leaving a page validates it
// (OnKillActive: UpdateData(TRUE)); a page that refuses keeps the focus. OK and Apply call
// OnApply on the pages marked changed (SetModified) only, then clear their marks; Apply is
// enabled while some page is changed. Modal sheets run the same loop as CDialog.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/wnd/Controls.h"
#include "platform/mfc/wnd/Dialog.h"

class CPropertySheet;

constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);

    // The page's changed mark; the sheet enables Apply while any page carries one.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    CPropertySheet* GetSheet() const { return m_pSheet; }

    virtual BOOL OnSetActive() { return TRUE; }
    // FALSE keeps the page (its values did not validate).
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    // The page's values take effect; default: OnOK. TRUE: applied.
    virtual BOOL OnApply();
    virtual void OnReset() { OnCancel(); }
    // A page's OK and Cancel do not end anything: the sheet does.
    void OnOK() override {}
    void OnCancel() override {}
    virtual BOOL OnQueryCancel() { return TRUE; }

    CString m_strCaption;

protected:
    BOOL m_bModified = FALSE;
    CPropertySheet* m_pSheet = nullptr;
    friend class CPropertySheet;
};

class CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet() = default;
    explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    CPropertyPage* GetPage(int nPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_nActive; }
    int GetPageIndex(CPropertyPage* pPage) const;
    // FALSE when the current page refuses to be left.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
    CTabCtrl* GetTabControl() { return &m_tab; }
    // Presses IDOK, IDCANCEL or ID_APPLY_NOW as the user would.
    BOOL PressButton(int nButton);

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    // Modeless.
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;

protected:
    using CWnd::Create;
    // Applies the changed pages; FALSE when one refused (it becomes the active page).
    BOOL ApplyChanged();
    void UpdateApplyButton();
    void OnOKButton();
    void OnCancelButton();
    void OnApplyButton();
    void OnTabChanging(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTabChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClose();
    void LayoutSheet();
    CPtrArray m_pages;
    CTabCtrl m_tab;
    CButton m_ok, m_cancel, m_apply;
    int m_nActive = 0;
    CRect m_pageRect;
    friend class CPropertyPage;
    DECLARE_MESSAGE_MAP()
};
