// A small window for people to look at: a top-level window drawing text, a rule and a frame
// with GDI calls in WM_PAINT, over its class brush, with a child push button. Writes a PNG of the window to the path given (screenshot.sh runs it
// under Xvfb), or shows it until closed when no path is given.
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessagePump.h"
#include "platform/msg/MessageQueue.h"
#include "platform/testing/TestButton.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace
{
constexpr int kButtonId = 1001;
int gClicks = 0;

void PaintDemo(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps); // the class brush has erased the background
    if (!dc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    SetBkMode(dc, TRANSPARENT);

    HFONT title = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, title);
    SetTextColor(dc, RGB(0x20, 0x40, 0x80));
    RECT line{16, 12, rc.right - 16, 12};
    DrawTextA(dc, "Halmora window stand-in", -1, &line, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    DrawTextA(dc, "Halmora window stand-in", -1, &line, DT_SINGLELINE | DT_NOPREFIX);

    // A rule under the title, as long as the title measured.
    HPEN rule = CreatePen(PS_SOLID, 2, RGB(0x20, 0x40, 0x80));
    HGDIOBJ oldPen = SelectObject(dc, rule);
    MoveToEx(dc, line.left, line.bottom + 3, nullptr);
    LineTo(dc, line.right, line.bottom + 3);

    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    char body[200];
    std::snprintf(body, sizeof body,
                  "Client area %d x %d, drawn with GDI calls on the retained surface in WM_PAINT. "
                  "Button clicks: %d",
                  static_cast<int>(rc.right), static_cast<int>(rc.bottom), gClicks);
    RECT text{16, line.bottom + 12, rc.right - 16, rc.bottom - 56};
    DrawTextA(dc, body, -1, &text, DT_WORDBREAK | DT_NOPREFIX);

    HPEN frame = CreatePen(PS_SOLID, 1, RGB(0xC0, 0x30, 0x30));
    SelectObject(dc, frame);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 8, 8, rc.right - 8, rc.bottom - 8);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(frame);
    DeleteObject(rule);
    DeleteObject(title);
    EndPaint(hwnd, &ps);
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
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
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
