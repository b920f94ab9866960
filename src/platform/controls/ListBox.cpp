// The list box control.
#include "platform/controls/ListBox.h"

#include "platform/base/CrtString.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/CommonInternal.h"
#include "platform/controls/DialogInternal.h"
#include "platform/controls/ListBoxInternal.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinScroll.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace halmora::controls::detail
{
namespace
{
struct Item
{
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0; // owner-drawn variable items
};

struct ListState final : ControlState
{
    std::vector<Item> items;
    size_t dataCount = 0; // LBS_NODATA: items without storage
    int top = 0;
    int caret = 0;
    int anchor = 0;
    int itemHeight = 0; // 0: from the font
    int columnWidth = 0;
    int horizontalExtent = 0;
    std::vector<int> tabStops; // dialog units
    bool redraw = true;
    bool captured = false;
    bool measured = false;
    HWND combo = nullptr; // the combo box this list serves
    bool vertical = false;  // created with WS_VSCROLL: the bar comes and goes with the items
    bool horizontal = false;
    WORD searchChars = 0;
    DWORD lastSearch = 0;
    std::string search;
};

ListState* L(HWND hwnd) { return StateOf<ListState>(hwnd); }

bool OwnerDraw(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(DWORD style) { return !OwnerDraw(style) || (style & LBS_HASSTRINGS); }
bool MultiSelect(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int Count(HWND hwnd, const ListState* s)
{
    return (StyleOf(hwnd) & LBS_NODATA) ? static_cast<int>(s->dataCount) : static_cast<int>(s->items.size());
}

// Owner-drawn items speak for the combo box they belong to.
HWND DrawOwner(HWND hwnd, const ListState* s) { return s->combo ? GetParent(s->combo) : GetParent(hwnd); }
HWND DrawItemWindow(HWND hwnd, const ListState* s) { return s->combo ? s->combo : hwnd; }
UINT DrawType(const ListState* s) { return s->combo ? ODT_COMBOBOX : ODT_LISTBOX; }

int MeasureItem(HWND hwnd, ListState* s, int index, ULONG_PTR data)
{
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = DrawType(s);
    mis.CtlID = static_cast<UINT>(IdOf(DrawItemWindow(hwnd, s)));
    mis.itemID = static_cast<UINT>(index);
    mis.itemHeight = static_cast<UINT>(FontHeightOf(hwnd));
    mis.itemData = data;
    SendMessageA(DrawOwner(hwnd, s), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return static_cast<int>(std::clamp<UINT>(mis.itemHeight, 1, 255));
}

int ItemHeight(HWND hwnd, ListState* s, int index)
{
    const DWORD style = StyleOf(hwnd);
    if ((style & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < static_cast<int>(s->items.size()))
        return s->items[static_cast<size_t>(index)].height;
    if ((style & LBS_OWNERDRAWFIXED) && !s->measured)
    {
        s->itemHeight = MeasureItem(hwnd, s, 0, 0);
        s->measured = true;
    }
    return s->itemHeight > 0 ? s->itemHeight : FontHeightOf(hwnd);
}

bool MultiColumn(HWND hwnd) { return (StyleOf(hwnd) & LBS_MULTICOLUMN) != 0; }

int ColumnWidth(HWND hwnd, const ListState* s)
{
    if (s->columnWidth > 0)
        return s->columnWidth;
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max<LONG>(1, r.right / 2);
}

// The rectangle of an item in client coordinates (may lie outside the client area).
RECT ItemRect(HWND hwnd, ListState* s, int index)
{
    RECT client;
    GetClientRect(hwnd, &client);
    if (MultiColumn(hwnd))
    {
        const int h = ItemHeight(hwnd, s, 0);
        const int perColumn = std::max(1, static_cast<int>(client.bottom / h));
        const int w = ColumnWidth(hwnd, s);
        const int rel = index - s->top;
        const int col = rel >= 0 ? rel / perColumn : -((-rel + perColumn - 1) / perColumn);
        const int row = index - s->top - col * perColumn;
        return RECT{col * w, row * h, col * w + w, row * h + h};
    }
    int y = 0;
    if (index >= s->top)
        for (int i = s->top; i < index; ++i)
            y += ItemHeight(hwnd, s, i);
    else
        for (int i = index; i < s->top; ++i)
            y -= ItemHeight(hwnd, s, i);
    return RECT{0, y, client.right, y + ItemHeight(hwnd, s, index)};
}

int VisibleCount(HWND hwnd, ListState* s)
{
    RECT client;
    GetClientRect(hwnd, &client);
    if (MultiColumn(hwnd))
    {
        const int h = ItemHeight(hwnd, s, 0);
        return std::max(1, static_cast<int>(client.bottom / h)) * std::max(1, static_cast<int>(client.right / ColumnWidth(hwnd, s)));
    }
    int n = 0, y = 0;
    for (int i = s->top; i < Count(hwnd, s) && y + ItemHeight(hwnd, s, i) <= client.bottom; ++i, ++n)
        y += ItemHeight(hwnd, s, i);
    if (n == 0)
    {
        const int h = std::max(1, ItemHeight(hwnd, s, s->top));
        n = std::max(1, static_cast<int>(client.bottom / h));
    }
    return n;
}

void UpdateScroll(HWND hwnd, ListState* s)
{
    if (!s->redraw)
        return;
    const DWORD style = StyleOf(hwnd);
    const UINT noScroll = (style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
    if (MultiColumn(hwnd))
    {
        if (!s->horizontal)
            return;
        RECT client;
        GetClientRect(hwnd, &client);
        const int perColumn = std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, s, 0)));
        const int columns = (Count(hwnd, s) + perColumn - 1) / perColumn;
        const int visibleColumns = std::max(1, static_cast<int>(client.right / ColumnWidth(hwnd, s)));
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | noScroll, 0, std::max(0, columns - 1),
                      static_cast<UINT>(visibleColumns), s->top / perColumn, 0};
        SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
        return;
    }
    if (!s->vertical && !s->combo)
        return;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | noScroll, 0, std::max(0, Count(hwnd, s) - 1),
                  static_cast<UINT>(VisibleCount(hwnd, s)), s->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void Redraw(HWND hwnd, ListState* s)
{
    if (s->redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void SetTop(HWND hwnd, ListState* s, int top)
{
    const int count = Count(hwnd, s);
    const int maxTop = MultiColumn(hwnd) ? std::max(0, count - 1) : std::max(0, count - VisibleCount(hwnd, s));
    top = std::clamp(top, 0, maxTop);
    if (top == s->top)
        return;
    s->top = top;
    UpdateScroll(hwnd, s);
    Redraw(hwnd, s);
}

// Brings an item into view.
void EnsureVisible(HWND hwnd, ListState* s, int index)
{
    if (index < s->top)
        SetTop(hwnd, s, index);
    else
    {
        const int visible = VisibleCount(hwnd, s);
        if (index >= s->top + visible)
            SetTop(hwnd, s, index - visible + 1);
    }
}

void Notify(HWND hwnd, ListState* s, WORD code)
{
    if (s->combo)
        SendMessageA(s->combo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IdOf(hwnd)), code), reinterpret_cast<LPARAM>(hwnd));
    else if (StyleOf(hwnd) & LBS_NOTIFY)
        NotifyCommand(hwnd, code);
}

int Insert(HWND hwnd, ListState* s, int index, const char* text, LPARAM data)
{
    const DWORD style = StyleOf(hwnd);
    if (style & LBS_NODATA)
        return LB_ERR;
    Item item;
    if (HasStrings(style))
        item.text = text ? text : "";
    else
        item.data = static_cast<ULONG_PTR>(data);
    if (index < 0 || index > static_cast<int>(s->items.size()))
        index = static_cast<int>(s->items.size());
    if (style & LBS_SORT)
    {
        // Sorted lists find their place: by text, or by the owner's WM_COMPAREITEM.
        index = 0;
        while (index < static_cast<int>(s->items.size()))
        {
            int order;
            if (HasStrings(style))
                order = _stricmp(item.text.c_str(), s->items[static_cast<size_t>(index)].text.c_str());
            else
            {
                COMPAREITEMSTRUCT cis{};
                cis.CtlType = DrawType(s);
                cis.CtlID = static_cast<UINT>(IdOf(DrawItemWindow(hwnd, s)));
                cis.hwndItem = DrawItemWindow(hwnd, s);
                cis.itemID1 = static_cast<UINT>(-1);
                cis.itemData1 = item.data;
                cis.itemID2 = static_cast<UINT>(index);
                cis.itemData2 = s->items[static_cast<size_t>(index)].data;
                order = static_cast<int>(SendMessageA(DrawOwner(hwnd, s), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
            }
            if (order < 0)
                break;
            ++index;
        }
    }
    if (style & LBS_OWNERDRAWVARIABLE)
        item.height = MeasureItem(hwnd, s, index, HasStrings(style) ? 0 : item.data);
    // The caret stays on its item when one is put in front of it.
    const bool caretOnItem = s->caret < static_cast<int>(s->items.size()) && s->items[static_cast<size_t>(s->caret)].selected;
    s->items.insert(s->items.begin() + index, std::move(item));
    if (caretOnItem && s->caret >= index)
        ++s->caret;
    UpdateScroll(hwnd, s);
    Redraw(hwnd, s);
    return index;
}

void DeleteItem(HWND hwnd, ListState* s, int index)
{
    const DWORD style = StyleOf(hwnd);
    const Item& item = s->items[static_cast<size_t>(index)];
    if (OwnerDraw(style))
    {
        DELETEITEMSTRUCT dis{DrawType(s), static_cast<UINT>(IdOf(DrawItemWindow(hwnd, s))), static_cast<UINT>(index),
                             DrawItemWindow(hwnd, s), item.data};
        SendMessageA(DrawOwner(hwnd, s), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    s->items.erase(s->items.begin() + index);
    if (s->caret > index)
        --s->caret;
    s->caret = std::clamp(s->caret, 0, std::max(0, static_cast<int>(s->items.size()) - 1));
}

int CurrentSelection(HWND hwnd, ListState* s)
{
    if (MultiSelect(StyleOf(hwnd)))
        return s->caret < Count(hwnd, s) ? s->caret : LB_ERR;
    for (size_t i = 0; i < s->items.size(); ++i)
        if (s->items[i].selected)
            return static_cast<int>(i);
    return LB_ERR;
}

void SelectOnly(HWND hwnd, ListState* s, int index)
{
    for (size_t i = 0; i < s->items.size(); ++i)
        s->items[i].selected = static_cast<int>(i) == index;
    if (index >= 0)
    {
        s->caret = index;
        s->anchor = index;
        EnsureVisible(hwnd, s, index);
    }
    Redraw(hwnd, s);
}

int Find(HWND hwnd, ListState* s, int after, const char* text, bool exact)
{
    const int count = static_cast<int>(s->items.size());
    if (count == 0 || !text)
        return LB_ERR;
    const DWORD style = StyleOf(hwnd);
    const size_t n = std::strlen(text);
    for (int step = 1; step <= count; ++step)
    {
        const int i = (after + step + count) % count;
        const Item& item = s->items[static_cast<size_t>(i)];
        if (!HasStrings(style))
        {
            if (item.data == reinterpret_cast<ULONG_PTR>(text))
                return i;
            continue;
        }
        if (exact ? _stricmp(item.text.c_str(), text) == 0 : _strnicmp(item.text.c_str(), text, n) == 0)
            return i;
    }
    return LB_ERR;
}

void PaintItem(HWND hwnd, ListState* s, HDC dc, int index, const RECT& r, bool focused)
{
    const DWORD style = StyleOf(hwnd);
    const bool selected = index < static_cast<int>(s->items.size()) && s->items[static_cast<size_t>(index)].selected;
    const bool caret = focused && index == s->caret;
    if (OwnerDraw(style))
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = DrawType(s);
        dis.CtlID = static_cast<UINT>(IdOf(DrawItemWindow(hwnd, s)));
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0u) | (caret ? ODS_FOCUS : 0u) | (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
        dis.hwndItem = DrawItemWindow(hwnd, s);
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = index < static_cast<int>(s->items.size()) ? s->items[static_cast<size_t>(index)].data : 0;
        SendMessageA(DrawOwner(hwnd, s), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    const COLORREF text = !IsWindowEnabled(hwnd) ? GetSysColor(COLOR_GRAYTEXT)
                          : selected             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                 : GetTextColor(dc);
    if (selected)
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    const std::string& label = s->items[static_cast<size_t>(index)].text;
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, text);
    if (style & LBS_USETABSTOPS)
    {
        // Tab stops in dialog units; by default every 32.
        const LONG units = GetDialogBaseUnits();
        const int unit = LOWORD(static_cast<DWORD>(units));
        std::vector<INT> stops;
        for (int t : s->tabStops)
            stops.push_back(t * unit / 4);
        if (stops.empty())
            stops.push_back(32 * unit / 4);
        TabbedTextOutA(dc, r.left + 2, r.top, label.c_str(), static_cast<int>(label.size()), static_cast<int>(stops.size()),
                       stops.data(), r.left + 2);
    }
    else
    {
        RECT t = r;
        t.left += 2;
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SetTextColor(dc, oldText);
    SelectObject(dc, old);
    if (caret)
        DrawFocusRect(dc, &r);
}

void Paint(HWND hwnd, ListState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    HDC dc = paint.Dc();
    HBRUSH brush = ParentColors(s->combo ? s->combo : hwnd, dc, WM_CTLCOLORLISTBOX);
    RECT client = paint.Client();
    FillRect(dc, &client, brush);
    const bool focused = GetFocus() == hwnd || (s->combo && GetFocus() == s->combo);
    const int count = Count(hwnd, s);
    if (count == 0 && OwnerDraw(StyleOf(hwnd)) && focused && !s->combo)
    {
        // An empty owner-drawn list still shows where the focus is.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = DrawType(s);
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemID = static_cast<UINT>(-1);
        dis.itemAction = ODA_FOCUS;
        dis.itemState = ODS_FOCUS;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = RECT{0, 0, client.right, ItemHeight(hwnd, s, 0)};
        SendMessageA(DrawOwner(hwnd, s), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    for (int i = s->top; i < count; ++i)
    {
        const RECT r = ItemRect(hwnd, s, i);
        if (r.top >= client.bottom || r.left >= client.right)
            break;
        if (!(StyleOf(hwnd) & LBS_NODATA))
            PaintItem(hwnd, s, dc, i, r, focused);
    }
}

// A selection made by the user: the notification follows when something changed.
void UserSelect(HWND hwnd, ListState* s, int index, bool shift, bool control)
{
    const DWORD style = StyleOf(hwnd);
    const int count = Count(hwnd, s);
    if (count == 0 || (style & LBS_NOSEL))
        return;
    index = std::clamp(index, 0, count - 1);
    std::vector<bool> before;
    for (const Item& i : s->items)
        before.push_back(i.selected);
    const int oldCaret = s->caret;
    if (style & LBS_EXTENDEDSEL)
    {
        if (shift)
        {
            if (!control)
                for (Item& i : s->items)
                    i.selected = false;
            const int a = std::min(s->anchor, index), b = std::max(s->anchor, index);
            for (int i = a; i <= b; ++i)
                s->items[static_cast<size_t>(i)].selected = true;
        }
        else if (control)
        {
            s->items[static_cast<size_t>(index)].selected = !s->items[static_cast<size_t>(index)].selected;
            s->anchor = index;
        }
        else
        {
            for (Item& i : s->items)
                i.selected = false;
            s->items[static_cast<size_t>(index)].selected = true;
            s->anchor = index;
        }
        s->caret = index;
    }
    else if (style & LBS_MULTIPLESEL)
        s->caret = index;
    else
    {
        for (Item& i : s->items)
            i.selected = false;
        s->items[static_cast<size_t>(index)].selected = true;
        s->caret = s->anchor = index;
    }
    EnsureVisible(hwnd, s, index);
    Redraw(hwnd, s);
    bool changed = oldCaret != s->caret && !MultiSelect(style);
    for (size_t i = 0; i < s->items.size() && !changed; ++i)
        changed = s->items[i].selected != before[i];
    if (changed || (MultiSelect(style) && oldCaret != s->caret))
        Notify(hwnd, s, LBN_SELCHANGE);
}

bool KeyDown(HWND hwnd, ListState* s, WPARAM vk)
{
    const int count = Count(hwnd, s);
    if (count == 0)
        return false;
    const int page = std::max(1, VisibleCount(hwnd, s) - 1);
    const bool multiColumn = MultiColumn(hwnd);
    int perColumn = 1;
    if (multiColumn)
    {
        RECT client;
        GetClientRect(hwnd, &client);
        perColumn = std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, s, 0)));
    }
    int target = s->caret;
    // Without a selection the first arrow selects the caret's item itself.
    const bool none = !MultiSelect(StyleOf(hwnd)) && CurrentSelection(hwnd, s) == LB_ERR;
    switch (static_cast<int>(vk))
    {
    case VK_UP: target -= none ? 0 : 1; break;
    case VK_DOWN: target += none ? 0 : 1; break;
    case VK_LEFT: target -= multiColumn ? perColumn : 1; break;
    case VK_RIGHT: target += multiColumn ? perColumn : 1; break;
    case VK_PRIOR: target -= page; break;
    case VK_NEXT: target += page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_SPACE:
        if (StyleOf(hwnd) & LBS_MULTIPLESEL)
        {
            Item& item = s->items[static_cast<size_t>(s->caret)];
            item.selected = !item.selected;
            Redraw(hwnd, s);
            Notify(hwnd, s, LBN_SELCHANGE);
        }
        return true;
    default: return false;
    }
    UserSelect(hwnd, s, target, (GetKeyState(VK_SHIFT) & 0x8000) != 0, false);
    return true;
}

// Typing selects the next item that begins with what was typed (within a second).
void TypeSearch(HWND hwnd, ListState* s, char32_t ch)
{
    if (!HasStrings(StyleOf(hwnd)) || ch < 0x20)
        return;
    const DWORD now = GetMessageTime();
    if (now - s->lastSearch > 1000)
        s->search.clear();
    s->lastSearch = now;
    s->search += FromQ(QString::fromUcs4(&ch, 1));
    const int found = Find(hwnd, s, s->search.size() == 1 ? s->caret : s->caret - 1, s->search.c_str(), false);
    if (found >= 0)
        UserSelect(hwnd, s, found, false, false);
    else if (s->search.size() > 1)
    {
        s->search = FromQ(QString::fromUcs4(&ch, 1));
        const int again = Find(hwnd, s, s->caret, s->search.c_str(), false);
        if (again >= 0)
            UserSelect(hwnd, s, again, false, false);
    }
}

LRESULT Common(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ListState* s = EnsureState<ListState>(hwnd, msg);
    const DWORD style = StyleOf(hwnd);
    switch (msg)
    {
    case WM_NCDESTROY:
        if (s)
            while (!s->items.empty() && OwnerDraw(style))
                DeleteItem(hwnd, s, static_cast<int>(s->items.size()) - 1);
        ForgetState(hwnd);
        break;
    case WM_CREATE:
        s->vertical = (style & WS_VSCROLL) != 0;
        s->horizontal = (style & WS_HSCROLL) != 0;
        if (!(style & LBS_NOINTEGRALHEIGHT) && !(style & LBS_OWNERDRAWVARIABLE) && !MultiColumn(hwnd) && !s->combo)
        {
            // The list shows whole items: the height shrinks to a multiple of the item height.
            RECT w, c;
            GetWindowRect(hwnd, &w);
            GetClientRect(hwnd, &c);
            const int h = ItemHeight(hwnd, s, 0);
            if (h > 0 && c.bottom % h)
                SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) - c.bottom % h,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        UpdateScroll(hwnd, s);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (!(style & LBS_OWNERDRAWFIXED))
            s->itemHeight = 0;
        UpdateScroll(hwnd, s);
        if (LOWORD(static_cast<uintptr_t>(lParam)))
            Redraw(hwnd, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
        UpdateScroll(hwnd, s);
        return 0;
    case WM_SETREDRAW:
        s->redraw = wParam != 0;
        if (s->redraw)
        {
            UpdateScroll(hwnd, s);
            Redraw(hwnd, s);
        }
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
        Redraw(hwnd, s);
        if (!s->combo)
            NotifyCommand(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Redraw(hwnd, s);
        if (!s->combo)
            NotifyCommand(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        if (!s->combo && GetFocus() != hwnd)
            SetFocus(hwnd);
        const int at = ListItemAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (at >= 0)
        {
            if (style & LBS_MULTIPLESEL)
            {
                Item& item = s->items[static_cast<size_t>(at)];
                item.selected = !item.selected;
                s->caret = at;
                Redraw(hwnd, s);
                Notify(hwnd, s, LBN_SELCHANGE);
            }
            else
                UserSelect(hwnd, s, at, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0);
            if (msg == WM_LBUTTONDBLCLK)
                Notify(hwnd, s, LBN_DBLCLK);
        }
        if (!s->combo)
        {
            SetCapture(hwnd);
            s->captured = true;
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->captured && (wParam & MK_LBUTTON) && !(style & LBS_MULTIPLESEL))
        {
            const int at = ListItemAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (at >= 0 && at != s->caret)
                UserSelect(hwnd, s, at, (style & LBS_EXTENDEDSEL) != 0, false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->captured)
        {
            s->captured = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->captured = false;
        return 0;
    case WM_MOUSEWHEEL:
    {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        SetTop(hwnd, s, s->top - 3 * notches);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    {
        const int page = std::max(1, VisibleCount(hwnd, s) - 1);
        int top = s->top;
        RECT client;
        GetClientRect(hwnd, &client);
        const int perColumn = MultiColumn(hwnd) ? std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, s, 0))) : 1;
        switch (LOWORD(wParam))
        {
        case SB_LINEUP: top -= perColumn; break;
        case SB_LINEDOWN: top += perColumn; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = Count(hwnd, s); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
        {
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(hwnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
            top = si.nTrackPos * perColumn;
            break;
        }
        default: return 0;
        }
        SetTop(hwnd, s, top);
        return 0;
    }
    case WM_KEYDOWN:
        if ((style & LBS_WANTKEYBOARDINPUT) && !s->combo)
        {
            const LRESULT r = SendMessageA(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(wParam), static_cast<WORD>(s->caret)),
                                           reinterpret_cast<LPARAM>(hwnd));
            if (r == -2)
                return 0;
            if (r >= 0)
            {
                UserSelect(hwnd, s, static_cast<int>(r), false, false);
                return 0;
            }
        }
        KeyDown(hwnd, s, wParam);
        return 0;
    case WM_CHAR:
        if ((style & LBS_WANTKEYBOARDINPUT) && !HasStrings(style) && !s->combo)
        {
            const LRESULT r = SendMessageA(GetParent(hwnd), WM_CHARTOITEM, MAKEWPARAM(static_cast<WORD>(wParam), static_cast<WORD>(s->caret)),
                                           reinterpret_cast<LPARAM>(hwnd));
            if (r >= 0)
                UserSelect(hwnd, s, static_cast<int>(r), false, false);
            return 0;
        }
        TypeSearch(hwnd, s, static_cast<char32_t>(wParam));
        return 0;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    {
        int index = msg == LB_ADDSTRING ? -1 : static_cast<int>(wParam);
        if (msg == LB_INSERTSTRING && index < 0)
            index = static_cast<int>(s->items.size());
        if (msg == LB_INSERTSTRING && index > static_cast<int>(s->items.size()))
            return LB_ERR;
        return Insert(hwnd, s, msg == LB_ADDSTRING ? static_cast<int>(s->items.size()) : index,
                      reinterpret_cast<const char*>(lParam), lParam);
    }
    case LB_DELETESTRING:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(s->items.size()))
            return LB_ERR;
        DeleteItem(hwnd, s, index);
        SetTop(hwnd, s, s->top);
        UpdateScroll(hwnd, s);
        Redraw(hwnd, s);
        return static_cast<LRESULT>(s->items.size());
    }
    case LB_RESETCONTENT:
        while (!s->items.empty())
            DeleteItem(hwnd, s, static_cast<int>(s->items.size()) - 1);
        s->dataCount = 0;
        s->top = s->caret = s->anchor = 0;
        UpdateScroll(hwnd, s);
        Redraw(hwnd, s);
        return 0;
    case LB_SETCOUNT:
        if (!(style & LBS_NODATA))
            return LB_ERR;
        s->dataCount = static_cast<size_t>(wParam);
        UpdateScroll(hwnd, s);
        Redraw(hwnd, s);
        return 0;
    case LB_INITSTORAGE:
        s->items.reserve(s->items.size() + static_cast<size_t>(wParam));
        return static_cast<LRESULT>(s->items.capacity());
    case LB_GETCOUNT: return Count(hwnd, s);
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(s->items.size()))
            return LB_ERR;
        const Item& item = s->items[static_cast<size_t>(index)];
        if (!HasStrings(style))
        {
            if (msg == LB_GETTEXT && lParam)
                std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
            return static_cast<LRESULT>(sizeof item.data);
        }
        if (msg == LB_GETTEXT && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), item.text.c_str(), item.text.size() + 1);
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETITEMDATA:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(s->items.size()))
            return LB_ERR;
        return static_cast<LRESULT>(s->items[static_cast<size_t>(index)].data);
    }
    case LB_SETITEMDATA:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(s->items.size()))
            return LB_ERR;
        s->items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    }
    case LB_GETCURSEL: return CurrentSelection(hwnd, s);
    case LB_SETCURSEL:
    {
        if (MultiSelect(style))
            return LB_ERR;
        const int index = static_cast<int>(wParam);
        if (index >= static_cast<int>(s->items.size()))
            return LB_ERR;
        SelectOnly(hwnd, s, index);
        return index < 0 ? LB_ERR : index;
    }
    case LB_GETSEL:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(s->items.size()))
            return LB_ERR;
        return s->items[static_cast<size_t>(index)].selected ? 1 : 0;
    }
    case LB_SETSEL:
    {
        if (!MultiSelect(style))
            return LB_ERR;
        const int index = static_cast<int>(lParam);
        if (index == -1)
            for (Item& i : s->items)
                i.selected = wParam != 0;
        else if (index >= 0 && index < static_cast<int>(s->items.size()))
            s->items[static_cast<size_t>(index)].selected = wParam != 0;
        else
            return LB_ERR;
        Redraw(hwnd, s);
        return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX:
    {
        if (!MultiSelect(style))
            return LB_ERR;
        int first = msg == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
        int last = msg == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
        bool select = msg == LB_SELITEMRANGE ? wParam != 0 : first <= last;
        if (first > last)
            std::swap(first, last);
        for (int i = std::max(0, first); i <= last && i < static_cast<int>(s->items.size()); ++i)
            s->items[static_cast<size_t>(i)].selected = select;
        Redraw(hwnd, s);
        return 0;
    }
    case LB_GETSELCOUNT:
    {
        if (!MultiSelect(style))
            return LB_ERR;
        return static_cast<LRESULT>(std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; }));
    }
    case LB_GETSELITEMS:
    {
        if (!MultiSelect(style))
            return LB_ERR;
        auto* out = reinterpret_cast<INT*>(lParam);
        int n = 0;
        for (size_t i = 0; i < s->items.size() && n < static_cast<int>(wParam); ++i)
            if (s->items[i].selected)
                out[n++] = static_cast<INT>(i);
        return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING:
    {
        const int found = Find(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
        if (found < 0 || MultiSelect(style))
            return found < 0 ? LB_ERR : found;
        SelectOnly(hwnd, s, found);
        return found;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= std::max(1, Count(hwnd, s)))
            return LB_ERR;
        SetTop(hwnd, s, static_cast<int>(wParam));
        return 0;
    case LB_GETCARETINDEX: return s->caret;
    case LB_SETCARETINDEX:
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= Count(hwnd, s))
            return LB_ERR;
        s->caret = static_cast<int>(wParam);
        EnsureVisible(hwnd, s, s->caret);
        Redraw(hwnd, s);
        return 0;
    case LB_GETANCHORINDEX: return s->anchor;
    case LB_SETANCHORINDEX: s->anchor = static_cast<int>(wParam); return 0;
    case LB_GETITEMRECT:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= std::max(1, Count(hwnd, s)) || !lParam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, s, index);
        return 1;
    }
    case LB_GETITEMHEIGHT: return ItemHeight(hwnd, s, static_cast<int>(wParam));
    case LB_SETITEMHEIGHT:
    {
        const int h = LOWORD(lParam);
        if (h <= 0 || h > 255)
            return LB_ERR;
        if ((style & LBS_OWNERDRAWVARIABLE) && static_cast<int>(wParam) < static_cast<int>(s->items.size()))
            s->items[wParam].height = h;
        else
        {
            s->itemHeight = h;
            s->measured = true;
        }
        UpdateScroll(hwnd, s);
        Redraw(hwnd, s);
        return 0;
    }
    case LB_SETTABSTOPS:
        s->tabStops.clear();
        for (WPARAM i = 0; i < wParam && lParam; ++i)
            s->tabStops.push_back(reinterpret_cast<const INT*>(lParam)[i]);
        Redraw(hwnd, s);
        return TRUE;
    case LB_SETCOLUMNWIDTH:
        s->columnWidth = static_cast<int>(wParam);
        UpdateScroll(hwnd, s);
        Redraw(hwnd, s);
        return 0;
    case LB_GETHORIZONTALEXTENT: return s->horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s->horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_ITEMFROMPOINT:
    {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int at = ListItemAt(hwnd, p);
        RECT client;
        GetClientRect(hwnd, &client);
        const bool outside = !PtInRect(&client, p) || at < 0;
        const int index = at < 0 ? std::max(0, Count(hwnd, s) - 1) : at;
        return MAKELONG(static_cast<WORD>(index), outside ? 1 : 0);
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace

void SetListOwnerCombo(HWND list, HWND combo)
{
    ListState* s = L(list);
    if (!s)
    {
        SetState(list, std::make_unique<ListState>());
        s = L(list);
    }
    s->combo = combo;
}

int ListItemAt(HWND list, POINT client)
{
    ListState* s = L(list);
    if (!s)
        return -1;
    const int count = Count(list, s);
    for (int i = s->top; i < count; ++i)
    {
        const RECT r = ItemRect(list, s, i);
        RECT c;
        GetClientRect(list, &c);
        if (r.top >= c.bottom && !MultiColumn(list))
            break;
        if (PtInRect(&r, client))
            return i;
    }
    return -1;
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Common(hwnd, msg, wParam, lParam); }

LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
    {
        // The combo box passes itself as the creation parameter.
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetListOwnerCombo(hwnd, cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr);
    }
    if (msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE; // the drop-down list never takes the activation from the dialog
    return Common(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
