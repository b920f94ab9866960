// Shared by the control tests: templates from script text, a parent window whose procedure a
// test can answer for, and a dialog procedure that records and answers.
#pragma once

#include "platform/controls/Dialogs.h"
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/MessageTrace.h"
#include "platform/win/WinWindows.h"

#include <functional>
#include <optional>
#include <string>

namespace controls_test
{
// A dialog template read from script text (the names of the controls' styles are known).
inline const halmora::res::DialogTemplate* TemplateOf(const std::string& script)
{
    InitCommonControls();
    static std::vector<std::unique_ptr<halmora::res::ResourceScripts>> keep;
    keep.push_back(std::make_unique<halmora::res::ResourceScripts>());
    keep.back()->LoadText(script, "test.dlg");
    EXPECT_TRUE(keep.back()->errors().empty()) << (keep.back()->errors().empty() ? "" : keep.back()->errors().front());
    return keep.back()->Dialogs().empty() ? nullptr : &keep.back()->Dialogs().front();
}

// The answer of the current dialog procedure, per message; nothing lets the dialog manager answer.
using DialogAnswer = std::function<std::optional<INT_PTR>(HWND, UINT, WPARAM, LPARAM)>;
inline DialogAnswer& CurrentAnswer()
{
    static DialogAnswer answer;
    return answer;
}

inline INT_PTR TestDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto& a = CurrentAnswer())
        if (auto r = a(hwnd, msg, wParam, lParam))
            return *r;
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// A top-level window of class "ControlTestParent" whose procedure the test may answer for.
using ParentAnswer = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline ParentAnswer& CurrentParentAnswer()
{
    static ParentAnswer answer;
    return answer;
}

inline LRESULT TestParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto& a = CurrentParentAnswer())
        if (auto r = a(hwnd, msg, wParam, lParam))
            return *r;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ControlTest : public halmora::testing::GuiTest
{
protected:
    void SetUp() override
    {
        InitCommonControls();
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &TestParentProc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_3DFACE + 1));
            wc.lpszClassName = "ControlTestParent";
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        CurrentAnswer() = nullptr;
        CurrentParentAnswer() = nullptr;
    }
    void TearDown() override
    {
        CurrentAnswer() = nullptr;
        CurrentParentAnswer() = nullptr;
        GuiTest::TearDown();
    }
    static HWND Parent(int width = 400, int height = 300)
    {
        return CreateWindowExA(0, "ControlTestParent", "parent", WS_POPUP | WS_VISIBLE, 50, 50, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }
    static HWND Child(HWND parent, const char* cls, const char* text, DWORD style, RECT r, int id)
    {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
    // A key message as the queue hands it over, for IsDialogMessage.
    static MSG Key(HWND to, UINT message, WPARAM key)
    {
        MSG m{};
        m.hwnd = to;
        m.message = message;
        m.wParam = key;
        m.lParam = 1;
        return m;
    }
};
} // namespace controls_test
