// The trackbar: Qt's slider drawn and hit-tested by the style; the thumb dragged, the channel
// paged, keys stepping; every change told to the parent as WM_HSCROLL or WM_VSCROLL.
#include "platform/controls/RangeControls.h"

#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/win/WinInput.h"

#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halmora::controls::detail
{
namespace trackbar_impl
{
constexpr UINT_PTR kRepeatTimer = 1;

struct TrackState final : ControlState
{
    int min = 0, max = 100, pos = 0;
    int page = 20, line = 1;
    int ticFreq = 1;
    std::vector<int> tics;
    int selStart = -1, selEnd = -1;
    int thumbLength = 0;
    HWND buddyLeft = nullptr, buddyRight = nullptr;
    HWND tooltips = nullptr;
    bool dragging = false;
    int grabOffset = 0; // pixels from the thumb's start to where it was grabbed
    int paging = 0;     // -1 or +1 while the channel is held
    POINT pagePoint{};
};

TrackState* Tr(HWND hwnd) { return StateOf<TrackState>(hwnd); }
bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

void Option(HWND hwnd, const TrackState* s, QStyleOptionSlider& opt, const RECT& client)
{
    const double k = DisplayScale();
    FillOption(opt, hwnd, QRectF(0, 0, client.right / k, client.bottom / k).toRect());
    const DWORD style = StyleOf(hwnd);
    opt.orientation = Vertical(hwnd) ? Qt::Vertical : Qt::Horizontal;
    opt.minimum = s->min;
    opt.maximum = std::max(s->min, s->max);
    opt.sliderPosition = opt.sliderValue = std::clamp(s->pos, s->min, std::max(s->min, s->max));
    opt.singleStep = s->line;
    opt.pageStep = s->page;
    // A vertical trackbar has its minimum at the top (Qt's at the bottom).
    opt.upsideDown = Vertical(hwnd) ? !(style & TBS_REVERSED) : (style & TBS_REVERSED) != 0;
    opt.subControls = QStyle::SC_SliderGroove | ((style & TBS_NOTHUMB) ? QStyle::SC_None : QStyle::SC_SliderHandle);
    if (!(style & TBS_NOTICKS) && (style & TBS_AUTOTICKS))
    {
        opt.subControls |= QStyle::SC_SliderTickmarks;
        opt.tickInterval = std::max(1, s->ticFreq);
        opt.tickPosition = (style & TBS_BOTH) ? QSlider::TicksBothSides
                           : (style & TBS_TOP) ? QSlider::TicksAbove
                                               : QSlider::TicksBelow;
    }
    else
        opt.tickPosition = QSlider::NoTicks;
    if (s->dragging)
        opt.activeSubControls = QStyle::SC_SliderHandle;
    opt.state |= QStyle::State_Horizontal;
    if (Vertical(hwnd))
        opt.state &= ~QStyle::State_Horizontal;
}

// A style rectangle in device pixels.
RECT ToDevice(const QRect& r)
{
    const double k = DisplayScale();
    return RECT{static_cast<LONG>(std::lround(r.left() * k)), static_cast<LONG>(std::lround(r.top() * k)),
                static_cast<LONG>(std::lround((r.right() + 1) * k)), static_cast<LONG>(std::lround((r.bottom() + 1) * k))};
}

RECT PartRect(HWND hwnd, const TrackState* s, QStyle::SubControl part)
{
    RECT client;
    GetClientRect(hwnd, &client);
    QStyleOptionSlider opt;
    Option(hwnd, s, opt, client);
    return ToDevice(Style()->subControlRect(QStyle::CC_Slider, &opt, part, nullptr));
}

// The value at a pixel along the channel, the thumb's grab point there.
int ValueAt(HWND hwnd, const TrackState* s, int pixel)
{
    RECT client;
    GetClientRect(hwnd, &client);
    QStyleOptionSlider opt;
    Option(hwnd, s, opt, client);
    const QRect groove = Style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, nullptr);
    const QRect handle = Style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, nullptr);
    const double k = DisplayScale();
    const int logical = static_cast<int>(std::lround(pixel / k));
    if (Vertical(hwnd))
        return QStyle::sliderValueFromPosition(opt.minimum, opt.maximum, logical - groove.top(),
                                               groove.height() - handle.height(), opt.upsideDown);
    return QStyle::sliderValueFromPosition(opt.minimum, opt.maximum, logical - groove.left(), groove.width() - handle.width(),
                                           opt.upsideDown);
}

void Tell(HWND hwnd, WORD code, int pos = 0)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(code, static_cast<WORD>(code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? pos : 0)),
                     reinterpret_cast<LPARAM>(hwnd));
}

void SetPos(HWND hwnd, TrackState* s, int pos)
{
    pos = std::clamp(pos, s->min, std::max(s->min, s->max));
    if (pos == s->pos)
        return;
    s->pos = pos;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// One step by the user: the new position, then the code.
void Step(HWND hwnd, TrackState* s, WORD code)
{
    switch (code)
    {
    case TB_LINEUP: SetPos(hwnd, s, s->pos - s->line); break;
    case TB_LINEDOWN: SetPos(hwnd, s, s->pos + s->line); break;
    case TB_PAGEUP: SetPos(hwnd, s, s->pos - s->page); break;
    case TB_PAGEDOWN: SetPos(hwnd, s, s->pos + s->page); break;
    case TB_TOP: SetPos(hwnd, s, s->min); break;
    case TB_BOTTOM: SetPos(hwnd, s, s->max); break;
    default: break;
    }
    Tell(hwnd, code);
}

void PageTowards(HWND hwnd, TrackState* s)
{
    const RECT thumb = PartRect(hwnd, s, QStyle::SC_SliderHandle);
    const int at = Vertical(hwnd) ? s->pagePoint.y : s->pagePoint.x;
    const int from = Vertical(hwnd) ? thumb.top : thumb.left;
    const int to = Vertical(hwnd) ? thumb.bottom : thumb.right;
    if (at >= from && at < to)
        return; // the thumb has reached the mouse
    const bool before = at < from;
    const bool reversed = Vertical(hwnd) ? (StyleOf(hwnd) & TBS_REVERSED) != 0 : (StyleOf(hwnd) & TBS_REVERSED) != 0;
    Step(hwnd, s, (before != reversed) ? TB_PAGEUP : TB_PAGEDOWN);
}

void Paint(HWND hwnd, TrackState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    RECT client = paint.Client();
    HBRUSH back = ParentColors(hwnd, paint.Dc(), WM_CTLCOLORSTATIC);
    FillRect(paint.Dc(), &client, back);
    QStyleOptionSlider opt;
    Option(hwnd, s, opt, client);
    Style()->drawComplexControl(QStyle::CC_Slider, &opt, &paint.Painter(), nullptr);
    // Ticks set one by one (without automatic ticks) as short marks.
    if (!(StyleOf(hwnd) & TBS_AUTOTICKS) && !(StyleOf(hwnd) & TBS_NOTICKS) && !s->tics.empty())
    {
        HDC dc = paint.Dc();
        const RECT channel = PartRect(hwnd, s, QStyle::SC_SliderGroove);
        const RECT thumb = PartRect(hwnd, s, QStyle::SC_SliderHandle);
        for (int t : s->tics)
        {
            if (t < s->min || t > s->max || s->max == s->min)
                continue;
            const double f = double(t - s->min) / (s->max - s->min);
            if (Vertical(hwnd))
            {
                const int y = channel.top + (thumb.bottom - thumb.top) / 2 +
                              static_cast<int>(f * (channel.bottom - channel.top - (thumb.bottom - thumb.top)));
                RECT m{thumb.right + 1, y, thumb.right + Scaled(4), y + 1};
                FillRect(dc, &m, GetSysColorBrush(COLOR_BTNTEXT));
            }
            else
            {
                const int x = channel.left + (thumb.right - thumb.left) / 2 +
                              static_cast<int>(f * (channel.right - channel.left - (thumb.right - thumb.left)));
                RECT m{x, thumb.bottom + 1, x + 1, thumb.bottom + Scaled(4)};
                FillRect(dc, &m, GetSysColorBrush(COLOR_BTNTEXT));
            }
        }
    }
    if (GetFocus() == hwnd)
    {
        RECT f = client;
        InflateRect(&f, -1, -1);
        DrawFocusRect(paint.Dc(), &f);
    }
}

void PlaceBuddies(HWND hwnd, TrackState* s)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    HWND parent = GetParent(hwnd);
    POINT tl{r.left, r.top};
    ScreenToClient(parent, &tl);
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (HWND buddy : {s->buddyLeft, s->buddyRight})
    {
        if (!buddy || !IsWindow(buddy))
            continue;
        RECT b;
        GetWindowRect(buddy, &b);
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        const bool first = buddy == s->buddyLeft;
        if (Vertical(hwnd))
            SetWindowPos(buddy, nullptr, tl.x + (w - bw) / 2, first ? tl.y - bh : tl.y + h, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        else
            SetWindowPos(buddy, nullptr, first ? tl.x - bw : tl.x + w, tl.y + (h - bh) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
} // namespace trackbar_impl

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace trackbar_impl;
    TrackState* s = EnsureState<TrackState>(hwnd, msg);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg)
    {
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT thumb = PartRect(hwnd, s, QStyle::SC_SliderHandle);
        SetCapture(hwnd);
        if (PtInRect(&thumb, pt) && !(StyleOf(hwnd) & TBS_NOTHUMB))
        {
            s->dragging = true;
            s->grabOffset = Vertical(hwnd) ? pt.y - thumb.top : pt.x - thumb.left;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        s->pagePoint = pt;
        s->paging = 1;
        PageTowards(hwnd, s);
        SetTimer(hwnd, kRepeatTimer, 400, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging)
        {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const int value = ValueAt(hwnd, s, (Vertical(hwnd) ? pt.y : pt.x) - s->grabOffset);
            if (value != s->pos)
            {
                SetPos(hwnd, s, value);
                Tell(hwnd, TB_THUMBTRACK, s->pos);
            }
        }
        else if (s->paging)
            s->pagePoint = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer && s->paging)
        {
            SetTimer(hwnd, kRepeatTimer, 100, nullptr);
            PageTowards(hwnd, s);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd)
            return 0;
        if (s->dragging)
        {
            s->dragging = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            Tell(hwnd, TB_THUMBPOSITION, s->pos);
            Tell(hwnd, TB_ENDTRACK);
        }
        else if (s->paging)
        {
            s->paging = 0;
            KillTimer(hwnd, kRepeatTimer);
            Tell(hwnd, TB_ENDTRACK);
        }
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_KEYDOWN:
    {
        const bool reversed = (StyleOf(hwnd) & TBS_REVERSED) != 0;
        WORD code = 0xFFFF;
        switch (static_cast<int>(wParam))
        {
        case VK_LEFT:
        case VK_UP: code = reversed ? TB_LINEDOWN : TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = reversed ? TB_LINEUP : TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
        default: break;
        }
        if (code == 0xFFFF)
            break;
        Step(hwnd, s, code);
        return 0;
    }
    case WM_KEYUP:
        switch (static_cast<int>(wParam))
        {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: Tell(hwnd, TB_ENDTRACK); return 0;
        default: break;
        }
        break;
    case WM_SIZE:
    case WM_MOVE: PlaceBuddies(hwnd, s); return 0;

    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_GETTIC:
        return wParam < s->tics.size() ? s->tics[wParam] : -1;
    case TBM_SETTIC:
        if (lParam < s->min || lParam > s->max)
            return FALSE;
        s->tics.push_back(static_cast<int>(lParam));
        std::sort(s->tics.begin(), s->tics.end());
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TBM_SETPOS:
        s->pos = std::clamp(static_cast<int>(lParam), s->min, std::max(s->min, s->max));
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
        s->min = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
        s->max = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
        s->page = std::max(1, (s->max - s->min) / 5);
        s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (msg == TBM_SETRANGEMIN ? s->min : s->max) = static_cast<int>(lParam);
        s->page = std::max(1, (s->max - s->min) / 5);
        s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_CLEARTICS:
        s->tics.clear();
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETSEL:
        s->selStart = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
        s->selEnd = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETSELSTART: s->selStart = static_cast<int>(lParam); return 0;
    case TBM_SETSELEND: s->selEnd = static_cast<int>(lParam); return 0;
    case TBM_GETPTICS: return s->tics.empty() ? 0 : reinterpret_cast<LRESULT>(s->tics.data());
    case TBM_GETTICPOS:
    {
        if (wParam >= s->tics.size() || s->max == s->min)
            return -1;
        const RECT channel = PartRect(hwnd, s, QStyle::SC_SliderGroove);
        const double f = double(s->tics[wParam] - s->min) / (s->max - s->min);
        return Vertical(hwnd) ? channel.top + static_cast<int>(f * (channel.bottom - channel.top))
                              : channel.left + static_cast<int>(f * (channel.right - channel.left));
    }
    case TBM_GETNUMTICS:
        if (StyleOf(hwnd) & TBS_NOTICKS)
            return 0;
        if (StyleOf(hwnd) & TBS_AUTOTICKS)
            return (s->max - s->min) / std::max(1, s->ticFreq) + 1;
        return static_cast<LRESULT>(s->tics.size()) + 2;
    case TBM_GETSELSTART: return s->selStart;
    case TBM_GETSELEND: return s->selEnd;
    case TBM_CLEARSEL:
        s->selStart = s->selEnd = -1;
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETTICFREQ:
        s->ticFreq = std::max(1, static_cast<int>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETPAGESIZE:
    {
        const int old = s->page;
        s->page = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE:
    {
        const int old = s->line;
        s->line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE: return s->line;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) =
                PartRect(hwnd, s, msg == TBM_GETTHUMBRECT ? QStyle::SC_SliderHandle : QStyle::SC_SliderGroove);
        return 0;
    case TBM_SETTHUMBLENGTH: s->thumbLength = static_cast<int>(wParam); return 0;
    case TBM_GETTHUMBLENGTH:
    {
        const RECT thumb = PartRect(hwnd, s, QStyle::SC_SliderHandle);
        return Vertical(hwnd) ? thumb.right - thumb.left : thumb.bottom - thumb.top;
    }
    case TBM_SETTOOLTIPS: s->tooltips = reinterpret_cast<HWND>(wParam); return 0;
    case TBM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tooltips);
    case TBM_SETBUDDY:
    {
        HWND& slot = wParam ? s->buddyLeft : s->buddyRight;
        HWND old = slot;
        slot = reinterpret_cast<HWND>(lParam);
        PlaceBuddies(hwnd, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(wParam ? s->buddyLeft : s->buddyRight);
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
