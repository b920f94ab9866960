// Accelerator tables: keys that become WM_COMMAND (TranslateAccelerator in the message loop),
// made by CreateAcceleratorTable or loaded from the resource scripts' ACCELERATORS.
#pragma once

#include "platform/msg/MessageQueue.h"

constexpr BYTE FVIRTKEY = 0x01; // key is a virtual key; else a character
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
inline HACCEL CreateAcceleratorTable(LPACCEL entries, int count) { return CreateAcceleratorTableA(entries, count); }
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries; with a null `out`, the number of entries.
int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count);
inline int CopyAcceleratorTable(HACCEL t, LPACCEL out, int count) { return CopyAcceleratorTableA(t, out, count); }
// An ACCELERATORS table of the resource scripts, by id or name (null when there is none).
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
inline HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) { return LoadAcceleratorsA(instance, name); }
// A key message (WM_KEYDOWN, WM_SYSKEYDOWN for virtual keys; WM_CHAR, WM_SYSCHAR for characters)
// that matches an entry becomes WM_COMMAND (HIWORD 1) sent to `hwnd`: TRUE, and the message is
// not to be translated or dispatched. When the command is an item of the window's menu bar,
// WM_INITMENU comes first, and a disabled item sends nothing (still TRUE).
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
inline int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) { return TranslateAcceleratorA(hwnd, table, msg); }
