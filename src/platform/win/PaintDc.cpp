// Device contexts over the window surfaces: BeginPaint/EndPaint, GetDC/ReleaseDC. Each window
// has its own client-area image, so a window's DC has device (0, 0) at its client origin
// whatever its parent; Qt places the child's widget over the parent's.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace halmora::win::detail
{
namespace
{
// Screen DCs handed out by GetDC(nullptr), any thread.
std::mutex gScreenDcMutex;
std::set<HDC> gScreenDcs;

QRect ClientArea(const WinData& d) { return QRect(0, 0, ClientWidth(d), ClientHeight(d)); }

HDC NewWindowDc(HWND hwnd, const QRegion* paint, QPoint origin, QRect shown)
{
    Win w = Get(hwnd);
    if (!w || w.d->messageOnly)
        return nullptr;
    HDC hdc = paint ? gdi::CreateSurfaceDC(&w.d->surface, *paint) : gdi::CreateSurfaceDC(&w.d->surface, nullptr);
    if (!hdc)
        return nullptr;
    if (!origin.isNull())
        SetViewportOrgEx(hdc, origin.x(), origin.y(), nullptr);
    w.d->dcs.push_back({hdc, paint != nullptr, shown});
    return hdc;
}

// Ends one of a window's DCs and shows what it may have drawn.
bool CloseDc(HWND hwnd, HDC hdc)
{
    Win w = Get(hwnd);
    if (!w)
        return false;
    auto& dcs = w.d->dcs;
    auto it = std::find_if(dcs.begin(), dcs.end(), [hdc](const WinData::OpenDc& o) { return o.hdc == hdc; });
    if (it == dcs.end())
        return false;
    const QRect shown = it->shown;
    dcs.erase(it);
    gdi::DestroySurfaceDC(hdc);
    if (!shown.isEmpty())
        SurfaceChanged(hwnd, shown);
    return true;
}
} // namespace

void EndOpenPaints(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w)
        return;
    std::vector<HDC> open;
    for (const auto& o : w.d->dcs)
        if (o.paint)
            open.push_back(o.hdc);
    for (HDC hdc : open)
        CloseDc(hwnd, hdc);
}

void EndWindowDcs(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w)
        return;
    for (const auto& o : w.d->dcs)
        gdi::DestroySurfaceDC(o.hdc);
    w.d->dcs.clear();
}
} // namespace halmora::win::detail

using namespace halmora::win::detail;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Win w = Get(hwnd);
    if (!w || !ps)
        return nullptr;
    QRegion region;
    bool erase = false;
    halmora::win::TakeUpdateRegion(hwnd, &region, &erase);
    const QRect box = region.boundingRect();
    HDC hdc = NewWindowDc(hwnd, &region, QPoint(), box);
    if (!hdc)
        return nullptr;
    // The procedure answers non-zero when it erased; otherwise the flag stays for the painter.
    if (erase)
        erase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
    *ps = PAINTSTRUCT{};
    ps->hdc = hdc;
    ps->fErase = erase ? TRUE : FALSE;
    if (!box.isEmpty())
        ps->rcPaint = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    CloseDc(hwnd, ps->hdc);
    return TRUE; // as the original: always
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
    {
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        std::lock_guard lock(gScreenDcMutex);
        gScreenDcs.insert(screen);
        return screen;
    }
    Win w = Get(hwnd);
    return w ? NewWindowDc(hwnd, nullptr, QPoint(), ClientArea(*w.d)) : nullptr;
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return GetDC(nullptr);
    Win w = Get(hwnd);
    if (!w)
        return nullptr;
    // Window coordinates: the origin moves to the top-left of the border. The border is the
    // host widget's own drawing, not part of the surface, so only the client area takes ink.
    return NewWindowDc(hwnd, nullptr, QPoint(-w.d->inset.left, -w.d->inset.top), ClientArea(*w.d));
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    if (!hdc)
        return 0;
    {
        std::lock_guard lock(gScreenDcMutex);
        if (gScreenDcs.erase(hdc))
            return DeleteDC(hdc) ? 1 : 0;
    }
    return CloseDc(hwnd, hdc) ? 1 : 0;
}
