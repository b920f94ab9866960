// Sounds, the keyboard layout, layered windows and system parameters.
#include "platform/win/WinUser.h"

#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowData.h"

#include <QApplication>
#include <QVector>
#include <QScreen>

#include <cstring>

namespace halmora::win::detail
{
void ApplyLayeredMask(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w || !w.d->widget)
        return;
    if (!(w.d->layeredFlags & LWA_COLORKEY))
    {
        w.d->widget->clearMask();
        return;
    }
    // The region of pixels that are not the key colour, in widget coordinates.
    const QImage& s = w.d->surface;
    const QRgb key = qRgb(GetRValue(w.d->layeredKey), GetGValue(w.d->layeredKey), GetBValue(w.d->layeredKey));
    // Runs of kept pixels, row by row: already in the banded order a region is built from.
    QVector<QRect> runs;
    for (int y = 0; y < s.height(); ++y)
    {
        const auto* row = reinterpret_cast<const QRgb*>(s.constScanLine(y));
        for (int x = 0; x < s.width();)
        {
            if ((row[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < s.width() && (row[x] & 0x00FFFFFF) != (key & 0x00FFFFFF))
                ++x;
            runs.push_back(QRect(start, y, x - start, 1));
        }
    }
    QRegion visible;
    visible.setRects(runs.constData(), runs.size());
    const QRect all(0, 0, w.d->widget->width(), w.d->widget->height());
    const QRect client(w.d->inset.left, w.d->inset.top, s.width(), s.height());
    visible = visible.translated(client.topLeft()) + (QRegion(all) - client); // the frame stays
    w.d->widget->setMask(visible);
}
} // namespace halmora::win::detail

using namespace halmora::win::detail;

BOOL MessageBeep(UINT)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return FALSE;
    QApplication::beep();
    return TRUE;
}

BOOL Beep(DWORD, DWORD) { return MessageBeep(0); }

SHORT VkKeyScanA(CHAR ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<SHORT>(0x100 | c);
    if (c >= '0' && c <= '9')
        return static_cast<SHORT>(c);
    // The US layout: the plain character and its shifted form share a key.
    static const struct
    {
        char plain;
        char shifted;
        int vk;
    } kKeys[] = {
        {'`', '~', VK_OEM_3},  {'-', '_', VK_OEM_MINUS}, {'=', '+', VK_OEM_PLUS},  {'[', '{', VK_OEM_4},
        {']', '}', VK_OEM_6},  {'\\', '|', VK_OEM_5},    {';', ':', VK_OEM_1},     {'\'', '"', VK_OEM_7},
        {',', '<', VK_OEM_COMMA}, {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},
        {'1', '!', '1'}, {'2', '@', '2'}, {'3', '#', '3'}, {'4', '$', '4'}, {'5', '%', '5'},
        {'6', '^', '6'}, {'7', '&', '7'}, {'8', '*', '8'}, {'9', '(', '9'}, {'0', ')', '0'},
    };
    for (const auto& k : kKeys)
    {
        if (ch == k.plain)
            return static_cast<SHORT>(k.vk);
        if (ch == k.shifted)
            return static_cast<SHORT>(0x100 | k.vk);
    }
    switch (c)
    {
    case ' ': return VK_SPACE;
    case '\t': return VK_TAB;
    case '\r': return VK_RETURN;
    case '\n': return static_cast<SHORT>(0x200 | VK_RETURN); // Ctrl+Enter
    case 0x08: return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    default: break;
    }
    if (c >= 1 && c <= 26)
        return static_cast<SHORT>(0x200 | ('A' + c - 1)); // control characters: Ctrl + letter
    return -1;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags)
{
    Win w = Get(hwnd);
    if (!w || !(w.ExStyle() & WS_EX_LAYERED))
        return FALSE;
    w.d->layeredFlags = dwFlags & (LWA_COLORKEY | LWA_ALPHA);
    w.d->layeredKey = crKey & 0x00FFFFFF;
    w.d->layeredAlpha = bAlpha;
    if (QWidget* widget = w.d->widget)
    {
        const double opacity = (dwFlags & LWA_ALPHA) ? bAlpha / 255.0 : 1.0;
        if (w.d->parent)
            widget->setAttribute(Qt::WA_OpaquePaintEvent, opacity >= 1.0); // the parent shows through
        else
            widget->setWindowOpacity(opacity);
        ApplyLayeredMask(hwnd);
        widget->update();
    }
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags)
{
    Win w = Get(hwnd);
    if (!w || !(w.ExStyle() & WS_EX_LAYERED))
        return FALSE;
    if (pcrKey)
        *pcrKey = w.d->layeredKey;
    if (pbAlpha)
        *pbAlpha = w.d->layeredAlpha;
    if (pdwFlags)
        *pdwFlags = w.d->layeredFlags;
    return TRUE;
}

BOOL SystemParametersInfoA(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    if (uiAction != SPI_GETWORKAREA || !pvParam)
        return FALSE;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return FALSE;
    *static_cast<RECT*>(pvParam) = info.rcWork;
    return TRUE;
}
