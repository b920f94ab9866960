// The window table shared by the message queue and the window layer: handles, classes and the
// per-window record. Used by platform_win and the test harness; other code uses MessageQueue.h.
#pragma once

#include "platform/msg/WinMessages.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace halmora::msg
{
struct WindowClass
{
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// What the window layer keeps per window (geometry, host widget, update region...).
class WindowExtension
{
public:
    virtual ~WindowExtension() = default;
};

struct WindowRecord
{
    HWND hwnd = nullptr;
    DWORD thread = 0;
    std::shared_ptr<const WindowClass> cls;
    std::atomic<WNDPROC> proc{nullptr};
    HINSTANCE instance = nullptr;
    std::atomic<LONG> style{0};
    std::atomic<LONG> exStyle{0};
    std::atomic<LONG_PTR> id{0};
    std::atomic<LONG_PTR> userData{0};
    std::vector<BYTE> extra;
    // Set once WM_DESTROY has been sent; the handle stays valid until WM_NCDESTROY returned.
    std::atomic<bool> destroying{false};
    // An unowned-by-parent window that HWND_BROADCAST reaches (set by the window layer).
    std::atomic<bool> topLevel{false};
    std::unique_ptr<WindowExtension> ext; // owner thread only
};
// Shared so that a procedure running for a window keeps its record alive while the window is
// destroyed underneath it (a reentrant DestroyWindow from inside its own handler).
using WindowRef = std::shared_ptr<WindowRecord>;

// A class by name ("name" case-insensitive, or an atom made into a pointer); null if unknown.
std::shared_ptr<const WindowClass> FindClass(LPCSTR nameOrAtom);
// A new record with a fresh handle, owned by `thread`; the handle is valid at once.
WindowRef NewWindow(std::shared_ptr<const WindowClass> cls, DWORD thread);
// The record of a valid handle, or null.
WindowRef FindWindowRecord(HWND hwnd);
// Makes the handle invalid for good and drops the window's queued messages and timers.
void ReleaseWindow(HWND hwnd);
// Valid windows of a thread in creation order (every thread when `thread` is 0).
std::vector<HWND> WindowsOfThread(DWORD thread);
// Calls a window procedure through the call hook.
LRESULT CallProc(HWND hwnd, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam);

// Sees every call of a window procedure, on every thread, before it runs (the test trace).
using CallHook = void (*)(void* context, HWND, UINT, WPARAM, LPARAM);
void SetCallHook(CallHook hook, void* context);

// Services the window layer gives the queue. Set once at start-up, before windows exist.
struct WindowLayerHooks
{
    // A visible window of `thread` that needs WM_PAINT (only `filter` when not null), or null.
    HWND (*findPaintWindow)(DWORD thread, HWND filter) = nullptr;
    // DispatchMessage returned from WM_PAINT: what the procedure left invalid is validated.
    void (*paintDispatched)(HWND hwnd) = nullptr;
    // The character a WM_KEYDOWN/WM_SYSKEYDOWN makes, 0 for none.
    UINT (*charForKey)(const MSG& msg) = nullptr;
    // The cursor position stamped on queued messages (screen coordinates).
    POINT (*cursorPos)() = nullptr;
    // SetWindowLong changed GWL_STYLE or GWL_EXSTYLE (WS_VISIBLE must reach the host widget).
    void (*styleChanged)(HWND hwnd, int index, DWORD oldStyle, DWORD newStyle) = nullptr;
    // A message was taken off the queue (the key state GetKeyState reports follows it).
    void (*messageRetrieved)(const MSG& msg) = nullptr;
    // The physical state of a virtual key as GetAsyncKeyState reports it (bit 15 down).
    SHORT (*asyncKeyState)(int vk) = nullptr;
};
// The physical key state for code below the window layer (the engine libraries link no
// window code): the window layer's answer, or 0 (no key down) while there is none.
SHORT AsyncKeyState(int vk);
// Makes a thread's queue look again (an update region appeared).
void WakeThread(DWORD thread);
void SetWindowLayerHooks(const WindowLayerHooks& hooks);
const WindowLayerHooks& WindowLayer();
} // namespace halmora::msg
