// The update region and WM_PAINT. Invalidation may come from any thread, so the paint state
// is guarded by one lock; the set of windows with something to paint is ordered by handle,
// which is creation order, so parents are painted before the children made after them.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QStyle>

#include <mutex>
#include <set>

namespace halmora::win::detail
{
namespace
{
std::mutex gPaintMutex;
std::set<uintptr_t> gDirty; // windows with an update region or an internal paint request

uintptr_t Key(HWND h) { return reinterpret_cast<uintptr_t>(h); }

void NoteDirty(const Win& w) // gPaintMutex held
{
    if (!w.d->update.isEmpty() || w.d->internalPaint)
        gDirty.insert(Key(w.d->hwnd));
    else
        gDirty.erase(Key(w.d->hwnd));
}

QRect ClientQRect(const WinData& d) { return QRect(0, 0, ClientWidth(d), ClientHeight(d)); }

// Adds (or removes) `region` (client coordinates) to a window's update region and, unless the
// window clips its children or `children` says otherwise, to the children it covers.
void ChangeRegion(HWND hwnd, const QRegion& region, bool add, bool erase, int childMode)
{
    Win w = Get(hwnd);
    if (!w || w.d->messageOnly)
        return;
    QRegion clipped = region & ClientQRect(*w.d);
    bool wake = false;
    {
        std::lock_guard lock(gPaintMutex);
        if (add)
        {
            w.d->update += clipped;
            if (erase && !clipped.isEmpty())
                w.d->erase = true;
            wake = !w.d->update.isEmpty();
        }
        else
        {
            w.d->update -= clipped;
            w.d->paintUntaken = false;
            if (w.d->update.isEmpty())
                w.d->erase = false;
        }
        NoteDirty(w);
    }
    if (wake)
        msg::WakeThread(w.rec->thread);
    // childMode: 0 = as the parent's WS_CLIPCHILDREN says, 1 = all children, -1 = none.
    const bool recurse = childMode > 0 || (childMode == 0 && !(w.Style() & WS_CLIPCHILDREN));
    if (!recurse)
        return;
    for (HWND child : w.d->children)
    {
        Win c = Get(child);
        if (!c)
            continue;
        QRegion inChild = clipped.translated(-(c.d->window.left + c.d->inset.left),
                                             -(c.d->window.top + c.d->inset.top));
        ChangeRegion(child, inChild, add, erase, childMode);
    }
}

QRegion RegionArg(const Win& w, const RECT* rect)
{
    if (!rect)
        return QRegion(ClientQRect(*w.d));
    return QRegion(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
}

HWND FindPaintWindow(DWORD thread, HWND filter)
{
    std::vector<HWND> candidates;
    {
        std::lock_guard lock(gPaintMutex);
        for (uintptr_t key : gDirty)
            candidates.push_back(reinterpret_cast<HWND>(key));
    }
    for (HWND h : candidates)
    {
        if (filter && h != filter)
            continue;
        Win w = Get(h);
        if (w && w.rec->thread == thread && IsWindowVisible(h))
        {
            std::lock_guard lock(gPaintMutex);
            w.d->paintUntaken = true;
            return h;
        }
    }
    return nullptr;
}

void SendPaint(HWND hwnd)
{
    if (Win w = Get(hwnd))
    {
        std::lock_guard lock(gPaintMutex);
        w.d->paintUntaken = true;
    }
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    NotifyPaintFinished(hwnd);
}

// WM_PAINT now for a window and, with `children`, its descendants.
void UpdateNow(HWND hwnd, bool children)
{
    Win w = Get(hwnd);
    if (!w || !IsWindowVisible(hwnd))
        return;
    bool needs;
    {
        std::lock_guard lock(gPaintMutex);
        needs = !w.d->update.isEmpty() || w.d->internalPaint;
    }
    if (needs)
        SendPaint(hwnd);
    if (!children)
        return;
    w = Get(hwnd);
    if (!w)
        return;
    auto kids = w.d->children;
    for (HWND child : kids)
        UpdateNow(child, true);
}
} // namespace

void InvalidateAll(HWND hwnd, bool erase, bool children)
{
    Win w = Get(hwnd);
    if (w)
        ChangeRegion(hwnd, QRegion(ClientQRect(*w.d)), true, erase, children ? 1 : -1);
}

void ForgetPaint(HWND hwnd)
{
    std::lock_guard lock(gPaintMutex);
    gDirty.erase(Key(hwnd));
}

void NotifyPaintFinished(HWND hwnd)
{
    // A procedure that neither took nor validated the region has it validated now, or
    // WM_PAINT would come forever. What it invalidated after taking the region stays.
    if (Win w = Get(hwnd))
    {
        std::lock_guard lock(gPaintMutex);
        if (w.d->paintUntaken)
        {
            w.d->update = QRegion();
            w.d->erase = false;
        }
        w.d->paintUntaken = false;
        w.d->internalPaint = false;
        NoteDirty(w);
    }
    EndOpenPaints(hwnd);
}

BOOL EraseWithClassBrush(HWND hwnd, HDC dc)
{
    Win w = Get(hwnd);
    if (!w || !w.rec->cls || !w.rec->cls->background || !dc)
        return FALSE;
    // The clip box is the paint region's box in a BeginPaint DC, the client area in others.
    RECT box;
    if (GetClipBox(dc, &box) == ERROR)
        return FALSE;
    return FillRect(dc, &box, w.rec->cls->background) ? TRUE : FALSE;
}

bool ResolveRegion(HRGN region, QRegion* out) { return gdi::RegionArea(region, out); }

namespace
{
QImage StandardIconImage(int id, int size)
{
    QStyle::StandardPixmap which = QStyle::SP_DesktopIcon;
    switch (id)
    {
    case 32513: which = QStyle::SP_MessageBoxCritical; break;
    case 32514: which = QStyle::SP_MessageBoxQuestion; break;
    case 32515: which = QStyle::SP_MessageBoxWarning; break;
    case 32516: which = QStyle::SP_MessageBoxInformation; break;
    default: break;
    }
    return QApplication::style()->standardIcon(which).pixmap(size, size).toImage();
}
} // namespace

void InstallQueueHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        msg::WindowLayerHooks hooks;
        hooks.findPaintWindow = &FindPaintWindow;
        hooks.paintDispatched = &NotifyPaintFinished;
        hooks.charForKey = &CharForKey;
        hooks.cursorPos = &TrackedCursorPos;
        hooks.messageRetrieved = &NoteRetrievedInput;
        hooks.styleChanged = &StyleChanged;
        hooks.asyncKeyState = &::GetAsyncKeyState;
        msg::SetWindowLayerHooks(hooks);
        gdi::SetStandardIconSource(&StandardIconImage);
    });
}
} // namespace halmora::win::detail

namespace halmora::win
{
using namespace detail;

QImage* WindowSurface(HWND hwnd)
{
    Win w = Get(hwnd);
    return w && !w.d->messageOnly ? &w.d->surface : nullptr;
}

bool TakeUpdateRegion(HWND hwnd, QRegion* region, bool* erase)
{
    Win w = Get(hwnd);
    QRegion taken;
    bool wasErase = false;
    if (w)
    {
        std::lock_guard lock(gPaintMutex);
        taken = w.d->update;
        wasErase = w.d->erase;
        w.d->update = QRegion();
        w.d->erase = false;
        w.d->internalPaint = false;
        w.d->paintUntaken = false;
        NoteDirty(w);
    }
    if (region)
        *region = taken;
    if (erase)
        *erase = wasErase;
    return !taken.isEmpty();
}

bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase)
{
    QRegion region;
    bool result = TakeUpdateRegion(hwnd, &region, erase);
    if (rect)
    {
        QRect b = region.boundingRect();
        *rect = region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    }
    return result;
}

void SurfaceChanged(HWND hwnd, const QRect& clientRect)
{
    Win w = Get(hwnd);
    if (!w || !w.d->widget)
        return;
    w.d->widget->update(clientRect.translated(w.d->inset.left, w.d->inset.top));
    if (w.d->layeredFlags & 1) // LWA_COLORKEY
        ApplyLayeredMask(hwnd);
}

} // namespace halmora::win

using namespace halmora::win::detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd)
    {
        // The original repaints every window; we repaint every top-level window and its children.
        for (HWND top : TopLevels())
            InvalidateAll(top, erase, true);
        return TRUE;
    }
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    ChangeRegion(hwnd, RegionArg(w, rect), true, erase, 0);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    QRegion r(ClientQRect(*w.d));
    if (region && !ResolveRegion(region, &r))
        return FALSE;
    ChangeRegion(hwnd, r, true, erase, 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    ChangeRegion(hwnd, RegionArg(w, rect), false, false, 0);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL /*erase: the drawing layer erases in BeginPaint*/)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    QRect b;
    {
        std::lock_guard lock(gPaintMutex);
        b = w.d->update.boundingRect();
    }
    if (rect)
        *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return b.isEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    const int childMode = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? -1 : 0;
    QRegion area = RegionArg(w, rect);
    if (region && !ResolveRegion(region, &area))
        return FALSE;
    if (flags & RDW_INVALIDATE)
        ChangeRegion(hwnd, area, true, (flags & RDW_ERASE) != 0, childMode);
    else if (flags & RDW_VALIDATE)
        ChangeRegion(hwnd, area, false, false, childMode);
    {
        std::lock_guard lock(gPaintMutex);
        if (flags & RDW_INTERNALPAINT)
            w.d->internalPaint = true;
        if (flags & RDW_NOINTERNALPAINT)
            w.d->internalPaint = false;
        if (flags & RDW_NOERASE)
            w.d->erase = false;
        NoteDirty(w);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateNow(hwnd, childMode > 0);
    return TRUE;
}
