#include "app/Splash.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>

#include <atomic>
#include <memory>

namespace halmora::app
{
namespace
{
std::unique_ptr<QSplashScreen> g_splash;
std::atomic<bool> g_dispatchAll{false};

bool SplashOnMainThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Drawn here rather than loaded: the program ships no picture of its own for it.
QPixmap SplashPicture()
{
    QPixmap picture(420, 180);
    picture.fill(QColor(32, 36, 48));
    QPainter painter(&picture);
    painter.setPen(QColor(230, 232, 240));
    QFont title = painter.font();
    title.setPointSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(24, 30, 380, 60), Qt::AlignLeft | Qt::AlignVCenter, "Halmora");
    QFont small = painter.font();
    small.setPointSize(9);
    small.setBold(false);
    painter.setFont(small);
    painter.drawText(QRect(24, 90, 380, 20), Qt::AlignLeft, QString("Version ") + HALMORA_VERSION);
    return picture;
}
} // namespace

void ShowSplash()
{
    if (g_splash || !SplashOnMainThread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    g_splash = std::make_unique<QSplashScreen>(SplashPicture());
    g_splash->show();
    QCoreApplication::processEvents();
}

void ShowSplashText(const char* text)
{
    if (g_splash && SplashOnMainThread())
        g_splash->showMessage(QString::fromUtf8(text != nullptr ? text : ""), Qt::AlignBottom | Qt::AlignLeft,
                              QColor(200, 204, 216));
}

void HideSplashWindow()
{
    if (g_splash && g_splash->isVisible() && SplashOnMainThread())
        g_splash->hide();
}

void CloseQtSplash()
{
    if (g_splash && SplashOnMainThread())
    {
        g_splash->close();
        g_splash.reset();
    }
}

bool SplashVisible()
{
    return g_splash && g_splash->isVisible();
}

void RequestDispatchAll()
{
    g_dispatchAll.store(true);
}

bool TakeDispatchAllRequest()
{
    return g_dispatchAll.exchange(false);
}
} // namespace halmora::app
