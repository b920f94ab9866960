// Menus: menu objects built by calls or loaded from the resource scripts, pop-up menus run by
// TrackPopupMenu(Ex), menu bars of top-level windows with the system menu, and the menu
// messages (WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR, WM_ENTERMENULOOP...).
// Items are painted with Qt's style; owner-drawn items are measured and drawn by the owner
// (WM_MEASUREITEM, WM_DRAWITEM with ODT_MENU). Thread: the user-interface thread.
#pragma once

#include "platform/win/WinWindows.h"

// ---- item flags of AppendMenu, InsertMenu, ModifyMenu and the state calls -------------------------
constexpr UINT MF_INSERT = 0x00000000;
constexpr UINT MF_CHANGE = 0x00000080;
constexpr UINT MF_APPEND = 0x00000100;
constexpr UINT MF_DELETE = 0x00000200;
constexpr UINT MF_REMOVE = 0x00001000;
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_UNCHECKED = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_POPUP = 0x00000010; // the id argument is the sub-menu's HMENU
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_UNHILITE = 0x00000000;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_SYSMENU = 0x00002000;
constexpr UINT MF_HELP = 0x00004000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;
constexpr UINT MF_MOUSESELECT = 0x00008000;

constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_RADIOCHECK = 0x00000200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFT_RIGHTORDER = 0x00002000;
constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;

constexpr UINT MFS_GRAYED = 0x00000003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_UNHILITE = MF_UNHILITE;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;

constexpr UINT MIIM_STATE = 0x00000001;
constexpr UINT MIIM_ID = 0x00000002;
constexpr UINT MIIM_SUBMENU = 0x00000004;
constexpr UINT MIIM_CHECKMARKS = 0x00000008;
constexpr UINT MIIM_TYPE = 0x00000010;
constexpr UINT MIIM_DATA = 0x00000020;
constexpr UINT MIIM_STRING = 0x00000040;
constexpr UINT MIIM_BITMAP = 0x00000080;
constexpr UINT MIIM_FTYPE = 0x00000100;

struct MENUITEMINFOA
{
    UINT cbSize;
    UINT fMask;
    UINT fType;  // MFT_*
    UINT fState; // MFS_*
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData; // the text (MIIM_STRING, or MIIM_TYPE with MFT_STRING)
    UINT cch;         // in: the buffer's size; out: the text's length
    HBITMAP hbmpItem;
};
using MENUITEMINFO = MENUITEMINFOA;
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;

constexpr DWORD MIM_MAXHEIGHT = 0x00000001;
constexpr DWORD MIM_BACKGROUND = 0x00000002;
constexpr DWORD MIM_HELPID = 0x00000004;
constexpr DWORD MIM_MENUDATA = 0x00000008;
constexpr DWORD MIM_STYLE = 0x00000010;
constexpr DWORD MIM_APPLYTOSUBMENUS = 0x80000000;
constexpr DWORD MNS_NOCHECK = 0x80000000;
constexpr DWORD MNS_MODELESS = 0x40000000;
constexpr DWORD MNS_DRAGDROP = 0x20000000;
constexpr DWORD MNS_AUTODISMISS = 0x10000000;
constexpr DWORD MNS_NOTIFYBYPOS = 0x08000000; // WM_MENUCOMMAND (position, menu) instead of WM_COMMAND
constexpr DWORD MNS_CHECKORBMP = 0x04000000;

struct MENUINFO
{
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

constexpr UINT GMDI_USEDISABLED = 0x0001;
constexpr UINT GMDI_GOINTOPOPUPS = 0x0002;

// ---- TrackPopupMenu ----------------------------------------------------------------------------------
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002; // the right button chooses items too
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;  // no WM_INITMENU/WM_INITMENUPOPUP/WM_MENUSELECT/WM_COMMAND...
constexpr UINT TPM_RETURNCMD = 0x0100; // the chosen id is returned, no WM_COMMAND is posted
constexpr UINT TPM_RECURSE = 0x0001;
struct TPMPARAMS
{
    UINT cbSize;
    RECT rcExclude; // screen area the menu must not cover
};
using LPTPMPARAMS = TPMPARAMS*;

// WM_MENUCHAR answers (HIWORD of the result; LOWORD the item for MNC_EXECUTE/MNC_SELECT).
constexpr WORD MNC_IGNORE = 0;
constexpr WORD MNC_CLOSE = 1;
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;
// WM_ENTERIDLE's wParam while a menu runs.
constexpr WPARAM MSGF_MENU = 2;

// ---- building and editing ------------------------------------------------------------------
HMENU CreateMenu();      // a menu bar
HMENU CreatePopupMenu(); // a pop-up menu
BOOL DestroyMenu(HMENU menu); // with its sub-menus
BOOL IsMenu(HMENU menu);
// newItem: the command id, or the sub-menu with MF_POPUP; item: the text (MF_STRING), the
// item data (MF_OWNERDRAW) or a bitmap (MF_BITMAP).
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR item);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR item);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR item);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags); // destroys a sub-menu
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags); // keeps a sub-menu
// The previous state (MF_GRAYED/MF_DISABLED, MF_CHECKED), -1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
int GetMenuItemCount(HMENU menu); // -1 for a bad handle
UINT GetMenuItemID(HMENU menu, int position); // -1 for a sub-menu or nothing
// MF_* of the item; for a sub-menu its item count in the high byte and MF_POPUP; -1 for none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags); // -1 for none
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition); // item -1: none
// An item's screen rectangle in an open menu or the window's bar.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, LPRECT rect);

// ---- pop-up menus ------------------------------------------------------------------------------
// Runs the menu at a screen point until an item is chosen or the menu is dismissed (a click
// elsewhere, Escape, EndMenu). With TPM_RETURNCMD the chosen id (0 for none) is returned;
// otherwise WM_COMMAND is posted to `owner` and the result is non-zero when something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the menu that runs (as Escape would, all levels).
BOOL EndMenu();

// ---- menu bars and the system menu ------------------------------------------------------------------
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu); // the previous bar is not destroyed
BOOL DrawMenuBar(HWND hwnd);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);
// The window's system menu (restore, move, size, minimise, maximise, close; WM_SYSCOMMAND);
// revert TRUE drops a changed copy and returns null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---- menu resources ----------------------------------------------------------------------------
// A MENU of the resource scripts (resources/menus/*.menu, or a dialog script), by id or name.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
inline HMENU LoadMenu(HINSTANCE instance, LPCSTR name) { return LoadMenuA(instance, name); }

inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCSTR s) { return AppendMenuA(m, f, id, s); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR s) { return InsertMenuA(m, p, f, id, s); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ModifyMenuA(m, p, f, id, s); }
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL b, LPCMENUITEMINFOA info) { return InsertMenuItemA(m, i, b, info); }
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL b, LPMENUITEMINFOA info) { return GetMenuItemInfoA(m, i, b, info); }
inline BOOL SetMenuItemInfo(HMENU m, UINT i, BOOL b, LPCMENUITEMINFOA info) { return SetMenuItemInfoA(m, i, b, info); }
inline int GetMenuString(HMENU m, UINT i, LPSTR b, int n, UINT f) { return GetMenuStringA(m, i, b, n, f); }

namespace halmora::menus
{
// The menu an open pop-up window (class "#32768") shows; null for anything else. For test
// scripts that choose items of running menus.
HMENU MenuOfPopup(HWND popup);
} // namespace halmora::menus
