#include "platform/win/QtWinMigrate.h"

#include "platform/win/WinWindows.h"
#include "platform/win/WindowSurface.h"

#include <QGuiApplication>
#include <QScreen>

QWinWidget::QWinWidget(HWND parentWnd, QObject* parent, Qt::WindowFlags flags)
    : QWidget(halmora::win::HostWidget(parentWnd), flags), parentWnd_(parentWnd)
{
    // A QObject owner other than the window's widget takes over the lifetime.
    if (parent && !parentWidget())
        connect(parent, &QObject::destroyed, this, &QObject::deleteLater);
}

void QWinWidget::showCentered()
{
    QRect area;
    RECT r;
    if (parentWnd_ && GetWindowRect(parentWnd_, &r))
        area = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    QPoint topLeft(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    if (QWidget* p = parentWidget())
        topLeft = p->mapFromGlobal(topLeft);
    move(topLeft);
    show();
}
