// Scroll bars: state, Qt-style painting at the display scale, hit testing and the tracking loop.
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WindowData.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace halmora::win
{
namespace
{
using detail::Get;
using detail::Win;

constexpr UINT_PTR kScrollRepeatTimer = 0x7FFFFFA0;

double ScrollScale() { return halmora::gdi::ScreenDpi() / 96.0; }

QStyle* Style() { return QApplication::style(); }

QStyle::SubControl SubControlOf(int part)
{
    switch (part)
    {
    case ScrollLineUp: return QStyle::SC_ScrollBarSubLine;
    case ScrollPageUp: return QStyle::SC_ScrollBarSubPage;
    case ScrollThumb: return QStyle::SC_ScrollBarSlider;
    case ScrollPageDown: return QStyle::SC_ScrollBarAddPage;
    case ScrollLineDown: return QStyle::SC_ScrollBarAddLine;
    default: return QStyle::SC_None;
    }
}

// The style's option for a bar, in unscaled (96 dpi) units with its origin at the bar's corner.
QStyleOptionSlider OptionFor(const QRect& rect, bool vertical, const ScrollBarState& s, bool enabled)
{
    const double k = ScrollScale();
    QStyleOptionSlider o;
    o.rect = QRect(0, 0, std::max(1, static_cast<int>(std::lround(rect.width() / k))),
                   std::max(1, static_cast<int>(std::lround(rect.height() / k))));
    o.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    o.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    if (!vertical)
        o.state |= QStyle::State_Horizontal;
    o.minimum = s.min;
    o.maximum = std::max(s.min, s.LastPos());
    o.pageStep = std::max(1, s.page);
    o.singleStep = 1;
    o.sliderPosition = o.sliderValue = std::clamp(s.tracking ? s.trackPos : s.pos, o.minimum, o.maximum);
    o.subControls = QStyle::SC_All;
    o.activeSubControls = SubControlOf(s.pressedPart);
    if (s.pressedPart)
        o.state |= QStyle::State_Sunken;
    return o;
}

QPoint Logical(const QRect& rect, QPoint pt)
{
    const double k = ScrollScale();
    const QPoint d = pt - rect.topLeft();
    return QPoint(static_cast<int>(std::floor(d.x() / k)), static_cast<int>(std::floor(d.y() / k)));
}

bool BarEnabled(HWND hwnd, const ScrollBarState& s)
{
    return IsWindowEnabled(hwnd) && !s.disabledForNoScroll && s.disabledArrows != ESB_DISABLE_BOTH && s.Scrolls();
}

void Refresh(HWND hwnd, int bar)
{
    Win w = Get(hwnd);
    if (!w)
        return;
    if (bar == SB_CTL)
    {
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    if (w.d->widget)
        w.d->widget->update(WindowScrollBarRect(hwnd, bar));
}

// Shows or hides a window's bar by its style bit; the client area follows.
void SetBarShown(HWND hwnd, int bar, bool show)
{
    Win w = Get(hwnd);
    if (!w)
        return;
    const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    const DWORD style = w.Style();
    if (((style & bit) != 0) == show)
        return;
    if (show)
        w.rec->style.fetch_or(static_cast<LONG>(bit));
    else
        w.rec->style.fetch_and(static_cast<LONG>(~bit));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (w.d->widget)
        w.d->widget->update();
}

struct TrackTarget
{
    HWND notify = nullptr;
    UINT message = 0;
    LPARAM control = 0;
};

void Notify(const TrackTarget& t, WORD code, int pos)
{
    if (IsWindow(t.notify))
        SendMessageA(t.notify, t.message, MAKEWPARAM(code, static_cast<WORD>(pos)), t.control);
}

WORD CodeOf(int part)
{
    switch (part)
    {
    case ScrollLineUp: return SB_LINEUP;
    case ScrollPageUp: return SB_PAGEUP;
    case ScrollPageDown: return SB_PAGEDOWN;
    default: return SB_LINEDOWN;
    }
}
} // namespace

ScrollBarState* ScrollState(HWND hwnd, int bar)
{
    Win w = Get(hwnd);
    if (!w || bar < SB_HORZ || bar > SB_CTL)
        return nullptr;
    return &w.d->scroll[bar];
}

QRect WindowScrollBarRect(HWND hwnd, int bar)
{
    Win w = Get(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return {};
    const DWORD style = w.Style();
    if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        return {};
    const RECT& win = w.d->window;
    const RECT& in = w.d->inset;
    const RECT bars = detail::ScrollBarInsets(style);
    const int width = win.right - win.left, height = win.bottom - win.top;
    const int clientRight = width - in.right, clientBottom = height - in.bottom;
    if (bar == SB_VERT)
        return QRect(clientRight, in.top, bars.right, std::max(0, clientBottom - static_cast<int>(in.top)));
    return QRect(in.left, clientBottom, std::max(0, clientRight - static_cast<int>(in.left)), bars.bottom);
}

ScrollPart ScrollPartAt(const QRect& rect, bool vertical, const ScrollBarState& state, QPoint pt)
{
    if (!rect.contains(pt))
        return ScrollNone;
    QStyleOptionSlider o = OptionFor(rect, vertical, state, true);
    switch (Style()->hitTestComplexControl(QStyle::CC_ScrollBar, &o, Logical(rect, pt)))
    {
    case QStyle::SC_ScrollBarSubLine:
    case QStyle::SC_ScrollBarFirst: return ScrollLineUp;
    case QStyle::SC_ScrollBarAddLine:
    case QStyle::SC_ScrollBarLast: return ScrollLineDown;
    case QStyle::SC_ScrollBarSubPage: return ScrollPageUp;
    case QStyle::SC_ScrollBarAddPage: return ScrollPageDown;
    case QStyle::SC_ScrollBarSlider: return ScrollThumb;
    default: break;
    }
    // The groove itself: above or below the thumb.
    const QRect thumb = Style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider);
    const QPoint l = Logical(rect, pt);
    return (vertical ? l.y() < thumb.top() : l.x() < thumb.left()) ? ScrollPageUp : ScrollPageDown;
}

void PaintScrollBar(QPainter& painter, const QRect& rect, bool vertical, const ScrollBarState& state, bool enabled)
{
    if (rect.isEmpty())
        return;
    const double k = ScrollScale();
    QStyleOptionSlider o = OptionFor(rect, vertical, state, enabled);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, QApplication::palette().color(QPalette::Window));
    painter.translate(rect.topLeft());
    painter.scale(k, k);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &painter, nullptr);
    painter.restore();
}

void TrackScrollBar(HWND hwnd, int bar, POINT press)
{
    Win w = Get(hwnd);
    ScrollBarState* s = ScrollState(hwnd, bar);
    if (!w || !s || !BarEnabled(hwnd, *s))
        return;
    QRect rect;
    bool vertical;
    TrackTarget target;
    if (bar == SB_CTL)
    {
        RECT rc;
        GetClientRect(hwnd, &rc);
        rect = QRect(0, 0, rc.right, rc.bottom);
        vertical = (w.Style() & SBS_VERT) != 0;
        target = {GetParent(hwnd), static_cast<UINT>(vertical ? WM_VSCROLL : WM_HSCROLL), reinterpret_cast<LPARAM>(hwnd)};
    }
    else
    {
        rect = WindowScrollBarRect(hwnd, bar);
        vertical = bar == SB_VERT;
        target = {hwnd, static_cast<UINT>(vertical ? WM_VSCROLL : WM_HSCROLL), 0};
    }
    // Mouse messages during the loop come in client coordinates; the bar's own are window
    // coordinates for a window's bars.
    const QPoint clientToBar = bar == SB_CTL ? QPoint() : QPoint(w.d->inset.left, w.d->inset.top);
    const QPoint start(press.x, press.y);
    const int part = ScrollPartAt(rect, vertical, *s, start);
    if (part == ScrollNone)
        return;
    s->pressedPart = part;
    QPoint grab;
    if (part == ScrollThumb)
    {
        QStyleOptionSlider o = OptionFor(rect, vertical, *s, true);
        grab = Logical(rect, start) - Style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider).topLeft();
        s->tracking = true;
        s->trackPos = s->pos;
    }
    Refresh(hwnd, bar);
    SetCapture(hwnd);
    if (part != ScrollThumb)
    {
        Notify(target, CodeOf(part), 0);
        SetTimer(hwnd, kScrollRepeatTimer, 400, nullptr);
    }
    QPoint mouse = start;
    MSG m;
    for (;;)
    {
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got <= 0)
        {
            if (got == 0)
                PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        s = ScrollState(hwnd, bar);
        if (!s || GetCapture() != hwnd)
            break;
        if (m.hwnd == hwnd && (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP))
            break;
        if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE)
        {
            mouse = QPoint(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)) + clientToBar;
            if (part == ScrollThumb)
            {
                QStyleOptionSlider o = OptionFor(rect, vertical, *s, true);
                const QRect groove = Style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarGroove);
                const QRect thumb = Style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider);
                const QPoint l = Logical(rect, mouse) - grab - groove.topLeft();
                const int span = vertical ? groove.height() - thumb.height() : groove.width() - thumb.width();
                const int value = QStyle::sliderValueFromPosition(o.minimum, o.maximum, vertical ? l.y() : l.x(),
                                                                  std::max(0, span));
                if (value != s->trackPos)
                {
                    s->trackPos = value;
                    Refresh(hwnd, bar);
                    Notify(target, SB_THUMBTRACK, value);
                }
            }
            continue;
        }
        if (m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == kScrollRepeatTimer)
        {
            // Repeats while the pointer stays over the part it pressed (the page parts shrink
            // as the thumb comes closer).
            if (ScrollPartAt(rect, vertical, *s, mouse) == part)
                Notify(target, CodeOf(part), 0);
            SetTimer(hwnd, kScrollRepeatTimer, 50, nullptr);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    KillTimer(hwnd, kScrollRepeatTimer);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if ((s = ScrollState(hwnd, bar)) == nullptr)
        return;
    if (part == ScrollThumb)
    {
        s->tracking = false;
        Notify(target, SB_THUMBPOSITION, s->trackPos);
    }
    if ((s = ScrollState(hwnd, bar)) == nullptr)
        return;
    s->pressedPart = ScrollNone;
    Notify(target, SB_ENDSCROLL, 0);
    Refresh(hwnd, bar);
}
} // namespace halmora::win

namespace halmora::win::detail
{
RECT ScrollBarInsets(DWORD style)
{
    RECT r{0, 0, 0, 0};
    if (style & WS_VSCROLL)
        r.right = GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        r.bottom = GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

void PaintWindowScrollBars(HWND hwnd, QPainter& painter)
{
    Win w = Get(hwnd);
    if (!w)
        return;
    const QRect v = WindowScrollBarRect(hwnd, SB_VERT), h = WindowScrollBarRect(hwnd, SB_HORZ);
    PaintScrollBar(painter, v, true, w.d->scroll[SB_VERT], BarEnabled(hwnd, w.d->scroll[SB_VERT]));
    PaintScrollBar(painter, h, false, w.d->scroll[SB_HORZ], BarEnabled(hwnd, w.d->scroll[SB_HORZ]));
    if (!v.isEmpty() && !h.isEmpty())
        painter.fillRect(QRect(v.left(), h.top(), v.width(), h.height()), QApplication::palette().color(QPalette::Window));
}
} // namespace halmora::win::detail

using namespace halmora::win;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    ScrollBarState* s = ScrollState(hwnd, bar);
    if (!s || !info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
        return 0;
    if (info->fMask & SIF_RANGE)
    {
        s->min = info->nMin;
        s->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s->page = static_cast<int>(std::min<int64_t>(info->nPage, static_cast<int64_t>(s->max) - s->min + 1));
    if (info->fMask & SIF_POS)
        s->pos = info->nPos;
    s->page = static_cast<int>(std::clamp<int64_t>(s->page, 0, static_cast<int64_t>(s->max) - s->min + 1));
    s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->LastPos()));
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)))
    {
        const bool scrolls = s->Scrolls();
        s->disabledForNoScroll = !scrolls && (info->fMask & SIF_DISABLENOSCROLL);
        SetBarShown(hwnd, bar, scrolls || s->disabledForNoScroll);
        s = ScrollState(hwnd, bar);
        if (!s)
            return 0;
    }
    if (redraw)
        Refresh(hwnd, bar);
    return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    const ScrollBarState* s = ScrollState(hwnd, bar);
    if (!s || !info || !(info->fMask & SIF_ALL))
        return FALSE;
    if (info->fMask & SIF_RANGE)
    {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = static_cast<UINT>(s->page);
    if (info->fMask & SIF_POS)
        info->nPos = s->pos;
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s->tracking ? s->trackPos : s->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    const ScrollBarState* s = ScrollState(hwnd, bar);
    if (!s)
        return 0;
    const int old = s->pos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    const ScrollBarState* s = ScrollState(hwnd, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    if (!ScrollState(hwnd, bar))
        return FALSE;
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    const ScrollBarState* s = ScrollState(hwnd, bar);
    if (!s || !minPos || !maxPos)
        return FALSE;
    *minPos = s->min;
    *maxPos = s->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
    {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (bar == SB_HORZ || bar == SB_BOTH)
        SetBarShown(hwnd, SB_HORZ, show != 0);
    if (bar == SB_VERT || bar == SB_BOTH)
        SetBarShown(hwnd, SB_VERT, show != 0);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    const int first = bar == SB_BOTH ? SB_HORZ : static_cast<int>(bar);
    const int last = bar == SB_BOTH ? SB_VERT : static_cast<int>(bar);
    if (!ScrollState(hwnd, first))
        return FALSE;
    bool changed = false;
    for (int b = first; b <= last; ++b)
    {
        ScrollBarState* s = ScrollState(hwnd, b);
        changed = changed || s->disabledArrows != arrows;
        s->disabledArrows = arrows;
        Refresh(hwnd, b);
    }
    if (bar == SB_CTL)
        EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
    return changed ? TRUE : FALSE;
}
