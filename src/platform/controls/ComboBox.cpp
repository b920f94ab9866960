// The combo box control: a selection field (an edit control, or painted for a drop-down list)
// and a list box that drops down in a pop-up window or, for CBS_SIMPLE, lies below the field.
#include "platform/controls/ComboBox.h"

#include "platform/controls/DialogInternal.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ListBoxInternal.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"

#include <QStyle>

#include <cstring>
#include <QStyleOption>

namespace halmora::controls::detail
{
namespace
{
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

struct ComboState final : ControlState
{
    HWND edit = nullptr;
    HWND list = nullptr;
    WNDPROC editProc = nullptr;
    bool dropped = false;
    bool pressedInField = false; // the button that opened the list is still down
    int fieldHeight = 0;
    int droppedHeight = 0;
    int droppedWidth = 0;
    bool extendedUi = false;
    bool hasFocus = false;
    int selectionAtDrop = -1;
};

ComboState* C(HWND hwnd) { return StateOf<ComboState>(hwnd); }
DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 3; }
bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(HWND hwnd) { return !OwnerDrawn(hwnd) || (StyleOf(hwnd) & CBS_HASSTRINGS); }

void NotifyParent(HWND combo, WORD code) { NotifyCommand(combo, code); }

int FieldHeightFor(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE) + 2;
}

QStyleOptionComboBox ComboOption(HWND hwnd, const RECT& client, ControlPaint* paint)
{
    QStyleOptionComboBox opt;
    const double k = DisplayScale();
    FillOption(opt, hwnd, paint ? paint->LogicalRect(client)
                                : QRect(0, 0, static_cast<int>(client.right / k), static_cast<int>(client.bottom / k)));
    opt.editable = Kind(hwnd) != CBS_DROPDOWNLIST;
    opt.frame = true;
    opt.subControls = QStyle::SC_All;
    ComboState* s = C(hwnd);
    if (s && s->dropped)
        opt.state |= QStyle::State_On | QStyle::State_Sunken;
    return opt;
}

// The text area of the field in device pixels.
RECT EditArea(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    ComboState* s = C(hwnd);
    if (Kind(hwnd) == CBS_SIMPLE)
        return RECT{0, 0, client.right, s ? s->fieldHeight : client.bottom};
    QStyleOptionComboBox opt = ComboOption(hwnd, client, nullptr);
    const QRect r = Style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, nullptr);
    const double k = DisplayScale();
    return RECT{static_cast<LONG>(r.left() * k), static_cast<LONG>(r.top() * k), static_cast<LONG>((r.right() + 1) * k),
                static_cast<LONG>((r.bottom() + 1) * k)};
}

int CurSel(HWND hwnd) { return C(hwnd) ? static_cast<int>(SendMessageA(C(hwnd)->list, LB_GETCURSEL, 0, 0)) : CB_ERR; }

std::string ItemText(HWND hwnd, int index)
{
    ComboState* s = C(hwnd);
    if (!s || index < 0 || !HasStrings(hwnd))
        return {};
    const LRESULT n = SendMessageA(s->list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(s->list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// The field shows the selected item: the edit's text, or a repaint of a drop-down list.
void ShowSelection(HWND hwnd)
{
    ComboState* s = C(hwnd);
    if (!s)
        return;
    if (s->edit)
    {
        const int sel = CurSel(hwnd);
        const std::string text = sel >= 0 ? ItemText(hwnd, sel) : std::string();
        SendMessageA(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(s->edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

void PlaceList(HWND hwnd)
{
    ComboState* s = C(hwnd);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const int width = std::max<int>(s->droppedWidth, wr.right - wr.left);
    const int count = static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0));
    const int itemHeight = std::max(1, static_cast<int>(SendMessageA(s->list, LB_GETITEMHEIGHT, 0, 0)));
    int height = std::max(s->droppedHeight - s->fieldHeight, itemHeight + 2);
    if (!(StyleOf(hwnd) & CBS_NOINTEGRALHEIGHT))
        height = std::min(height, std::max(1, count) * itemHeight + 2);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    int y = wr.bottom;
    if (y + height > mi.rcWork.bottom && wr.top - height >= mi.rcWork.top)
        y = wr.top - height; // no room below: above the field
    SetWindowPos(s->list, HWND_TOPMOST, wr.left, y, width, height, SWP_NOACTIVATE);
}

void CloseUp(HWND hwnd, bool accept)
{
    ComboState* s = C(hwnd);
    if (!s || !s->dropped)
        return;
    s->dropped = false;
    s->pressedInField = false;
    ShowWindow(s->list, SW_HIDE);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    const int sel = CurSel(hwnd);
    if (!accept)
        SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selectionAtDrop), 0);
    NotifyParent(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(hwnd))
        return;
    NotifyParent(hwnd, CBN_CLOSEUP);
    if (!IsWindow(hwnd))
        return;
    ShowSelection(hwnd);
    if (accept && sel != s->selectionAtDrop)
        NotifyParent(hwnd, CBN_SELCHANGE);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void DropDown(HWND hwnd)
{
    ComboState* s = C(hwnd);
    if (!s || s->dropped || Kind(hwnd) == CBS_SIMPLE)
        return;
    NotifyParent(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd))
        return;
    if (GetFocus() != hwnd && GetFocus() != s->edit)
        SetFocus(s->edit ? s->edit : hwnd);
    s->selectionAtDrop = CurSel(hwnd);
    s->dropped = true;
    PlaceList(hwnd);
    ShowWindow(s->list, SW_SHOWNOACTIVATE);
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// A selection made while the list is closed (arrows, wheel): it takes effect at once.
void StepSelection(HWND hwnd, int delta, bool absolute)
{
    ComboState* s = C(hwnd);
    const int count = static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0));
    if (count == 0)
        return;
    int sel = CurSel(hwnd);
    const int next = std::clamp(absolute ? delta : (sel < 0 ? 0 : sel + delta), 0, count - 1);
    if (next == sel)
        return;
    SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    ShowSelection(hwnd);
    NotifyParent(hwnd, CBN_SELCHANGE);
}

// Keys of the field (also those the edit passes on); true when the combo box used it.
bool ComboKey(HWND hwnd, WPARAM vk)
{
    ComboState* s = C(hwnd);
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    if (vk == static_cast<WPARAM>(VK_F1 + 3) || (alt && (vk == static_cast<WPARAM>(VK_DOWN) || vk == static_cast<WPARAM>(VK_UP))))
    {
        if (s->dropped)
            CloseUp(hwnd, true);
        else
            DropDown(hwnd);
        return true;
    }
    if (s->dropped)
    {
        switch (static_cast<int>(vk))
        {
        case VK_RETURN: CloseUp(hwnd, true); return true;
        case VK_ESCAPE: CloseUp(hwnd, false); return true;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            SendMessageA(s->list, WM_KEYDOWN, vk, 0);
            if (s->edit)
                ShowSelection(hwnd);
            return true;
        default: return false;
        }
    }
    switch (static_cast<int>(vk))
    {
    case VK_UP: StepSelection(hwnd, -1, false); return true;
    case VK_DOWN:
        if (s->extendedUi)
            DropDown(hwnd);
        else
            StepSelection(hwnd, 1, false);
        return true;
    case VK_HOME:
        if (s->edit)
            return false;
        StepSelection(hwnd, 0, true);
        return true;
    case VK_END:
        if (s->edit)
            return false;
        StepSelection(hwnd, static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0)) - 1, true);
        return true;
    default: return false;
    }
}

// The edit of a drop-down combo box hands its list keys to the combo box.
LRESULT ComboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND combo = GetParent(edit);
    ComboState* s = C(combo);
    if (!s)
        return DefWindowProcA(edit, msg, wParam, lParam);
    const WNDPROC original = s->editProc;
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && ComboKey(combo, wParam))
        return 0;
    if (msg == WM_CHAR && (wParam == '\r' || wParam == 0x1B) && s->dropped)
        return 0;
    if (msg == WM_GETDLGCODE)
    {
        LRESULT code = CallWindowProcA(original, edit, msg, wParam, lParam);
        if (s->dropped)
            code |= DLGC_WANTALLKEYS; // Enter and Escape close the list
        return code;
    }
    return CallWindowProcA(original, edit, msg, wParam, lParam);
}

void FocusChange(HWND hwnd, HWND newFocus)
{
    ComboState* s = C(hwnd);
    const bool inside = newFocus && (newFocus == hwnd || newFocus == s->edit || newFocus == s->list);
    if (inside == s->hasFocus)
        return;
    s->hasFocus = inside;
    if (!inside && s->dropped)
        CloseUp(hwnd, false);
    if (!IsWindow(hwnd))
        return;
    InvalidateRect(hwnd, nullptr, FALSE);
    NotifyParent(hwnd, inside ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

void Create(HWND hwnd, const CREATESTRUCTA* cs)
{
    ComboState* s = C(hwnd);
    const DWORD style = StyleOf(hwnd);
    s->droppedHeight = cs->cy;
    s->fieldHeight = FieldHeightFor(hwnd);
    if (style & CBS_OWNERDRAWFIXED)
    {
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(IdOf(hwnd)), static_cast<UINT>(-1), 0,
                              static_cast<UINT>(s->fieldHeight - 6), 0};
        SendMessageA(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        s->fieldHeight = static_cast<int>(mis.itemHeight) + 6;
    }
    DWORD listStyle = WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT;
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    const int width = cs->cx;
    if (Kind(hwnd) == CBS_SIMPLE)
        s->list = CreateWindowExA(0, "ComboLBox", "", listStyle | WS_CHILD | WS_VISIBLE, 0, s->fieldHeight, width,
                                  std::max(0, cs->cy - s->fieldHeight), hwnd,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), cs->hInstance, hwnd);
    else
    {
        s->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", listStyle | WS_POPUP, 0, 0, width,
                                  std::max(10, cs->cy - s->fieldHeight), hwnd, nullptr, cs->hInstance, hwnd);
        // The window is the field alone; the list drops below it.
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (Kind(hwnd) != CBS_DROPDOWNLIST)
    {
        const RECT area = EditArea(hwnd);
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE)
            editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE)
            editStyle |= ES_LOWERCASE;
        s->edit = CreateWindowExA(0, "Edit", "", editStyle, area.left, area.top, area.right - area.left,
                                  area.bottom - area.top, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                                  cs->hInstance, nullptr);
        s->editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc)));
    }
}

void Paint(HWND hwnd)
{
    ComboState* s = C(hwnd);
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    HDC dc = paint.Dc();
    RECT client = paint.Client();
    HBRUSH brush = ParentColors(hwnd, dc, s->edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    if (Kind(hwnd) == CBS_SIMPLE)
        return;
    RECT field{0, 0, client.right, s->fieldHeight};
    QStyleOptionComboBox opt = ComboOption(hwnd, field, &paint);
    Style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &paint.Painter(), nullptr);
    if (s->edit)
        return;
    const RECT area = EditArea(hwnd);
    dc = paint.Dc();
    const int sel = CurSel(hwnd);
    const bool focused = GetFocus() == hwnd && !s->dropped;
    if (OwnerDrawn(hwnd))
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemID = static_cast<UINT>(sel);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0u) |
                        (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = area;
        dis.itemData = sel >= 0 ? static_cast<ULONG_PTR>(SendMessageA(s->list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    RECT text = area;
    if (focused)
    {
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        DrawFocusRect(dc, &text);
    }
    else
        FillRect(dc, &text, brush);
    text.left += 2;
    const COLORREF color = !IsWindowEnabled(hwnd) ? GetSysColor(COLOR_GRAYTEXT)
                           : focused              ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                  : GetTextColor(dc);
    DrawControlText(dc, hwnd, ItemText(hwnd, sel), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT, color);
}

bool InList(HWND hwnd, LPARAM lParam, POINT* listPoint)
{
    ComboState* s = C(hwnd);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &pt);
    RECT lr;
    GetWindowRect(s->list, &lr);
    if (!PtInRect(&lr, pt))
        return false;
    ScreenToClient(s->list, &pt);
    *listPoint = pt;
    return true;
}
} // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = EnsureState<ComboState>(hwnd, msg);
    switch (msg)
    {
    case WM_NCCREATE:
        // The scroll-bar styles are the drop-down list's: the box itself shows none.
        SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~static_cast<LONG>(WS_VSCROLL | WS_HSCROLL));
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        Create(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
        return 0;
    case WM_DESTROY:
        if (s->list && Kind(hwnd) != CBS_SIMPLE)
            DestroyWindow(s->list); // a pop-up is not one of the combo box's children
        s->list = nullptr;
        break;
    case WM_NCDESTROY:
        ForgetState(hwnd);
        break;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (s->edit)
            SendMessageA(s->edit, WM_SETFONT, wParam, lParam);
        if (s->list)
            SendMessageA(s->list, WM_SETFONT, wParam, lParam);
        if (!(StyleOf(hwnd) & CBS_OWNERDRAWFIXED))
        {
            s->fieldHeight = FieldHeightFor(hwnd);
            if (Kind(hwnd) != CBS_SIMPLE)
            {
                RECT wr;
                GetWindowRect(hwnd, &wr);
                SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
        if (s->edit)
        {
            const RECT area = EditArea(hwnd);
            MoveWindow(s->edit, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        }
        if (s->list && Kind(hwnd) == CBS_SIMPLE)
            MoveWindow(s->list, 0, s->fieldHeight, LOWORD(lParam), std::max(0, HIWORD(lParam) - s->fieldHeight), TRUE);
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        if (s->edit)
        {
            SetFocus(s->edit);
            SendMessageA(s->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        UpdateDefaultButton(DialogOfControl(hwnd), reinterpret_cast<HWND>(wParam), hwnd);
        FocusChange(hwnd, hwnd);
        return 0;
    case WM_KILLFOCUS:
        FocusChange(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_ENABLE:
        if (s->edit)
            EnableWindow(s->edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        if (s->dropped)
        {
            POINT lp;
            if (!InList(hwnd, lParam, &lp))
            {
                RECT client;
                GetClientRect(hwnd, &client);
                const bool onField = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
                CloseUp(hwnd, onField);
            }
            return 0;
        }
        if (GetFocus() != hwnd && GetFocus() != s->edit)
            SetFocus(s->edit ? s->edit : hwnd);
        if (Kind(hwnd) != CBS_SIMPLE)
        {
            s->pressedInField = true;
            DropDown(hwnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dropped)
        {
            POINT lp;
            if (InList(hwnd, lParam, &lp))
            {
                const int at = ListItemAt(s->list, lp);
                if (at >= 0 && at != CurSel(hwnd))
                    SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dropped)
        {
            POINT lp;
            if (InList(hwnd, lParam, &lp) && ListItemAt(s->list, lp) >= 0)
            {
                SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(ListItemAt(s->list, lp)), 0);
                CloseUp(hwnd, true);
            }
            s->pressedInField = false;
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->dropped && reinterpret_cast<HWND>(lParam) != hwnd)
            CloseUp(hwnd, false);
        return 0;
    case WM_MOUSEWHEEL:
        if (!s->dropped)
            StepSelection(hwnd, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1, false);
        else
            SendMessageA(s->list, msg, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (ComboKey(hwnd, wParam))
            return 0;
        break;
    case WM_CHAR:
        if (!s->edit && wParam >= 0x20)
        {
            // Typing in a drop-down list selects by the first letters, as the list does.
            const int before = CurSel(hwnd);
            SendMessageA(s->list, WM_CHAR, wParam, lParam);
            if (CurSel(hwnd) != before)
            {
                ShowSelection(hwnd);
                if (!s->dropped)
                    NotifyParent(hwnd, CBN_SELCHANGE);
            }
        }
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit)
        {
            switch (HIWORD(wParam))
            {
            case EN_UPDATE: NotifyParent(hwnd, CBN_EDITUPDATE); break;
            case EN_CHANGE: NotifyParent(hwnd, CBN_EDITCHANGE); break;
            case EN_SETFOCUS: FocusChange(hwnd, s->edit); break;
            case EN_KILLFOCUS: FocusChange(hwnd, GetFocus()); break;
            default: break;
            }
            return 0;
        }
        if (reinterpret_cast<HWND>(lParam) == s->list && s->list)
        {
            if (HIWORD(wParam) == LBN_SELCHANGE && Kind(hwnd) == CBS_SIMPLE)
            {
                ShowSelection(hwnd);
                NotifyParent(hwnd, CBN_SELCHANGE);
            }
            else if (HIWORD(wParam) == LBN_SELCHANGE && s->dropped && s->edit)
                ShowSelection(hwnd);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                NotifyParent(hwnd, CBN_DBLCLK);
            return 0;
        }
        break;
    case WM_SETTEXT:
        if (s->edit)
            return SendMessageA(s->edit, msg, wParam, lParam);
        {
            const LRESULT found = SendMessageA(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
            if (found < 0)
                return CB_ERR;
            SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            ShowSelection(hwnd);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (s->edit)
            return SendMessageA(s->edit, msg, wParam, lParam);
        {
            const std::string text = ItemText(hwnd, CurSel(hwnd));
            if (msg == WM_GETTEXTLENGTH)
                return static_cast<LRESULT>(text.size());
            auto* out = reinterpret_cast<LPSTR>(lParam);
            if (!out || wParam == 0)
                return 0;
            const size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
    case CB_ADDSTRING: return SendMessageA(s->list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessageA(s->list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return SendMessageA(s->list, LB_DELETESTRING, wParam, lParam);
    case CB_RESETCONTENT:
        SendMessageA(s->list, LB_RESETCONTENT, 0, 0);
        if (s->edit)
            SendMessageA(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        InvalidateRect(hwnd, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT: return SendMessageA(s->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(hwnd);
    case CB_SETCURSEL:
    {
        const LRESULT r = SendMessageA(s->list, LB_SETCURSEL, wParam, 0);
        ShowSelection(hwnd);
        return r;
    }
    case CB_GETLBTEXT: return SendMessageA(s->list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessageA(s->list, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING: return SendMessageA(s->list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessageA(s->list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING:
    {
        const LRESULT found = SendMessageA(s->list, LB_FINDSTRING, wParam, lParam);
        if (found >= 0)
        {
            SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            ShowSelection(hwnd);
        }
        return found;
    }
    case CB_GETITEMDATA: return SendMessageA(s->list, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA: return SendMessageA(s->list, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wParam) == -1 ? s->fieldHeight - 6 : SendMessageA(s->list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1)
        {
            s->fieldHeight = LOWORD(lParam) + 6;
            if (Kind(hwnd) != CBS_SIMPLE)
            {
                RECT wr;
                GetWindowRect(hwnd, &wr);
                SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        return SendMessageA(s->list, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_SHOWDROPDOWN:
        if (wParam)
            DropDown(hwnd);
        else
            CloseUp(hwnd, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
        {
            GetWindowRect(hwnd, r);
            r->bottom = r->top + std::max(s->droppedHeight, s->fieldHeight);
            r->right = r->left + std::max<LONG>(s->droppedWidth, r->right - r->left);
        }
        return TRUE;
    case CB_SETEXTENDEDUI: s->extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUi ? TRUE : FALSE;
    case CB_LIMITTEXT: return s->edit ? (SendMessageA(s->edit, EM_LIMITTEXT, wParam, 0), TRUE) : CB_ERR;
    case CB_GETEDITSEL: return s->edit ? SendMessageA(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        return s->edit ? (SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                                       static_cast<SHORT>(HIWORD(lParam))),
                          TRUE)
                       : CB_ERR;
    case CB_GETTOPINDEX: return SendMessageA(s->list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessageA(s->list, LB_SETTOPINDEX, wParam, 0);
    case CB_GETDROPPEDWIDTH: return std::max(s->droppedWidth, static_cast<int>([&] {
                                             RECT r;
                                             GetWindowRect(hwnd, &r);
                                             return r.right - r.left;
                                         }()));
    case CB_SETDROPPEDWIDTH: s->droppedWidth = static_cast<int>(wParam); return s->droppedWidth;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
