// Mouse and keyboard: key codes, key state, mouse capture and cursors. Input arrives as Qt
// events at the host widgets and is queued as the original messages (WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_KEYDOWN...) with their flags.
#pragma once

#include "platform/msg/WinMessages.h"

// ---- mouse message flags (wParam) -----------------------------------------------------------------
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr WORD XBUTTON1 = 0x0001;
constexpr WORD XBUTTON2 = 0x0002;
constexpr int WHEEL_DELTA = 120;
// The extended-key bit of HIWORD(lParam) of key messages.
constexpr WORD KF_EXTENDED = 0x0100;
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// ---- virtual keys ------------------------------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

// Bit 15 set while the key is down, bit 0 the toggle (Caps Lock...). Both from the input seen
// so far by this program's windows.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

// ---- capture ------------------------------------------------------------------------------------------
// The old capture window gets WM_CAPTURECHANGED (lParam the new one, or null on release).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- cursors -----------------------------------------------------------------------------------------
// Standard cursor names for LoadCursor(nullptr, ...), as resource ids made into pointers.
#define HALMORA_STD_CURSOR(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)))
#define IDC_ARROW HALMORA_STD_CURSOR(32512)
#define IDC_IBEAM HALMORA_STD_CURSOR(32513)
#define IDC_WAIT HALMORA_STD_CURSOR(32514)
#define IDC_CROSS HALMORA_STD_CURSOR(32515)
#define IDC_UPARROW HALMORA_STD_CURSOR(32516)
#define IDC_SIZENWSE HALMORA_STD_CURSOR(32642)
#define IDC_SIZENESW HALMORA_STD_CURSOR(32643)
#define IDC_SIZEWE HALMORA_STD_CURSOR(32644)
#define IDC_SIZENS HALMORA_STD_CURSOR(32645)
#define IDC_SIZEALL HALMORA_STD_CURSOR(32646)
#define IDC_NO HALMORA_STD_CURSOR(32648)
#define IDC_HAND HALMORA_STD_CURSOR(32649)
#define IDC_APPSTARTING HALMORA_STD_CURSOR(32650)
#define IDC_HELP HALMORA_STD_CURSOR(32651)

// Only the standard cursors (instance null); cursors of the program's resources come from the
// resource loader. Null for an unknown name.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
inline HCURSOR LoadCursor(HINSTANCE i, LPCSTR n) { return LoadCursorA(i, n); }
// Shows the cursor over the window under the mouse (or the capture window); returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(LPPOINT pt);

// ---- mouse leave -------------------------------------------------------------------------------------
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
// TME_LEAVE: one WM_MOUSELEAVE is posted when the mouse leaves the window. Hover is not tracked.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
