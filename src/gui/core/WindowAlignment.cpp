#include "gui/core/WindowAlignment.h"

#include "platform/controls/Dialogs.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinWindows.h"

#include <cmath>
#include <cstring>

namespace
{
bool AlignUsable(HWND hwnd)
{
    return hwnd && ::IsWindow(hwnd);
}

DWORD AnchorAt(DWORD packed, int edge) // 0 left, 1 top, 2 right, 3 bottom
{
    return (packed >> (24 - 8 * edge)) & 0xFF;
}

int32_t PercentOf(int32_t extent, int32_t percent)
{
    // Single precision, rounded half away from zero, as the layout files were designed with.
    return static_cast<int32_t>(std::round(static_cast<float>(extent) * static_cast<float>(percent) / 100.0f));
}

// One direction of the percentage step; lo/hi are the window's edges, f0 the reference's
// first edge. Whether the window was placed by percentage.
bool AlignPercentStep(LONG& lo, LONG& hi, DWORD anchorLo, DWORD anchorHi, DWORD code, DWORD sizeFlag, DWORD flags,
                      LONG f0, int32_t extent, int32_t vLo, int32_t vHi)
{
    if (anchorLo == code && anchorHi == code && (flags & sizeFlag))
    {
        lo = f0 + PercentOf(extent, vLo);
        hi = f0 + PercentOf(extent, vHi);
        return true;
    }
    if (flags == sizeFlag)
    {
        if (anchorLo == code && anchorHi == 0)
        {
            lo = hi - PercentOf(extent, vLo); // the far edge stays
            return true;
        }
        if (anchorHi == code && anchorLo == 0)
        {
            hi = lo + PercentOf(extent, vHi);
            return true;
        }
        return false; // other anchors: the edge step places this direction
    }
    const LONG width = hi - lo;
    if (anchorLo == code)
    {
        lo = f0 + PercentOf(extent, vLo);
        hi = lo + width;
        return true;
    }
    if (anchorHi == code)
    {
        hi = f0 + PercentOf(extent, vHi);
        lo = hi - width;
        return true;
    }
    return false;
}

void MoveAligned(HWND window, RECT r, bool sized, UINT extra)
{
    ScreenToParentClient(window, &r);
    ::SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_NOZORDER | (sized ? 0 : SWP_NOSIZE) | extra);
}

void AlignAgainst(HWND window, HWND repaintHost, const RECT& reference, DWORD anchors, DWORD flags,
                  const AlignValues& values, UINT extra, POINT offset)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    const RECT old = r;
    bool sized = false;
    r = ComputeAlignedRect(r, reference, anchors, flags, values, offset, &sized);
    MoveAligned(window, r, sized, extra);
    if (flags & YQGUI_REPAINT)
    {
        if (AlignUsable(repaintHost))
        {
            POINT pts[2] = {{old.left, old.top}, {old.right, old.bottom}};
            ::MapWindowPoints(nullptr, repaintHost, pts, 2);
            const RECT oldClient{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
            ::InvalidateRect(repaintHost, &oldClient, TRUE);
        }
        ::InvalidateRect(window, nullptr, TRUE);
    }
}
} // namespace

RECT ComputeAlignedRect(const RECT& window, const RECT& f, DWORD anchors, DWORD flags, const AlignValues& values,
                        POINT offset, bool* sized)
{
    RECT r = window;
    const DWORD a[4] = {AnchorAt(anchors, 0), AnchorAt(anchors, 1), AnchorAt(anchors, 2), AnchorAt(anchors, 3)};
    const int32_t* v = values.v;
    bool anyPercent = false;
    for (DWORD code : a)
        anyPercent = anyPercent || code == YQGUI_PERCENT_WIDTH || code == YQGUI_PERCENT_HEIGHT;
    if (sized)
        *sized = (flags & (YQGUI_SIZEX | YQGUI_SIZEY)) || anyPercent;

    const bool byPercentX = AlignPercentStep(r.left, r.right, a[0], a[2], YQGUI_PERCENT_WIDTH, YQGUI_SIZEX, flags,
                                             f.left, f.right - f.left, v[0], v[2]);
    const bool byPercentY = AlignPercentStep(r.top, r.bottom, a[1], a[3], YQGUI_PERCENT_HEIGHT, YQGUI_SIZEY, flags,
                                             f.top, f.bottom - f.top, v[1], v[3]);
    if (!byPercentX && !byPercentY)
    {
        LONG* edge[4] = {&r.left, &r.top, &r.right, &r.bottom};
        LONG* opposite[4] = {&r.right, &r.bottom, &r.left, &r.top};
        for (int i = 0; i < 4; ++i)
        {
            LONG x = 0;
            DWORD stretch = 0;
            switch (a[i])
            {
            case YQGUI_LEFT: x = f.left; stretch = YQGUI_SIZEX; break;
            case YQGUI_RIGHT: x = f.right; stretch = YQGUI_SIZEX; break;
            case YQGUI_TOP: x = f.top; stretch = YQGUI_SIZEY; break;
            case YQGUI_BOTTOM: x = f.bottom; stretch = YQGUI_SIZEY; break;
            default: continue;
            }
            const LONG moved = (x - v[i]) - *edge[i];
            *edge[i] += moved;
            if (!(flags & stretch))
                *opposite[i] += moved;
        }
    }
    if (flags & YQGUI_CENTERX)
        OffsetRect(&r, (f.left + f.right) / 2 - (r.left + r.right) / 2 + offset.x, 0);
    if (flags & YQGUI_CENTERY)
        OffsetRect(&r, 0, (f.top + f.bottom) / 2 - (r.top + r.bottom) / 2 + offset.y);
    return r;
}

void AlignToWindow(HWND window, HWND reference, DWORD anchors, DWORD flags, const AlignValues& values,
                   UINT extraPositionFlags, POINT offset)
{
    if (!AlignUsable(window) || !AlignUsable(reference))
        return;
    RECT f{};
    ::GetWindowRect(reference, &f);
    AlignAgainst(window, ::GetParent(window), f, anchors, flags, values, extraPositionFlags, offset);
}

void AlignToClientArea(HWND window, HWND reference, DWORD anchors, DWORD flags, const AlignValues& values,
                       UINT extraPositionFlags, POINT offset)
{
    if (!AlignUsable(window) || !AlignUsable(reference))
        return;
    RECT f{};
    ::GetClientRect(reference, &f);
    POINT pts[2] = {{f.left, f.top}, {f.right, f.bottom}};
    ::MapWindowPoints(reference, nullptr, pts, 2);
    f = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    AlignAgainst(window, reference, f, anchors, flags, values, extraPositionFlags, offset);
}

void DockToWindow(HWND window, HWND reference, DWORD referenceEdges, DWORD windowEdges, bool stretch,
                  const POINT* offset, UINT extraPositionFlags)
{
    if (!AlignUsable(window) || !AlignUsable(reference))
        return;
    const LONG dx = offset ? offset->x : 0;
    const LONG dy = offset ? offset->y : 0;
    RECT r{};
    RECT f{};
    ::GetWindowRect(window, &r);
    ::GetWindowRect(reference, &f);
    auto move = [stretch](LONG& edge, LONG& opposite, LONG to) {
        const LONG moved = to - edge;
        edge = to;
        if (!stretch)
            opposite += moved;
    };
    if ((windowEdges & YQGUI_LEFT) && (referenceEdges & YQGUI_LEFT))
        move(r.left, r.right, f.left + dx);
    if ((windowEdges & YQGUI_LEFT) && (referenceEdges & YQGUI_RIGHT))
        move(r.left, r.right, f.right + dx);
    if ((windowEdges & YQGUI_RIGHT) && (referenceEdges & YQGUI_LEFT))
        move(r.right, r.left, f.left - dx);
    if ((windowEdges & YQGUI_RIGHT) && (referenceEdges & YQGUI_RIGHT))
        move(r.right, r.left, f.right - dx);
    if ((windowEdges & YQGUI_TOP) && (referenceEdges & YQGUI_TOP))
        move(r.top, r.bottom, f.top + dy);
    if ((windowEdges & YQGUI_TOP) && (referenceEdges & YQGUI_BOTTOM))
        move(r.top, r.bottom, f.bottom + dy);
    if ((windowEdges & YQGUI_BOTTOM) && (referenceEdges & YQGUI_TOP))
        move(r.bottom, r.top, f.top - dy);
    if ((windowEdges & YQGUI_BOTTOM) && (referenceEdges & YQGUI_BOTTOM))
        move(r.bottom, r.top, f.bottom - dy);
    MoveAligned(window, r, stretch, extraPositionFlags);
    if (windowEdges & YQGUI_REPAINT)
        ::InvalidateRect(window, nullptr, TRUE);
    if (referenceEdges & YQGUI_REPAINT)
        ::InvalidateRect(reference, nullptr, TRUE);
}

bool RescaleDialogUnits(HWND dialog)
{
    if (!AlignUsable(dialog))
        return false;
    RECT mapped{1000, 1000, 10000, 10000};
    ::MapDialogRect(dialog, &mapped);
    if (mapped.right == 15000 && mapped.bottom == 16250)
        return true;
    if (mapped.right <= 0 || mapped.bottom <= 0)
        return false; // units the dialog cannot map: nothing sensible to scale by
    const double fx = 15000.0 / mapped.right;
    const double fy = 16250.0 / mapped.bottom;

    RECT client{};
    RECT outer{};
    ::GetClientRect(dialog, &client);
    ::GetWindowRect(dialog, &outer);
    const LONG grow = (static_cast<LONG>(client.right * fx) - client.right) -
                      (static_cast<LONG>(client.left * fx) - client.left);
    const LONG growY = (static_cast<LONG>(client.bottom * fy) - client.bottom) -
                       (static_cast<LONG>(client.top * fy) - client.top);
    ::SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left + grow, outer.bottom - outer.top + growY,
                   SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);

    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ::MapWindowPoints(nullptr, dialog, pts, 2);
        const LONG left = static_cast<LONG>(pts[0].x * fx);
        const LONG top = static_cast<LONG>(pts[0].y * fy);
        const LONG right = static_cast<LONG>(pts[1].x * fx);
        const LONG bottom = static_cast<LONG>(pts[1].y * fy);
        char className[32] = {};
        ::GetClassNameA(child, className, sizeof className);
        const bool moveOnly =
            std::strcmp(className, "Static") == 0 && (::GetWindowLongA(child, GWL_STYLE) & 0x800);
        ::SetWindowPos(child, nullptr, left, top, right - left, bottom - top,
                       SWP_NOSENDCHANGING | SWP_NOACTIVATE | SWP_NOZORDER | (moveOnly ? SWP_NOSIZE : 0));
    }
    return true;
}

bool ExcludeSiblingsFromClip(HDC dc, HWND window)
{
    if (!dc || !AlignUsable(window))
        return false;
    RECT own{};
    ::GetWindowRect(window, &own);
    for (HWND sibling = ::GetWindow(window, GW_HWNDFIRST); sibling; sibling = ::GetWindow(sibling, GW_HWNDNEXT))
    {
        if (sibling == window || !::IsWindowVisible(sibling))
            continue;
        RECT r{};
        ::GetWindowRect(sibling, &r);
        if (r.left < own.left || r.top < own.top || r.right > own.right || r.bottom > own.bottom)
            continue;
        POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ::MapWindowPoints(nullptr, window, pts, 2);
        ::ExcludeClipRect(dc, pts[0].x, pts[0].y, pts[1].x, pts[1].y);
    }
    return true;
}

bool ScreenToParentClient(HWND window, RECT* rect)
{
    if (!rect || !AlignUsable(window))
        return false;
    HWND parent = ::GetParent(window);
    if (!(::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) || !parent)
        return false;
    POINT pts[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ::MapWindowPoints(nullptr, parent, pts, 2);
    *rect = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return true;
}
