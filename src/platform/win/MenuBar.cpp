// The menu bar's place in a top-level window: its handle, its height in the non-client area,
// its painting and running, through the hooks the menus install.
#include "platform/msg/MessageQueue.h"
#include "platform/win/MenuBarHooks.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WindowData.h"

#include <QPainter>
#include <QWidget>
#include <QRect>

#include <mutex>

namespace halmora::win
{
namespace
{
std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}
MenuBarHooks& Hooks()
{
    static MenuBarHooks hooks;
    return hooks;
}
MenuBarHooks CurrentHooks()
{
    std::lock_guard lock(HookLock());
    return Hooks();
}
} // namespace

void SetMenuBarHooks(const MenuBarHooks& hooks)
{
    std::lock_guard lock(HookLock());
    Hooks() = hooks;
}

HMENU WindowMenu(HWND hwnd)
{
    detail::Win w = detail::Get(hwnd);
    return w ? w.d->menu : nullptr;
}

bool SetWindowMenu(HWND hwnd, HMENU menu)
{
    detail::Win w = detail::Get(hwnd);
    if (!w || w.IsChildStyle())
        return false;
    w.d->menu = menu;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

RECT WindowMenuBarRect(HWND hwnd)
{
    detail::Win w = detail::Get(hwnd);
    if (!w || !w.d->menu || w.IsChildStyle())
        return RECT{0, 0, 0, 0};
    const RECT border = detail::DefaultInsets(w.Style(), w.ExStyle());
    const RECT& r = w.d->window;
    const int width = (r.right - r.left) - border.left - border.right;
    const MenuBarHooks hooks = CurrentHooks();
    const int height = hooks.height ? hooks.height(hwnd, w.d->menu, width) : 0;
    if (height <= 0)
        return RECT{0, 0, 0, 0};
    return RECT{border.left, border.top, border.left + width, border.top + height};
}
HMENU LoadTemplateMenu(const char* name)
{
    const MenuBarHooks hooks = CurrentHooks();
    return hooks.load && name && *name ? hooks.load(name) : nullptr;
}

void RedrawMenuBar(HWND hwnd)
{
    detail::Win w = detail::Get(hwnd);
    if (!w || w.IsChildStyle())
        return;
    // A new height moves the client area: WM_NCCALCSIZE again.
    const int height = detail::MenuBarHeight(hwnd, (w.d->window.right - w.d->window.left));
    const RECT border = detail::DefaultInsets(w.Style(), w.ExStyle());
    if (w.d->inset.top != border.top + height)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    const RECT bar = WindowMenuBarRect(hwnd);
    if (w.d->widget && bar.right > bar.left)
        w.d->widget->update(QRect(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top));
}
} // namespace halmora::win

namespace halmora::win::detail
{
void PaintMenuBar(HWND hwnd, QPainter& painter)
{
    const RECT bar = WindowMenuBarRect(hwnd);
    const MenuBarHooks hooks = CurrentHooks();
    if (bar.right <= bar.left || !hooks.paint)
        return;
    hooks.paint(hwnd, WindowMenu(hwnd), painter, QRect(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top));
}

int MenuBarHeight(HWND hwnd, int width)
{
    Win w = Get(hwnd);
    if (!w || !w.d->menu || w.IsChildStyle())
        return 0;
    const MenuBarHooks hooks = CurrentHooks();
    return hooks.height ? hooks.height(hwnd, w.d->menu, width) : 0;
}

void RunMenuBar(HWND hwnd, bool byMouse, LPARAM lParam)
{
    Win w = Get(hwnd);
    const MenuBarHooks hooks = CurrentHooks();
    if (!w || !hooks.track)
        return;
    // Windows without a bar still open their system menu from the keyboard (in the hook).
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    hooks.track(hwnd, w.d->menu, byMouse, screen, byMouse ? 0 : static_cast<WPARAM>(lParam));
}
} // namespace halmora::win::detail
