// The seam between the window layer and the menus: a top-level window keeps its menu bar's
// handle, and the window layer asks the menus (once they are in use) for the bar's height,
// to paint it in the non-client area and to run it on a click or the Alt key.
// Not for program code: the menus' public calls are GetMenu, SetMenu and DrawMenuBar.
#pragma once

#include "platform/base/WinTypes.h"

class QPainter;
class QRect;

namespace halmora::win
{
struct MenuBarHooks
{
    // The bar's height for a window `width` wide; 0 without items.
    int (*height)(HWND hwnd, HMENU menu, int width) = nullptr;
    // Paints the bar into `bar` (window coordinates) of the window's host.
    void (*paint)(HWND hwnd, HMENU menu, QPainter& painter, const QRect& bar) = nullptr;
    // Runs the bar: a press at a screen point (`byMouse`), or the keyboard (`key`: 0 for the
    // Alt key alone, else the character typed with Alt).
    void (*track)(HWND hwnd, HMENU menu, bool byMouse, POINT screen, WPARAM key) = nullptr;
    // A menu of the resource scripts by name (a dialog template's MENU line).
    HMENU (*load)(const char* name) = nullptr;
};
void SetMenuBarHooks(const MenuBarHooks& hooks);

// The menu bar of a top-level window (null for none, and for child windows).
HMENU WindowMenu(HWND hwnd);
// Sets it and lays the window out again (WM_NCCALCSIZE); false for a child window.
bool SetWindowMenu(HWND hwnd, HMENU menu);
// The bar's rectangle in window coordinates (empty without a bar).
RECT WindowMenuBarRect(HWND hwnd);
// A menu of the resource scripts for a dialog template's MENU line: null until the menus are
// in use in the process (any menu or accelerator call installs them).
HMENU LoadTemplateMenu(const char* name);
// Paints the bar again (its height may have changed: the window is laid out again).
void RedrawMenuBar(HWND hwnd);
} // namespace halmora::win
