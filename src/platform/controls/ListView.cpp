// The list view control. Rows and texts are drawn through the drawing layer (custom drawing
// gets the same DC); check boxes and the header's captions come from Qt's style.
#include "platform/controls/ListView.h"

#include "platform/base/CrtString.h"
#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinScroll.h"

#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace halmora::controls::detail
{
namespace listview_impl
{
struct Column
{
    int fmt = LVCFMT_LEFT;
    int width = 0;
    std::string text;
    int subItem = 0;
    int image = -1;
};

struct Cell
{
    std::string text;
    bool callback = false;
    int image = -1;
};

struct Row
{
    std::vector<Cell> cells; // [0] the item itself
    UINT state = 0;
    LPARAM param = 0;
    int indent = 0;
};

struct ListViewState final : ControlState
{
    std::vector<Column> columns;
    std::vector<Row> rows;
    int virtualCount = 0;           // LVS_OWNERDATA
    std::vector<UINT> virtualState; // LVS_OWNERDATA: selection and focus bits per item
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    HWND header = nullptr;
    DWORD exStyle = 0;
    UINT callbackMask = 0;
    COLORREF back = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    COLORREF textBack = CLR_DEFAULT;
    int top = 0;
    int scrollX = 0;
    int mark = -1; // the selection mark: where shift-selection starts
    int hot = -1;
    int ownerRowHeight = 0;
    bool redraw = true;
    // A press waiting for its release (NM_CLICK) or a drag (LVN_BEGINDRAG).
    bool pressed = false;
    bool rightPressed = false;
    int pressItem = -1;
    int pressSubItem = -1;
    POINT pressPoint{};
    bool leaveTracked = false;
    bool syncingHeader = false; // the header's notifications of our own changes stay here
    DWORD lastSearch = 0;
    std::string search;
};

ListViewState* S(HWND hwnd) { return StateOf<ListViewState>(hwnd); }

DWORD ViewOf(HWND hwnd) { return StyleOf(hwnd) & LVS_TYPEMASK; }
bool IsReport(HWND hwnd) { return ViewOf(hwnd) == LVS_REPORT; }
bool Virtual(HWND hwnd) { return (StyleOf(hwnd) & LVS_OWNERDATA) != 0; }

int Count(HWND hwnd, const ListViewState* s)
{
    return Virtual(hwnd) ? s->virtualCount : static_cast<int>(s->rows.size());
}
bool Valid(HWND hwnd, const ListViewState* s, int i) { return i >= 0 && i < Count(hwnd, s); }

UINT StateBits(HWND hwnd, const ListViewState* s, int i)
{
    if (!Valid(hwnd, s, i))
        return 0;
    return Virtual(hwnd) ? s->virtualState[static_cast<size_t>(i)] : s->rows[static_cast<size_t>(i)].state;
}

void SetStateBits(HWND hwnd, ListViewState* s, int i, UINT state)
{
    if (Virtual(hwnd))
        s->virtualState[static_cast<size_t>(i)] = state;
    else
        s->rows[static_cast<size_t>(i)].state = state;
}

LPARAM ParamOf(HWND hwnd, const ListViewState* s, int i)
{
    return Virtual(hwnd) || !Valid(hwnd, s, i) ? 0 : s->rows[static_cast<size_t>(i)].param;
}

// LVN_GETDISPINFO for what the parent keeps.
void AskParent(HWND hwnd, ListViewState* s, int i, int sub, UINT mask, std::string* text, int* image, UINT* state)
{
    char buffer[520] = {};
    NMLVDISPINFOA info{};
    info.item.mask = mask;
    info.item.iItem = i;
    info.item.iSubItem = sub;
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    info.item.stateMask = s->callbackMask;
    info.item.lParam = ParamOf(hwnd, s, i);
    NotifyParent(hwnd, LVN_GETDISPINFOA, &info.hdr);
    if (text && (mask & LVIF_TEXT))
        *text = info.item.pszText && !IsCallbackText(info.item.pszText) ? std::string(info.item.pszText) : std::string();
    if (image && (mask & LVIF_IMAGE))
        *image = info.item.iImage;
    if (state && (mask & LVIF_STATE))
        *state = info.item.state & s->callbackMask;
}

std::string TextOf(HWND hwnd, ListViewState* s, int i, int sub)
{
    if (!Valid(hwnd, s, i))
        return {};
    std::string text;
    if (Virtual(hwnd))
    {
        AskParent(hwnd, s, i, sub, LVIF_TEXT, &text, nullptr, nullptr);
        return text;
    }
    const Row& row = s->rows[static_cast<size_t>(i)];
    if (sub < 0 || sub >= static_cast<int>(row.cells.size()))
        return {};
    const Cell& cell = row.cells[static_cast<size_t>(sub)];
    if (!cell.callback)
        return cell.text;
    AskParent(hwnd, s, i, sub, LVIF_TEXT, &text, nullptr, nullptr);
    return text;
}

int ImageOf(HWND hwnd, ListViewState* s, int i, int sub)
{
    int image = -1;
    if (Virtual(hwnd))
    {
        if (sub == 0 || (s->exStyle & LVS_EX_SUBITEMIMAGES))
            AskParent(hwnd, s, i, sub, LVIF_IMAGE, nullptr, &image, nullptr);
        return image;
    }
    const Row& row = s->rows[static_cast<size_t>(i)];
    if (sub < 0 || sub >= static_cast<int>(row.cells.size()))
        return -1;
    image = row.cells[static_cast<size_t>(sub)].image;
    if (image == I_IMAGECALLBACK)
        AskParent(hwnd, s, i, sub, LVIF_IMAGE, nullptr, &image, nullptr);
    return image;
}

Cell& CellOf(ListViewState* s, int i, int sub)
{
    Row& row = s->rows[static_cast<size_t>(i)];
    if (static_cast<int>(row.cells.size()) <= sub)
        row.cells.resize(static_cast<size_t>(sub) + 1);
    return row.cells[static_cast<size_t>(sub)];
}

// ---- geometry ---------------------------------------------------------------------------------
int HeaderHeight(HWND, const ListViewState* s)
{
    if (!s->header || !IsWindowVisible(s->header))
        return 0;
    RECT r;
    GetWindowRect(s->header, &r);
    return r.bottom - r.top;
}

int RowHeight(HWND hwnd, ListViewState* s)
{
    if (s->ownerRowHeight > 0)
        return s->ownerRowHeight;
    int h = FontHeightOf(hwnd) + Scaled(3);
    int cx = 0, cy = 0;
    HIMAGELIST small = ViewOf(hwnd) == LVS_ICON ? s->images[LVSIL_NORMAL] : s->images[LVSIL_SMALL];
    if (small && ImageList_GetIconSize(small, &cx, &cy))
        h = std::max(h, cy + 1);
    if (s->images[LVSIL_STATE] && ImageList_GetIconSize(s->images[LVSIL_STATE], &cx, &cy))
        h = std::max(h, cy + 1);
    if (s->exStyle & LVS_EX_CHECKBOXES)
        h = std::max(h, Scaled(16));
    return h;
}

std::vector<int> ColumnOrder(const ListViewState* s)
{
    std::vector<int> order(s->columns.size());
    std::iota(order.begin(), order.end(), 0);
    if (s->header && !order.empty())
        SendMessageA(s->header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

int TotalWidth(HWND hwnd, const ListViewState* s)
{
    if (!IsReport(hwnd))
    {
        RECT c;
        GetClientRect(hwnd, &c);
        return c.right;
    }
    int w = 0;
    for (const Column& c : s->columns)
        w += c.width;
    return w;
}

// The horizontal extent of a column in client coordinates.
void ColumnSpan(HWND hwnd, const ListViewState* s, int column, int* left, int* right)
{
    if (!IsReport(hwnd))
    {
        RECT c;
        GetClientRect(hwnd, &c);
        *left = 0;
        *right = c.right;
        return;
    }
    int x = -s->scrollX;
    for (int c : ColumnOrder(s))
    {
        const int w = s->columns[static_cast<size_t>(c)].width;
        if (c == column)
        {
            *left = x;
            *right = x + w;
            return;
        }
        x += w;
    }
    *left = *right = x;
}

int CountPerPage(HWND hwnd, ListViewState* s)
{
    RECT c;
    GetClientRect(hwnd, &c);
    return std::max(1, static_cast<int>((c.bottom - HeaderHeight(hwnd, s)) / std::max(1, RowHeight(hwnd, s))));
}

RECT RowRect(HWND hwnd, ListViewState* s, int i)
{
    const int h = RowHeight(hwnd, s);
    const int y = HeaderHeight(hwnd, s) + (i - s->top) * h;
    RECT c;
    GetClientRect(hwnd, &c);
    const int right = IsReport(hwnd) ? TotalWidth(hwnd, s) - s->scrollX : c.right;
    return RECT{-s->scrollX, y, right, y + h};
}

int StateImageWidth(HWND hwnd, const ListViewState* s)
{
    (void)hwnd;
    int cx = 0, cy = 0;
    if (s->images[LVSIL_STATE] && ImageList_GetIconSize(s->images[LVSIL_STATE], &cx, &cy))
        return cx;
    return (s->exStyle & LVS_EX_CHECKBOXES) ? Scaled(16) : 0;
}

int SmallImageWidth(HWND hwnd, const ListViewState* s)
{
    HIMAGELIST list = ViewOf(hwnd) == LVS_ICON ? s->images[LVSIL_NORMAL] : s->images[LVSIL_SMALL];
    int cx = 0, cy = 0;
    return list && ImageList_GetIconSize(list, &cx, &cy) ? cx : 0;
}

// The parts of an item in column 0: state image, icon, label.
struct ItemParts
{
    RECT bounds, state, icon, label;
};

ItemParts PartsOf(HWND hwnd, ListViewState* s, int i)
{
    ItemParts p{};
    p.bounds = RowRect(hwnd, s, i);
    int left = 0, right = 0;
    ColumnSpan(hwnd, s, 0, &left, &right);
    int x = left + Scaled(2);
    if (!Virtual(hwnd) && Valid(hwnd, s, i))
    {
        int cx = SmallImageWidth(hwnd, s);
        x += s->rows[static_cast<size_t>(i)].indent * std::max(cx, Scaled(16));
    }
    const int sw = StateImageWidth(hwnd, s);
    p.state = RECT{x, p.bounds.top, x + sw, p.bounds.bottom};
    x += sw;
    const int iw = SmallImageWidth(hwnd, s);
    p.icon = RECT{x, p.bounds.top, x + iw, p.bounds.bottom};
    x += iw;
    p.label = RECT{x, p.bounds.top, std::max(x, right), p.bounds.bottom};
    if (!IsReport(hwnd))
        p.label.right = std::min<LONG>(p.label.right, x + TextWidthOf(hwnd, TextOf(hwnd, s, i, 0)) + Scaled(6));
    return p;
}

void UpdateScrollBars(HWND hwnd, ListViewState* s)
{
    if (!s->redraw || (StyleOf(hwnd) & LVS_NOSCROLL))
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(hwnd, s) - 1),
                 static_cast<UINT>(CountPerPage(hwnd, s)), s->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
    if (IsReport(hwnd))
    {
        SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, TotalWidth(hwnd, s) - 1),
                     static_cast<UINT>(std::max<LONG>(1, c.right)), s->scrollX, 0};
        SetScrollInfo(hwnd, SB_HORZ, &h, TRUE);
    }
}

void LayoutHeader(HWND hwnd, ListViewState* s)
{
    if (!s->header)
        return;
    const bool show = IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER);
    if (!show)
    {
        ShowWindow(s->header, SW_HIDE);
        return;
    }
    RECT c;
    GetClientRect(hwnd, &c);
    RECT area{-s->scrollX, 0, std::max<LONG>(c.right, TotalWidth(hwnd, s) - s->scrollX + c.right), c.bottom};
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    SendMessageA(s->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    SetWindowPos(s->header, nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void Relayout(HWND hwnd, ListViewState* s)
{
    LayoutHeader(hwnd, s);
    UpdateScrollBars(hwnd, s);
    if (s->redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void Redraw(HWND hwnd, ListViewState* s)
{
    if (s->redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void SetTop(HWND hwnd, ListViewState* s, int top)
{
    top = std::clamp(top, 0, std::max(0, Count(hwnd, s) - CountPerPage(hwnd, s)));
    if (top == s->top)
        return;
    s->top = top;
    UpdateScrollBars(hwnd, s);
    Redraw(hwnd, s);
}

void SetScrollX(HWND hwnd, ListViewState* s, int x)
{
    RECT c;
    GetClientRect(hwnd, &c);
    x = std::clamp(x, 0, std::max(0, static_cast<int>(TotalWidth(hwnd, s) - c.right)));
    if (x == s->scrollX)
        return;
    s->scrollX = x;
    Relayout(hwnd, s);
}

void EnsureVisible(HWND hwnd, ListViewState* s, int i)
{
    if (!Valid(hwnd, s, i))
        return;
    if (i < s->top)
        SetTop(hwnd, s, i);
    else if (i >= s->top + CountPerPage(hwnd, s))
        SetTop(hwnd, s, i - CountPerPage(hwnd, s) + 1);
}

// ---- state changes -------------------------------------------------------------------------
LRESULT NotifyItem(HWND hwnd, ListViewState* s, UINT code, int i, UINT changed, UINT oldState, UINT newState)
{
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uChanged = changed;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.lParam = ParamOf(hwnd, s, i);
    return NotifyParent(hwnd, code, &nm.hdr);
}

bool ChangeState(HWND hwnd, ListViewState* s, int i, UINT state, UINT mask);

// Changes one item's state bits with LVN_ITEMCHANGING/LVN_ITEMCHANGED; a new focus or a single
// selection first takes the bit away from the other items.
bool ChangeState(HWND hwnd, ListViewState* s, int i, UINT state, UINT mask)
{
    if (!Valid(hwnd, s, i))
        return false;
    const UINT old = StateBits(hwnd, s, i);
    const UINT now = (old & ~mask) | (state & mask);
    if (now == old)
        return true;
    // Others lose the focus, and in a single-selection list the selection, first (one change each).
    const bool takesFocus = (now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED);
    const bool takesSingle = (now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL);
    if (takesFocus || takesSingle)
        for (int j = 0; j < Count(hwnd, s); ++j)
        {
            const UINT drop = StateBits(hwnd, s, j) & ((takesFocus ? LVIS_FOCUSED : 0u) | (takesSingle ? LVIS_SELECTED : 0u));
            if (j != i && drop)
                ChangeState(hwnd, s, j, 0, drop);
        }
    if (NotifyItem(hwnd, s, LVN_ITEMCHANGING, i, LVIF_STATE, old, now))
        return false;
    // The item may have changed meanwhile (a handler above): apply the change to what it is now.
    if (!Valid(hwnd, s, i))
        return false;
    const UINT current = StateBits(hwnd, s, i);
    SetStateBits(hwnd, s, i, (current & ~mask) | (state & mask));
    Redraw(hwnd, s);
    NotifyItem(hwnd, s, LVN_ITEMCHANGED, i, LVIF_STATE, old, StateBits(hwnd, s, i));
    return true;
}

int Focused(HWND hwnd, const ListViewState* s)
{
    for (int i = 0; i < Count(hwnd, s); ++i)
        if (StateBits(hwnd, s, i) & LVIS_FOCUSED)
            return i;
    return -1;
}

// Clears the selection of the other items; with `focusToo` an item losing its selection loses
// the focus in the same change.
void DeselectAllBut(HWND hwnd, ListViewState* s, int keep, bool focusToo = false)
{
    for (int i = 0; i < Count(hwnd, s); ++i)
        if (i != keep && (StateBits(hwnd, s, i) & LVIS_SELECTED))
            ChangeState(hwnd, s, i, 0, LVIS_SELECTED | (focusToo ? LVIS_FOCUSED : 0u));
}

// A selection by the user: plain (only this), control (toggle) or shift (range from the mark).
void UserSelect(HWND hwnd, ListViewState* s, int i, bool shift, bool control)
{
    const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
    if (!Valid(hwnd, s, i))
        return;
    if (shift && !single)
    {
        const int from = s->mark >= 0 ? s->mark : i;
        const int a = std::min(from, i), b = std::max(from, i);
        for (int j = 0; j < Count(hwnd, s); ++j)
            if ((j < a || j > b) && !control && (StateBits(hwnd, s, j) & LVIS_SELECTED))
                ChangeState(hwnd, s, j, 0, LVIS_SELECTED);
        for (int j = a; j <= b; ++j)
            ChangeState(hwnd, s, j, LVIS_SELECTED, LVIS_SELECTED);
        ChangeState(hwnd, s, i, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    else if (control && !single)
    {
        const bool on = (StateBits(hwnd, s, i) & LVIS_SELECTED) != 0;
        ChangeState(hwnd, s, i, (on ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s->mark = i;
    }
    else
    {
        DeselectAllBut(hwnd, s, i, true);
        ChangeState(hwnd, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s->mark = i;
    }
    EnsureVisible(hwnd, s, i);
}

void ToggleCheck(HWND hwnd, ListViewState* s, int i)
{
    const UINT image = (StateBits(hwnd, s, i) & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(hwnd, s, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// ---- hit testing ---------------------------------------------------------------------------
int HitTest(HWND hwnd, ListViewState* s, POINT pt, UINT* flags, int* subItem)
{
    RECT c;
    GetClientRect(hwnd, &c);
    *flags = 0;
    if (subItem)
        *subItem = -1;
    if (pt.y < HeaderHeight(hwnd, s) || pt.y < 0)
    {
        *flags = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return -1;
    }
    if (pt.y >= c.bottom)
        *flags |= LVHT_BELOW;
    if (pt.x < 0)
        *flags |= LVHT_TOLEFT;
    if (pt.x >= c.right)
        *flags |= LVHT_TORIGHT;
    if (*flags)
        return -1;
    const int h = std::max(1, RowHeight(hwnd, s));
    const int i = s->top + (pt.y - HeaderHeight(hwnd, s)) / h;
    if (!Valid(hwnd, s, i))
    {
        *flags = LVHT_NOWHERE;
        return -1;
    }
    if (subItem && IsReport(hwnd))
        for (size_t col = 0; col < s->columns.size(); ++col)
        {
            int left = 0, right = 0;
            ColumnSpan(hwnd, s, static_cast<int>(col), &left, &right);
            if (pt.x >= left && pt.x < right)
                *subItem = static_cast<int>(col);
        }
    const ItemParts p = PartsOf(hwnd, s, i);
    if (pt.x >= p.state.left && pt.x < p.state.right)
        *flags = LVHT_ONITEMSTATEICON;
    else if (pt.x >= p.icon.left && pt.x < p.icon.right)
        *flags = LVHT_ONITEMICON;
    else if ((pt.x >= p.label.left && pt.x < p.label.right) ||
             ((s->exStyle & LVS_EX_FULLROWSELECT) && pt.x >= p.bounds.left && pt.x < p.bounds.right))
        *flags = LVHT_ONITEMLABEL;
    else
    {
        *flags = LVHT_NOWHERE;
        return IsReport(hwnd) && pt.x < p.bounds.right ? i : -1;
    }
    return i;
}

// ---- painting ------------------------------------------------------------------------------
COLORREF Background(const ListViewState* s)
{
    return s->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->back;
}

void DrawCheck(HWND hwnd, ControlPaint& paint, const RECT& box, bool checked)
{
    QStyleOptionButton opt;
    const int side = Scaled(13);
    RECT r{box.left + (box.right - box.left - side) / 2, box.top + (box.bottom - box.top - side) / 2, 0, 0};
    r.right = r.left + side;
    r.bottom = r.top + side;
    FillOption(opt, hwnd, paint.LogicalRect(r));
    opt.state &= ~QStyle::State_HasFocus;
    opt.state |= checked ? QStyle::State_On : QStyle::State_Off;
    Style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &paint.Painter(), nullptr);
}

void DrawCellText(HDC dc, HWND hwnd, const std::string& text, RECT r, int fmt, COLORREF color, bool ownFont)
{
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    const int justify = fmt & LVCFMT_JUSTIFYMASK;
    format |= justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    InflateRect(&r, -Scaled(3), 0);
    if (ownFont)
    {
        DrawControlText(dc, hwnd, text, r, format, color);
        return;
    }
    // CDRF_NEWFONT: the font the parent selected stays.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, color);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

void PaintRow(HWND hwnd, ListViewState* s, ControlPaint& paint, int i, LRESULT pre)
{
    const UINT state = StateBits(hwnd, s, i);
    const bool focusedWindow = GetFocus() == hwnd;
    const bool selected = (state & LVIS_SELECTED) && (focusedWindow || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
    const ItemParts parts = PartsOf(hwnd, s, i);
    HDC dc = paint.Dc();

    if (StyleOf(hwnd) & LVS_OWNERDRAWFIXED && IsReport(hwnd))
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                        ((state & LVIS_FOCUSED) && focusedWindow ? ODS_FOCUS : 0u) |
                        (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = parts.bounds;
        dis.itemData = static_cast<ULONG_PTR>(ParamOf(hwnd, s, i));
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }

    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = parts.bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
    cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0u) |
                         ((state & LVIS_FOCUSED) && focusedWindow ? CDIS_FOCUS : 0u) | (s->hot == i ? CDIS_HOT : 0u);
    cd.nmcd.lItemlParam = ParamOf(hwnd, s, i);
    cd.clrText = s->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s->text;
    cd.clrTextBk = s->textBack == CLR_DEFAULT ? Background(s) : s->textBack;
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (pre & CDRF_NOTIFYITEMDRAW)
    {
        HGDIOBJ font = SelectObject(dc, FontOf(hwnd));
        itemAnswer = SendCustomDraw(hwnd, &cd.nmcd, CDDS_ITEMPREPAINT);
        if (!(itemAnswer & CDRF_NEWFONT))
            SelectObject(dc, font);
        if (itemAnswer & CDRF_SKIPDEFAULT)
            return;
    }
    const bool ownFont = !(itemAnswer & CDRF_NEWFONT);
    const bool fullRow = (s->exStyle & LVS_EX_FULLROWSELECT) && IsReport(hwnd);
    const COLORREF highlight = GetSysColor(focusedWindow ? COLOR_HIGHLIGHT : COLOR_3DFACE);
    const COLORREF highlightText = GetSysColor(focusedWindow ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const std::vector<int> order = IsReport(hwnd) ? ColumnOrder(s) : std::vector<int>{0};
    for (int col : order)
    {
        int left = 0, right = 0;
        ColumnSpan(hwnd, s, col, &left, &right);
        RECT cell{left, parts.bounds.top, right, parts.bounds.bottom};
        if (col == 0)
            cell.left = parts.label.left;
        COLORREF fore = cd.clrText, back = cd.clrTextBk;
        LRESULT subAnswer = CDRF_DODEFAULT;
        if ((itemAnswer & CDRF_NOTIFYSUBITEMDRAW) && IsReport(hwnd))
        {
            cd.iSubItem = col;
            subAnswer = SendCustomDraw(hwnd, &cd.nmcd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
            fore = cd.clrText;
            back = cd.clrTextBk;
            if (subAnswer & CDRF_SKIPDEFAULT)
                continue;
        }
        const bool highlighted = selected && (col == 0 || fullRow);
        if (highlighted)
        {
            fore = highlightText;
            back = highlight;
        }
        if (col == 0 && !IsReport(hwnd))
            cell.right = parts.label.right;
        if (back != Background(s) || highlighted)
        {
            HBRUSH brush = CreateSolidBrush(back);
            FillRect(dc, &cell, brush);
            DeleteObject(brush);
        }
        if (col == 0)
        {
            const UINT stateImage = (state & LVIS_STATEIMAGEMASK) >> 12;
            if (stateImage > 0)
            {
                if (s->images[LVSIL_STATE])
                    ImageList_Draw(s->images[LVSIL_STATE], static_cast<int>(stateImage) - 1, dc, parts.state.left,
                                   parts.state.top, ILD_TRANSPARENT);
                else if (s->exStyle & LVS_EX_CHECKBOXES)
                {
                    DrawCheck(hwnd, paint, parts.state, stateImage == 2);
                    dc = paint.Dc();
                }
            }
        }
        HIMAGELIST list = ViewOf(hwnd) == LVS_ICON ? s->images[LVSIL_NORMAL] : s->images[LVSIL_SMALL];
        const int image = (col == 0 || (s->exStyle & LVS_EX_SUBITEMIMAGES)) && list ? ImageOf(hwnd, s, i, col) : -1;
        RECT textRect = cell;
        if (image >= 0)
        {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(list, &cx, &cy);
            const int x = col == 0 ? parts.icon.left : cell.left + Scaled(2);
            UINT style = ILD_TRANSPARENT | ((state & LVIS_OVERLAYMASK));
            if (state & LVIS_CUT)
                style |= ILD_BLEND50;
            if (highlighted && col == 0)
                style |= ILD_SELECTED;
            ImageList_Draw(list, image, dc, x, cell.top + (cell.bottom - cell.top - cy) / 2, style);
            if (col != 0)
                textRect.left += cx + Scaled(2);
        }
        const int fmt = col < static_cast<int>(s->columns.size()) ? s->columns[static_cast<size_t>(col)].fmt : LVCFMT_LEFT;
        // The first column is always left-aligned.
        DrawCellText(dc, hwnd, TextOf(hwnd, s, i, col), textRect, col == 0 ? LVCFMT_LEFT : fmt,
                     IsWindowEnabled(hwnd) ? fore : GetSysColor(COLOR_GRAYTEXT), ownFont);
        if (subAnswer & CDRF_NOTIFYPOSTPAINT)
            SendCustomDraw(hwnd, &cd.nmcd, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
    }
    if ((s->exStyle & LVS_EX_GRIDLINES) && IsReport(hwnd))
    {
        HBRUSH grid = GetSysColorBrush(COLOR_3DLIGHT);
        RECT line{parts.bounds.left, parts.bounds.bottom - 1, parts.bounds.right, parts.bounds.bottom};
        FillRect(dc, &line, grid);
        for (int col : order)
        {
            int left = 0, right = 0;
            ColumnSpan(hwnd, s, col, &left, &right);
            RECT v{right - 1, parts.bounds.top, right, parts.bounds.bottom};
            FillRect(dc, &v, grid);
        }
    }
    if ((state & LVIS_FOCUSED) && focusedWindow)
    {
        RECT f = fullRow ? parts.bounds : parts.label;
        DrawFocusRect(dc, &f);
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
        SendCustomDraw(hwnd, &cd.nmcd, CDDS_ITEMPOSTPAINT);
}

void Paint(HWND hwnd, ListViewState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    HDC dc = paint.Dc();
    RECT client = paint.Client();
    HBRUSH back = CreateSolidBrush(Background(s));
    FillRect(dc, &client, back);
    DeleteObject(back);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    const LRESULT pre = SendCustomDraw(hwnd, &cd.nmcd, CDDS_PREPAINT);
    if (pre & CDRF_SKIPDEFAULT)
        return;
    const int last = std::min(Count(hwnd, s), s->top + CountPerPage(hwnd, s) + 1);
    for (int i = s->top; i < last; ++i)
        PaintRow(hwnd, s, paint, i, pre);
    if (pre & CDRF_NOTIFYPOSTPAINT)
    {
        cd.nmcd.hdc = paint.Dc();
        SendCustomDraw(hwnd, &cd.nmcd, CDDS_POSTPAINT);
    }
}

// ---- items by message ------------------------------------------------------------------------
void ApplyItem(HWND hwnd, ListViewState* s, int i, const LVITEMA& in)
{
    Cell& cell = CellOf(s, i, std::max(0, in.iSubItem));
    if (in.mask & LVIF_TEXT)
    {
        cell.callback = IsCallbackText(in.pszText);
        cell.text = cell.callback || !in.pszText ? std::string() : std::string(in.pszText);
    }
    if (in.mask & LVIF_IMAGE)
        cell.image = in.iImage;
    if (in.iSubItem == 0)
    {
        Row& row = s->rows[static_cast<size_t>(i)];
        if (in.mask & LVIF_PARAM)
            row.param = in.lParam;
        if (in.mask & LVIF_INDENT)
            row.indent = in.iIndent;
    }
    (void)hwnd;
}

int InsertItem(HWND hwnd, ListViewState* s, const LVITEMA* in)
{
    if (!in || in->iSubItem != 0 || Virtual(hwnd))
        return -1;
    int index = std::clamp(in->iItem, 0, Count(hwnd, s));
    const DWORD style = StyleOf(hwnd);
    if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && (in->mask & LVIF_TEXT) && in->pszText &&
        !IsCallbackText(in->pszText))
    {
        const bool descending = (style & LVS_SORTDESCENDING) != 0;
        index = 0;
        while (index < Count(hwnd, s))
        {
            const int order = _stricmp(in->pszText, TextOf(hwnd, s, index, 0).c_str());
            if (descending ? order > 0 : order < 0)
                break;
            ++index;
        }
    }
    Row row;
    row.cells.resize(1);
    if (s->exStyle & LVS_EX_CHECKBOXES)
        row.state = INDEXTOSTATEIMAGEMASK(1);
    s->rows.insert(s->rows.begin() + index, std::move(row));
    LVITEMA copy = *in;
    ApplyItem(hwnd, s, index, copy);
    if (in->mask & LVIF_STATE)
        s->rows[static_cast<size_t>(index)].state =
            (s->rows[static_cast<size_t>(index)].state & ~in->stateMask) | (in->state & in->stateMask);
    if (s->mark >= index)
        ++s->mark;
    if (s->top > index)
        ++s->top;
    UpdateScrollBars(hwnd, s);
    Redraw(hwnd, s);
    NotifyItem(hwnd, s, LVN_INSERTITEM, index, 0, 0, 0);
    return index;
}

bool DeleteItem(HWND hwnd, ListViewState* s, int i)
{
    if (!Valid(hwnd, s, i))
        return false;
    if (Virtual(hwnd))
    {
        NotifyItem(hwnd, s, LVN_DELETEITEM, i, 0, 0, 0);
        --s->virtualCount;
        s->virtualState.erase(s->virtualState.begin() + i);
    }
    else
    {
        NotifyItem(hwnd, s, LVN_DELETEITEM, i, 0, 0, 0);
        if (i >= static_cast<int>(s->rows.size()))
            return false;
        s->rows.erase(s->rows.begin() + i);
    }
    if (s->mark == i)
        s->mark = -1;
    else if (s->mark > i)
        --s->mark;
    s->top = std::clamp(s->top, 0, std::max(0, Count(hwnd, s) - CountPerPage(hwnd, s)));
    UpdateScrollBars(hwnd, s);
    Redraw(hwnd, s);
    return true;
}

void DeleteAll(HWND hwnd, ListViewState* s)
{
    if (Count(hwnd, s) == 0)
        return;
    // One LVN_DELETEALLITEMS; unless the parent answers non-zero, one LVN_DELETEITEM per item.
    const bool quiet = NotifyItem(hwnd, s, LVN_DELETEALLITEMS, -1, 0, 0, 0) != 0;
    if (!quiet)
        for (int i = 0; i < Count(hwnd, s); ++i)
            NotifyItem(hwnd, s, LVN_DELETEITEM, i, 0, 0, 0);
    s->rows.clear();
    s->virtualCount = 0;
    s->virtualState.clear();
    s->top = 0;
    s->mark = -1;
    s->hot = -1;
    UpdateScrollBars(hwnd, s);
    Redraw(hwnd, s);
}

bool GetItem(HWND hwnd, ListViewState* s, LVITEMA* out)
{
    if (!out || !Valid(hwnd, s, out->iItem))
        return false;
    const int i = out->iItem;
    if (out->mask & LVIF_TEXT)
    {
        const bool callback = !Virtual(hwnd) && out->iSubItem < static_cast<int>(s->rows[static_cast<size_t>(i)].cells.size()) &&
                              s->rows[static_cast<size_t>(i)].cells[static_cast<size_t>(std::max(0, out->iSubItem))].callback;
        if (!callback || out->pszText != LPSTR_TEXTCALLBACKA)
            CopyOut(TextOf(hwnd, s, i, out->iSubItem), out->pszText, out->cchTextMax);
    }
    if (out->mask & LVIF_IMAGE)
        out->iImage = ImageOf(hwnd, s, i, out->iSubItem);
    if (out->mask & LVIF_PARAM)
        out->lParam = ParamOf(hwnd, s, i);
    if (out->mask & LVIF_STATE)
        out->state = StateBits(hwnd, s, i) & out->stateMask;
    if (out->mask & LVIF_INDENT)
        out->iIndent = Virtual(hwnd) ? 0 : s->rows[static_cast<size_t>(i)].indent;
    return true;
}

bool SetItem(HWND hwnd, ListViewState* s, const LVITEMA* in)
{
    if (!in || !Valid(hwnd, s, in->iItem) || in->iSubItem < 0)
        return false;
    const int i = in->iItem;
    if (in->iSubItem > 0 && IsReport(hwnd) && in->iSubItem >= static_cast<int>(s->columns.size()) && !s->columns.empty())
        return false;
    const UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed && !Virtual(hwnd))
    {
        if (in->iSubItem == 0 && NotifyItem(hwnd, s, LVN_ITEMCHANGING, i, changed, 0, 0))
            return false;
        ApplyItem(hwnd, s, i, *in);
        Redraw(hwnd, s);
        if (in->iSubItem == 0)
            NotifyItem(hwnd, s, LVN_ITEMCHANGED, i, changed, 0, 0);
    }
    if ((in->mask & LVIF_STATE) && in->iSubItem == 0)
        return ChangeState(hwnd, s, i, in->state, in->stateMask);
    return true;
}

int FindItem(HWND hwnd, ListViewState* s, int start, const LVFINDINFOA* find)
{
    if (!find)
        return -1;
    const int count = Count(hwnd, s);
    if (Virtual(hwnd))
    {
        NMLVFINDITEMA nm{};
        nm.iStart = start + 1;
        nm.lvfi = *find;
        return static_cast<int>(NotifyParent(hwnd, LVN_ODFINDITEMA, &nm.hdr));
    }
    const int first = start + 1;
    const int steps = (find->flags & LVFI_WRAP) ? count : count - first;
    for (int n = 0; n < steps; ++n)
    {
        const int i = (first + n) % std::max(1, count);
        if (find->flags & LVFI_PARAM)
        {
            if (ParamOf(hwnd, s, i) == find->lParam)
                return i;
            continue;
        }
        if (find->flags & (LVFI_STRING | LVFI_PARTIAL))
        {
            if (!find->psz)
                return -1;
            const std::string text = TextOf(hwnd, s, i, 0);
            const bool match = (find->flags & LVFI_PARTIAL)
                                   ? _strnicmp(text.c_str(), find->psz, std::strlen(find->psz)) == 0
                                   : _stricmp(text.c_str(), find->psz) == 0;
            if (match)
                return i;
        }
    }
    return -1;
}

int NextItem(HWND hwnd, ListViewState* s, int start, UINT flags)
{
    const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) {
        const UINT st = StateBits(hwnd, s, i);
        return ((want & LVNI_FOCUSED) == 0 || (st & LVIS_FOCUSED)) && ((want & LVNI_SELECTED) == 0 || (st & LVIS_SELECTED)) &&
               ((want & LVNI_CUT) == 0 || (st & LVIS_CUT)) && ((want & LVNI_DROPHILITED) == 0 || (st & LVIS_DROPHILITED));
    };
    if (flags & (LVNI_ABOVE | LVNI_TOLEFT))
    {
        for (int i = start - 1; i >= 0; --i)
            if (matches(i))
                return i;
        return -1;
    }
    for (int i = start + 1; i < Count(hwnd, s); ++i)
        if (matches(i))
            return i;
    return -1;
}

void SortItems(HWND hwnd, ListViewState* s, PFNLVCOMPARE compare, LPARAM param, bool byIndex)
{
    if (!compare || Virtual(hwnd))
        return;
    std::vector<size_t> order(s->rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const LPARAM first = byIndex ? static_cast<LPARAM>(a) : s->rows[a].param;
        const LPARAM second = byIndex ? static_cast<LPARAM>(b) : s->rows[b].param;
        return compare(first, second, param) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(s->rows.size());
    int mark = -1;
    for (size_t n = 0; n < order.size(); ++n)
    {
        if (static_cast<int>(order[n]) == s->mark)
            mark = static_cast<int>(n);
        sorted.push_back(std::move(s->rows[order[n]]));
    }
    s->rows = std::move(sorted);
    s->mark = mark;
    Redraw(hwnd, s);
}

// ---- columns ---------------------------------------------------------------------------------
void SyncHeaderItem(ListViewState* s, int col, UINT mask, int order)
{
    const Column& c = s->columns[static_cast<size_t>(col)];
    HDITEMA hd{};
    hd.mask = HDI_FORMAT | HDI_WIDTH | ((mask & LVCF_TEXT) ? HDI_TEXT : 0u) | ((mask & LVCF_ORDER) ? HDI_ORDER : 0u) |
              ((mask & LVCF_IMAGE) ? HDI_IMAGE : 0u);
    hd.cxy = c.width;
    hd.pszText = const_cast<LPSTR>(c.text.c_str());
    hd.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING | ((c.fmt & LVCFMT_IMAGE) ? HDF_IMAGE : 0) |
             ((c.fmt & LVCFMT_BITMAP_ON_RIGHT) ? HDF_BITMAP_ON_RIGHT : 0);
    hd.iImage = c.image;
    hd.iOrder = order;
    s->syncingHeader = true;
    SendMessageA(s->header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hd));
    s->syncingHeader = false;
}

void ApplyColumn(Column& c, const LVCOLUMNA& in)
{
    if (in.mask & LVCF_FMT)
        c.fmt = in.fmt;
    if (in.mask & LVCF_WIDTH)
        c.width = std::max(0, in.cx);
    if ((in.mask & LVCF_TEXT) && in.pszText)
        c.text = in.pszText;
    if (in.mask & LVCF_SUBITEM)
        c.subItem = in.iSubItem;
    if (in.mask & LVCF_IMAGE)
        c.image = in.iImage;
}

int InsertColumn(HWND hwnd, ListViewState* s, int index, const LVCOLUMNA* in)
{
    if (!in || !s->header)
        return -1;
    index = std::clamp(index, 0, static_cast<int>(s->columns.size()));
    Column c;
    c.subItem = index;
    ApplyColumn(c, *in);
    s->columns.insert(s->columns.begin() + index, c);
    // Cells of later columns move one place right, as their columns do.
    if (!Virtual(hwnd) && index > 0)
        for (Row& row : s->rows)
            if (static_cast<int>(row.cells.size()) > index)
                row.cells.insert(row.cells.begin() + index, Cell{});
    HDITEMA hd{};
    hd.mask = HDI_WIDTH | HDI_FORMAT;
    hd.cxy = c.width;
    SendMessageA(s->header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
    SyncHeaderItem(s, index, in->mask | LVCF_TEXT, in->iOrder);
    Relayout(hwnd, s);
    return index;
}

int AutoWidth(HWND hwnd, ListViewState* s, int col, bool useHeader)
{
    int w = 0;
    for (int i = 0; i < Count(hwnd, s); ++i)
        w = std::max(w, TextWidthOf(hwnd, TextOf(hwnd, s, i, col)));
    w += Scaled(12);
    if (col == 0)
    {
        const ItemParts p = Count(hwnd, s) ? PartsOf(hwnd, s, 0) : ItemParts{};
        int left = 0, right = 0;
        ColumnSpan(hwnd, s, 0, &left, &right);
        w += Count(hwnd, s) ? p.label.left - left : 0;
    }
    if (useHeader)
    {
        w = std::max(w, TextWidthOf(s->header, s->columns[static_cast<size_t>(col)].text) + Scaled(16));
        if (col == static_cast<int>(s->columns.size()) - 1)
        {
            // The last column fills what is left of the client area.
            RECT c;
            GetClientRect(hwnd, &c);
            int others = 0;
            for (size_t k = 0; k + 1 < s->columns.size(); ++k)
                others += s->columns[k].width;
            w = std::max(w, static_cast<int>(c.right - others));
        }
    }
    return w;
}

bool SetColumnWidth(HWND hwnd, ListViewState* s, int col, int width)
{
    if (!IsReport(hwnd))
    {
        if (col != 0 || s->columns.empty())
            return col == 0;
    }
    if (col < 0 || col >= static_cast<int>(s->columns.size()))
        return false;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(hwnd, s, col, width == LVSCW_AUTOSIZE_USEHEADER);
    s->columns[static_cast<size_t>(col)].width = std::max(0, width);
    HDITEMA hd{};
    hd.mask = HDI_WIDTH;
    hd.cxy = s->columns[static_cast<size_t>(col)].width;
    s->syncingHeader = true;
    SendMessageA(s->header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hd));
    s->syncingHeader = false;
    Relayout(hwnd, s);
    return true;
}

// A notification of the header: columns follow it; the parent hears of it as well.
LRESULT HeaderNotify(HWND hwnd, ListViewState* s, NMHDR* nm)
{
    if (nm->code == NM_CUSTOMDRAW)
        return CDRF_DODEFAULT;
    auto* h = reinterpret_cast<NMHEADERA*>(nm);
    if (s->syncingHeader)
        return 0;
    const LRESULT answer = SendMessageA(GetParent(hwnd), WM_NOTIFY, static_cast<WPARAM>(nm->idFrom), reinterpret_cast<LPARAM>(nm));
    switch (nm->code)
    {
    case HDN_ITEMCHANGEDA:
        if (h->pitem && (h->pitem->mask & HDI_WIDTH) && h->iItem >= 0 && h->iItem < static_cast<int>(s->columns.size()))
        {
            s->columns[static_cast<size_t>(h->iItem)].width = h->pitem->cxy;
            UpdateScrollBars(hwnd, s);
            Redraw(hwnd, s);
        }
        break;
    case HDN_ITEMCLICKA:
    {
        NMLISTVIEW lv{};
        lv.iItem = -1;
        lv.iSubItem = h->iItem;
        NotifyParent(hwnd, LVN_COLUMNCLICK, &lv.hdr);
        break;
    }
    case HDN_ENDDRAG: Redraw(hwnd, s); break; // painted after the header has moved the column
    default: break;
    }
    return answer;
}

// ---- input -------------------------------------------------------------------------------------
UINT KeyFlags()
{
    return ((GetKeyState(VK_SHIFT) & 0x8000) ? LVKF_SHIFT : 0u) | ((GetKeyState(VK_CONTROL) & 0x8000) ? LVKF_CONTROL : 0u) |
           ((GetKeyState(VK_MENU) & 0x8000) ? LVKF_ALT : 0u);
}

LRESULT NotifyActivate(HWND hwnd, ListViewState* s, UINT code, int item, int sub, POINT pt)
{
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    nm.lParam = ParamOf(hwnd, s, item);
    nm.uKeyFlags = KeyFlags();
    return NotifyParent(hwnd, code, &nm.hdr);
}

void ButtonDown(HWND hwnd, ListViewState* s, POINT pt, bool right)
{
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    UINT flags = 0;
    int sub = -1;
    const int item = HitTest(hwnd, s, pt, &flags, &sub);
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // In the report view the whole row counts (its sub-items included).
    if (item >= 0)
    {
        if (!right && (flags & LVHT_ONITEMSTATEICON) && (s->exStyle & LVS_EX_CHECKBOXES))
        {
            ToggleCheck(hwnd, s, item);
            ChangeState(hwnd, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
        }
        else if (right)
        {
            if (!(StateBits(hwnd, s, item) & LVIS_SELECTED))
                UserSelect(hwnd, s, item, false, false);
            else
                ChangeState(hwnd, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
        }
        else
            UserSelect(hwnd, s, item, shift, control);
    }
    else if (!control && !shift)
        DeselectAllBut(hwnd, s, -1);
    s->pressed = !right;
    s->rightPressed = right;
    s->pressItem = item;
    s->pressSubItem = sub;
    s->pressPoint = pt;
    SetCapture(hwnd);
}

void ButtonUp(HWND hwnd, ListViewState* s, POINT pt, bool right)
{
    const bool wasPressed = right ? s->rightPressed : s->pressed;
    s->pressed = s->rightPressed = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!wasPressed)
        return;
    const LRESULT handled = NotifyActivate(hwnd, s, right ? NM_RCLICK : NM_CLICK, s->pressItem, s->pressSubItem, pt);
    if (!right && s->pressItem >= 0 && (s->exStyle & LVS_EX_ONECLICKACTIVATE))
        NotifyActivate(hwnd, s, LVN_ITEMACTIVATE, s->pressItem, s->pressSubItem, pt);
    if (right && !handled && IsWindow(hwnd))
    {
        // Unless the parent took the right click, the context menu follows at the cursor.
        POINT screen = pt;
        ClientToScreen(hwnd, &screen);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
    }
}

void DoubleClick(HWND hwnd, ListViewState* s, POINT pt, bool right)
{
    UINT flags = 0;
    int sub = -1;
    const int item = HitTest(hwnd, s, pt, &flags, &sub);
    if (!right && item >= 0 && (flags & LVHT_ONITEMSTATEICON) && (s->exStyle & LVS_EX_CHECKBOXES))
        ToggleCheck(hwnd, s, item);
    NotifyActivate(hwnd, s, right ? NM_RDBLCLK : NM_DBLCLK, item, sub, pt);
    if (!right && item >= 0 && !(s->exStyle & LVS_EX_ONECLICKACTIVATE))
        NotifyActivate(hwnd, s, LVN_ITEMACTIVATE, item, sub, pt);
}

void MouseMove(HWND hwnd, ListViewState* s, POINT pt)
{
    if ((s->pressed || s->rightPressed) && s->pressItem >= 0 &&
        (std::abs(pt.x - s->pressPoint.x) > GetSystemMetrics(SM_CXDRAG) ||
         std::abs(pt.y - s->pressPoint.y) > GetSystemMetrics(SM_CYDRAG)))
    {
        // A drag instead of a click.
        const bool right = s->rightPressed;
        s->pressed = s->rightPressed = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        NMLISTVIEW nm{};
        nm.iItem = s->pressItem;
        nm.ptAction = s->pressPoint;
        nm.lParam = ParamOf(hwnd, s, s->pressItem);
        NotifyParent(hwnd, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &nm.hdr);
        return;
    }
    if (s->exStyle & LVS_EX_TRACKSELECT)
    {
        UINT flags = 0;
        const int item = HitTest(hwnd, s, pt, &flags, nullptr);
        const int hot = (flags & LVHT_ONITEM) ? item : -1;
        if (hot != s->hot)
        {
            s->hot = hot;
            TrackLeave(hwnd, s->leaveTracked);
            Redraw(hwnd, s);
        }
    }
}

bool KeyDown(HWND hwnd, ListViewState* s, WPARAM vk)
{
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    NotifyParent(hwnd, LVN_KEYDOWN, &nm.hdr);
    if (!IsWindow(hwnd))
        return true;
    const int count = Count(hwnd, s);
    const int focus = Focused(hwnd, s);
    const int page = std::max(1, CountPerPage(hwnd, s) - 1);
    int target = focus;
    switch (static_cast<int>(vk))
    {
    case VK_UP: target = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: target = focus < 0 ? 0 : focus + 1; break;
    case VK_PRIOR: target = focus - page; break;
    case VK_NEXT: target = focus + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_SPACE:
        if (focus >= 0)
        {
            if (s->exStyle & LVS_EX_CHECKBOXES)
                ToggleCheck(hwnd, s, focus);
            else
                UserSelect(hwnd, s, focus, false, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
        }
        return true;
    case VK_RETURN:
    {
        NotifyParent(hwnd, NM_RETURN, nullptr);
        if (focus >= 0)
            NotifyActivate(hwnd, s, LVN_ITEMACTIVATE, focus, 0, POINT{0, 0});
        return true;
    }
    default: return false;
    }
    if (count == 0)
        return true;
    target = std::clamp(target, 0, count - 1);
    if ((GetKeyState(VK_CONTROL) & 0x8000) && !(StyleOf(hwnd) & LVS_SINGLESEL))
    {
        ChangeState(hwnd, s, target, LVIS_FOCUSED, LVIS_FOCUSED);
        EnsureVisible(hwnd, s, target);
    }
    else
        UserSelect(hwnd, s, target, (GetKeyState(VK_SHIFT) & 0x8000) != 0, false);
    return true;
}

// Typing selects the next item whose text begins with what was typed (within a second).
void TypeSearch(HWND hwnd, ListViewState* s, WPARAM ch)
{
    if (ch < 0x20 || Count(hwnd, s) == 0)
        return;
    const DWORD now = GetMessageTime();
    if (now - s->lastSearch > 1000)
        s->search.clear();
    s->lastSearch = now;
    s->search.push_back(static_cast<char>(ch));
    LVFINDINFOA find{};
    find.flags = LVFI_PARTIAL | LVFI_WRAP;
    find.psz = s->search.c_str();
    const int focus = Focused(hwnd, s);
    const int found = FindItem(hwnd, s, s->search.size() == 1 ? focus : focus - 1, &find);
    if (found >= 0)
        UserSelect(hwnd, s, found, false, false);
}

void CreateHeader(HWND hwnd, ListViewState* s)
{
    DWORD style = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
    if (!(StyleOf(hwnd) & LVS_NOSORTHEADER))
        style |= HDS_BUTTONS;
    if (s->exStyle & LVS_EX_HEADERDRAGDROP)
        style |= HDS_DRAGDROP;
    s->header = CreateWindowExA(0, WC_HEADERA, "", style, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
    if (s->header && s->font)
        SendMessageA(s->header, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), 0);
}

void MeasureOwnerRows(HWND hwnd, ListViewState* s)
{
    if (!(StyleOf(hwnd) & LVS_OWNERDRAWFIXED))
        return;
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTVIEW;
    mis.CtlID = static_cast<UINT>(IdOf(hwnd));
    s->ownerRowHeight = 0;
    mis.itemHeight = static_cast<UINT>(RowHeight(hwnd, s));
    SendMessageA(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    s->ownerRowHeight = static_cast<int>(std::max<UINT>(1, mis.itemHeight));
}

HIMAGELIST SetImageList(HWND hwnd, ListViewState* s, WPARAM which, HIMAGELIST list)
{
    if (which > LVSIL_STATE)
        return nullptr;
    HIMAGELIST old = s->images[which];
    s->images[which] = list;
    if (which == LVSIL_SMALL && s->header)
        SendMessageA(s->header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    Relayout(hwnd, s);
    return old;
}

void ChangeExStyle(HWND hwnd, ListViewState* s, DWORD mask, DWORD style)
{
    if (mask == 0)
        mask = 0xFFFFFFFFu;
    const DWORD old = s->exStyle;
    s->exStyle = (old & ~mask) | (style & mask);
    if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (int i = 0; i < Count(hwnd, s); ++i)
            if (!(StateBits(hwnd, s, i) & LVIS_STATEIMAGEMASK))
                SetStateBits(hwnd, s, i, StateBits(hwnd, s, i) | INDEXTOSTATEIMAGEMASK(1));
    if (s->header)
    {
        DWORD hs = static_cast<DWORD>(GetWindowLongA(s->header, GWL_STYLE));
        hs = (s->exStyle & LVS_EX_HEADERDRAGDROP) ? hs | HDS_DRAGDROP : hs & ~HDS_DRAGDROP;
        SetWindowLongA(s->header, GWL_STYLE, static_cast<LONG>(hs));
    }
    Relayout(hwnd, s);
}

LRESULT ItemRectMessage(HWND hwnd, ListViewState* s, int i, RECT* r)
{
    if (!r || !Valid(hwnd, s, i))
        return FALSE;
    const ItemParts p = PartsOf(hwnd, s, i);
    switch (r->left)
    {
    case LVIR_BOUNDS: *r = p.bounds; break;
    case LVIR_ICON: *r = p.icon; break;
    case LVIR_LABEL: *r = p.label; break;
    case LVIR_SELECTBOUNDS:
        *r = (s->exStyle & LVS_EX_FULLROWSELECT) ? p.bounds : RECT{p.icon.left, p.bounds.top, p.label.right, p.bounds.bottom};
        break;
    default: return FALSE;
    }
    return TRUE;
}
} // namespace listview_impl

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace listview_impl;
    ListViewState* s = EnsureState<ListViewState>(hwnd, msg);
    switch (msg)
    {
    case WM_CREATE:
        CreateHeader(hwnd, s);
        MeasureOwnerRows(hwnd, s);
        Relayout(hwnd, s);
        return 0;
    case WM_DESTROY:
        DeleteAll(hwnd, s);
        if (!(StyleOf(hwnd) & LVS_SHAREIMAGELISTS))
            for (HIMAGELIST& list : s->images)
            {
                ImageList_Destroy(list);
                list = nullptr;
            }
        return 0;
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (s->header)
            SendMessageA(s->header, WM_SETFONT, wParam, lParam);
        MeasureOwnerRows(hwnd, s);
        Relayout(hwnd, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE: Relayout(hwnd, s); return 0;
    case WM_STYLECHANGED: Relayout(hwnd, s); return 0;
    case WM_SETREDRAW:
        s->redraw = wParam != 0;
        if (s->redraw)
            Relayout(hwnd, s);
        return 0;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
        Redraw(hwnd, s);
        NotifyParent(hwnd, NM_SETFOCUS, nullptr);
        return 0;
    case WM_KILLFOCUS:
        Redraw(hwnd, s);
        NotifyParent(hwnd, NM_KILLFOCUS, nullptr);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_RBUTTONDOWN);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_RBUTTONUP);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        DoubleClick(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_RBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE: MouseMove(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSELEAVE:
        s->leaveTracked = false;
        if (s->hot >= 0)
        {
            s->hot = -1;
            Redraw(hwnd, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            s->pressed = s->rightPressed = false;
        return 0;
    case WM_MOUSEWHEEL:
    {
        const int notches = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))) / WHEEL_DELTA;
        SetTop(hwnd, s, s->top - notches * 3);
        return 0;
    }
    case WM_KEYDOWN:
        if (KeyDown(hwnd, s, wParam))
            return 0;
        break;
    case WM_CHAR: TypeSearch(hwnd, s, wParam); return 0;
    case WM_VSCROLL:
    {
        int top = 0;
        if (ScrollRequest(hwnd, SB_VERT, wParam, s->top, 1, std::max(1, CountPerPage(hwnd, s)), Count(hwnd, s), &top))
            SetTop(hwnd, s, top);
        return 0;
    }
    case WM_HSCROLL:
    {
        RECT c;
        GetClientRect(hwnd, &c);
        int x = 0;
        if (ScrollRequest(hwnd, SB_HORZ, wParam, s->scrollX, Scaled(16), c.right, TotalWidth(hwnd, s), &x))
            SetScrollX(hwnd, s, x);
        return 0;
    }
    case WM_NOTIFY:
    {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm && nm->hwndFrom == s->header)
            return HeaderNotify(hwnd, s, nm);
        return 0;
    }

    case LVM_GETBKCOLOR: return static_cast<LRESULT>(Background(s));
    case LVM_SETBKCOLOR:
        s->back = static_cast<COLORREF>(lParam);
        if (s->back == CLR_NONE)
            s->back = CLR_DEFAULT;
        Redraw(hwnd, s);
        return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(s->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s->text);
    case LVM_SETTEXTCOLOR: s->text = static_cast<COLORREF>(lParam); Redraw(hwnd, s); return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(s->textBack == CLR_DEFAULT ? Background(s) : s->textBack);
    case LVM_SETTEXTBKCOLOR:
        s->textBack = static_cast<COLORREF>(lParam) == CLR_NONE ? CLR_DEFAULT : static_cast<COLORREF>(lParam);
        Redraw(hwnd, s);
        return TRUE;
    case LVM_GETIMAGELIST: return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
    case LVM_SETIMAGELIST: return reinterpret_cast<LRESULT>(SetImageList(hwnd, s, wParam, reinterpret_cast<HIMAGELIST>(lParam)));
    case LVM_GETITEMCOUNT: return Count(hwnd, s);
    case LVM_GETITEMA: return GetItem(hwnd, s, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA: return SetItem(hwnd, s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA: return InsertItem(hwnd, s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(hwnd, s, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: DeleteAll(hwnd, s); return TRUE;
    case LVM_GETCALLBACKMASK: return s->callbackMask;
    case LVM_SETCALLBACKMASK: s->callbackMask = static_cast<UINT>(wParam); return TRUE;
    case LVM_GETNEXTITEM: return NextItem(hwnd, s, static_cast<int>(wParam), static_cast<UINT>(LOWORD(static_cast<DWORD>(lParam))));
    case LVM_FINDITEMA: return FindItem(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_GETITEMRECT: return ItemRectMessage(hwnd, s, static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!r || !Valid(hwnd, s, i))
            return FALSE;
        const int sub = r->top;
        if (sub == 0)
            return ItemRectMessage(hwnd, s, i, r);
        if (sub < 0 || sub >= static_cast<int>(s->columns.size()))
            return FALSE;
        const ItemParts p = PartsOf(hwnd, s, i);
        int left = 0, right = 0;
        ColumnSpan(hwnd, s, sub, &left, &right);
        *r = RECT{left, p.bounds.top, right, p.bounds.bottom};
        return TRUE;
    }
    case LVM_GETITEMPOSITION:
    {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt || !Valid(hwnd, s, static_cast<int>(wParam)))
            return FALSE;
        const ItemParts p = PartsOf(hwnd, s, static_cast<int>(wParam));
        *pt = POINT{p.bounds.left, p.bounds.top};
        return TRUE;
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32:
    case LVM_ARRANGE: return TRUE; // items keep their rows
    case LVM_GETSTRINGWIDTHA: return lParam ? TextWidthOf(hwnd, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
    {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        int sub = -1;
        info->iItem = HitTest(hwnd, s, info->pt, &info->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
        if (msg == LVM_SUBITEMHITTEST)
            info->iSubItem = sub;
        if (msg == LVM_HITTEST && !(info->flags & LVHT_ONITEM))
            info->iItem = -1;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(hwnd, s, static_cast<int>(wParam)); return TRUE;
    case LVM_SCROLL:
    {
        const int rows = static_cast<int>(lParam) / std::max(1, RowHeight(hwnd, s));
        SetTop(hwnd, s, s->top + rows);
        SetScrollX(hwnd, s, s->scrollX + static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: Redraw(hwnd, s); return TRUE;
    case LVM_EDITLABELA: return 0;
    case LVM_GETEDITCONTROL: return 0;
    case LVM_GETCOLUMNA:
    {
        auto* out = reinterpret_cast<LVCOLUMNA*>(lParam);
        const int col = static_cast<int>(wParam);
        if (!out || col < 0 || col >= static_cast<int>(s->columns.size()))
            return FALSE;
        const Column& c = s->columns[static_cast<size_t>(col)];
        if (out->mask & LVCF_FMT)
            out->fmt = c.fmt;
        if (out->mask & LVCF_WIDTH)
            out->cx = c.width;
        if (out->mask & LVCF_TEXT)
            CopyOut(c.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_SUBITEM)
            out->iSubItem = c.subItem;
        if (out->mask & LVCF_IMAGE)
            out->iImage = c.image;
        if (out->mask & LVCF_ORDER)
        {
            const std::vector<int> order = ColumnOrder(s);
            out->iOrder = static_cast<int>(std::find(order.begin(), order.end(), col) - order.begin());
        }
        return TRUE;
    }
    case LVM_SETCOLUMNA:
    {
        const auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
        const int col = static_cast<int>(wParam);
        if (!in || col < 0 || col >= static_cast<int>(s->columns.size()))
            return FALSE;
        ApplyColumn(s->columns[static_cast<size_t>(col)], *in);
        SyncHeaderItem(s, col, in->mask, in->iOrder);
        Relayout(hwnd, s);
        return TRUE;
    }
    case LVM_INSERTCOLUMNA: return InsertColumn(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN:
    {
        const int col = static_cast<int>(wParam);
        if (col < 0 || col >= static_cast<int>(s->columns.size()))
            return FALSE;
        s->columns.erase(s->columns.begin() + col);
        if (!Virtual(hwnd) && col > 0)
            for (Row& row : s->rows)
                if (static_cast<int>(row.cells.size()) > col)
                    row.cells.erase(row.cells.begin() + col);
        SendMessageA(s->header, HDM_DELETEITEM, static_cast<WPARAM>(col), 0);
        Relayout(hwnd, s);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
    {
        const int col = static_cast<int>(wParam);
        if (!IsReport(hwnd) && col == 0 && s->columns.empty())
            return AutoWidth(hwnd, s, 0, false);
        return col >= 0 && col < static_cast<int>(s->columns.size()) ? s->columns[static_cast<size_t>(col)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(hwnd, s, static_cast<int>(wParam), static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);
    case LVM_GETVIEWRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        *r = RECT{-s->scrollX, -s->top * RowHeight(hwnd, s), TotalWidth(hwnd, s) - s->scrollX,
                  (Count(hwnd, s) - s->top) * RowHeight(hwnd, s)};
        return TRUE;
    }
    case LVM_GETORIGIN:
    {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt)
            return FALSE;
        *pt = POINT{s->scrollX, s->top * RowHeight(hwnd, s)};
        return IsReport(hwnd) || ViewOf(hwnd) == LVS_LIST ? FALSE : TRUE;
    }
    case LVM_GETTOPINDEX: return Count(hwnd, s) ? s->top : 0;
    case LVM_GETCOUNTPERPAGE: return CountPerPage(hwnd, s);
    case LVM_SETITEMSTATE:
    {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in)
            return FALSE;
        const int i = static_cast<int>(wParam);
        if (i == -1)
        {
            for (int j = 0; j < Count(hwnd, s); ++j)
                ChangeState(hwnd, s, j, in->state, in->stateMask);
            return TRUE;
        }
        return ChangeState(hwnd, s, i, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: return StateBits(hwnd, s, static_cast<int>(wParam)) & static_cast<UINT>(lParam);
    case LVM_GETITEMTEXTA:
    {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        if (!out || !Valid(hwnd, s, static_cast<int>(wParam)))
            return 0;
        return CopyOut(TextOf(hwnd, s, static_cast<int>(wParam), out->iSubItem), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMTEXTA:
    {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in)
            return FALSE;
        LVITEMA copy = *in;
        copy.iItem = static_cast<int>(wParam);
        copy.mask = LVIF_TEXT;
        return SetItem(hwnd, s, &copy);
    }
    case LVM_SETITEMCOUNT:
        if (Virtual(hwnd))
        {
            s->virtualCount = std::max(0, static_cast<int>(wParam));
            s->virtualState.resize(static_cast<size_t>(s->virtualCount), 0);
            s->top = std::clamp(s->top, 0, std::max(0, s->virtualCount - CountPerPage(hwnd, s)));
            Relayout(hwnd, s);
        }
        else
            s->rows.reserve(wParam);
        return TRUE;
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        SortItems(hwnd, s, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), msg == LVM_SORTITEMSEX);
        return TRUE;
    case LVM_GETSELECTEDCOUNT:
    {
        int n = 0;
        for (int i = 0; i < Count(hwnd, s); ++i)
            n += (StateBits(hwnd, s, i) & LVIS_SELECTED) ? 1 : 0;
        return n;
    }
    case LVM_GETITEMSPACING: return MAKELONG(static_cast<WORD>(Scaled(16) + SmallImageWidth(hwnd, s)), static_cast<WORD>(RowHeight(hwnd, s)));
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        const DWORD old = s->exStyle;
        ChangeExStyle(hwnd, s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(s->exStyle);
    case LVM_SETCOLUMNORDERARRAY:
        Redraw(hwnd, s);
        return s->header ? SendMessageA(s->header, HDM_SETORDERARRAY, wParam, lParam) : FALSE;
    case LVM_GETCOLUMNORDERARRAY: return s->header ? SendMessageA(s->header, HDM_GETORDERARRAY, wParam, lParam) : FALSE;
    case LVM_SETHOTITEM:
    {
        const int old = s->hot;
        s->hot = static_cast<int>(wParam);
        Redraw(hwnd, s);
        return old;
    }
    case LVM_GETHOTITEM: return s->hot;
    case LVM_GETSELECTIONMARK: return s->mark;
    case LVM_SETSELECTIONMARK:
    {
        const int old = s->mark;
        s->mark = static_cast<int>(lParam);
        return old;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
