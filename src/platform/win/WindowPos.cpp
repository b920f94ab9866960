#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QPainter>

#include <algorithm>

namespace halmora::win::detail
{
int ClientWidth(const WinData& d)
{
    return std::max<LONG>(0, d.window.right - d.window.left - d.inset.left - d.inset.right);
}

int ClientHeight(const WinData& d)
{
    return std::max<LONG>(0, d.window.bottom - d.window.top - d.inset.top - d.inset.bottom);
}

POINT ClientOrigin(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w)
        return {0, 0};
    POINT base{0, 0};
    if (w.d->parent)
        base = ClientOrigin(w.d->parent);
    return {base.x + w.d->window.left + w.d->inset.left, base.y + w.d->window.top + w.d->inset.top};
}

void PlaceHost(const Win& w)
{
    WindowHost* host = w.d->widget;
    if (!host)
        return;
    const RECT& r = w.d->window;
    QRect g(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (w.d->parent)
        if (Win p = Get(w.d->parent))
            g.translate(p.d->inset.left, p.d->inset.top);
    host->syncing = true;
    host->setGeometry(g);
    host->syncing = false;
}

void ResizeSurface(WinData& d)
{
    if (d.messageOnly)
        return;
    QSize size(ClientWidth(d), ClientHeight(d));
    if (d.surface.size() == size && !d.surface.isNull())
        return;
    QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::white);
    if (!d.surface.isNull())
    {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, d.surface);
    }
    d.surface = std::move(next);
}

namespace
{
void Restack(const Win& w)
{
    WindowHost* host = w.d->widget;
    if (!host || (!w.d->parent && !DesktopHasWindows()))
        return;
    const auto& list = SiblingList(w);
    auto it = std::find(list.begin(), list.end(), w.d->hwnd);
    if (it == list.begin() || it == list.end())
    {
        host->raise();
        return;
    }
    Win above = Get(*(it - 1));
    if (above && above.d->widget && above.d->widget->parentWidget() == host->parentWidget())
        host->stackUnder(above.d->widget);
    else
        host->lower();
}

void Reorder(const Win& w, HWND after)
{
    auto& list = SiblingList(w);
    std::erase(list, w.d->hwnd);
    auto pos = list.begin();
    if (after == HWND_BOTTOM)
        pos = list.end();
    else if (after && after != HWND_TOPMOST && after != HWND_NOTOPMOST)
    {
        auto it = std::find(list.begin(), list.end(), after);
        pos = it == list.end() ? list.begin() : it + 1;
    }
    list.insert(pos, w.d->hwnd);
    Restack(w);
}

bool InSubtree(HWND root, HWND hwnd)
{
    return hwnd && (hwnd == root || IsChild(root, hwnd));
}

// Hiding the active window hands activation to the next visible top-level window.
void ActivateOther(HWND hidden)
{
    for (HWND top : TopLevels())
        if (top != hidden && IsWindowVisible(top) && IsWindowEnabled(top))
        {
            ActivateInternal(top, WA_ACTIVE);
            return;
        }
    ActivateInternal(nullptr, WA_INACTIVE);
}

void InvalidateExposed(const Win& w, int oldW, int oldH)
{
    const int newW = ClientWidth(*w.d), newH = ClientHeight(*w.d);
    const UINT cs = w.rec->cls ? w.rec->cls->style : 0;
    if (((cs & CS_HREDRAW) && newW != oldW) || ((cs & CS_VREDRAW) && newH != oldH))
    {
        InvalidateRect(w.d->hwnd, nullptr, TRUE);
        return;
    }
    QRegion exposed = QRegion(0, 0, newW, newH) - QRegion(0, 0, oldW, oldH);
    for (const QRect& r : exposed)
    {
        RECT rc{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        InvalidateRect(w.d->hwnd, &rc, TRUE);
    }
}
} // namespace

void StyleChanged(HWND hwnd, int index, DWORD oldStyle, DWORD newStyle)
{
    // The visible bit set directly: the widget follows without the show messages, as the
    // original shows or hides without telling the window.
    Win w = Get(hwnd);
    if (!w || index != GWL_STYLE || !((oldStyle ^ newStyle) & WS_VISIBLE))
        return;
    if (WindowHost* host = w.d->widget)
        host->setVisible((newStyle & WS_VISIBLE) != 0);
    if (newStyle & WS_VISIBLE)
        InvalidateAll(hwnd, true, true);
}

BOOL ApplyWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    const bool wasVisible = (w.Style() & WS_VISIBLE) != 0;
    if (wasVisible)
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    if (w.IsChildStyle())
        flags |= SWP_NOACTIVATE; // only top-level windows are activated
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (!(flags & SWP_NOSENDCHANGING))
    {
        SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        w = Get(hwnd);
        if (!w)
            return FALSE;
    }
    WinData& d = *w.d;
    const RECT oldWin = d.window;
    const int oldW = ClientWidth(d), oldH = ClientHeight(d);
    const POINT oldClient{oldWin.left + d.inset.left, oldWin.top + d.inset.top};
    RECT next = oldWin;
    if (!(wp.flags & SWP_NOMOVE))
    {
        next.right += wp.x - next.left;
        next.bottom += wp.y - next.top;
        next.left = wp.x;
        next.top = wp.y;
    }
    if (!(wp.flags & SWP_NOSIZE))
    {
        next.right = next.left + std::max(wp.cx, 0);
        next.bottom = next.top + std::max(wp.cy, 0);
    }
    const bool sized = (next.right - next.left) != (oldWin.right - oldWin.left) ||
                       (next.bottom - next.top) != (oldWin.bottom - oldWin.top);
    d.window = next;
    if (sized || (wp.flags & SWP_FRAMECHANGED))
    {
        NCCALCSIZE_PARAMS p{{next, oldWin,
                             RECT{oldClient.x, oldClient.y, oldClient.x + oldW, oldClient.y + oldH}},
                            &wp};
        SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        w = Get(hwnd);
        if (!w)
            return FALSE;
        d.inset = RECT{p.rgrc[0].left - next.left, p.rgrc[0].top - next.top,
                       next.right - p.rgrc[0].right, next.bottom - p.rgrc[0].bottom};
    }
    const bool clientSized = ClientWidth(d) != oldW || ClientHeight(d) != oldH;
    const bool clientMoved = next.left + d.inset.left != oldClient.x || next.top + d.inset.top != oldClient.y;
    if (!(wp.flags & SWP_NOZORDER) && !d.messageOnly)
        Reorder(w, wp.hwndInsertAfter);
    if (clientSized)
    {
        ResizeSurface(d);
        if (!(wp.flags & SWP_NOREDRAW))
        {
            if (wp.flags & SWP_NOCOPYBITS)
                InvalidateRect(hwnd, nullptr, TRUE);
            else
                InvalidateExposed(w, oldW, oldH);
        }
    }
    PlaceHost(w);
    if (wp.flags & SWP_SHOWWINDOW)
    {
        w.rec->style.fetch_or(static_cast<LONG>(WS_VISIBLE));
        if (WindowHost* host = d.widget)
            host->show();
        if (!(wp.flags & SWP_NOREDRAW))
            InvalidateAll(hwnd, true, true);
    }
    if (wp.flags & SWP_HIDEWINDOW)
    {
        w.rec->style.fetch_and(static_cast<LONG>(~WS_VISIBLE));
        if (WindowHost* host = d.widget)
            host->hide();
        if (InSubtree(hwnd, GetFocus()))
            SetFocus(w.IsChildStyle() ? d.parent : nullptr);
        if (GetActiveWindow() == hwnd)
            ActivateOther(hwnd);
    }
    if (!(wp.flags & SWP_NOACTIVATE) && (w.Style() & WS_VISIBLE))
        ActivateInternal(hwnd, WA_ACTIVE);
    w = Get(hwnd);
    if (!w)
        return TRUE;
    wp.x = d.window.left;
    wp.y = d.window.top;
    wp.cx = d.window.right - d.window.left;
    wp.cy = d.window.bottom - d.window.top;
    if (!clientSized)
        wp.flags |= kSwpNoClientSize;
    if (!clientMoved)
        wp.flags |= kSwpNoClientMove;
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}
} // namespace halmora::win::detail

using namespace halmora::win;
using namespace halmora::win::detail;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Win w = Get(hwnd);
    if (!w || w.rec->thread != halmora::msg::CurrentThreadId())
        return FALSE;
    return ApplyWindowPos(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    Win w = Get(hwnd);
    if (!w || w.rec->thread != halmora::msg::CurrentThreadId())
        return FALSE;
    const bool wasVisible = (w.Style() & WS_VISIBLE) != 0;
    UINT flags = SWP_NOMOVE | SWP_NOSIZE;
    bool show = true;
    switch (cmd)
    {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        show = false;
        flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOWMINNOACTIVE:
        flags |= SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    default:
        break;
    }
    if (show)
    {
        flags |= SWP_SHOWWINDOW;
        if (w.IsChildStyle())
            flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    }
    const DWORD style = w.Style();
    if (show && (cmd == SW_SHOWMAXIMIZED || ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (style & WS_MAXIMIZE))))
    {
        // Maximising fills the work area of the window's monitor; restoring returns to it
        // unchanged here, since the model keeps no restore rectangle.
        if (cmd == SW_SHOWMAXIMIZED && !w.IsChildStyle())
        {
            if (!(style & WS_MAXIMIZE))
            {
                w.d->restore = w.d->window;
                w.d->hasRestore = true;
            }
            MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
            GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
            w.rec->style.fetch_or(static_cast<LONG>(WS_MAXIMIZE));
            flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
            if (!wasVisible)
                SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
            ApplyWindowPos(hwnd, nullptr, mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left,
                           mi.rcWork.bottom - mi.rcWork.top, flags);
            return wasVisible ? TRUE : FALSE;
        }
        w.rec->style.fetch_and(static_cast<LONG>(~WS_MAXIMIZE));
        if (w.d->hasRestore)
        {
            // Back to the rectangle it had before it was maximised.
            const RECT r = w.d->restore;
            w.d->hasRestore = false;
            flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
            if (!wasVisible)
                SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
            ApplyWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
            return wasVisible ? TRUE : FALSE;
        }
    }
    if (show != wasVisible)
    {
        SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!Get(hwnd))
            return wasVisible ? TRUE : FALSE;
    }
    ApplyWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    while (w)
    {
        if (!(w.Style() & WS_VISIBLE))
            return FALSE;
        if (!w.d->parent)
            break;
        w = Get(w.d->parent);
    }
    return TRUE;
}

BOOL IsZoomed(HWND hwnd)
{
    Win w = Get(hwnd);
    return w && (w.Style() & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Win w = Get(hwnd);
    if (!w || !rect)
        return FALSE;
    POINT base{0, 0};
    if (w.d->parent)
        base = ClientOrigin(w.d->parent);
    *rect = RECT{base.x + w.d->window.left, base.y + w.d->window.top, base.x + w.d->window.right,
                 base.y + w.d->window.bottom};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Win w = Get(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, ClientWidth(*w.d), ClientHeight(*w.d)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    if (!IsWindow(hwnd) || !pt)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    if (!IsWindow(hwnd) || !pt)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    if ((from && !IsWindow(from)) || (to && !IsWindow(to)))
        return 0;
    POINT a = from ? ClientOrigin(from) : POINT{0, 0};
    POINT b = to ? ClientOrigin(to) : POINT{0, 0};
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT pt)
{
    auto contains = [&](HWND h) {
        RECT r;
        return GetWindowRect(h, &r) && pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
    };
    auto usable = [](HWND h) {
        Win w = Get(h);
        return w && (w.Style() & WS_VISIBLE) && !(w.Style() & WS_DISABLED);
    };
    for (HWND top : TopLevels())
    {
        if (!usable(top) || !contains(top))
            continue;
        HWND found = top;
        for (bool deeper = true; deeper;)
        {
            deeper = false;
            for (HWND child : Get(found).d->children)
                if (usable(child) && contains(child))
                {
                    found = child;
                    deeper = true;
                    break;
                }
        }
        return found;
    }
    return nullptr;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    Win w = Get(hwnd);
    if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    const DWORD style = w.Style();
    placement->flags = 0;
    placement->showCmd = !(style & WS_VISIBLE) ? SW_HIDE
                         : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                         : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                 : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = w.d->hasRestore ? w.d->restore : w.d->window;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    Win w = Get(hwnd);
    if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    if (w.Style() & WS_MAXIMIZE)
    {
        w.d->restore = r; // kept for the restore; the window stays maximised
        w.d->hasRestore = true;
    }
    else
    {
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    const RECT in = DefaultInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    Win w = Get(hwnd);
    if (!w)
        return 0;
    QRegion shape;
    if (region && !ResolveRegion(region, &shape))
        return 0;
    w.d->hasShape = region != nullptr;
    w.d->shape = shape;
    if (WindowHost* host = w.d->widget)
    {
        if (region)
            host->setMask(shape);
        else
            host->clearMask();
    }
    if (redraw)
        InvalidateAll(hwnd, true, false);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region)
{
    Win w = Get(hwnd);
    if (!w || !w.d->hasShape || !halmora::gdi::SetRegionArea(region, w.d->shape))
        return ERROR;
    return w.d->shape.isEmpty() ? NULLREGION : w.d->shape.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
