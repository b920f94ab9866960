#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

namespace halmora::win::detail
{
bool DesktopHasWindows()
{
    static const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    return !offscreen;
}

WindowHost::WindowHost(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd_(hwnd)
{
    // The surface covers every pixel; Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus); // focus follows SetFocus, not Qt's clicks or Tab
    hide();
}

void WindowHost::paintEvent(QPaintEvent* e)
{
    Win w = Get(hwnd_);
    if (!w)
        return;
    QPainter p(this);
    const RECT& in = w.d->inset;
    p.setClipRegion(e->region());
    if ((w.d->layeredFlags & 2) && w.d->parent) // LWA_ALPHA on a child: the parent shows through
        p.setOpacity(w.d->layeredAlpha / 255.0);
    p.drawImage(in.left, in.top, w.d->surface);
    if (in.left > 0 || in.top > 0)
    {
        // The non-client border: a plain frame in the system's shadow colour.
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.setBrush(Qt::NoBrush);
        for (LONG i = 0; i < in.left; ++i)
            p.drawRect(QRect(i, i, width() - 2 * i - 1, height() - 2 * i - 1));
    }
    if (HasChildCaption(w.Style()) && in.top > in.left)
        PaintChildCaption(w, p);
    if (w.Style() & (WS_HSCROLL | WS_VSCROLL))
        PaintWindowScrollBars(hwnd_, p);
    if (w.d->menu && !w.d->parent)
        PaintMenuBar(hwnd_, p);
}

// The title bar of a child window: the caption colours of its state and its text.
void WindowHost::PaintChildCaption(const Win& w, QPainter& p)
{
    const RECT& in = w.d->inset;
    const QRect bar(in.left, in.left, width() - in.left - in.right, in.top - in.left);
    auto colour = [](int index) {
        const DWORD c = GetSysColor(index);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const bool active = w.d->captionActive;
    p.fillRect(bar, colour(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    const QRect text = bar.adjusted(6, 0, -6, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(QString::fromUtf8(w.d->text.c_str()), Qt::ElideRight, text.width()));
}

void WindowHost::mousePressEvent(QMouseEvent* e) { OnMouse(this, e, false); }
void WindowHost::mouseReleaseEvent(QMouseEvent* e) { OnMouse(this, e, false); }
void WindowHost::mouseDoubleClickEvent(QMouseEvent* e) { OnMouse(this, e, true); }
void WindowHost::mouseMoveEvent(QMouseEvent* e) { OnMouse(this, e, false); }
void WindowHost::wheelEvent(QWheelEvent* e) { OnWheel(this, e); }
void WindowHost::keyPressEvent(QKeyEvent* e) { OnKey(this, e, true); }
void WindowHost::keyReleaseEvent(QKeyEvent* e) { OnKey(this, e, false); }
void WindowHost::leaveEvent(QEvent*) { OnLeave(this); }

void WindowHost::moveEvent(QMoveEvent*)
{
    // Only a top-level window moved by the desktop (the user dragging its frame) is news.
    // Its geometry, not pos(): pos() includes the desktop's frame.
    Win w = Get(hwnd_);
    if (syncing || !w || w.d->parent || !isWindow())
        return;
    const RECT& r = w.d->window;
    const QRect g = geometry();
    if (g.x() != r.left || g.y() != r.top)
        ApplyWindowPos(hwnd_, nullptr, g.x(), g.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowHost::resizeEvent(QResizeEvent*)
{
    Win w = Get(hwnd_);
    if (syncing || !w || w.d->parent || !isWindow())
        return;
    const RECT& r = w.d->window;
    if (width() != r.right - r.left || height() != r.bottom - r.top)
        ApplyWindowPos(hwnd_, nullptr, 0, 0, width(), height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowHost::closeEvent(QCloseEvent* e)
{
    // The desktop's close button: the window decides, as with the original's WM_CLOSE.
    e->ignore();
    if (hwnd_)
        PostMessageA(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowHost::changeEvent(QEvent* e)
{
    // The desktop activated one of our windows (a click on its frame, the task switcher).
    if (e->type() == QEvent::ActivationChange && isWindow() && isActiveWindow() && hwnd_ &&
        GetActiveWindow() != hwnd_ && IsWindowEnabled(hwnd_))
        ActivateInternal(hwnd_, WA_ACTIVE);
    QWidget::changeEvent(e);
}
} // namespace halmora::win::detail

namespace halmora::win
{
QWidget* HostWidget(HWND hwnd)
{
    detail::Win w = detail::Get(hwnd);
    return w ? static_cast<QWidget*>(w.d->widget.data()) : nullptr;
}

HWND WindowFromHost(const QWidget* widget)
{
    auto* host = dynamic_cast<const detail::WindowHost*>(widget);
    return host && IsWindow(host->Handle()) ? host->Handle() : nullptr;
}
} // namespace halmora::win
