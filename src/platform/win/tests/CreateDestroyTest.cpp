#include "WinTestSupport.h"

#include "platform/win/WindowSurface.h"

#include <set>
#include <thread>

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Seq = std::vector<UINT>;
using CreateDestroy = WinTest;
} // namespace

TEST_F(CreateDestroy, TopLevelCreateShowOrder)
{
    MessageTrace trace;
    HWND top = TopLevel();
    ASSERT_TRUE(top);
    EXPECT_EQ(trace.Of(top), (Seq{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                  WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                                  WM_WINDOWPOSCHANGED}));
    auto size = trace.Find(top, WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].lParam, MAKELPARAM(400, 300)); // a captioned window's frame is the desktop's
    EXPECT_EQ(trace.Find(top, WM_ACTIVATE)[0].wParam, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_TRUE(IsWindowVisible(top));
}

TEST_F(CreateDestroy, ChildCreateTellsTheAncestorsAfterItsCreate)
{
    HWND top = TopLevel();
    HWND mid = Child(top, 1, {0, 0, 200, 200});
    MessageTrace trace;
    HWND leaf = Child(mid, 2, {10, 10, 50, 30});
    HWND quiet = Child(mid, 3, {60, 10, 90, 30}, WS_CHILD | WS_VISIBLE, WS_EX_NOPARENTNOTIFY);
    auto seq = trace.Sequence({WM_CREATE, WM_PARENTNOTIFY, WM_SHOWWINDOW, WM_GETMINMAXINFO});
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(seq, (std::vector<P>{{leaf, WM_CREATE}, {mid, WM_PARENTNOTIFY}, {top, WM_PARENTNOTIFY},
                                   {leaf, WM_SHOWWINDOW}, {quiet, WM_CREATE}, {quiet, WM_SHOWWINDOW}}));
    auto note = trace.Find(mid, WM_PARENTNOTIFY);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].wParam, MAKEWPARAM(WM_CREATE, 2));
    EXPECT_EQ(note[0].lParam, reinterpret_cast<LPARAM>(leaf));
    // Children are not activated and take no focus by being shown.
    EXPECT_TRUE(trace.Of(leaf, {WM_ACTIVATE, WM_SETFOCUS}).empty());
}

TEST_F(CreateDestroy, DestroyOrderParentFirstThenChildrenNcDestroyChildrenFirst)
{
    HWND top = TopLevel();
    HWND a = Child(top, 1, {0, 0, 50, 50});
    HWND a1 = Child(a, 11, {0, 0, 10, 10});
    HWND b = Child(top, 2, {60, 0, 110, 50});
    std::vector<std::pair<HWND, bool>> validDuring;
    CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY || m == WM_NCDESTROY)
            validDuring.emplace_back(h, IsWindow(h) != FALSE);
        return std::nullopt;
    };
    MessageTrace trace;
    EXPECT_TRUE(DestroyWindow(top));
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(trace.Sequence({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<P>{{top, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY}, {b, WM_DESTROY},
                              {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
    for (auto& [h, valid] : validDuring)
        EXPECT_TRUE(valid) << "handle invalid inside its own WM_DESTROY/WM_NCDESTROY";
    for (HWND h : {top, a, a1, b})
        EXPECT_FALSE(IsWindow(h));
    // Hidden before WM_DESTROY, and it lost activation and focus.
    auto seq = trace.Of(top);
    EXPECT_LT(std::find(seq.begin(), seq.end(), WM_WINDOWPOSCHANGED), std::find(seq.begin(), seq.end(), WM_DESTROY));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(CreateDestroy, DestroyingAChildTellsTheParentFirst)
{
    HWND top = TopLevel();
    HWND child = Child(top, 5, {0, 0, 20, 20});
    MessageTrace trace;
    DestroyWindow(child);
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(trace.Sequence({WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<P>{{top, WM_PARENTNOTIFY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}}));
    EXPECT_EQ(trace.Find(top, WM_PARENTNOTIFY)[0].wParam, MAKEWPARAM(WM_DESTROY, 5));
    EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
}

TEST_F(CreateDestroy, RefusedCreation)
{
    struct Case
    {
        UINT refuse;
        LRESULT answer;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {WM_NCCREATE, FALSE, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases)
    {
        HWND seen = nullptr;
        CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            seen = h;
            if (m == c.refuse)
                return c.answer;
            return std::nullopt;
        };
        MessageTrace trace;
        EXPECT_EQ(TopLevel(), nullptr) << MessageName(c.refuse);
        EXPECT_EQ(trace.Of(seen), c.expected) << MessageName(c.refuse);
        EXPECT_FALSE(IsWindow(seen));
    }
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(Child(reinterpret_cast<HWND>(0x12345678), 1, {0, 0, 1, 1}), nullptr); // a child needs a parent
}

TEST_F(CreateDestroy, OwnedWindowsGoFirstAndHandlesAreNeverReused)
{
    HWND owner = TopLevel();
    HWND owned = CreateWindowExA(0, "WinTest", "owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner); // a popup's parent is its owner
    MessageTrace trace;
    DestroyWindow(owner);
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(trace.Sequence({WM_DESTROY}), (std::vector<P>{{owned, WM_DESTROY}, {owner, WM_DESTROY}}));

    std::set<HWND> handles{owner, owned};
    for (int i = 0; i < 50; ++i)
    {
        HWND h = TopLevel(WS_OVERLAPPEDWINDOW);
        ASSERT_TRUE(handles.insert(h).second);
        DestroyWindow(h);
    }
}

TEST_F(CreateDestroy, WindowsOfAnotherThreadStayWithThatThread)
{
    HWND gui = TopLevel();
    std::atomic<HWND> worker{nullptr};
    std::atomic<DWORD> workerThread{0};
    std::atomic<bool> quit{false};
    std::vector<UINT> workerSaw;
    std::thread t([&] {
        HWND h = CreateWindowExA(0, "WinTestPlain", "worker", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_EQ(GetTopWindow(nullptr), h); // its own thread's list
        EXPECT_EQ(halmora::win::HostWidget(h), nullptr);   // widgets live on the Qt thread only
        workerThread = halmora::msg::CurrentThreadId();
        worker = h;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
        {
            workerSaw.push_back(m.message);
            if (m.message == WM_USER + 1)
                DestroyWindow(h);
        }
        quit = true;
    });
    while (!worker)
        std::this_thread::yield();
    EXPECT_EQ(GetTopWindow(nullptr), gui);
    EXPECT_FALSE(DestroyWindow(worker)); // not ours to destroy
    EXPECT_EQ(SendMessageA(worker, WM_GETTEXTLENGTH, 0, 0), 6);
    PostMessageA(worker, WM_USER + 1, 0, 0);
    PostThreadMessageA(workerThread, WM_QUIT, 0, 0);
    t.join();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(worker));
    EXPECT_EQ(workerSaw, (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(CreateDestroy, BroadcastReachesTopLevelWindowsOnly)
{
    const UINT registered = RegisterWindowMessageA("CreateDestroyTest.Broadcast");
    HWND a = TopLevel();
    HWND b = TopLevel(WS_POPUP);
    HWND child = Child(a, 1, {0, 0, 10, 10});
    HWND messageOnly = CreateWindowExA(0, "WinTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(messageOnly);
    MessageTrace trace;
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, registered, 1, 2));
    PumpUntilIdle();
    EXPECT_EQ(trace.Find(a, registered).size(), 1u);
    EXPECT_EQ(trace.Find(b, registered).size(), 1u);
    EXPECT_TRUE(trace.Find(child, registered).empty());
    EXPECT_TRUE(trace.Find(messageOnly, registered).empty());
    EXPECT_EQ(halmora::win::WindowSurface(messageOnly), nullptr);
}
