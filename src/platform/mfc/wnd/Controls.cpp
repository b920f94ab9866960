#include "platform/mfc/wnd/Controls.h"

#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/HandleMap.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

namespace halmora::mfc::detail
{
template <class T>
WPARAM W(T v)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<WPARAM>(v);
    else
        return static_cast<WPARAM>(v);
}
template <class T>
LPARAM L(T v)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<LPARAM>(v);
    else
        return static_cast<LPARAM>(v);
}
// A text of the control by index: the length message, then the text message.
CString TextByIndex(const CWnd* wnd, UINT lengthMsg, UINT textMsg, int index)
{
    CString text;
    int length = static_cast<int>(wnd->SendMessage(lengthMsg, W(index)));
    if (length < 0)
        return text;
    int got = static_cast<int>(wnd->SendMessage(textMsg, W(index), L(text.GetBuffer(length))));
    text.ReleaseBuffer(got >= 0 ? got : 0);
    return text;
}
// Reflected owner-draw messages of a list control go to its DrawItem and MeasureItem.
template <class Control>
bool OwnerDrawnChildNotify(Control* control, UINT message, LPARAM lParam)
{
    if (message == WM_DRAWITEM)
        control->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    else if (message == WM_MEASUREITEM)
        control->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    else
        return false;
    return true;
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::L;
using halmora::mfc::detail::OwnerDrawnChildNotify;
using halmora::mfc::detail::TextByIndex;
using halmora::mfc::detail::W;

// ---- CStatic, CButton ---------------------------------------------------------------------------------
HICON CStatic::SetIcon(HICON h) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, W(h))); }
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
HBITMAP CStatic::SetBitmap(HBITMAP h) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, L(h))); }
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }

int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int n) { SendMessage(BM_SETCHECK, W(n)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL b) { SendMessage(BM_SETSTATE, W(b)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT s, BOOL r) { SendMessage(BM_SETSTYLE, W(s), L(r)); }
HBITMAP CButton::SetBitmap(HBITMAP h) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, L(h))); }
HICON CButton::SetIcon(HICON h) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, L(h))); }
// A class that asks for BS_OWNERDRAW overrides this; drawing nothing leaves the button empty.
void CButton::DrawItem(DRAWITEMSTRUCT*) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

CBitmapButton::~CBitmapButton()
{
    for (CBitmap*& b : m_bitmaps)
    {
        delete b;
        b = nullptr;
    }
}

BOOL CBitmapButton::LoadBitmaps(LPCSTR up, LPCSTR down, LPCSTR focus, LPCSTR disabled)
{
    LPCSTR names[4] = {up, down, focus, disabled};
    for (int i = 0; i < 4; ++i)
    {
        delete m_bitmaps[i];
        m_bitmaps[i] = nullptr;
        if (names[i] == nullptr)
            continue;
        m_bitmaps[i] = new CBitmap;
        if (!m_bitmaps[i]->LoadBitmap(names[i]))
            return FALSE;
    }
    return m_bitmaps[0] != nullptr;
}

void CBitmapButton::SizeToContent()
{
    if (m_bitmaps[0] == nullptr)
        return;
    CSize size = m_bitmaps[0]->GetBitmapDimension();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* dis)
{
    CBitmap* bitmap = m_bitmaps[0];
    if ((dis->itemState & ODS_SELECTED) != 0 && m_bitmaps[1] != nullptr)
        bitmap = m_bitmaps[1];
    else if ((dis->itemState & ODS_FOCUS) != 0 && m_bitmaps[2] != nullptr)
        bitmap = m_bitmaps[2];
    else if ((dis->itemState & ODS_DISABLED) != 0 && m_bitmaps[3] != nullptr)
        bitmap = m_bitmaps[3];
    if (bitmap == nullptr)
        return;
    CDC memory;
    memory.CreateCompatibleDC(CDC::FromHandle(dis->hDC));
    HGDIOBJ old = ::SelectObject(memory, bitmap->m_hObject);
    CRect r(dis->rcItem);
    ::BitBlt(dis->hDC, r.left, r.top, r.Width(), r.Height(), memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
}

// ---- CEdit -------------------------------------------------------------------------------------------------
void CEdit::GetSel(int& a, int& b) const
{
    DWORD sel = GetSel();
    a = LOWORD(sel);
    b = HIWORD(sel);
    // Positions past 65535 need the pointer form.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, W(&s), L(&e));
    a = static_cast<int>(s);
    b = static_cast<int>(e);
}

DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::SetSel(int a, int b, BOOL noScroll)
{
    SendMessage(EM_SETSEL, W(a), L(b));
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}
void CEdit::ReplaceSel(LPCSTR s, BOOL u) { SendMessage(EM_REPLACESEL, W(u), L(s)); }
void CEdit::LimitText(int n) { SendMessage(EM_LIMITTEXT, W(n)); }
void CEdit::SetLimitText(UINT n) { SendMessage(EM_SETLIMITTEXT, W(n)); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::GetModify() const { return SendMessage(EM_GETMODIFY) != 0; }
void CEdit::SetModify(BOOL b) { SendMessage(EM_SETMODIFY, W(b)); }
BOOL CEdit::SetReadOnly(BOOL b) { return SendMessage(EM_SETREADONLY, W(b)) != 0; }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }

int CEdit::GetLine(int nIndex, LPSTR buffer, int nMaxLength) const
{
    // The buffer's first word holds its size, as the message expects.
    if (nMaxLength < 2)
        return 0;
    *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(nMaxLength);
    return static_cast<int>(SendMessage(EM_GETLINE, W(nIndex), L(buffer)));
}

int CEdit::LineIndex(int n) const { return static_cast<int>(SendMessage(EM_LINEINDEX, W(n))); }
int CEdit::LineLength(int n) const { return static_cast<int>(SendMessage(EM_LINELENGTH, W(n))); }
int CEdit::LineFromChar(int n) const { return static_cast<int>(SendMessage(EM_LINEFROMCHAR, W(n))); }
void CEdit::LineScroll(int l, int c) { SendMessage(EM_LINESCROLL, W(c), L(l)); }
BOOL CEdit::CanUndo() const { return SendMessage(EM_CANUNDO) != 0; }
BOOL CEdit::Undo() { return SendMessage(EM_UNDO) != 0; }
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, W(static_cast<unsigned char>(ch))); }

// ---- CListBox, CComboBox --------------------------------------------------------------------------------
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int n) { return static_cast<int>(SendMessage(LB_SETCURSEL, W(n))); }
int CListBox::GetSel(int n) const { return static_cast<int>(SendMessage(LB_GETSEL, W(n))); }
int CListBox::SetSel(int n, BOOL b) { return static_cast<int>(SendMessage(LB_SETSEL, W(b), L(n))); }
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetSelItems(int n, LPINT items) const { return static_cast<int>(SendMessage(LB_GETSELITEMS, W(n), L(items))); }
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int n) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, W(n))); }
DWORD_PTR CListBox::GetItemData(int n) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, W(n))); }
int CListBox::SetItemData(int n, DWORD_PTR d) { return static_cast<int>(SendMessage(LB_SETITEMDATA, W(n), L(d))); }
int CListBox::GetText(int n, LPSTR b) const { return static_cast<int>(SendMessage(LB_GETTEXT, W(n), L(b))); }
void CListBox::GetText(int n, CString& s) const { s = TextByIndex(this, LB_GETTEXTLEN, LB_GETTEXT, n); }
int CListBox::GetTextLen(int n) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, W(n))); }
int CListBox::GetItemHeight(int n) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, W(n))); }
int CListBox::SetItemHeight(int n, UINT h) { return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, W(n), L(h))); }
int CListBox::GetItemRect(int n, LPRECT r) const { return static_cast<int>(SendMessage(LB_GETITEMRECT, W(n), L(r))); }
int CListBox::AddString(LPCSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, L(s))); }
int CListBox::DeleteString(UINT n) { return static_cast<int>(SendMessage(LB_DELETESTRING, W(n))); }
int CListBox::InsertString(int n, LPCSTR s) { return static_cast<int>(SendMessage(LB_INSERTSTRING, W(n), L(s))); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::FindString(int n, LPCSTR s) const { return static_cast<int>(SendMessage(LB_FINDSTRING, W(n), L(s))); }
int CListBox::FindStringExact(int n, LPCSTR s) const { return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, W(n), L(s))); }
int CListBox::SelectString(int n, LPCSTR s) { return static_cast<int>(SendMessage(LB_SELECTSTRING, W(n), L(s))); }
void CListBox::SetHorizontalExtent(int c) { SendMessage(LB_SETHORIZONTALEXTENT, W(c)); }
// Owner-drawn list boxes override these; the base leaves the items blank.
void CListBox::DrawItem(DRAWITEMSTRUCT*) {}
void CListBox::MeasureItem(MEASUREITEMSTRUCT*) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return OwnerDrawnChildNotify(this, message, lParam) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int n) { return static_cast<int>(SendMessage(CB_SETCURSEL, W(n))); }
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
BOOL CComboBox::SetEditSel(int a, int b) { return SendMessage(CB_SETEDITSEL, 0, MAKELONG(a, b)) != 0; }
BOOL CComboBox::LimitText(int n) { return SendMessage(CB_LIMITTEXT, W(n)) != 0; }
DWORD_PTR CComboBox::GetItemData(int n) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, W(n))); }
int CComboBox::SetItemData(int n, DWORD_PTR d) { return static_cast<int>(SendMessage(CB_SETITEMDATA, W(n), L(d))); }
int CComboBox::GetLBText(int n, LPSTR b) const { return static_cast<int>(SendMessage(CB_GETLBTEXT, W(n), L(b))); }
void CComboBox::GetLBText(int n, CString& s) const { s = TextByIndex(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, n); }
int CComboBox::GetLBTextLen(int n) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, W(n))); }
int CComboBox::SetItemHeight(int n, UINT h) { return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, W(n), L(h))); }
int CComboBox::GetItemHeight(int n) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, W(n))); }
int CComboBox::GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
int CComboBox::SetDroppedWidth(UINT w) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, W(w))); }
BOOL CComboBox::GetDroppedState() const { return SendMessage(CB_GETDROPPEDSTATE) != 0; }
void CComboBox::ShowDropDown(BOOL b) { SendMessage(CB_SHOWDROPDOWN, W(b)); }
int CComboBox::AddString(LPCSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, L(s))); }
int CComboBox::DeleteString(UINT n) { return static_cast<int>(SendMessage(CB_DELETESTRING, W(n))); }
int CComboBox::InsertString(int n, LPCSTR s) { return static_cast<int>(SendMessage(CB_INSERTSTRING, W(n), L(s))); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::FindString(int n, LPCSTR s) const { return static_cast<int>(SendMessage(CB_FINDSTRING, W(n), L(s))); }
int CComboBox::FindStringExact(int n, LPCSTR s) const { return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, W(n), L(s))); }
int CComboBox::SelectString(int n, LPCSTR s) { return static_cast<int>(SendMessage(CB_SELECTSTRING, W(n), L(s))); }
void CComboBox::DrawItem(DRAWITEMSTRUCT*) {}
void CComboBox::MeasureItem(MEASUREITEMSTRUCT*) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return OwnerDrawnChildNotify(this, message, lParam) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CScrollBar ----------------------------------------------------------------------------------------------
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int n, BOOL r) { return ::SetScrollPos(m_hWnd, SB_CTL, n, r); }
void CScrollBar::GetScrollRange(LPINT a, LPINT b) const { ::GetScrollRange(m_hWnd, SB_CTL, a, b); }
void CScrollBar::SetScrollRange(int a, int b, BOOL r) { ::SetScrollRange(m_hWnd, SB_CTL, a, b, r); }
void CScrollBar::ShowScrollBar(BOOL b) { ::ShowScrollBar(m_hWnd, SB_CTL, b); }

BOOL CScrollBar::SetScrollInfo(SCROLLINFO* si, BOOL r)
{
    si->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, si, r);
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO* si, UINT mask)
{
    si->cbSize = sizeof(SCROLLINFO);
    si->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, si);
}

// ---- CImageList ------------------------------------------------------------------------------------------------
namespace halmora::mfc::detail
{
HandleMap<CImageList, HIMAGELIST>& ImageListMap()
{
    static HandleMap<CImageList, HIMAGELIST> map;
    return map;
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::ImageListMap;

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandle(HIMAGELIST h)
{
    return ImageListMap().FromHandle(
        h, [] { return new CImageList; }, [](CImageList& l, HIMAGELIST x) { l.m_hImageList = x; });
}

void CImageList::DeleteTempMap()
{
    ImageListMap().DeleteTemp([](CImageList& l) { l.m_hImageList = nullptr; });
}

BOOL CImageList::Attach(HIMAGELIST h)
{
    if (h == nullptr || m_hImageList != nullptr)
        return FALSE;
    m_hImageList = h;
    ImageListMap().SetPermanent(h, this);
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    if (h != nullptr)
        ImageListMap().RemovePermanent(h, this);
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::Create(int cx, int cy, UINT f, int n, int g) { return Attach(ImageList_Create(cx, cy, f, n, g)); }

BOOL CImageList::DeleteImageList()
{
    HIMAGELIST h = Detach();
    return h != nullptr && ImageList_Destroy(h);
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    return ImageList_Add(m_hImageList, image != nullptr ? static_cast<HBITMAP>(*image) : nullptr,
                         mask != nullptr ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF m) { return ImageList_AddMasked(m_hImageList, *image, m); }
int CImageList::Add(HICON h) { return ImageList_AddIcon(m_hImageList, h); }
BOOL CImageList::Remove(int n) { return ImageList_Remove(m_hImageList, n); }

BOOL CImageList::Replace(int n, CBitmap* image, CBitmap* mask)
{
    return ImageList_Replace(m_hImageList, n, *image, mask != nullptr ? static_cast<HBITMAP>(*mask) : nullptr);
}

BOOL CImageList::Draw(CDC* dc, int n, POINT pt, UINT s) { return ImageList_Draw(m_hImageList, n, *dc, pt.x, pt.y, s); }
BOOL CImageList::GetImageInfo(int n, IMAGEINFO* i) const { return ImageList_GetImageInfo(m_hImageList, n, i); }
COLORREF CImageList::SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }

// ---- CListCtrl ------------------------------------------------------------------------------------------------
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
BOOL CListCtrl::DeleteAllItems() { return SendMessage(LVM_DELETEALLITEMS) != 0; }
BOOL CListCtrl::DeleteItem(int n) { return SendMessage(LVM_DELETEITEM, W(n)) != 0; }

int CListCtrl::InsertItem(int nItem, LPCSTR text)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(text);
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCSTR text, int nImage)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = nImage;
    return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEMA* p) { return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, L(p))); }

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR text)
{
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(text);
    return SendMessage(LVM_SETITEMTEXTA, W(nItem), L(&item)) != 0;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Grows the buffer until the text fits.
    CString text;
    for (int size = 256;; size *= 2)
    {
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.pszText = text.GetBuffer(size);
        item.cchTextMax = size + 1;
        int got = static_cast<int>(SendMessage(LVM_GETITEMTEXTA, W(nItem), L(&item)));
        text.ReleaseBuffer(got);
        if (got < size)
            return text;
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR d)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(d);
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::GetItem(LVITEMA* p) const { return SendMessage(LVM_GETITEMA, 0, L(p)) != 0; }
BOOL CListCtrl::SetItem(const LVITEMA* p) { return SendMessage(LVM_SETITEMA, 0, L(p)) != 0; }

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item = {};
    item.state = nState;
    item.stateMask = nMask;
    return SendMessage(LVM_SETITEMSTATE, W(nItem), L(&item)) != 0;
}

UINT CListCtrl::GetItemState(int n, UINT m) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, W(n), L(m))); }
int CListCtrl::GetNextItem(int n, int f) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, W(n), L(f))); }
UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }

// A position is the selected item's index plus one (null: none left).
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    return reinterpret_cast<POSITION>(static_cast<intptr_t>(1 + GetNextItem(-1, LVNI_SELECTED)));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(1 + GetNextItem(item, LVNI_SELECTED)));
    return item;
}

int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(heading);
    column.fmt = nFormat;
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, W(nCol), L(&column)));
}

BOOL CListCtrl::DeleteColumn(int n) { return SendMessage(LVM_DELETECOLUMN, W(n)) != 0; }
int CListCtrl::GetColumnWidth(int n) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, W(n))); }
BOOL CListCtrl::SetColumnWidth(int n, int cx) { return SendMessage(LVM_SETCOLUMNWIDTH, W(n), MAKELONG(cx, 0)) != 0; }
BOOL CListCtrl::EnsureVisible(int n, BOOL p) { return SendMessage(LVM_ENSUREVISIBLE, W(n), L(p)) != 0; }

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info = {};
    info.pt = pt;
    int item = static_cast<int>(SendMessage(LVM_HITTEST, 0, L(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}

DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
DWORD CListCtrl::SetExtendedStyle(DWORD s) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, L(s))); }

CImageList* CListCtrl::SetImageList(CImageList* list, int type)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, W(type), L(list != nullptr ? list->m_hImageList : nullptr))));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    CWnd* wnd = CWnd::FromHandle(header);
    return wnd != nullptr && wnd->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)) ? static_cast<CHeaderCtrl*>(wnd)
                                                                       : reinterpret_cast<CHeaderCtrl*>(wnd);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT r, UINT code) const
{
    r->left = static_cast<LONG>(code);
    return SendMessage(LVM_GETITEMRECT, W(nItem), L(r)) != 0;
}

BOOL CListCtrl::SetBkColor(COLORREF c) { return SendMessage(LVM_SETBKCOLOR, 0, L(c)) != 0; }
BOOL CListCtrl::SetTextColor(COLORREF c) { return SendMessage(LVM_SETTEXTCOLOR, 0, L(c)) != 0; }
BOOL CListCtrl::SetTextBkColor(COLORREF c) { return SendMessage(LVM_SETTEXTBKCOLOR, 0, L(c)) != 0; }

// ---- CTreeCtrl ------------------------------------------------------------------------------------------------
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>(text);
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selected, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selected;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTA* p)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, L(p)));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM h) { return SendMessage(TVM_DELETEITEM, 0, L(h)) != 0; }
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT c) const { return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, W(c), L(h))); }
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const { return GetNextItem(h, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const { return GetNextItem(h, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const { return GetNextItem(h, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM h) const { return GetChildItem(h) != nullptr; }
BOOL CTreeCtrl::SelectItem(HTREEITEM h) { return SendMessage(TVM_SELECTITEM, TVGN_CARET, L(h)) != 0; }
BOOL CTreeCtrl::Expand(HTREEITEM h, UINT c) { return SendMessage(TVM_EXPAND, W(c), L(h)) != 0; }

CString CTreeCtrl::GetItemText(HTREEITEM h) const
{
    CString text;
    for (int size = 256;; size *= 2)
    {
        TVITEMA item = {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = h;
        item.pszText = text.GetBuffer(size);
        item.cchTextMax = size + 1;
        BOOL ok = GetItem(&item);
        text.ReleaseBuffer();
        if (!ok)
            return CString();
        if (text.GetLength() < size)
            return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCSTR s)
{
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = h;
    item.pszText = const_cast<LPSTR>(s);
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = h;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR d)
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = h;
    item.lParam = static_cast<LPARAM>(d);
    return SetItem(&item);
}

BOOL CTreeCtrl::GetItem(TVITEMA* p) const { return SendMessage(TVM_GETITEMA, 0, L(p)) != 0; }
BOOL CTreeCtrl::SetItem(TVITEMA* p) { return SendMessage(TVM_SETITEMA, 0, L(p)) != 0; }
UINT CTreeCtrl::GetItemState(HTREEITEM h, UINT m) const { return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, W(h), L(m))); }

BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT s, UINT m)
{
    TVITEMA item = {};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = h;
    item.state = s;
    item.stateMask = m;
    return SetItem(&item);
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) { return SendMessage(TVM_ENSUREVISIBLE, 0, L(h)) != 0; }

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO info = {};
    info.pt = pt;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, L(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM h) { return SendMessage(TVM_SORTCHILDREN, 0, L(h)) != 0; }

CImageList* CTreeCtrl::SetImageList(CImageList* list, int type)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, W(type), L(list != nullptr ? list->m_hImageList : nullptr))));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM h, LPRECT r, BOOL textOnly) const
{
    *reinterpret_cast<HTREEITEM*>(r) = h;
    return SendMessage(TVM_GETITEMRECT, W(textOnly), L(r)) != 0;
}

// ---- CHeaderCtrl, CTabCtrl --------------------------------------------------------------------------------------
int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
int CHeaderCtrl::InsertItem(int n, HDITEMA* p) { return static_cast<int>(SendMessage(HDM_INSERTITEMA, W(n), L(p))); }
BOOL CHeaderCtrl::DeleteItem(int n) { return SendMessage(HDM_DELETEITEM, W(n)) != 0; }
BOOL CHeaderCtrl::GetItem(int n, HDITEMA* p) const { return SendMessage(HDM_GETITEMA, W(n), L(p)) != 0; }
BOOL CHeaderCtrl::SetItem(int n, HDITEMA* p) { return SendMessage(HDM_SETITEMA, W(n), L(p)) != 0; }
BOOL CHeaderCtrl::GetItemRect(int n, LPRECT r) const { return SendMessage(HDM_GETITEMRECT, W(n), L(r)) != 0; }
BOOL CHeaderCtrl::GetOrderArray(LPINT a, int n) const { return SendMessage(HDM_GETORDERARRAY, W(n), L(a)) != 0; }
BOOL CHeaderCtrl::SetOrderArray(int n, LPINT a) { return SendMessage(HDM_SETORDERARRAY, W(n), L(a)) != 0; }

int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }

LONG CTabCtrl::InsertItem(int nItem, LPCSTR text)
{
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(text);
    return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int n, TCITEMA* p) { return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, W(n), L(p))); }
BOOL CTabCtrl::DeleteItem(int n) { return SendMessage(TCM_DELETEITEM, W(n)) != 0; }
BOOL CTabCtrl::DeleteAllItems() { return SendMessage(TCM_DELETEALLITEMS) != 0; }
BOOL CTabCtrl::GetItem(int n, TCITEMA* p) const { return SendMessage(TCM_GETITEMA, W(n), L(p)) != 0; }
BOOL CTabCtrl::SetItem(int n, TCITEMA* p) { return SendMessage(TCM_SETITEMA, W(n), L(p)) != 0; }
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int n) { return static_cast<int>(SendMessage(TCM_SETCURSEL, W(n))); }
BOOL CTabCtrl::GetItemRect(int n, LPRECT r) const { return SendMessage(TCM_GETITEMRECT, W(n), L(r)) != 0; }
void CTabCtrl::AdjustRect(BOOL b, LPRECT r) { SendMessage(TCM_ADJUSTRECT, W(b), L(r)); }

CImageList* CTabCtrl::SetImageList(CImageList* list)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, L(list != nullptr ? list->m_hImageList : nullptr))));
}

// ---- range controls ------------------------------------------------------------------------------------------
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetPos(int n) { SendMessage(TBM_SETPOS, TRUE, L(n)); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }

void CSliderCtrl::GetRange(int& a, int& b) const
{
    a = GetRangeMin();
    b = GetRangeMax();
}

void CSliderCtrl::SetRange(int a, int b, BOOL r)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, L(a));
    SendMessage(TBM_SETRANGEMAX, W(r), L(b));
}

void CSliderCtrl::SetRangeMin(int a, BOOL r) { SendMessage(TBM_SETRANGEMIN, W(r), L(a)); }
void CSliderCtrl::SetRangeMax(int b, BOOL r) { SendMessage(TBM_SETRANGEMAX, W(r), L(b)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
int CSliderCtrl::SetLineSize(int n) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, L(n))); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
int CSliderCtrl::SetPageSize(int n) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, L(n))); }
void CSliderCtrl::SetTicFreq(int n) { SendMessage(TBM_SETTICFREQ, W(n)); }
void CSliderCtrl::ClearTics(BOOL r) { SendMessage(TBM_CLEARTICS, W(r)); }
BOOL CSliderCtrl::SetTic(int n) { return SendMessage(TBM_SETTIC, 0, L(n)) != 0; }

int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::SetPos(int n) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELONG(n, 0))); }
int CSpinButtonCtrl::GetPos32(LPBOOL e) const { return static_cast<int>(SendMessage(UDM_GETPOS32, 0, L(e))); }
int CSpinButtonCtrl::SetPos32(int n) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, L(n))); }

void CSpinButtonCtrl::GetRange(int& a, int& b) const
{
    DWORD r = static_cast<DWORD>(SendMessage(UDM_GETRANGE));
    a = static_cast<SHORT>(HIWORD(r));
    b = static_cast<SHORT>(LOWORD(r));
}

void CSpinButtonCtrl::SetRange(short a, short b) { SendMessage(UDM_SETRANGE, 0, MAKELONG(b, a)); }
void CSpinButtonCtrl::GetRange32(int& a, int& b) const { SendMessage(UDM_GETRANGE32, W(&a), L(&b)); }
void CSpinButtonCtrl::SetRange32(int a, int b) { SendMessage(UDM_SETRANGE32, W(a), L(b)); }
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* b)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, W(b != nullptr ? b->m_hWnd : nullptr))));
}

int CSpinButtonCtrl::SetBase(int n) { return static_cast<int>(SendMessage(UDM_SETBASE, W(n))); }

void CProgressCtrl::SetRange(short a, short b) { SendMessage(PBM_SETRANGE, 0, MAKELONG(a, b)); }
void CProgressCtrl::SetRange32(int a, int b) { SendMessage(PBM_SETRANGE32, W(a), L(b)); }

void CProgressCtrl::GetRange(int& a, int& b) const
{
    a = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
    b = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}

int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::SetPos(int n) { return static_cast<int>(SendMessage(PBM_SETPOS, W(n))); }
int CProgressCtrl::OffsetPos(int n) { return static_cast<int>(SendMessage(PBM_DELTAPOS, W(n))); }
int CProgressCtrl::SetStep(int n) { return static_cast<int>(SendMessage(PBM_SETSTEP, W(n))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
COLORREF CProgressCtrl::SetBarColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, L(c))); }
COLORREF CProgressCtrl::SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, L(c))); }
BOOL CProgressCtrl::SetMarquee(BOOL b, int n) { return SendMessage(PBM_SETMARQUEE, W(b), L(n)) != 0; }

// ---- CToolTipCtrl --------------------------------------------------------------------------------------------------
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    return CreateEx(WS_EX_TOPMOST, "tooltips_class32", nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, nullptr);
}

void CToolTipCtrl::FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    ti = {};
    ti.cbSize = sizeof ti;
    if (nIDTool == 0)
    {
        ti.hwnd = ::GetParent(pWnd->m_hWnd);
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
    }
    else
    {
        ti.hwnd = pWnd->m_hWnd;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR text, LPCRECT rect, UINT_PTR nIDTool)
{
    if (pWnd == nullptr)
        return FALSE;
    TOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (rect != nullptr)
        ti.rect = *rect;
    else if (nIDTool != 0)
        pWnd->GetClientRect(&ti.rect);
    ti.uFlags |= TTF_SUBCLASS;
    ti.lpszText = const_cast<LPSTR>(text);
    return SendMessage(TTM_ADDTOOLA, 0, L(&ti)) != 0;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT rect, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    return AddTool(pWnd, text, rect, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, L(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTA, 0, L(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = str.GetBuffer(1024);
    SendMessage(TTM_GETTEXTA, 1025, L(&ti));
    str.ReleaseBuffer();
}

void CToolTipCtrl::Activate(BOOL b) { SendMessage(TTM_ACTIVATE, W(b)); }
void CToolTipCtrl::RelayEvent(LPMSG m) { SendMessage(TTM_RELAYEVENT, 0, L(m)); }
void CToolTipCtrl::SetDelayTime(UINT n) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, L(n)); }
void CToolTipCtrl::SetDelayTime(DWORD d, int t) { SendMessage(TTM_SETDELAYTIME, W(d), L(t)); }
int CToolTipCtrl::SetMaxTipWidth(int w) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, L(w))); }
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
void CToolTipCtrl::Update() { SendMessage(TTM_UPDATE); }

// ---- CRichEditCtrl, CDateTimeCtrl, CHotKeyCtrl, CStatusBarCtrl -------------------------------------------------
void CRichEditCtrl::GetSel(LONG& a, LONG& b) const
{
    CHARRANGE range = {};
    SendMessage(EM_EXGETSEL, 0, L(&range));
    a = range.cpMin;
    b = range.cpMax;
}

void CRichEditCtrl::SetSel(LONG a, LONG b)
{
    CHARRANGE range = {a, b};
    SendMessage(EM_EXSETSEL, 0, L(&range));
}

void CRichEditCtrl::ReplaceSel(LPCSTR s, BOOL u) { SendMessage(EM_REPLACESEL, W(u), L(s)); }
void CRichEditCtrl::LimitText(LONG n) { SendMessage(EM_EXLIMITTEXT, 0, L(n)); }
LONG CRichEditCtrl::GetTextLength() const { return static_cast<LONG>(SendMessage(WM_GETTEXTLENGTH)); }
BOOL CRichEditCtrl::SetReadOnly(BOOL b) { return SendMessage(EM_SETREADONLY, W(b)) != 0; }
DWORD CRichEditCtrl::GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
DWORD CRichEditCtrl::SetEventMask(DWORD m) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, L(m))); }
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL s, COLORREF c) { return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, W(s), L(c))); }
int CRichEditCtrl::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
BOOL CRichEditCtrl::GetModify() const { return SendMessage(EM_GETMODIFY) != 0; }
void CRichEditCtrl::SetModify(BOOL b) { SendMessage(EM_SETMODIFY, W(b)); }
LONG CRichEditCtrl::StreamIn(int f, EDITSTREAM& es) { return static_cast<LONG>(SendMessage(EM_STREAMIN, W(f), L(&es))); }
LONG CRichEditCtrl::StreamOut(int f, EDITSTREAM& es) { return static_cast<LONG>(SendMessage(EM_STREAMOUT, W(f), L(&es))); }

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* t) const { return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, L(t))); }

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const
{
    SYSTEMTIME st = {};
    DWORD result = GetTime(&st);
    if (result == GDT_VALID)
        timeDest = CTime(st);
    return result;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* t)
{
    return SendMessage(DTM_SETSYSTEMTIME, t != nullptr ? GDT_VALID : GDT_NONE, L(t)) != 0;
}

BOOL CDateTimeCtrl::SetTime(const CTime* t)
{
    SYSTEMTIME st = {};
    if (t == nullptr)
        return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    return t->GetAsSystemTime(st) && SetTime(&st);
}

BOOL CDateTimeCtrl::SetFormat(LPCSTR f) { return SendMessage(DTM_SETFORMATA, 0, L(f)) != 0; }

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* a, const SYSTEMTIME* b)
{
    SYSTEMTIME range[2] = {};
    WPARAM flags = 0;
    if (a != nullptr)
    {
        range[0] = *a;
        flags |= GDTR_MIN;
    }
    if (b != nullptr)
    {
        range[1] = *b;
        flags |= GDTR_MAX;
    }
    return SendMessage(DTM_SETRANGE, flags, L(range)) != 0;
}

void CHotKeyCtrl::SetHotKey(WORD vk, WORD mods) { SendMessage(HKM_SETHOTKEY, MAKEWORD(vk, mods)); }

void CHotKeyCtrl::GetHotKey(WORD& vk, WORD& mods) const
{
    DWORD key = GetHotKey();
    vk = LOBYTE(LOWORD(key));
    mods = HIBYTE(LOWORD(key));
}

DWORD CHotKeyCtrl::GetHotKey() const { return static_cast<DWORD>(SendMessage(HKM_GETHOTKEY)); }
void CHotKeyCtrl::SetRules(WORD a, WORD b) { SendMessage(HKM_SETRULES, W(a), MAKELONG(b, 0)); }

BOOL CStatusBarCtrl::SetParts(int n, int* w) { return SendMessage(SB_SETPARTS, W(n), L(w)) != 0; }
int CStatusBarCtrl::GetParts(int n, int* p) const { return static_cast<int>(SendMessage(SB_GETPARTS, W(n), L(p))); }
BOOL CStatusBarCtrl::SetText(LPCSTR s, int pane, int type) { return SendMessage(SB_SETTEXTA, W(pane | type), L(s)) != 0; }

CString CStatusBarCtrl::GetText(int pane, int* pType) const
{
    CString text;
    DWORD info = static_cast<DWORD>(SendMessage(SB_GETTEXTLENGTHA, W(pane)));
    int length = LOWORD(info);
    DWORD got = static_cast<DWORD>(SendMessage(SB_GETTEXTA, W(pane), L(text.GetBuffer(length))));
    text.ReleaseBuffer(LOWORD(got));
    if (pType != nullptr)
        *pType = HIWORD(got);
    return text;
}

BOOL CStatusBarCtrl::GetRect(int pane, LPRECT r) const { return SendMessage(SB_GETRECT, W(pane), L(r)) != 0; }
void CStatusBarCtrl::SetSimple(BOOL b) { SendMessage(SB_SIMPLE, W(b)); }
void CStatusBarCtrl::SetMinHeight(int n) { SendMessage(SB_SETMINHEIGHT, W(n)); }

BOOL CToolBarCtrl::EnableButton(int id, BOOL b) { return SendMessage(TB_ENABLEBUTTON, W(id), MAKELONG(b, 0)) != 0; }
BOOL CToolBarCtrl::CheckButton(int id, BOOL b) { return SendMessage(TB_CHECKBUTTON, W(id), MAKELONG(b, 0)) != 0; }
BOOL CToolBarCtrl::IsButtonEnabled(int id) const { return SendMessage(TB_ISBUTTONENABLED, W(id)) != 0; }
BOOL CToolBarCtrl::IsButtonChecked(int id) const { return SendMessage(TB_ISBUTTONCHECKED, W(id)) != 0; }
int CToolBarCtrl::GetState(int id) const { return static_cast<int>(SendMessage(TB_GETSTATE, W(id))); }
BOOL CToolBarCtrl::AddButtons(int n, TBBUTTON* b) { return SendMessage(TB_ADDBUTTONSA, W(n), L(b)) != 0; }
BOOL CToolBarCtrl::DeleteButton(int n) { return SendMessage(TB_DELETEBUTTON, W(n)) != 0; }
int CToolBarCtrl::GetButtonCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
BOOL CToolBarCtrl::GetButton(int n, TBBUTTON* b) const { return SendMessage(TB_GETBUTTON, W(n), L(b)) != 0; }
BOOL CToolBarCtrl::SetBitmapSize(CSize s) { return SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(s.cx, s.cy)) != 0; }
BOOL CToolBarCtrl::SetButtonSize(CSize s) { return SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(s.cx, s.cy)) != 0; }

int CToolBarCtrl::AddBitmap(int n, HBITMAP h)
{
    TBADDBITMAP add = {nullptr, reinterpret_cast<UINT_PTR>(h)};
    return static_cast<int>(SendMessage(TB_ADDBITMAP, W(n), L(&add)));
}

void CToolBarCtrl::AutoSize() { SendMessage(TB_AUTOSIZE); }
