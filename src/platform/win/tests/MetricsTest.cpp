#include "WinTestSupport.h"

#include "platform/win/WinMetrics.h"

#include <QGuiApplication>
#include <QScreen>

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Metrics = WinTest;
} // namespace

TEST_F(Metrics, ScreenMetricsAndMonitorsComeFromQt)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen->geometry().width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen->geometry().height());
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), QGuiApplication::screens().size());
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    EXPECT_EQ(GetSystemMetrics(9999), 0);

    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {10, 10, 110, 110});
    HMONITOR mon = MonitorFromWindow(top, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(mon);
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(mon, &info));
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, screen->geometry().width());
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_STREQ(info.szDevice, screen->name().toUtf8().constData());

    // Far outside every screen: null, primary or nearest as asked.
    POINT far{-100000, -100000};
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONEAREST), mon);
    MONITORINFO bad{};
    bad.cbSize = 3;
    EXPECT_FALSE(GetMonitorInfoA(mon, &bad));
    bad.cbSize = sizeof bad;
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(99), &bad));
}

TEST_F(Metrics, MaximiseFillsTheWorkArea)
{
    HWND top = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 210, 110});
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    RECT r;
    GetWindowRect(top, &r);
    QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(r.right - r.left, work.width());
    EXPECT_EQ(r.bottom - r.top, work.height());
}
