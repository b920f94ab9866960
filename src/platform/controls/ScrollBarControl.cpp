// The scroll-bar control: the window layer's scroll bar drawn in the control's client area,
// with the keyboard interface; the messages go to the parent with the control in lParam.
#include "platform/controls/ControlInternal.h"
#include "platform/controls/Dialogs.h"

#include "platform/win/ScrollBarParts.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowSurface.h"

#include <QStyle>
#include <QStyleOption>

namespace halmora::controls::detail
{
namespace
{
struct ScrollBarControlState final : ControlState
{
};

void PaintBar(HWND hwnd)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const DWORD style = StyleOf(hwnd);
    RECT client = paint.Client();
    if (style & (SBS_SIZEBOX | SBS_SIZEGRIP))
    {
        FillRect(paint.Dc(), &client, GetSysColorBrush(COLOR_3DFACE));
        QStyleOptionSizeGrip opt;
        FillOption(opt, hwnd, paint.LogicalRect(client));
        opt.corner = (style & SBS_SIZEBOXTOPLEFTALIGN) ? Qt::TopLeftCorner : Qt::BottomRightCorner;
        Style()->drawControl(QStyle::CE_SizeGrip, &opt, &paint.Painter(), nullptr);
        return;
    }
    const halmora::win::ScrollBarState* s = halmora::win::ScrollState(hwnd, SB_CTL);
    paint.Dc(); // nothing drawn with GDI: the painter below works in device pixels
    QImage* surface = halmora::win::WindowSurface(hwnd);
    if (!s || !surface)
        return;
    QPainter p(surface);
    halmora::win::PaintScrollBar(p, QRect(0, 0, client.right, client.bottom), (style & SBS_VERT) != 0, *s,
                                 IsWindowEnabled(hwnd) != FALSE);
}

void Scroll(HWND hwnd, WORD code)
{
    const bool vertical = (StyleOf(hwnd) & SBS_VERT) != 0;
    SendMessageA(GetParent(hwnd), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
}
} // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!FindState(hwnd) && msg != WM_NCDESTROY)
        SetState(hwnd, std::make_unique<ScrollBarControlState>());
    const DWORD style = StyleOf(hwnd);
    switch (msg)
    {
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: PaintBar(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!(style & (SBS_SIZEBOX | SBS_SIZEGRIP)))
            halmora::win::TrackScrollBar(hwnd, SB_CTL, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_KEYDOWN:
    {
        const bool vertical = (style & SBS_VERT) != 0;
        WORD code;
        switch (static_cast<int>(wParam))
        {
        case VK_UP: code = vertical ? SB_LINEUP : 0xFFFF; break;
        case VK_DOWN: code = vertical ? SB_LINEDOWN : 0xFFFF; break;
        case VK_LEFT: code = vertical ? 0xFFFF : SB_LINELEFT; break;
        case VK_RIGHT: code = vertical ? 0xFFFF : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: code = 0xFFFF; break;
        }
        if (code != 0xFFFF)
        {
            Scroll(hwnd, code);
            Scroll(hwnd, SB_ENDSCROLL);
        }
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
