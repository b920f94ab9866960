// The progress bar: Qt's progress bar drawn without text, or plain fills in the colours set.
#include "platform/controls/RangeControls.h"

#include "platform/controls/CommonInternal.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace halmora::controls::detail
{
namespace progress_impl
{
constexpr UINT_PTR kMarqueeTimer = 1;

struct ProgressState final : ControlState
{
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
    bool marquee = false;
    int marqueeAt = 0;
};

ProgressState* Pr(HWND hwnd) { return StateOf<ProgressState>(hwnd); }

int SetPos(HWND hwnd, ProgressState* s, int pos)
{
    const int old = s->pos;
    s->pos = std::clamp(pos, std::min(s->low, s->high), std::max(s->low, s->high));
    if (s->pos != old)
        InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

void Paint(HWND hwnd, ProgressState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const RECT c = paint.Client();
    const bool vertical = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
    const double span = std::max(1, s->high - s->low);
    const double fraction = std::clamp((s->pos - s->low) / span, 0.0, 1.0);
    if (s->bar != CLR_DEFAULT || s->back != CLR_DEFAULT)
    {
        HDC dc = paint.Dc();
        HBRUSH back = CreateSolidBrush(s->back == CLR_DEFAULT ? GetSysColor(COLOR_3DFACE) : s->back);
        FillRect(dc, &c, back);
        DeleteObject(back);
        RECT done = c;
        if (vertical)
            done.top = c.bottom - static_cast<LONG>(fraction * (c.bottom - c.top));
        else
            done.right = c.left + static_cast<LONG>(fraction * (c.right - c.left));
        HBRUSH bar = CreateSolidBrush(s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar);
        FillRect(dc, &done, bar);
        DeleteObject(bar);
        return;
    }
    FillRect(paint.Dc(), &c, GetSysColorBrush(COLOR_3DFACE));
    QStyleOptionProgressBar opt;
    FillOption(opt, hwnd, paint.LogicalRect(c));
    opt.state |= vertical ? QStyle::State_None : QStyle::State_Horizontal;
    opt.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    opt.textVisible = false;
    if (s->marquee)
    {
        opt.minimum = opt.maximum = 0; // busy
        opt.progress = s->marqueeAt;
    }
    else
    {
        opt.minimum = 0;
        opt.maximum = 10000;
        opt.progress = static_cast<int>(fraction * 10000);
    }
    Style()->drawControl(QStyle::CE_ProgressBar, &opt, &paint.Painter(), nullptr);
}
} // namespace progress_impl

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace progress_impl;
    ProgressState* s = EnsureState<ProgressState>(hwnd, msg);
    switch (msg)
    {
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
        if (wParam == kMarqueeTimer)
        {
            s->marqueeAt = (s->marqueeAt + 1) % 100;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        break;
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
    {
        const LRESULT old = MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
        if (msg == PBM_SETRANGE)
        {
            s->low = LOWORD(static_cast<DWORD>(lParam));
            s->high = HIWORD(static_cast<DWORD>(lParam));
        }
        else
        {
            s->low = static_cast<int>(wParam);
            s->high = static_cast<int>(lParam);
        }
        SetPos(hwnd, s, s->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETPOS: return SetPos(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPos(hwnd, s, s->pos + static_cast<int>(wParam));
    case PBM_SETSTEP:
    {
        const int old = s->step;
        s->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT:
    {
        // Past the high end it starts again from the low end.
        int next = s->pos + s->step;
        if (next > std::max(s->low, s->high))
            next = std::min(s->low, s->high) + (next - std::max(s->low, s->high));
        if (next < std::min(s->low, s->high))
            next = std::max(s->low, s->high);
        const int old = s->pos;
        s->pos = next;
        SetPos(hwnd, s, next);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE:
    {
        if (auto* out = reinterpret_cast<PBRANGE*>(lParam))
            *out = PBRANGE{s->low, s->high};
        return wParam ? s->low : s->high;
    }
    case PBM_GETPOS: return s->pos;
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR:
    {
        COLORREF& slot = msg == PBM_SETBARCOLOR ? s->bar : s->back;
        const COLORREF old = slot;
        slot = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case PBM_SETMARQUEE:
        s->marquee = wParam != 0 && (StyleOf(hwnd) & PBS_MARQUEE);
        if (s->marquee)
            SetTimer(hwnd, kMarqueeTimer, lParam > 0 ? static_cast<UINT>(lParam) : 30u, nullptr);
        else
            KillTimer(hwnd, kMarqueeTimer);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
