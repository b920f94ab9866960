// Activation, keyboard focus, enabling and mouse capture. The GUI runs on one thread; these
// states are that thread's (the original keeps them per thread too).
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowData.h"

namespace halmora::win::detail
{
namespace
{
HWND gActive = nullptr;
HWND gFocus = nullptr;
HWND gCapture = nullptr;

bool Minimized(HWND hwnd)
{
    Win w = Get(hwnd);
    return w && (w.Style() & WS_MINIMIZE);
}
} // namespace

void ActivateInternal(HWND hwnd, WORD how)
{
    if (hwnd)
        hwnd = Root(hwnd);
    if (hwnd == gActive)
        return;
    HWND old = IsWindow(gActive) ? gActive : nullptr;
    gActive = hwnd;
    if (old)
    {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, Minimized(old) ? 1 : 0),
                     reinterpret_cast<LPARAM>(hwnd));
    }
    if (!hwnd || gActive != hwnd)
    {
        if (!hwnd && IsWindow(gFocus))
            SetFocus(nullptr);
        return;
    }
    auto& tops = TopLevels();
    std::erase(tops, hwnd);
    tops.insert(tops.begin(), hwnd);
    if (Win w = Get(hwnd); w && w.d->widget && DesktopHasWindows())
    {
        w.d->widget->raise();
        w.d->widget->activateWindow();
    }
    SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(how, Minimized(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

void InputWindowGone(HWND hwnd)
{
    if (gCapture == hwnd)
        ReleaseCapture();
    if (gFocus == hwnd)
        gFocus = nullptr; // no WM_KILLFOCUS: the window is being destroyed
    if (gActive == hwnd)
        gActive = nullptr;
}
} // namespace halmora::win::detail

using namespace halmora::win::detail;

HWND SetActiveWindow(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    HWND old = IsWindow(gActive) ? gActive : nullptr;
    ActivateInternal(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return IsWindow(gActive) ? gActive : nullptr; }

HWND SetFocus(HWND hwnd)
{
    HWND old = IsWindow(gFocus) ? gFocus : nullptr;
    if (hwnd == old)
        return old;
    if (hwnd)
    {
        Win w = Get(hwnd);
        if (!w || w.rec->thread != halmora::msg::CurrentThreadId())
            return nullptr;
        HWND root = Root(hwnd);
        if (root != gActive)
        {
            ActivateInternal(root, WA_ACTIVE); // its WM_ACTIVATE may move the focus itself
            old = IsWindow(gFocus) ? gFocus : nullptr;
            if (hwnd == old)
                return old;
        }
    }
    gFocus = hwnd;
    if (old)
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && gFocus == hwnd)
    {
        if (Win w = Get(hwnd); w && w.d->widget)
            w.d->widget->setFocus(Qt::OtherFocusReason);
        SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() { return IsWindow(gFocus) ? gFocus : nullptr; }

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Win w = Get(hwnd);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w.Style() & WS_DISABLED) != 0;
    if (enable && wasDisabled)
    {
        w.rec->style.fetch_and(static_cast<LONG>(~WS_DISABLED));
        SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
    }
    else if (!enable && !wasDisabled)
    {
        // The window learns it is disabled before it loses focus and capture.
        SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
        w.rec->style.fetch_or(static_cast<LONG>(WS_DISABLED));
        if (gFocus && (gFocus == hwnd || IsChild(hwnd, gFocus)))
            SetFocus(nullptr);
        if (gCapture && (gCapture == hwnd || IsChild(hwnd, gCapture)))
            ReleaseCapture();
        SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Win w = Get(hwnd);
    return w && !(w.Style() & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = IsWindow(gCapture) ? gCapture : nullptr;
    if (!IsWindow(hwnd))
        return old;
    gCapture = hwnd;
    if (Win w = Get(hwnd); w && w.d->widget && w.d->widget->isVisible() && DesktopHasWindows())
        w.d->widget->grabMouse();
    if (old && old != hwnd)
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = gCapture;
    gCapture = nullptr;
    if (Win w = Get(old); w && w.d->widget && DesktopHasWindows())
        w.d->widget->releaseMouse();
    if (old && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return IsWindow(gCapture) ? gCapture : nullptr; }
