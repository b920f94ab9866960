#include "platform/mfc/wnd/PropertySheet.h"

#include "platform/mfc/wnd/AfxWin.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_COMMAND(IDOK, &CPropertySheet::OnOKButton)
    ON_COMMAND(IDCANCEL, &CPropertySheet::OnCancelButton)
    ON_COMMAND(ID_APPLY_NOW, &CPropertySheet::OnApplyButton)
    ON_NOTIFY(TCN_SELCHANGING, AFX_IDC_TAB_CONTROL, &CPropertySheet::OnTabChanging)
    ON_NOTIFY(TCN_SELCHANGE, AFX_IDC_TAB_CONTROL, &CPropertySheet::OnTabChanged)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

// ---- CPropertyPage ------------------------------------------------------------------------------------------
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate)
{
    if (nIDCaption != 0)
        m_strCaption.LoadString(nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName)
{
    if (nIDCaption != 0)
        m_strCaption.LoadString(nIDCaption);
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (m_pSheet != nullptr)
        m_pSheet->UpdateApplyButton();
}

BOOL CPropertyPage::OnApply()
{
    CDialog::OnOK(); // saves the values (the page's own OnOK ends nothing)
    return TRUE;
}

// ---- CPropertySheet ------------------------------------------------------------------------------------------
CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nActive(static_cast<int>(iSelectPage))
{
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nActive(static_cast<int>(iSelectPage))
{
    m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::~CPropertySheet()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (pPage == nullptr)
        AfxThrowInvalidArgException();
    pPage->m_pSheet = this;
    m_pages.Add(pPage);
    if (m_hWnd == nullptr)
        return;
    // A page added to an open sheet is made at once.
    pPage->Create(pPage->m_lpszTemplateName, this);
    CString caption = pPage->m_strCaption;
    if (caption.IsEmpty())
        pPage->GetWindowText(caption);
    m_tab.InsertItem(GetPageCount() - 1, caption);
    LayoutSheet();
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    int index = GetPageIndex(pPage);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int nPage)
{
    CPropertyPage* page = GetPage(nPage);
    if (page == nullptr)
        return;
    if (m_hWnd != nullptr)
    {
        m_tab.DeleteItem(nPage);
        page->DestroyWindow();
        if (m_nActive >= GetPageCount() - 1)
            m_nActive = GetPageCount() - 2;
    }
    page->m_pSheet = nullptr;
    m_pages.RemoveAt(nPage);
    if (m_hWnd != nullptr && m_nActive >= 0)
    {
        m_tab.SetCurSel(m_nActive);
        GetPage(m_nActive)->ShowWindow(SW_SHOW);
    }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? static_cast<CPropertyPage*>(m_pages[nPage]) : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_nActive);
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i] == pPage)
            return i;
    return -1;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    CPropertyPage* next = GetPage(nPage);
    if (next == nullptr)
        return FALSE;
    if (m_hWnd == nullptr)
    {
        m_nActive = nPage;
        return TRUE;
    }
    CPropertyPage* current = GetActivePage();
    if (current != nullptr && current != next)
    {
        if (!current->OnKillActive())
            return FALSE;
        current->ShowWindow(SW_HIDE);
    }
    m_nActive = nPage;
    m_tab.SetCurSel(nPage);
    next->OnSetActive();
    next->ShowWindow(SW_SHOW);
    return TRUE;
}

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT)
{
    m_strCaption = lpszText;
    if (m_hWnd != nullptr)
        SetWindowText(lpszText);
}

BOOL CPropertySheet::PressButton(int nButton)
{
    if (nButton != IDOK && nButton != IDCANCEL && nButton != static_cast<int>(ID_APPLY_NOW))
        return FALSE;
    SendMessage(WM_COMMAND, static_cast<WPARAM>(nButton));
    return TRUE;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    if (m_hWnd != nullptr || GetPageCount() == 0)
        return FALSE;
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    if (dwStyle == static_cast<DWORD>(-1))
        dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    LPCSTR cls = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1)));
    if (!CreateEx(dwExStyle | WS_EX_CONTROLPARENT, cls, m_strCaption, dwStyle & ~WS_VISIBLE, 0, 0, 100, 100,
                  m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr, nullptr))
        return FALSE;
    CFont* font = CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    CRect none;
    m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, none, this, AFX_IDC_TAB_CONTROL);
    m_ok.Create("OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, none, this, IDOK);
    m_cancel.Create("Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, none, this, IDCANCEL);
    m_apply.Create("&Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, none, this, ID_APPLY_NOW);
    for (CWnd* w : {static_cast<CWnd*>(&m_tab), static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_cancel),
                    static_cast<CWnd*>(&m_apply)})
        w->SetFont(font, FALSE);
    for (int i = 0; i < GetPageCount(); ++i)
    {
        CPropertyPage* page = GetPage(i);
        if (!page->Create(page->m_lpszTemplateName, this))
        {
            DestroyWindow();
            return FALSE;
        }
        // A page is a child of the sheet whatever its template says.
        page->ModifyStyle(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, WS_CHILD | WS_TABSTOP);
        ::SetParent(page->m_hWnd, m_hWnd);
        CString caption = page->m_strCaption;
        if (caption.IsEmpty())
            page->GetWindowText(caption);
        m_tab.InsertItem(i, caption);
    }
    LayoutSheet();
    int first = m_nActive >= 0 && m_nActive < GetPageCount() ? m_nActive : 0;
    m_nActive = -1;
    SetActivePage(first);
    CenterWindow(m_pParentWnd);
    if ((dwStyle & WS_VISIBLE) != 0)
        ShowWindow(SW_SHOW);
    return TRUE;
}

void CPropertySheet::LayoutSheet()
{
    // The largest page sets the tab's display area; the buttons go below it on the right.
    CSize largest(100, 50);
    for (int i = 0; i < GetPageCount(); ++i)
    {
        CRect r;
        GetPage(i)->GetWindowRect(&r);
        largest.cx = std::max<LONG>(largest.cx, r.Width());
        largest.cy = std::max<LONG>(largest.cy, r.Height());
    }
    CRect display(0, 0, largest.cx, largest.cy);
    m_tab.AdjustRect(TRUE, &display);
    const int margin = 7, buttonW = 75, buttonH = 23;
    CRect tabRect(margin, margin, margin + display.Width(), margin + display.Height());
    m_tab.MoveWindow(&tabRect);
    m_pageRect = CRect(0, 0, tabRect.Width(), tabRect.Height());
    m_tab.AdjustRect(FALSE, &m_pageRect);
    m_pageRect.OffsetRect(tabRect.left, tabRect.top);
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->SetWindowPos(&m_tab, m_pageRect.left, m_pageRect.top, m_pageRect.Width(), m_pageRect.Height(),
                                 SWP_NOACTIVATE);
    const int y = tabRect.bottom + margin;
    int x = tabRect.right - buttonW;
    for (CButton* b : {&m_apply, &m_cancel, &m_ok})
    {
        b->MoveWindow(x, y, buttonW, buttonH);
        x -= buttonW + 6;
    }
    CRect client(0, 0, tabRect.right + margin, y + buttonH + margin);
    CalcWindowRect(&client);
    SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CPropertySheet::DoModal()
{
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetTopLevelParent()->m_hWnd : ::GetActiveWindow();
    const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    m_bModalLoop = TRUE;
    m_nModalResult = -1;
    if (!Create(m_pParentWnd, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0))
    {
        m_bModalLoop = FALSE;
        return -1;
    }
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    ShowWindow(SW_SHOWNORMAL);
    RunModalLoop();
    if (ownerWasEnabled && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (owner != nullptr && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->DestroyWindow();
    DestroyWindow();
    return m_nModalResult;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Escape are the sheet's; the rest of the keyboard interface is the page's.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
    {
        PressButton(pMsg->wParam == VK_RETURN ? IDOK : IDCANCEL);
        return TRUE;
    }
    CPropertyPage* page = GetActivePage();
    return page != nullptr && page->m_hWnd != nullptr && ::IsDialogMessageA(page->m_hWnd, pMsg);
}

BOOL CPropertySheet::ApplyChanged()
{
    CPropertyPage* active = GetActivePage();
    if (active != nullptr && !active->OnKillActive())
        return FALSE;
    for (int i = 0; i < GetPageCount(); ++i)
    {
        CPropertyPage* page = GetPage(i);
        if (!page->IsModified())
            continue;
        if (!page->OnApply())
        {
            SetActivePage(i);
            return FALSE;
        }
        page->m_bModified = FALSE;
    }
    UpdateApplyButton();
    return TRUE;
}

void CPropertySheet::UpdateApplyButton()
{
    if (m_apply.m_hWnd == nullptr)
        return;
    BOOL any = FALSE;
    for (int i = 0; i < GetPageCount(); ++i)
        any = any || GetPage(i)->IsModified();
    m_apply.EnableWindow(any);
}

void CPropertySheet::OnOKButton()
{
    if (!ApplyChanged())
        return;
    if (m_bModalLoop)
        EndModalLoop(IDOK);
    else
        ShowWindow(SW_HIDE);
}

void CPropertySheet::OnCancelButton()
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (!GetPage(i)->OnQueryCancel())
            return;
    for (int i = 0; i < GetPageCount(); ++i)
    {
        GetPage(i)->OnReset();
        GetPage(i)->m_bModified = FALSE;
    }
    if (m_bModalLoop)
        EndModalLoop(IDCANCEL);
    else
        ShowWindow(SW_HIDE);
}

void CPropertySheet::OnApplyButton()
{
    ApplyChanged();
}

void CPropertySheet::OnClose()
{
    OnCancelButton();
}

void CPropertySheet::OnTabChanging(NMHDR*, LRESULT* pResult)
{
    CPropertyPage* current = GetActivePage();
    *pResult = current != nullptr && !current->OnKillActive(); // non-zero keeps the tab
}

void CPropertySheet::OnTabChanged(NMHDR*, LRESULT* pResult)
{
    int next = m_tab.GetCurSel();
    CPropertyPage* current = GetActivePage();
    if (current != nullptr)
        current->ShowWindow(SW_HIDE);
    m_nActive = next;
    if (CPropertyPage* page = GetActivePage())
    {
        page->OnSetActive();
        page->ShowWindow(SW_SHOW);
    }
    *pResult = 0;
}
