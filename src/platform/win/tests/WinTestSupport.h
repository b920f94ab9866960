// A window class for window-layer tests whose procedure a test can override per message.
#pragma once

#include "platform/msg/MessageQueue.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/MessageTrace.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinWindows.h"

#include <functional>
#include <optional>

namespace halmora::win::test
{
// Returns a value to answer the message, or nothing to let DefWindowProc answer.
using Override = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Override& CurrentOverride()
{
    static Override fn;
    return fn;
}

inline LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto& fn = CurrentOverride())
        if (auto r = fn(hwnd, msg, wParam, lParam))
            return *r;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// "WinTest" (CS_DBLCLKS) and "WinTestPlain" (no double clicks).
inline void RegisterTestClasses()
{
    static bool done = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TestWindowProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
        wc.lpszClassName = "WinTest";
        RegisterClassExA(&wc);
        wc.style = 0;
        wc.lpszClassName = "WinTestPlain";
        RegisterClassExA(&wc);
        return true;
    }();
    (void)done;
}

class WinTest : public testing::GuiTest
{
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        CurrentOverride() = nullptr;
    }
    void TearDown() override
    {
        CurrentOverride() = nullptr; // it may refer to the test body's locals, gone by now
        GuiTest::TearDown();
    }
    static HWND TopLevel(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT r = {100, 100, 500, 400},
                         const char* cls = "WinTest")
    {
        return CreateWindowExA(0, cls, "top", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               nullptr, nullptr, nullptr, nullptr);
    }
    static HWND Child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, DWORD ex = 0,
                      const char* cls = "WinTest")
    {
        return CreateWindowExA(ex, cls, "child", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
};
} // namespace halmora::win::test
