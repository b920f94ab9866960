#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace halmora::msg;
using namespace halmora::msg::test;

namespace
{
LRESULT ClassTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return RecordingProc(hwnd, msg, wParam, lParam);
}

// A subclass procedure that answers one message itself and chains the rest.
WNDPROC gSubclassOld = nullptr;
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 7)
        return 77;
    return CallWindowProcA(gSubclassOld, hwnd, msg, wParam, lParam);
}
} // namespace

TEST(WindowClass, NamesAreCaseInsensitiveAndUnique)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ClassTestProc;
    wc.lpszClassName = "ClassTest.Unique";
    ATOM atom = RegisterClassExA(&wc);
    ASSERT_GE(atom, 0xC000);
    wc.lpszClassName = "CLASSTEST.unique";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(FindClass("classtest.UNIQUE")->atom, atom);
    EXPECT_EQ(FindClass(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(atom)))->name, "ClassTest.Unique");

    wc.cbSize = sizeof wc - 1; // a wrong record size is refused
    wc.lpszClassName = "ClassTest.Other";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(FindClass("ClassTest.Other"), nullptr);
}

TEST(WindowClass, HandlesAreNeverReused)
{
    std::set<HWND> seen;
    for (int i = 0; i < 200; ++i)
    {
        HWND h = BareWindow("ClassTest.Handles", &ClassTestProc);
        ASSERT_TRUE(IsWindow(h));
        ASSERT_TRUE(seen.insert(h).second) << "handle given out twice";
        ReleaseWindow(h);
        ASSERT_FALSE(IsWindow(h));
    }
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_EQ(SendMessageA(*seen.begin(), WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(*seen.begin(), WM_USER, 0, 0));
}

TEST(WindowClass, WindowLongsAndSubclassing)
{
    HWND h = BareWindow("ClassTest.Longs", &ClassTestProc);
    TakeSeen();
    EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 1234);
    EXPECT_EQ(SetWindowLongPtrA(h, GWLP_ID, 42), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_ID), 42);

    // Extra bytes: within cbWndExtra only.
    EXPECT_EQ(SetWindowLongPtrA(h, 8, -5), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, 8), -5);
    EXPECT_EQ(SetWindowLongA(h, 12, 9), -1); // the upper half of the -5 above
    EXPECT_EQ(GetWindowLongPtrA(h, 16), 0);  // past the end
    EXPECT_EQ(GetWindowLongPtrA(h, 9), 0);   // would read past the end

    // Style changes are announced around the change, with old and new style.
    SetWindowLongA(h, GWL_STYLE, 0x10);
    auto seen = TakeSeen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, WM_STYLECHANGING);
    EXPECT_EQ(seen[1].msg, WM_STYLECHANGED);
    EXPECT_EQ(static_cast<WPARAM>(GWL_STYLE), seen[0].wParam);
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE), 0x10);

    gSubclassOld = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(gSubclassOld, &ClassTestProc);
    EXPECT_EQ(SendMessageA(h, WM_USER + 7, 0, 0), 77);
    EXPECT_EQ(SendMessageA(h, WM_USER + 8, 0, 0), static_cast<LRESULT>(WM_USER + 8 + 1000));
    seen = TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].msg, WM_USER + 8u);

    char name[64];
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), 15);
    EXPECT_STREQ(name, "ClassTest.Longs");
    EXPECT_EQ(GetClassNameA(h, name, 6), 5);
    EXPECT_STREQ(name, "Class");
    ReleaseWindow(h);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0);
}
