// Small window-system calls: sounds, keyboard layout, layered windows, system parameters.
// Thread: the user-interface thread.
#pragma once

#include "platform/msg/WinMessages.h"

constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GESTURENOTIFY = 0x011A;

// ---- sounds ---------------------------------------------------------------------------------
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
// The desktop's alert sound (every type sounds the same here). FALSE without a display.
BOOL MessageBeep(UINT uType);
// The alert sound as well: the frequency and length cannot be chosen here.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

// ---- keyboard layout --------------------------------------------------------------------------
// The virtual key of a character (low byte) and the shift state it needs (high byte: 1 Shift,
// 2 Ctrl, 4 Alt) on a US keyboard; -1 when no key makes it.
SHORT VkKeyScanA(CHAR ch);
inline SHORT VkKeyScan(CHAR ch) { return VkKeyScanA(ch); }

// ---- layered windows ---------------------------------------------------------------------------
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
// A WS_EX_LAYERED window: LWA_ALPHA gives the whole window the opacity bAlpha (0..255), and
// LWA_COLORKEY makes its pixels of colour crKey see-through. FALSE for another window.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);

// ---- system parameters --------------------------------------------------------------------------
constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWORKAREA: the primary screen without the desktop's panels, into a RECT at pvParam.
// FALSE for any other action.
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
inline BOOL SystemParametersInfo(UINT a, UINT p, PVOID v, UINT f) { return SystemParametersInfoA(a, p, v, f); }
