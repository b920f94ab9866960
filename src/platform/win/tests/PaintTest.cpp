#include "WinTestSupport.h"

#include "platform/win/WindowSurface.h"

#include <QPainter>
#include <QWidget>

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Paint = WinTest;

// Paints the update region red, the way a WM_PAINT handler with a DC would.
std::optional<LRESULT> PaintRed(HWND h, UINT m, WPARAM, LPARAM)
{
    if (m != WM_PAINT)
        return std::nullopt;
    QRegion region;
    halmora::win::TakeUpdateRegion(h, &region, nullptr);
    QImage* surface = halmora::win::WindowSurface(h);
    QPainter p(surface);
    for (const QRect& r : region)
        p.fillRect(r, Qt::red);
    p.end();
    halmora::win::SurfaceChanged(h, region.boundingRect());
    return 0;
}
} // namespace

TEST_F(Paint, InvalidatedAreasArriveAsOneWmPaint)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    PumpUntilIdle();
    MessageTrace trace;
    RECT r1{10, 10, 20, 20}, r2{50, 40, 60, 45};
    InvalidateRect(top, &r1, FALSE);
    InvalidateRect(top, &r2, TRUE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(top, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 45);
    QRegion taken;
    CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        bool erase = false;
        halmora::win::TakeUpdateRegion(h, &taken, &erase);
        EXPECT_TRUE(erase);
        return 0;
    };
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(trace.Of(top, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(taken, QRegion(10, 10, 10, 10) + QRegion(50, 40, 10, 5));
    EXPECT_FALSE(GetUpdateRect(top, &u, FALSE));

    // Validated areas are not painted; out-of-client areas are clipped away.
    trace.Clear();
    InvalidateRect(top, &r1, FALSE);
    ValidateRect(top, &r1);
    RECT outside{300, 300, 400, 400};
    InvalidateRect(top, &outside, FALSE);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(trace.Of(top, {WM_PAINT}).empty());
}

TEST_F(Paint, AProcedureThatDoesNotValidateGetsOnePaint)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    PumpUntilIdle();
    CurrentOverride() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT)
            return 0; // neither BeginPaint nor DefWindowProc
        return std::nullopt;
    };
    MessageTrace trace;
    InvalidateRect(top, nullptr, TRUE);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(trace.Of(top, {WM_PAINT}).size(), 1u);
}

TEST_F(Paint, HiddenWindowsWaitAndUpdateWindowPaintsParentBeforeChildren)
{
    HWND top = TopLevel(WS_POPUP, {0, 0, 200, 100});
    HWND child = Child(top, 1, {10, 10, 60, 60});
    MessageTrace trace;
    InvalidateRect(top, nullptr, FALSE);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(trace.Of(top, {WM_PAINT}).empty()); // hidden: the region waits

    ShowWindow(top, SW_SHOWNOACTIVATE);
    trace.Clear();
    UpdateWindow(top); // synchronous: no pumping
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(trace.Sequence({WM_PAINT}), (std::vector<P>{{top, WM_PAINT}, {child, WM_PAINT}}));
    RECT u;
    EXPECT_FALSE(GetUpdateRect(child, &u, FALSE));

    // Invalidating the parent covers a child unless the parent clips its children.
    trace.Clear();
    InvalidateRect(top, nullptr, FALSE);
    PumpUntilIdle();
    EXPECT_EQ(trace.Of(child, {WM_PAINT}).size(), 1u);
    SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | static_cast<LONG>(WS_CLIPCHILDREN));
    trace.Clear();
    InvalidateRect(top, nullptr, FALSE);
    PumpUntilIdle();
    EXPECT_TRUE(trace.Of(child, {WM_PAINT}).empty());
    trace.Clear();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(trace.Of(child, {WM_PAINT}).size(), 1u);
}

TEST_F(Paint, SurfaceShowsInTheHostWidgetAndSurvivesResizing)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 100, 80});
    HWND child = Child(top, 1, {10, 10, 50, 40}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    CurrentOverride() = [child](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        return h == child ? PaintRed(h, m, w, l) : std::nullopt;
    };
    ASSERT_TRUE(PumpUntilIdle());
    QImage shot = halmora::win::HostWidget(top)->grab().toImage();
    EXPECT_EQ(shot.pixelColor(12, 12), QColor(Qt::red));   // inside the child's client area
    EXPECT_NE(shot.pixelColor(10, 10), QColor(Qt::red));   // its border
    EXPECT_EQ(shot.pixelColor(60, 60), QColor(Qt::white)); // the parent's own surface

    // Growing keeps what was drawn and repaints only the new strip.
    QRegion repainted;
    CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == child && m == WM_PAINT)
        {
            halmora::win::TakeUpdateRegion(h, &repainted, nullptr);
            return 0;
        }
        return std::nullopt;
    };
    SetWindowPos(child, nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER);
    PumpUntilIdle();
    EXPECT_EQ(repainted, QRegion(38, 0, 10, 28));
    EXPECT_EQ(halmora::win::WindowSurface(child)->pixelColor(5, 5), QColor(Qt::red));
}
