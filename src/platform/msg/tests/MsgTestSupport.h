// Windows for queue tests: bare records from the window table (no window layer), with a
// procedure that records what it gets.
#pragma once

#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"

#include <mutex>
#include <string>
#include <vector>

namespace halmora::msg::test
{
// A class registered once per name, with `proc`.
inline std::shared_ptr<const WindowClass> TestClass(const char* name, WNDPROC proc)
{
    if (auto cls = FindClass(name))
        return cls;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
    return FindClass(name);
}

// A window record owned by the calling thread.
inline HWND BareWindow(const char* className, WNDPROC proc)
{
    return NewWindow(TestClass(className, proc), CurrentThreadId())->hwnd;
}

struct Seen
{
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages seen by RecordingProc, guarded for use from several threads.
inline std::mutex& SeenMutex()
{
    static std::mutex m;
    return m;
}
inline std::vector<Seen>& SeenList()
{
    static std::vector<Seen> list;
    return list;
}
inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(SeenMutex());
    SeenList().push_back(Seen{hwnd, msg, wParam, lParam});
    return static_cast<LRESULT>(msg) + 1000;
}
inline std::vector<Seen> TakeSeen()
{
    std::lock_guard lock(SeenMutex());
    auto out = SeenList();
    SeenList().clear();
    return out;
}
inline void DrainAll()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    {
    }
}
} // namespace halmora::msg::test
