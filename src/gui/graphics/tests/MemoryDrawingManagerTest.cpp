#include "gui/graphics/MemoryDrawingManager.h"

#include "platform/mfc/wnd/GdiClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> gLog;

struct FakeRC : IYQMemoryRC
{
    explicit FakeRC(std::string n) : name(std::move(n)) {}
    void BeginDraw(CDC*) override {}
    void EndDraw() override {}
    bool BlitTo(CDC*, const RECT& r, int mode, int alpha) override
    {
        gLog.push_back("blit " + name + " " + std::to_string(r.left) + " m" + std::to_string(mode) + " a" +
                       std::to_string(alpha));
        return true;
    }
    CDC* GetDC() override { return nullptr; }
    bool UsesOwnBitmap() const override { return true; }
    void SetMaskRebuild(bool on) override { transparent = on; }
    bool IsMaskRebuild() const override { return transparent; }
    void Clear() override {}
    std::string name;
    bool transparent = false;
};

// A window-less control occupying its rectangle.
class FakeDrawer : public CYQ_ControlBase, public IYQMemoryRCDrawer, public CYQMemoryRCDrawerListenerAccu
{
public:
    FakeDrawer(std::string n, RECT r) : name(std::move(n)), rc(name)
    {
        SetPosition({r.left, r.top});
        SetSize({r.right - r.left, r.bottom - r.top});
    }
    void DrawToMemoryRC() override { gLog.push_back("render " + name); }
    bool IsManaged(int32_t* record) override { return SendManagedQuery(this, record); }
    void RequestRedraw(bool) override {}
    bool IsRedrawPending() const override { return false; }
    void OnManagedMouseEvent(YQMouseEventRecord* e) override
    {
        gLog.push_back(name + " got " + std::to_string(e->code));
    }
    bool HitTest(POINT p) override
    {
        const CYQPoint<int> pos = GetPosition();
        const CYQSize<int> size = GetSize();
        return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.cx && p.y < pos.y + size.cy;
    }
    IYQMemoryRC* GetMemoryRC() override { return &rc; }
    void ForwardMouseEvent(YQMouseEventRecord* e) override { SendMouseEvent(this, e); }
    void DrawThroughManager(CDC* dc) override
    {
        const CYQPoint<int> pos = GetPosition();
        SendDrawInto(this, dc, RECT{pos.x, pos.y, pos.x + 1, pos.y + 1});
    }
    unsigned char GetRenderByte() const override { return opacity; }

    std::string name;
    FakeRC rc;
    unsigned char opacity = 255;
};

struct Host : IYQMemoryRCDrawingManagerListener
{
    void OnInvalidate(const CYQ_Sender*, const RECT& r) override { areas.push_back(r); }
    int64_t OnDrawerNotification(const CYQ_Sender*, int64_t a, int64_t b) override { return a + b; }
    bool OnDrawerQuery(const CYQ_Sender*, int64_t*) override
    {
        ++queries;
        return answer;
    }
    std::vector<RECT> areas;
    int queries = 0;
    bool answer = true;
};

YQMouseEventRecord At(int32_t code, int x, int y)
{
    YQMouseEventRecord e;
    e.code = code;
    e.parentPoint = {x, y};
    return e;
}

CDC* AnyDC()
{
    static CDC dc;
    return &dc;
}
} // namespace

TEST(MemoryDrawingManager, TopmostDrawerGetsTheMouseInEitherOrder)
{
    for (int topDown : {0, 1})
    {
        FakeDrawer a("a", {0, 0, 50, 50});
        FakeDrawer b("b", {25, 25, 75, 75});
        CYQMemoryRCDrawingManager manager(topDown);
        EXPECT_TRUE(manager.AddDrawer(&a));
        EXPECT_TRUE(manager.AddDrawer(&b));
        EXPECT_FALSE(manager.AddDrawer(&a));
        EXPECT_FALSE(manager.AddDrawer(nullptr));
        const POINT overlap{30, 30};
        EXPECT_EQ(manager.HitTest(&overlap), topDown ? static_cast<IYQMemoryRCDrawer*>(&a) : &b);

        gLog.clear();
        manager.Paint(AnyDC(), RECT{0, 0, 100, 100}, 0);
        const std::vector<std::string> want = topDown
                                                  ? std::vector<std::string>{"blit b 25 m1 a255", "blit a 0 m1 a255"}
                                                  : std::vector<std::string>{"blit a 0 m1 a255", "blit b 25 m1 a255"};
        EXPECT_EQ(gLog, want);

        // Hidden or disabled drawers are neither painted nor hit; the clip skips what it misses.
        b.SetVisibility(YQ_HIDDEN);
        a.rc.SetMaskRebuild(true);
        a.opacity = 128;
        gLog.clear();
        manager.Paint(AnyDC(), RECT{0, 0, 100, 100}, 0);
        EXPECT_EQ(gLog, std::vector<std::string>{"blit a 0 m3 a128"});
        EXPECT_EQ(manager.HitTest(&overlap), &a);
        a.SetEnabled(0);
        EXPECT_EQ(manager.HitTest(&overlap), nullptr);
        gLog.clear();
        manager.Paint(AnyDC(), RECT{60, 60, 100, 100}, 0);
        EXPECT_TRUE(gLog.empty());
    }
}

TEST(MemoryDrawingManager, HoverLeaveAndCapture)
{
    FakeDrawer a("a", {0, 0, 10, 10});
    FakeDrawer b("b", {20, 0, 30, 10});
    CYQMemoryRCDrawingManager manager;
    manager.AddDrawer(&a);
    manager.AddDrawer(&b);

    gLog.clear();
    YQMouseEventRecord move = At(YQMouseEventRecord::Move, 5, 5);
    EXPECT_EQ(manager.RouteMouse(&move), &a);
    EXPECT_EQ(manager.GetHoverDrawer(), &a);
    move = At(YQMouseEventRecord::Move, 25, 5);
    EXPECT_EQ(manager.RouteMouse(&move), &b);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a got 0", "b got 0", "a got 1"}));
    EXPECT_EQ(move.code, YQMouseEventRecord::Leave); // the caller's record keeps the changed code
    EXPECT_EQ(manager.GetHoverDrawer(), &b);

    // Press on a, release outside every drawer: a gets the release and capture ends.
    gLog.clear();
    YQMouseEventRecord press = At(YQMouseEventRecord::ButtonDown, 5, 5);
    manager.RouteMouse(&press);
    EXPECT_EQ(manager.GetCapturedDrawer(), &a);
    YQMouseEventRecord release = At(YQMouseEventRecord::ButtonUp, 50, 50);
    EXPECT_EQ(manager.RouteMouse(&release), nullptr);
    EXPECT_EQ(manager.GetCapturedDrawer(), nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a got 3", "a got 4"}));

    // A release inside another drawer goes there; the capture stays.
    gLog.clear();
    press = At(YQMouseEventRecord::ButtonDown, 5, 5);
    manager.RouteMouse(&press);
    release = At(YQMouseEventRecord::ButtonUp, 25, 5);
    EXPECT_EQ(manager.RouteMouse(&release), &b);
    EXPECT_EQ(manager.GetCapturedDrawer(), &a);

    // Removing a drawer forgets it as hover and captured drawer.
    EXPECT_TRUE(manager.RemoveDrawer(&a));
    EXPECT_FALSE(manager.RemoveDrawer(&a));
    EXPECT_EQ(manager.GetCapturedDrawer(), nullptr);
    EXPECT_EQ(manager.GetDrawerCount(), 1u);
}

TEST(MemoryDrawingManager, InvalidationsReachTheHostAsUnions)
{
    FakeDrawer a("a", {0, 0, 10, 10});
    Host host;
    {
        CYQMemoryRCDrawingManager manager;
        manager.AddListenerWithMode(&host, 0);
        manager.AddDrawer(&a);
        gLog.clear();
        a.SendRectInvalid(&a, RECT{0, 0, 10, 10});
        a.SendRectInvalid(&a, RECT{5, 5, 20, 30});
        EXPECT_EQ(gLog, (std::vector<std::string>{"render a", "render a"}));
        ASSERT_EQ(host.areas.size(), 2u);
        EXPECT_EQ(host.areas[1].left, 0);
        EXPECT_EQ(host.areas[1].right, 20);
        EXPECT_EQ(host.areas[1].bottom, 30);
        EXPECT_TRUE(manager.IsDirty());
        manager.Paint(AnyDC(), RECT{0, 0, 100, 100}, 0);
        EXPECT_FALSE(manager.IsDirty());

        a.SetPosition({3, 4});
        a.SendShown(&a, true);
        EXPECT_EQ(host.areas.back().left, 3);
        EXPECT_EQ(host.areas.back().bottom, 14);

        int32_t record[2] = {0, 0};
        EXPECT_TRUE(a.IsManaged(record));
        host.answer = false;
        EXPECT_FALSE(a.IsManaged(record));
        EXPECT_EQ(manager.ForwardDrawerNotification(2, 3), 5);

        gLog.clear();
        a.DrawThroughManager(AnyDC());
        EXPECT_EQ(gLog, std::vector<std::string>{"blit a 3 m1 a255"});
        YQMouseEventRecord e = At(YQMouseEventRecord::Move, 5, 5);
        gLog.clear();
        a.ForwardMouseEvent(&e);
        EXPECT_EQ(gLog, std::vector<std::string>{"a got 0"});

        a.SendDestroyed(&a);
        EXPECT_EQ(manager.GetDrawerCount(), 0u);
        manager.AddDrawer(&a);
    }
    // The manager went first: the drawer no longer lists it.
    EXPECT_TRUE(static_cast<CYQMemoryRCDrawerListenerAccu&>(a).IsEmpty());
}
