#include "model/ui/WindowTextCounted.h"

#include "model/records/LeakCheck.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WinMessages.h"
#include "platform/msg/WindowTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace halmora::model::test
{
namespace
{
std::string g_editText;

LRESULT FakeEditProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(g_editText.size());
    case WM_GETTEXT:
    {
        const size_t copied = std::min(g_editText.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), g_editText.data(), copied);
        reinterpret_cast<char*>(lParam)[copied] = '\0';
        return static_cast<LRESULT>(copied);
    }
    default: return 0;
    }
}

TEST(WindowTextCountedTest, WindowTextReplacesTheSlotsText)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FakeEditProc;
    wc.lpszClassName = "ModelTestEdit";
    RegisterClassExA(&wc);
    HWND edit = msg::NewWindow(msg::FindClass("ModelTestEdit"), GetCurrentThreadId())->hwnd;
    g_editText = "Lead vocals";

    const ModelLeakSnapshot before = ModelLeakSnapshot::Take();
    CountedText* text = nullptr;
    AllocCountedText(&text, 200);
    CountedText* shared = ShareCountedText(text);
    GetWindowTextCounted(edit, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text, shared);
    EXPECT_EQ(text->ct_Capacity, 12);
    EXPECT_STREQ(CountedTextChars(text), "Lead vocals");
    EXPECT_EQ(shared->ct_RefCount, 1); // the old block lost one reference

    g_editText.clear();
    GetWindowTextCounted(edit, &text); // an empty text leaves the slot empty
    EXPECT_EQ(text, nullptr);
    AllocCountedText(&text, 8);
    GetWindowTextCounted(nullptr, &text); // so does no window
    EXPECT_EQ(text, nullptr);
    FreeCountedText(&shared);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    msg::ReleaseWindow(edit);
}
} // namespace
} // namespace halmora::model::test
