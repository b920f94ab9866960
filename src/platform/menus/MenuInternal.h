// Inside the menus: the menu objects, the running menu loop, the menu bar's layout.
// Shared by the files of platform_menus only.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/menus/Menus.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFont;
class QPainter;
class QRect;

namespace halmora::menus::detail
{
struct Item
{
    UINT type = MFT_STRING; // MFT_*
    UINT state = 0;         // MFS_*
    UINT id = 0;
    HMENU sub = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
    HBITMAP checkedBitmap = nullptr;
    HBITMAP uncheckedBitmap = nullptr;
    bool IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
    bool IsOwnerDraw() const { return (type & MFT_OWNERDRAW) != 0; }
    bool IsDisabled() const { return (state & MFS_GRAYED) != 0; }
};

struct Menu
{
    std::vector<Item> items;
    bool popup = true;
    DWORD style = 0;
    UINT cyMax = 0;
    HBRUSH back = nullptr;
    DWORD helpId = 0;
    ULONG_PTR data = 0;
    HWND systemOf = nullptr; // a window's system menu
};

// The table of menus (user-interface thread).
Menu* Find(HMENU menu);
HMENU Add(std::unique_ptr<Menu> menu);
void Remove(HMENU menu);

// Where an item is: its menu and position. By command the search goes into sub-menus.
struct Place
{
    HMENU menu = nullptr;
    Menu* object = nullptr;
    int index = -1;
    Item& item() const { return object->items[static_cast<size_t>(index)]; }
};
std::optional<Place> Locate(HMENU menu, UINT item, bool byPosition);

// The text without "&" marks and the mnemonic (lower case, 0 for none).
char32_t MnemonicOf(const std::string& text);

// The font of menus and its Qt form at 96 dpi (the painter is scaled to the display).
HFONT MenuFont();
QFont MenuQFont();
double Scale();

// A menu of the resource scripts made into objects.
HMENU MenuFromScripts(LPCSTR name);

// ---- the menu loop (MenuLoop.cpp) ---------------------------------------------------------------
// Runs a pop-up menu (TrackPopupMenu): the chosen id or 0.
UINT RunPopup(HMENU menu, UINT flags, POINT at, HWND owner, const RECT* exclude);
// Runs a window's menu bar: from a press at a screen point, or from the keyboard (key 0: the
// Alt key; ' ': the system menu; else a mnemonic).
void RunBar(HWND hwnd, HMENU bar, bool byMouse, POINT screen, WPARAM key);
bool EndRunningMenu();
// The screen rectangle of an item shown now (an open pop-up, or the window's bar).
bool ShownItemRect(HWND hwnd, HMENU menu, int position, RECT* out);

// ---- the bar (MenuBar.cpp) -------------------------------------------------------------------------
// The items' rectangles in window coordinates (the bar's own area), one row after another.
std::vector<RECT> BarLayout(HWND hwnd, HMENU bar);
void RefreshBar(HWND hwnd);
void SetBarHighlight(HWND hwnd, int index, bool open);
void InstallBarHooks();
} // namespace halmora::menus::detail
