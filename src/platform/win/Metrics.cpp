// System metrics, monitors and cursors from Qt. The fixed metrics are those of the original's
// classic look at 96 dpi, which the program's layouts were drawn for, scaled to the display.
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include <cstring>
#include <deque>
#include <mutex>

namespace
{
QRect PrimaryGeometry(bool work)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen())
            return work ? s->availableGeometry() : s->geometry();
    return QRect(0, 0, 1920, 1080); // no screen without a GUI application
}

QRect VirtualGeometry()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->virtualGeometry();
    return PrimaryGeometry(false);
}

QList<QScreen*> Screens()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::screens();
    return {};
}

// Monitor handles are screen indices plus one; 1 also stands for the default screen when
// there is no GUI application.
HMONITOR MonitorHandle(int index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

HMONITOR MonitorFor(const QRect& area, DWORD flags)
{
    const auto screens = Screens();
    if (screens.isEmpty())
        return MonitorHandle(0);
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i)
    {
        QRect r = screens[i]->geometry() & area;
        qint64 a = r.isEmpty() ? 0 : qint64(r.width()) * r.height();
        if (a > bestArea)
        {
            best = i;
            bestArea = a;
        }
    }
    if (best >= 0)
        return MonitorHandle(best);
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return MonitorHandle(static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen())));
    // Nearest: the screen whose centre is closest.
    int nearest = 0;
    qint64 nearestDist = -1;
    for (int i = 0; i < screens.size(); ++i)
    {
        QPoint d = screens[i]->geometry().center() - area.center();
        qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (nearestDist < 0 || dist < nearestDist)
        {
            nearest = i;
            nearestDist = dist;
        }
    }
    return MonitorHandle(nearest);
}

struct CursorTable
{
    std::mutex m;
    std::deque<QCursor> cursors; // handle = base + index
};
CursorTable& Cursors()
{
    static auto* table = new CursorTable;
    return *table;
}
constexpr uintptr_t kCursorBase = 0x7C000000;
HCURSOR gCurrentCursor = nullptr;
} // namespace

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN: return PrimaryGeometry(false).width();
    case SM_CYSCREEN: return PrimaryGeometry(false).height();
    case SM_CXFULLSCREEN: return PrimaryGeometry(true).width();
    case SM_CYFULLSCREEN: return PrimaryGeometry(true).height() - 23;
    case SM_CXMAXIMIZED: return PrimaryGeometry(true).width() + 8;
    case SM_CYMAXIMIZED: return PrimaryGeometry(true).height() + 8;
    case SM_XVIRTUALSCREEN: return VirtualGeometry().x();
    case SM_YVIRTUALSCREEN: return VirtualGeometry().y();
    case SM_CXVIRTUALSCREEN: return VirtualGeometry().width();
    case SM_CYVIRTUALSCREEN: return VirtualGeometry().height();
    case SM_CMONITORS: return std::max(1, static_cast<int>(Screens().size()));
    // Sizes follow the display scale as the original's do; a border stays one pixel.
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return halmora::gdi::ScaleForDpi(17);
    case SM_CYCAPTION: return halmora::gdi::ScaleForDpi(23);
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return halmora::gdi::ScaleForDpi(3);
    case SM_CXFRAME: case SM_CYFRAME: return halmora::gdi::ScaleForDpi(4);
    case SM_CXEDGE: case SM_CYEDGE: return halmora::gdi::ScaleForDpi(2);
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return halmora::gdi::ScaleForDpi(32);
    case SM_CXSMICON: case SM_CYSMICON: return halmora::gdi::ScaleForDpi(16);
    case SM_CYMENU: case SM_CYMENUSIZE: case SM_CXMENUSIZE: return halmora::gdi::ScaleForDpi(19);
    case SM_CYSMCAPTION: return halmora::gdi::ScaleForDpi(17);
    case SM_CXSIZE: case SM_CYSIZE: return halmora::gdi::ScaleForDpi(18);
    case SM_CXMIN: return halmora::gdi::ScaleForDpi(112);
    case SM_CYMIN: return halmora::gdi::ScaleForDpi(27);
    case SM_CXMINTRACK: return halmora::gdi::ScaleForDpi(112);
    case SM_CYMINTRACK: return halmora::gdi::ScaleForDpi(27);
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return halmora::gdi::ScaleForDpi(13);
    case SM_MOUSEWHEELPRESENT: return 1;
    default: return 0;
    }
}

UINT GetDoubleClickTime()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return 500;
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    QRect area(QPoint(rect->left, rect->top), QPoint(std::max(rect->left, rect->right - 1), std::max(rect->top, rect->bottom - 1)));
    return MonitorFor(area, flags);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) { return MonitorFor(QRect(pt.x, pt.y, 1, 1), flags); }

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFor(QRect(0, 0, 1, 1), MONITOR_DEFAULTTOPRIMARY);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info)
{
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA)))
        return FALSE;
    const auto index = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(monitor)) - 1;
    const auto screens = Screens();
    QRect geometry, work;
    bool primary;
    QString name;
    if (screens.isEmpty())
    {
        if (index != 0)
            return FALSE;
        geometry = PrimaryGeometry(false);
        work = PrimaryGeometry(true);
        primary = true;
        name = QStringLiteral("DISPLAY1");
    }
    else
    {
        if (index < 0 || index >= screens.size())
            return FALSE;
        QScreen* s = screens[static_cast<int>(index)];
        geometry = s->geometry();
        work = s->availableGeometry();
        primary = s == QGuiApplication::primaryScreen();
        name = s->name();
    }
    auto toRect = [](const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; };
    info->rcMonitor = toRect(geometry);
    info->rcWork = toRect(work);
    info->dwFlags = primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXA))
    {
        auto* ex = static_cast<MONITORINFOEXA*>(info);
        QByteArray utf8 = name.toUtf8().left(CCHDEVICENAME - 1);
        std::memcpy(ex->szDevice, utf8.constData(), static_cast<size_t>(utf8.size()));
        ex->szDevice[utf8.size()] = '\0';
    }
    return TRUE;
}

namespace halmora::win
{
HCURSOR RegisterCursor(const QCursor& cursor)
{
    CursorTable& t = Cursors();
    std::lock_guard lock(t.m);
    t.cursors.push_back(cursor);
    return reinterpret_cast<HCURSOR>(kCursorBase + t.cursors.size() - 1);
}

QCursor CursorOf(HCURSOR cursor)
{
    CursorTable& t = Cursors();
    std::lock_guard lock(t.m);
    auto value = reinterpret_cast<uintptr_t>(cursor);
    if (value >= kCursorBase && value - kCursorBase < t.cursors.size())
        return t.cursors[value - kCursorBase];
    return QCursor(Qt::ArrowCursor);
}
} // namespace halmora::win

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance)
        return nullptr; // the program's own cursors come from the resource loader (RegisterCursor)
    static const struct
    {
        uintptr_t id;
        Qt::CursorShape shape;
    } kStandard[] = {
        {32512, Qt::ArrowCursor},    {32513, Qt::IBeamCursor},      {32514, Qt::WaitCursor},
        {32515, Qt::CrossCursor},    {32516, Qt::UpArrowCursor},    {32642, Qt::SizeFDiagCursor},
        {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
        {32646, Qt::SizeAllCursor},  {32648, Qt::ForbiddenCursor},  {32649, Qt::PointingHandCursor},
        {32650, Qt::BusyCursor},     {32651, Qt::WhatsThisCursor},
    };
    static HCURSOR handles[std::size(kStandard)] = {};
    static std::mutex m;
    const auto id = reinterpret_cast<uintptr_t>(name);
    std::lock_guard lock(m);
    for (size_t i = 0; i < std::size(kStandard); ++i)
        if (kStandard[i].id == id)
        {
            if (!handles[i])
                handles[i] = halmora::win::RegisterCursor(QCursor(kStandard[i].shape));
            return handles[i];
        }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = gCurrentCursor;
    gCurrentCursor = cursor;
    HWND over = GetCapture();
    if (!over)
        over = halmora::win::detail::MouseWindow();
    if (QWidget* w = halmora::win::HostWidget(over))
    {
        if (cursor)
            w->setCursor(halmora::win::CursorOf(cursor));
        else
            w->setCursor(Qt::BlankCursor);
    }
    return old;
}

HCURSOR GetCursor() { return gCurrentCursor; }
