// Window handles, window classes and the per-thread message queue.
//
// Every thread that calls one of these functions gets its own queue. A window belongs to the
// thread that created it; its procedure only ever runs on that thread. On a thread that runs a
// Qt event loop, the loop drains the queue (see QtPump.h); elsewhere GetMessage waits itself.
#pragma once

#include "platform/msg/WinMessages.h"

// ---- window classes (any thread) ------------------------------------------------------------
// Class names compare case-insensitively. Registering a name twice fails (0).
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferChars);
inline ATOM RegisterClass(const WNDCLASSA* wc) { return RegisterClassA(wc); }
inline ATOM RegisterClassEx(const WNDCLASSEXA* wc) { return RegisterClassExA(wc); }

// ---- handles and window longs -----------------------------------------------------------------
// Handles are never reused: a destroyed window's handle stays invalid for the process's life.
BOOL IsWindow(HWND hwnd);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// GWL_STYLE and GWL_EXSTYLE send WM_STYLECHANGING/WM_STYLECHANGED around the change.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
inline LONG_PTR GetWindowLongPtr(HWND h, int i) { return GetWindowLongPtrA(h, i); }
inline LONG_PTR SetWindowLongPtr(HWND h, int i, LONG_PTR v) { return SetWindowLongPtrA(h, i, v); }
inline LONG GetWindowLong(HWND h, int i) { return GetWindowLongA(h, i); }
inline LONG SetWindowLong(HWND h, int i, LONG v) { return SetWindowLongA(h, i, v); }
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline LRESULT CallWindowProc(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcA(p, h, m, w, l); }

// ---- sending and posting ------------------------------------------------------------------------
// Same thread: calls the procedure directly. Other thread: queues the call and blocks until the
// owner has run it, serving calls sent to this thread meanwhile. 0 when the window is invalid
// or its thread has ended.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageA(h, m, w, l); }
// Same thread: as SendMessage. Other thread: the call is queued with the sent calls (served
// before posted messages) and the caller goes on without waiting for it. FALSE for an
// invalid window or a thread that has ended. HWND_BROADCAST: every top-level window.
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline BOOL SendNotifyMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendNotifyMessageA(h, m, w, l); }
// Any thread. FALSE for an invalid window or a thread without a queue.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageA(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageA(t, m, w, l); }
void PostQuitMessage(int exitCode);

// ---- retrieving (owner thread) -------------------------------------------------------------------
// Order of retrieval: calls sent from other threads are served first, then posted messages in
// order, then WM_QUIT, then WM_PAINT for a window with an update region, then due WM_TIMER.
// hwnd filter: null = every window of the thread and thread messages, (HWND)-1 = only thread
// messages. Range 0,0 = every message.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; 0 for WM_QUIT, -1 for a bad argument, otherwise non-zero.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
inline BOOL PeekMessage(LPMSG m, HWND h, UINT a, UINT b, UINT r) { return PeekMessageA(m, h, a, b, r); }
inline BOOL GetMessage(LPMSG m, HWND h, UINT a, UINT b) { return GetMessageA(m, h, a, b); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageA(m); }
// Position (screen, packed as in a mouse lParam) and time of the last message retrieved.
DWORD GetMessagePos();
LONG GetMessageTime();

// ---- timers (owner thread of the window, or any thread for a thread timer) ------------------------
// With a window: replaces a timer of the same id and returns the id. Without a window: creates a
// new thread timer and returns its id. 0 on failure. Timers fire as WM_TIMER when the queue is
// otherwise empty; several missed periods make one WM_TIMER.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- registered messages and global atoms ----------------------------------------------------------
// Names compare case-insensitively; the same name gives the same number (0xC000..0xFFFF).
UINT RegisterWindowMessageA(LPCSTR name);
inline UINT RegisterWindowMessage(LPCSTR n) { return RegisterWindowMessageA(n); }
// Reference-counted string atoms; "#123" names give the integer atom 123.
ATOM GlobalAddAtomA(LPCSTR name);
ATOM GlobalFindAtomA(LPCSTR name);
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int bufferChars);
ATOM GlobalDeleteAtom(ATOM atom); // 0 on success, the atom when it was not found
inline ATOM GlobalAddAtom(LPCSTR n) { return GlobalAddAtomA(n); }
inline ATOM GlobalFindAtom(LPCSTR n) { return GlobalFindAtomA(n); }
inline UINT GlobalGetAtomName(ATOM a, LPSTR b, int c) { return GlobalGetAtomNameA(a, b, c); }

namespace halmora::msg
{
// The id of the calling thread as used by PostThreadMessage (the kernel's thread id, gettid).
DWORD CurrentThreadId();
// The clock of message times: milliseconds of the monotonic clock, wrapping at 2^32.
DWORD MessageClock();
} // namespace halmora::msg
