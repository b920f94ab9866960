// The default handling of the messages whose default matters to the program.
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/MenuBarHooks.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QWidget>

#include <algorithm>
#include <cstring>

namespace
{
using namespace halmora::win::detail;

void ShrinkBy(RECT& r, const RECT& inset)
{
    r.left += inset.left;
    r.top += inset.top;
    r.right = std::max(r.left, r.right - inset.right);
    r.bottom = std::max(r.top, r.bottom - inset.bottom);
}

LRESULT ForwardToParent(const Win& w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (w.IsChildStyle() && w.d->parent)
        return SendMessageA(w.d->parent, msg, wParam, lParam);
    return 0;
}

HWND TopLevelOf(HWND hwnd)
{
    HWND top = hwnd;
    for (HWND p = GetParent(top); p && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD); p = GetParent(top))
        top = p;
    return top;
}

LRESULT HitTest(HWND hwnd, LPARAM lParam)
{
    RECT wr;
    if (!GetWindowRect(hwnd, &wr))
        return HTNOWHERE;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (pt.x < wr.left || pt.x >= wr.right || pt.y < wr.top || pt.y >= wr.bottom)
        return HTNOWHERE;
    POINT c = pt;
    ScreenToClient(hwnd, &c);
    RECT cr;
    GetClientRect(hwnd, &cr);
    if (c.x >= 0 && c.y >= 0 && c.x < cr.right && c.y < cr.bottom)
        return HTCLIENT;
    const QPoint inWindow(pt.x - wr.left, pt.y - wr.top);
    if (Win w = Get(hwnd); w && HasChildCaption(w.Style()) && inWindow.y() >= w.d->inset.left && inWindow.y() < w.d->inset.top)
        return HTCAPTION;
    const RECT bar = halmora::win::WindowMenuBarRect(hwnd);
    if (inWindow.x() >= bar.left && inWindow.x() < bar.right && inWindow.y() >= bar.top && inWindow.y() < bar.bottom)
        return HTMENU;
    const QRect v = halmora::win::WindowScrollBarRect(hwnd, SB_VERT), h = halmora::win::WindowScrollBarRect(hwnd, SB_HORZ);
    if (v.contains(inWindow))
        return HTVSCROLL;
    if (h.contains(inWindow))
        return HTHSCROLL;
    if (!v.isEmpty() && !h.isEmpty() && QRect(v.left(), h.top(), v.width(), h.height()).contains(inWindow))
        return HTGROWBOX;
    return HTBORDER;
}
} // namespace

namespace halmora::win::detail
{
// Borders a window draws itself: top-level windows with a caption get the desktop's frame
// instead, so their client area is the whole window.
RECT DefaultInsets(DWORD style, DWORD ex)
{
    if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION)
        return {0, 0, 0, 0};
    // A child window with a caption (an MDI child frame) draws its title bar above the client.
    const LONG caption = HasChildCaption(style) ? GetSystemMetrics(SM_CYCAPTION) : 0;
    LONG b = 0;
    if (style & WS_THICKFRAME)
        b += GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_CAPTION) == WS_DLGFRAME || (ex & WS_EX_DLGMODALFRAME))
        b += GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b += GetSystemMetrics(SM_CXBORDER);
    if (ex & WS_EX_CLIENTEDGE)
        b += GetSystemMetrics(SM_CXEDGE);
    if (ex & WS_EX_STATICEDGE)
        b += GetSystemMetrics(SM_CXBORDER);
    return {b, b + caption, b, b};
}
} // namespace halmora::win::detail

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Win w = Get(hwnd);
    if (!w)
        return 0;
    switch (msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && reinterpret_cast<uintptr_t>(cs->lpszName) >= 0x10000)
        {
            w.d->text = cs->lpszName;
            if (w.d->widget && !w.d->parent)
                w.d->widget->setWindowTitle(QString::fromUtf8(w.d->text.c_str()));
        }
        return TRUE;
    }
    case WM_NCCALCSIZE:
    {
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                         : reinterpret_cast<RECT*>(lParam);
        if (r)
        {
            ShrinkBy(*r, DefaultInsets(w.Style(), w.ExStyle()));
            // The menu bar under the caption, above the client area.
            r->top = std::min(r->bottom, r->top + halmora::win::detail::MenuBarHeight(hwnd, r->right - r->left));
            ShrinkBy(*r, ScrollBarInsets(w.Style()));
        }
        return 0;
    }
    case WM_NCHITTEST: return HitTest(hwnd, lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == static_cast<WPARAM>(HTMENU) && msg == WM_NCLBUTTONDOWN)
        {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + static_cast<WPARAM>(HTMENU), lParam);
            return 0;
        }
        if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
        {
            // The press point in window coordinates, where the bars are laid out.
            RECT wr;
            GetWindowRect(hwnd, &wr);
            halmora::win::TrackScrollBar(hwnd, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                                         POINT{GET_X_LPARAM(lParam) - wr.left, GET_Y_LPARAM(lParam) - wr.top});
        }
        return 0;
    case WM_SETTEXT:
    {
        auto text = reinterpret_cast<LPCSTR>(lParam);
        w.d->text = text ? text : "";
        if (w.d->widget && !w.d->parent)
            w.d->widget->setWindowTitle(QString::fromUtf8(w.d->text.c_str()));
        else if (w.d->widget && HasChildCaption(w.Style()))
            w.d->widget->update(); // the title bar shows the text
        return TRUE;
    }
    case WM_GETTEXT:
    {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        size_t n = std::min(w.d->text.size(), static_cast<size_t>(wParam - 1));
        // Never cut a UTF-8 sequence in two.
        while (n > 0 && n < w.d->text.size() && (static_cast<BYTE>(w.d->text[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(buffer, w.d->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w.d->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_WINDOWPOSCHANGED:
    {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        if (!(wp->flags & kSwpNoClientMove))
            SendMessageA(hwnd, WM_MOVE, 0,
                         MAKELPARAM(static_cast<WORD>(w.d->window.left + w.d->inset.left),
                                    static_cast<WORD>(w.d->window.top + w.d->inset.top)));
        if (!(wp->flags & kSwpNoClientSize))
        {
            const DWORD style = w.Style();
            WPARAM kind = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
            SendMessageA(hwnd, WM_SIZE, kind,
                         MAKELPARAM(static_cast<WORD>(ClientWidth(*w.d)), static_cast<WORD>(ClientHeight(*w.d))));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        // A child's title bar shows whether it is the active one (the MDI frame says so).
        if (HasChildCaption(w.Style()) && w.d->captionActive != (wParam != 0))
        {
            w.d->captionActive = wParam != 0;
            if (w.d->widget)
                w.d->widget->update();
        }
        return TRUE;
    case WM_MOUSEACTIVATE:
        if (LRESULT r = ForwardToParent(w, msg, wParam, lParam))
            return r;
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        if (ForwardToParent(w, msg, wParam, lParam))
            return TRUE;
        if (LOWORD(lParam) == HTCLIENT)
        {
            HCURSOR c = w.rec->cls ? w.rec->cls->cursor : nullptr;
            if (c)
            {
                SetCursor(c);
                return TRUE;
            }
            return FALSE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return FALSE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
        // Unhandled, these travel up to the parent.
        return ForwardToParent(w, msg, wParam, lParam);
    case WM_RBUTTONUP:
    {
        // The context menu is asked for when the right button comes up, at the screen point.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The menu key, or Shift+F10: a context menu asked for from the keyboard (-1, -1).
        if (wParam == static_cast<WPARAM>(VK_APPS) ||
            (msg == WM_SYSKEYUP && wParam == static_cast<WPARAM>(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000)))
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        else if (wParam == static_cast<WPARAM>(VK_MENU))
        {
            // Alt alone (down and up with nothing between) opens the menu bar.
            Win top = Get(TopLevelOf(hwnd));
            if (top && top.d->altAlone)
            {
                top.d->altAlone = false;
                SendMessageA(top.d->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
        }
        return 0;
    case WM_PAINT:
    {
        // Validates, and erases with the class brush where the invalidation asked for it.
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return EraseWithClassBrush(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    {
        // The system's colours: text fields and lists on the window colour, the rest on the face.
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int back = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                         : msg == WM_CTLCOLORSCROLLBAR                          ? COLOR_SCROLLBAR
                                                                                : COLOR_3DFACE;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(back));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_SYSKEYDOWN:
    {
        if (Win top = Get(TopLevelOf(hwnd)))
        {
            if (wParam != static_cast<WPARAM>(VK_MENU))
                top.d->altAlone = false;
            else if (!(lParam & (1 << 30)))
                top.d->altAlone = true; // a first press, not a repeat
        }
        if (wParam == static_cast<WPARAM>(VK_F1 + 3) && (lParam & (1 << 29)))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    case WM_KEYDOWN:
        if (Win top = Get(TopLevelOf(hwnd)))
            top.d->altAlone = false;
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter: the top-level window's menu bar looks for the mnemonic.
        if (Win top = Get(TopLevelOf(hwnd)))
        {
            top.d->altAlone = false;
            if (wParam != static_cast<WPARAM>(VK_SPACE))
                SendMessageA(top.d->hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MOUSEMENU:
        case SC_KEYMENU: halmora::win::detail::RunMenuBar(hwnd, (wParam & 0xFFF0) == SC_MOUSEMENU, lParam); break;
        default: break;
        }
        return 0;
    case WM_GETMINMAXINFO:
    case WM_GETDLGCODE:
    case WM_SHOWWINDOW:
    default: return 0;
    }
}
