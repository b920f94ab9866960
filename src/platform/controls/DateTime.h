// The date and time picker (class "SysDateTimePick32"), a hosted Qt date-time field with a
// drop-down calendar or up-down arrows, and the hot-key field (class "msctls_hotkey32") that
// shows the key combination typed into it.
#pragma once

#include "platform/controls/OwnerDraw.h"
#include "platform/win/WinWindows.h"

// ---- date and time picker --------------------------------------------------------------------
#define DATETIMEPICK_CLASSA "SysDateTimePick32"
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSA

constexpr DWORD DTS_UPDOWN = 0x0001;   // up-down arrows instead of the drop-down calendar
constexpr DWORD DTS_SHOWNONE = 0x0002; // a check box: no date at all (GDT_NONE)
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000C;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

constexpr LRESULT GDT_ERROR = -1;
constexpr LRESULT GDT_VALID = 0;
constexpr LRESULT GDT_NONE = 1;
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1; // lParam SYSTEMTIME*; GDT_VALID or GDT_NONE
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2; // wParam GDT_VALID or GDT_NONE
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;      // lParam SYSTEMTIME[2]; the GDTR_* set
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;      // wParam the GDTR_* given
constexpr UINT DTM_SETFORMATA = DTM_FIRST + 5;    // the Windows picture ("dd.MM.yyyy HH:mm"); null: the style's
constexpr UINT DTM_SETMCCOLOR = DTM_FIRST + 6;
constexpr UINT DTM_GETMCCOLOR = DTM_FIRST + 7;
constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;
constexpr UINT DTM_SETMCFONT = DTM_FIRST + 9;
constexpr UINT DTM_GETMCFONT = DTM_FIRST + 10;
constexpr UINT DTM_SETFORMAT = DTM_SETFORMATA;

constexpr UINT DTN_FIRST = 0u - 740u;
constexpr UINT DTN_FIRST2 = 0u - 753u;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;
constexpr UINT DTN_DROPDOWN = DTN_FIRST2 - 1;
constexpr UINT DTN_CLOSEUP = DTN_FIRST2 - 0;

struct NMDATETIMECHANGE
{
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID or GDT_NONE
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

// ---- hot key -------------------------------------------------------------------------------
#define HOTKEY_CLASSA "msctls_hotkey32"
#define HOTKEY_CLASS HOTKEY_CLASSA

constexpr BYTE HOTKEYF_SHIFT = 0x01;
constexpr BYTE HOTKEYF_CONTROL = 0x02;
constexpr BYTE HOTKEYF_ALT = 0x04;
constexpr BYTE HOTKEYF_EXT = 0x08;

// Combinations HKM_SETRULES refuses.
constexpr WPARAM HKCOMB_NONE = 0x0001;
constexpr WPARAM HKCOMB_S = 0x0002;
constexpr WPARAM HKCOMB_C = 0x0004;
constexpr WPARAM HKCOMB_A = 0x0008;
constexpr WPARAM HKCOMB_SC = 0x0010;
constexpr WPARAM HKCOMB_SA = 0x0020;
constexpr WPARAM HKCOMB_CA = 0x0040;
constexpr WPARAM HKCOMB_SCA = 0x0080;

constexpr UINT HKM_SETHOTKEY = WM_USER + 1; // wParam MAKEWORD(virtual key, HOTKEYF_*)
constexpr UINT HKM_GETHOTKEY = WM_USER + 2;
constexpr UINT HKM_SETRULES = WM_USER + 3; // wParam HKCOMB_* refused, LOWORD(lParam) the modifiers used instead
