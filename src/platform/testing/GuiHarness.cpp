#include "platform/testing/GuiHarness.h"

#include "platform/msg/MessagePump.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowSurface.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace halmora::testing
{
namespace
{
QWidget* TopHost(HWND hwnd)
{
    HWND top = hwnd;
    for (HWND p = GetParent(top); p && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD); p = GetParent(top))
        top = p;
    QWidget* w = win::HostWidget(top);
    return w ? w->window() : nullptr;
}

QWindow* TopWindow(HWND hwnd, QPoint* local, POINT pt)
{
    QWidget* top = TopHost(hwnd);
    if (!top)
        return nullptr;
    POINT screen = pt;
    ClientToScreen(hwnd, &screen);
    if (local)
        *local = top->mapFromGlobal(QPoint(screen.x, screen.y));
    top->winId(); // make sure the native window exists
    return top->windowHandle();
}

void MouseAction(HWND hwnd, POINT pt, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int action)
{
    QPoint local;
    QWindow* window = TopWindow(hwnd, &local, pt);
    if (!window)
    {
        ADD_FAILURE() << "no visible host window for the mouse";
        return;
    }
    switch (action)
    {
    case 0: QTest::mousePress(window, button, modifiers, local); break;
    case 1: QTest::mouseRelease(window, button, modifiers, local); break;
    case 2: QTest::mouseMove(window, local); break;
    case 3: QTest::mouseClick(window, button, modifiers, local); break;
    case 4: QTest::mouseDClick(window, button, modifiers, local); break;
    default: break;
    }
}

QWindow* KeyWindow(HWND hwnd)
{
    HWND target = GetFocus() ? GetFocus() : hwnd;
    return TopWindow(target, nullptr, POINT{0, 0});
}
} // namespace

QImage GrabWindow(HWND hwnd)
{
    PumpUntilIdle();
    QWidget* host = win::HostWidget(hwnd);
    return host ? host->grab().toImage() : QImage();
}

COLORREF PixelOf(const QImage& image, int x, int y)
{
    if (!image.valid(x, y))
        return CLR_INVALID;
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

QApplication* EnsureApplication()
{
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
        static int argc = 1;
        static char name[] = "halmora_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv); // lives for the whole test program
    }();
    msg::AttachQtEventLoop();
    return app;
}

bool PumpUntilIdle(int maxRounds)
{
    for (int round = 0; round < maxRounds; ++round)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        msg::DrainQueue(1000);
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (!msg::QueueHasWork() && !(dispatcher && dispatcher->hasPendingEvents()))
            return true;
    }
    return false;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Short waits: the wake-up may be a timer of ours or a post from another thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        msg::DrainQueue(1000);
    }
    return true;
}

void DestroyAllWindows()
{
    for (HWND h : msg::WindowsOfThread(msg::CurrentThreadId()))
        if (IsWindow(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            DestroyWindow(h);
    for (HWND h : msg::WindowsOfThread(msg::CurrentThreadId()))
        if (IsWindow(h))
            DestroyWindow(h);
}

void GuiTest::SetUpTestSuite() { EnsureApplication(); }

void GuiTest::TearDown()
{
    DestroyAllWindows();
    PumpUntilIdle();
    // Drop what the test left in the queue (WM_QUIT, posts to nobody).
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

void MouseDown(HWND hwnd, POINT pt, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    MouseAction(hwnd, pt, button, modifiers, 0);
}

void MouseUp(HWND hwnd, POINT pt, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    MouseAction(hwnd, pt, button, modifiers, 1);
}

void MouseMove(HWND hwnd, POINT pt, Qt::KeyboardModifiers modifiers)
{
    MouseAction(hwnd, pt, Qt::NoButton, modifiers, 2);
}

void Click(HWND hwnd, POINT pt, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    MouseAction(hwnd, pt, button, modifiers, 3);
}

void DoubleClick(HWND hwnd, POINT pt, Qt::MouseButton button)
{
    MouseAction(hwnd, pt, button, Qt::NoModifier, 4);
}

void Wheel(HWND hwnd, POINT pt, int delta, int horizontal, Qt::KeyboardModifiers modifiers)
{
    QPoint local;
    if (!TopWindow(hwnd, &local, pt))
    {
        ADD_FAILURE() << "no visible host window for the wheel";
        return;
    }
    // Qt's test library has no wheel; the event goes to the widget Qt finds under the point.
    QWidget* top = TopHost(hwnd);
    QWidget* target = top->childAt(local);
    if (!target)
        target = top;
    POINT screen = pt;
    ClientToScreen(hwnd, &screen);
    const QPoint global(screen.x, screen.y);
    QWheelEvent e(QPointF(target->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(-horizontal, delta),
                  Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

void KeyDown(HWND hwnd, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat)
{
    if (QWindow* window = KeyWindow(hwnd))
        QTest::simulateEvent(window, true, key, modifiers, text, autoRepeat);
    else
        ADD_FAILURE() << "no visible host window for the key";
}

void KeyUp(HWND hwnd, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (QWindow* window = KeyWindow(hwnd))
        QTest::simulateEvent(window, false, key, modifiers, text, false);
    else
        ADD_FAILURE() << "no visible host window for the key";
}

void KeyPress(HWND hwnd, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    KeyDown(hwnd, key, modifiers, text);
    KeyUp(hwnd, key, modifiers, text);
}
} // namespace halmora::testing
