// The dialog manager: dialogs made from templates (platform/res/ResourceScript.h), modal and
// modeless, with the original's keyboard interface (IsDialogMessage: Tab and Shift+Tab
// through the WS_TABSTOP controls, arrows within a WS_GROUP, mnemonics, Enter for the default
// button, Escape for IDCANCEL), default buttons (DM_GETDEFID, DM_SETDEFID), the dialog
// procedure's return rules (DWLP_MSGRESULT) and the item helpers.
//
// Sizes in dialog units follow the template font's real metrics at the display scale: a
// horizontal unit is a quarter of the font's average character width, a vertical one an
// eighth of its height. Thread: the thread that owns the dialog.
#pragma once

#include "platform/msg/WinMessages.h"

namespace halmora::res
{
struct DialogTemplate;
}

// ---- standard command ids -----------------------------------------------------------------------
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
constexpr int IDC_STATIC = -1;

// ---- dialog styles ------------------------------------------------------------------------------
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// ---- dialog codes (WM_GETDLGCODE) -----------------------------------------------------------------
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- dialog messages ---------------------------------------------------------------------------------
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;

// The dialog's own window data: the dialog procedure's answer, the procedure, and a free slot.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(void*));
constexpr int DLGWINDOWEXTRA = 30;

// The class of dialogs made without a CLASS statement.
#define WC_DIALOG (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x8002)))

// TRUE: handled (the answer is DWLP_MSGRESULT, except for WM_CTLCOLOR*, WM_COMPAREITEM,
// WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON and WM_INITDIALOG, whose answer is the
// procedure's own); FALSE: the dialog manager's default applies.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCDLGTEMPLATEA = const halmora::res::DialogTemplate*;

// ---- dialogs --------------------------------------------------------------------------------------
// Sends WM_SETFONT, creates the controls (each gets the font), WM_INITDIALOG (wParam the first
// tab stop; a TRUE answer gives it the focus), and shows a WS_VISIBLE dialog. Null when the
// template is unknown or a control cannot be made (unless DS_NOFAILCREATE).
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);
// The template by id (MAKEINTRESOURCE) or name from the program's resources.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam);
// Modal: the owner is disabled while the dialog runs its own message loop; returns the value
// EndDialog gave, -1 when the dialog could not be made. WM_ENTERIDLE goes to the owner
// whenever the loop waits.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam);
// Ends a modal dialog with `result` once its procedure returns (the dialog is hidden at once).
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog's keyboard interface for one message of the loop; TRUE when it was the dialog's
// (it was handled or dispatched).
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

inline HWND CreateDialogParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d, LPARAM l) { return CreateDialogParamA(i, t, p, d, l); }
inline HWND CreateDialogIndirectParam(HINSTANCE i, LPCDLGTEMPLATEA t, HWND p, DLGPROC d, LPARAM l)
{
    return CreateDialogIndirectParamA(i, t, p, d, l);
}
inline HWND CreateDialog(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d) { return CreateDialogParamA(i, t, p, d, 0); }
inline HWND CreateDialogIndirect(HINSTANCE i, LPCDLGTEMPLATEA t, HWND p, DLGPROC d)
{
    return CreateDialogIndirectParamA(i, t, p, d, 0);
}
inline INT_PTR DialogBoxParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d, LPARAM l) { return DialogBoxParamA(i, t, p, d, l); }
inline INT_PTR DialogBox(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d) { return DialogBoxParamA(i, t, p, d, 0); }
inline INT_PTR DialogBoxIndirectParam(HINSTANCE i, LPCDLGTEMPLATEA t, HWND p, DLGPROC d, LPARAM l)
{
    return DialogBoxIndirectParamA(i, t, p, d, l);
}
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
inline LRESULT DefDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(d, m, w, l); }

// ---- items ---------------------------------------------------------------------------------------
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Leading blanks and a sign (when `isSigned`) and decimal digits; *translated FALSE (and 0) for
// anything else or a value out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the other buttons whose ids lie in [first, last].
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// The next (previous) visible, enabled WS_TABSTOP control after `control`, wrapping around;
// controls of nested WS_EX_CONTROLPARENT dialogs take part.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (previous) control of `control`'s WS_GROUP.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels with the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the default font: average width (low word) and height (high word).
LONG GetDialogBaseUnits();
inline UINT GetDlgItemText(HWND d, int i, LPSTR t, int m) { return GetDlgItemTextA(d, i, t, m); }
inline BOOL SetDlgItemText(HWND d, int i, LPCSTR t) { return SetDlgItemTextA(d, i, t); }
inline LRESULT SendDlgItemMessage(HWND d, int i, UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageA(d, i, m, w, l); }

// ---- the control classes ---------------------------------------------------------------------------
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040;
constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
constexpr DWORD ICC_USEREX_CLASSES = 0x00000200;
constexpr DWORD ICC_COOL_CLASSES = 0x00000400;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;
struct INITCOMMONCONTROLSEX
{
    DWORD dwSize;
    DWORD dwICC;
};
// Registers the standard and common control classes ("Button", "Edit", "Static", "ListBox",
// "ComboBox", "ScrollBar", "SysListView32", "SysTreeView32", "SysHeader32", "SysTabControl32",
// "msctls_trackbar32", "msctls_updown32", "msctls_progress32", "tooltips_class32",
// "msctls_statusbar32", "ToolbarWindow32", "SysDateTimePick32", "RichEdit20A"...) and the
// names of their styles for the resource scripts. Every class is registered whatever the
// flags ask for; call once at start-up (the dialog manager and the message box call it too).
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
