// The parts of a scroll bar for the window layer and the scroll-bar control: state, hit
// testing, painting with Qt's style at the display scale, and the tracking loop.
// Shows Qt types; engine code never includes it. Thread: the window's own.
#pragma once

#include "platform/win/WinScroll.h"

#include <QRect>

class QPainter;

namespace halmora::win
{
struct ScrollBarState
{
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false; // the thumb is being dragged: painted at trackPos
    UINT disabledArrows = ESB_ENABLE_BOTH;
    bool disabledForNoScroll = false; // shown by SIF_DISABLENOSCROLL while nothing scrolls
    int pressedPart = 0;              // a ScrollPart while the mouse holds it
    int LastPos() const { return max - (page > 0 ? page - 1 : 0); }
    bool Scrolls() const { return max > min && (page == 0 || static_cast<int64_t>(max) - min + 1 > page); }
};

enum ScrollPart : int
{
    ScrollNone = 0,
    ScrollLineUp,
    ScrollPageUp,
    ScrollThumb,
    ScrollPageDown,
    ScrollLineDown,
};

// The state of bar SB_HORZ, SB_VERT or SB_CTL of a window, null for a bad handle.
ScrollBarState* ScrollState(HWND hwnd, int bar);
// The part of a bar in `rect` (device pixels) under `pt`.
ScrollPart ScrollPartAt(const QRect& rect, bool vertical, const ScrollBarState& state, QPoint pt);
// Draws a bar into `rect` (device pixels) of the painter's device.
void PaintScrollBar(QPainter& painter, const QRect& rect, bool vertical, const ScrollBarState& state, bool enabled);
// A press at `pressClient` (client coordinates of hwnd, or window coordinates for a
// window's own bars): the modal tracking loop until the button comes up. For SB_CTL the
// messages go to the control's parent with the control in lParam.
void TrackScrollBar(HWND hwnd, int bar, POINT press);
// A bar's rectangle in window coordinates (SB_HORZ, SB_VERT), empty when the window has none.
QRect WindowScrollBarRect(HWND hwnd, int bar);
} // namespace halmora::win
