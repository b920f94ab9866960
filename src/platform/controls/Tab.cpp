// The tab control: tabs painted with Qt's style (tab shapes over a tab-widget frame), labels
// through the drawing layer.
#include "platform/controls/Tab.h"

#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/win/WinInput.h"

#include <QStyle>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>

#include <algorithm>
#include <vector>

namespace halmora::controls::detail
{
namespace tab_impl
{
struct TabItem
{
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

struct TabState final : ControlState
{
    std::vector<TabItem> items;
    int current = -1;
    int focus = -1;
    HIMAGELIST images = nullptr;
    HWND tooltips = nullptr;
    int fixedWidth = 0, fixedHeight = 0;
    int padX = 0, padY = 0; // 0: the default
    int minWidth = -1;
    bool pressedRight = false;
};

TabState* TabOf(HWND hwnd) { return StateOf<TabState>(hwnd); }

int Count(const TabState* s) { return static_cast<int>(s->items.size()); }
int PadX(const TabState* s) { return s->padX > 0 ? s->padX : Scaled(6); }
int PadY(const TabState* s) { return s->padY > 0 ? s->padY : Scaled(3); }

int TabHeight(HWND hwnd, const TabState* s)
{
    if (s->fixedHeight > 0)
        return s->fixedHeight;
    int h = FontHeightOf(hwnd) + 2 * PadY(s) + Scaled(2);
    int cx = 0, cy = 0;
    if (s->images && ImageList_GetIconSize(s->images, &cx, &cy))
        h = std::max(h, cy + 2 * PadY(s));
    return h;
}

int TabWidth(HWND hwnd, const TabState* s, int i)
{
    if ((StyleOf(hwnd) & TCS_FIXEDWIDTH) && s->fixedWidth > 0)
        return s->fixedWidth;
    const TabItem& item = s->items[static_cast<size_t>(i)];
    int w = TextWidthOf(hwnd, item.text) + 2 * PadX(s);
    int cx = 0, cy = 0;
    if (item.image >= 0 && s->images && ImageList_GetIconSize(s->images, &cx, &cy))
        w += cx + Scaled(3);
    return std::max(w, s->minWidth >= 0 ? s->minWidth : Scaled(42));
}

// The tab rectangles, row by row (several rows with TCS_MULTILINE; the selected row nearest
// the pages), and the number of rows.
std::vector<RECT> Layout(HWND hwnd, const TabState* s, int* rowsOut = nullptr)
{
    RECT c;
    GetClientRect(hwnd, &c);
    const bool multi = (StyleOf(hwnd) & TCS_MULTILINE) != 0;
    const int h = TabHeight(hwnd, s);
    std::vector<RECT> rects(s->items.size());
    std::vector<int> rowOf(s->items.size(), 0);
    int x = Scaled(2), row = 0;
    for (int i = 0; i < Count(s); ++i)
    {
        const int w = TabWidth(hwnd, s, i);
        if (multi && x > Scaled(2) && x + w > c.right - Scaled(2))
        {
            x = Scaled(2);
            ++row;
        }
        rects[static_cast<size_t>(i)] = RECT{x, 0, x + w, h};
        rowOf[static_cast<size_t>(i)] = row;
        x += w;
    }
    const int rows = row + 1;
    // The row of the selected tab sits next to the pages.
    const int selectedRow = s->current >= 0 && s->current < Count(s) ? rowOf[static_cast<size_t>(s->current)] : rows - 1;
    const bool bottom = (StyleOf(hwnd) & TCS_BOTTOM) != 0;
    for (int i = 0; i < Count(s); ++i)
    {
        int r = rowOf[static_cast<size_t>(i)];
        int place = r == selectedRow ? rows - 1 : (r > selectedRow ? r - 1 : r);
        int y = place * h + Scaled(2);
        if (bottom)
            y = c.bottom - (place + 1) * h - Scaled(2);
        RECT& rect = rects[static_cast<size_t>(i)];
        rect.top = y;
        rect.bottom = y + h;
    }
    if (rowsOut)
        *rowsOut = rows;
    return rects;
}

RECT PageArea(HWND hwnd, const TabState* s, RECT window)
{
    int rows = 1;
    Layout(hwnd, s, &rows);
    const int band = rows * TabHeight(hwnd, s) + Scaled(2);
    if (StyleOf(hwnd) & TCS_BOTTOM)
        window.bottom -= band;
    else
        window.top += band;
    InflateRect(&window, -Scaled(4), -Scaled(4));
    return window;
}

int HitTest(HWND hwnd, const TabState* s, POINT pt, UINT* flags)
{
    const std::vector<RECT> rects = Layout(hwnd, s);
    for (int i = 0; i < Count(s); ++i)
        if (PtInRect(&rects[static_cast<size_t>(i)], pt))
        {
            if (flags)
                *flags = TCHT_ONITEMLABEL;
            return i;
        }
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

// A change of the current tab by the user: TCN_SELCHANGING (refusable), TCN_SELCHANGE.
bool UserSelect(HWND hwnd, TabState* s, int i)
{
    if (i < 0 || i >= Count(s) || i == s->current)
        return false;
    if (NotifyParent(hwnd, TCN_SELCHANGING, nullptr))
        return false;
    s->current = i;
    s->focus = i;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, TCN_SELCHANGE, nullptr);
    return true;
}

void Paint(HWND hwnd, TabState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const RECT client = paint.Client();
    FillRect(paint.Dc(), &client, GetSysColorBrush(COLOR_3DFACE));
    const DWORD style = StyleOf(hwnd);
    const bool buttons = (style & TCS_BUTTONS) != 0;
    const bool bottom = (style & TCS_BOTTOM) != 0;
    if (!buttons)
    {
        QStyleOptionTabWidgetFrame frame;
        RECT page = PageArea(hwnd, s, client);
        InflateRect(&page, Scaled(4), Scaled(4));
        FillOption(frame, hwnd, paint.LogicalRect(page));
        frame.shape = bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
        Style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &paint.Painter(), nullptr);
    }
    const std::vector<RECT> rects = Layout(hwnd, s);
    const bool focused = GetFocus() == hwnd;
    for (int i = 0; i < Count(s); ++i)
    {
        RECT r = rects[static_cast<size_t>(i)];
        const bool selected = i == s->current;
        if (style & TCS_OWNERDRAWFIXED)
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_TAB;
            dis.CtlID = static_cast<UINT>(IdOf(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = selected ? ODS_SELECTED : 0u;
            dis.hwndItem = hwnd;
            dis.hDC = paint.Dc();
            dis.rcItem = r;
            dis.itemData = static_cast<ULONG_PTR>(s->items[static_cast<size_t>(i)].param);
            SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (buttons)
        {
            QStyleOptionButton opt;
            FillOption(opt, hwnd, paint.LogicalRect(r));
            opt.state |= selected ? QStyle::State_Sunken : QStyle::State_Raised;
            if (!(style & TCS_FLATBUTTONS) || selected)
                Style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &paint.Painter(), nullptr);
        }
        else
        {
            QStyleOptionTab opt;
            RECT shape = r;
            if (!selected)
            {
                if (bottom)
                    shape.bottom -= Scaled(2);
                else
                    shape.top += Scaled(2);
            }
            FillOption(opt, hwnd, paint.LogicalRect(shape));
            opt.shape = bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
            opt.position = Count(s) == 1 ? QStyleOptionTab::OnlyOneTab
                           : i == 0     ? QStyleOptionTab::Beginning
                           : i == Count(s) - 1 ? QStyleOptionTab::End
                                               : QStyleOptionTab::Middle;
            if (selected)
                opt.state |= QStyle::State_Selected;
            opt.state &= ~QStyle::State_HasFocus;
            Style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &paint.Painter(), nullptr);
        }
        HDC dc = paint.Dc();
        const TabItem& item = s->items[static_cast<size_t>(i)];
        RECT t = r;
        InflateRect(&t, -PadX(s), 0);
        int cx = 0, cy = 0;
        if (item.image >= 0 && s->images && ImageList_GetIconSize(s->images, &cx, &cy))
        {
            ImageList_Draw(s->images, item.image, dc, t.left, t.top + (t.bottom - t.top - cy) / 2, ILD_TRANSPARENT);
            t.left += cx + Scaled(3);
        }
        DrawControlText(dc, hwnd, item.text, t, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                        GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        if (focused && i == s->focus)
        {
            RECT f = r;
            InflateRect(&f, -Scaled(3), -Scaled(3));
            DrawFocusRect(dc, &f);
        }
    }
}

bool KeyDown(HWND hwnd, TabState* s, WPARAM vk)
{
    NMTCKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    NotifyParent(hwnd, TCN_KEYDOWN, &nm.hdr);
    switch (static_cast<int>(vk))
    {
    case VK_LEFT:
    case VK_UP: UserSelect(hwnd, s, s->current - 1); return true;
    case VK_RIGHT:
    case VK_DOWN: UserSelect(hwnd, s, s->current + 1); return true;
    case VK_HOME: UserSelect(hwnd, s, 0); return true;
    case VK_END: UserSelect(hwnd, s, Count(s) - 1); return true;
    default: return false;
    }
}
} // namespace tab_impl

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace tab_impl;
    TabState* s = EnsureState<TabState>(hwnd, msg);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg)
    {
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    {
        const int i = HitTest(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr);
        if (i >= 0)
        {
            if (!(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd)
                SetFocus(hwnd);
            UserSelect(hwnd, s, i);
        }
        return 0;
    }
    case WM_LBUTTONUP: NotifyParent(hwnd, NM_CLICK, nullptr); return 0;
    case WM_RBUTTONDOWN: s->pressedRight = true; return 0;
    case WM_RBUTTONUP:
        if (s->pressedRight)
        {
            s->pressedRight = false;
            if (!NotifyParent(hwnd, NM_RCLICK, nullptr))
                return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(hwnd, s, wParam))
            return 0;
        break;
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case TCM_SETIMAGELIST:
    {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT: return Count(s);
    case TCM_GETITEMA:
    {
        auto* out = reinterpret_cast<TCITEMA*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!out || i < 0 || i >= Count(s))
            return FALSE;
        const TabItem& item = s->items[static_cast<size_t>(i)];
        if (out->mask & TCIF_TEXT)
            CopyOut(item.text, out->pszText, out->cchTextMax);
        if (out->mask & TCIF_IMAGE)
            out->iImage = item.image;
        if (out->mask & TCIF_PARAM)
            out->lParam = item.param;
        if (out->mask & TCIF_STATE)
            out->dwState = item.state & out->dwStateMask;
        return TRUE;
    }
    case TCM_SETITEMA:
    case TCM_INSERTITEMA:
    {
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!in)
            return msg == TCM_INSERTITEMA ? -1 : FALSE;
        if (msg == TCM_INSERTITEMA)
        {
            i = std::clamp(i, 0, Count(s));
            s->items.insert(s->items.begin() + i, TabItem{});
            if (s->current >= i)
                ++s->current;
            if (s->current < 0)
                s->current = 0;
            if (s->focus >= i)
                ++s->focus;
        }
        else if (i < 0 || i >= Count(s))
            return FALSE;
        TabItem& item = s->items[static_cast<size_t>(i)];
        if ((in->mask & TCIF_TEXT) && in->pszText)
            item.text = in->pszText;
        if (in->mask & TCIF_IMAGE)
            item.image = in->iImage;
        if (in->mask & TCIF_PARAM)
            item.param = in->lParam;
        if (in->mask & TCIF_STATE)
            item.state = (item.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
        InvalidateRect(hwnd, nullptr, TRUE);
        return msg == TCM_INSERTITEMA ? i : TRUE;
    }
    case TCM_DELETEITEM:
    {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(s))
            return FALSE;
        s->items.erase(s->items.begin() + i);
        if (s->current == i)
            s->current = -1;
        else if (s->current > i)
            --s->current;
        if (s->focus >= i)
            s->focus = std::max(-1, s->focus - 1);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        s->items.clear();
        s->current = s->focus = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!r || i < 0 || i >= Count(s))
            return FALSE;
        *r = Layout(hwnd, s)[static_cast<size_t>(i)];
        return TRUE;
    }
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL:
    {
        const int old = s->current;
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(s))
            return -1;
        s->current = s->focus = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_HITTEST:
    {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        return info ? HitTest(hwnd, s, info->pt, &info->flags) : -1;
    }
    case TCM_SETITEMEXTRA: return Count(s) == 0;
    case TCM_ADJUSTRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        RECT window;
        GetClientRect(hwnd, &window);
        const RECT page = PageArea(hwnd, s, window);
        if (wParam)
        {
            // The page area given: the window around it.
            r->left -= page.left - window.left;
            r->top -= page.top - window.top;
            r->right += window.right - page.right;
            r->bottom += window.bottom - page.bottom;
        }
        else
        {
            r->left += page.left - window.left;
            r->top += page.top - window.top;
            r->right -= window.right - page.right;
            r->bottom -= window.bottom - page.bottom;
        }
        return 0;
    }
    case TCM_SETITEMSIZE:
    {
        const LRESULT old = MAKELONG(static_cast<WORD>(s->fixedWidth), static_cast<WORD>(TabHeight(hwnd, s)));
        s->fixedWidth = LOWORD(static_cast<DWORD>(lParam));
        s->fixedHeight = HIWORD(static_cast<DWORD>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_REMOVEIMAGE:
    {
        const int image = static_cast<int>(wParam);
        ImageList_Remove(s->images, image);
        for (TabItem& item : s->items)
            if (item.image == image)
                item.image = -1;
            else if (item.image > image)
                --item.image;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case TCM_SETPADDING:
        s->padX = LOWORD(static_cast<DWORD>(lParam));
        s->padY = HIWORD(static_cast<DWORD>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TCM_GETROWCOUNT:
    {
        int rows = 1;
        Layout(hwnd, s, &rows);
        return rows;
    }
    case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tooltips);
    case TCM_SETTOOLTIPS: s->tooltips = reinterpret_cast<HWND>(wParam); return 0;
    case TCM_GETCURFOCUS: return s->focus;
    case TCM_SETCURFOCUS:
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < Count(s))
        {
            if (StyleOf(hwnd) & TCS_BUTTONS)
                s->focus = static_cast<int>(wParam);
            else
                UserSelect(hwnd, s, static_cast<int>(wParam));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case TCM_SETMINTABWIDTH:
    {
        const int old = s->minWidth;
        s->minWidth = static_cast<int>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_DESELECTALL:
        for (TabItem& item : s->items)
            item.state &= ~TCIS_BUTTONPRESSED;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
