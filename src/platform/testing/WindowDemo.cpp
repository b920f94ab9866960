// A small window for people to look at: a top-level window drawing text on its surface with
// a child push button. Writes a PNG of the window to the path given (screenshot.sh runs it
// under Xvfb), or shows it until closed when no path is given.
#include "platform/msg/MessagePump.h"
#include "platform/msg/MessageQueue.h"
#include "platform/testing/TestButton.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace
{
constexpr int kButtonId = 1001;
int gClicks = 0;

void PaintDemo(HWND hwnd)
{
    QImage* surface = halmora::win::WindowSurface(hwnd);
    halmora::win::TakeUpdateRegion(hwnd, nullptr, nullptr);
    if (!surface)
        return;
    QPainter p(surface);
    p.fillRect(surface->rect(), QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QColor(0x20, 0x40, 0x80));
    QFont f = p.font();
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(QRect(16, 12, surface->width() - 32, 32), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Halmora window stand-in"));
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(Qt::black);
    RECT rc;
    GetClientRect(hwnd, &rc);
    p.drawText(QRect(16, 48, surface->width() - 32, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Client area %1 x %2, drawn with QPainter on the retained surface "
                              "in WM_PAINT. Button clicks: %3")
                   .arg(rc.right)
                   .arg(rc.bottom)
                   .arg(gClicks));
    p.setPen(QColor(0xC0, 0x30, 0x30));
    p.drawRect(8, 8, surface->width() - 17, surface->height() - 17);
    p.end();
    halmora::win::SurfaceChanged(hwnd, surface->rect());
}

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PAINT: PaintDemo(hwnd); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED)
        {
            ++gClicks;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    halmora::msg::AttachQtEventLoop();
    halmora::testing::RegisterTestButtonClass();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &DemoProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "HalmoraDemo";
    RegisterClassExA(&wc);
    HWND main = CreateWindowExA(0, "HalmoraDemo", "Halmora demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                480, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "BUTTON", "Press me", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 16, 120, 120, 32, main,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)), nullptr, nullptr);
    if (argc < 2)
        return app.exec();

    // Let the windows map and paint, then take the picture.
    const QString out = QString::fromLocal8Bit(argv[1]);
    int result = 1;
    QTimer::singleShot(500, [&] {
        QWidget* host = halmora::win::HostWidget(main);
        if (host && host->grab().save(out, "PNG"))
            result = 0;
        else
            std::fprintf(stderr, "could not write %s\n", argv[1]);
        DestroyWindow(main);
        app.quit();
    });
    app.exec();
    return result;
}
