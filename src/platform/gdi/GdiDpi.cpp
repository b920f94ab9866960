// The display scale.
#include "platform/gdi/GdiInternal.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace
{
std::atomic<int> gDpiOverride{0};

int DesktopDpi()
{
    if (const char* env = std::getenv("HALMORA_DPI"))
    {
        const int v = std::atoi(env);
        if (v >= 72 && v <= 480)
            return v;
    }
    // Only a real display knows its resolution; the offscreen platform's is made up.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QString platform = app ? QGuiApplication::platformName() : QString();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        if (QScreen* screen = QGuiApplication::primaryScreen())
        {
            const double dpi = screen->logicalDotsPerInch();
            const int quarters = static_cast<int>(std::lround(dpi / 24.0));
            return std::max(96, quarters * 24);
        }
    return 96;
}
} // namespace

namespace halmora::gdi
{
int ScreenDpi()
{
    if (const int o = gDpiOverride.load(std::memory_order_relaxed))
        return o;
    static const int dpi = DesktopDpi();
    return dpi;
}

int ScaleForDpi(int value) { return static_cast<int>(std::lround(value * static_cast<double>(ScreenDpi()) / 96.0)); }

void SetScreenDpiForTesting(int dpi)
{
    gDpiOverride.store(dpi, std::memory_order_relaxed);
    detail::RescaleStockFonts();
}
} // namespace halmora::gdi
