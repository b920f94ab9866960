// The Qt side of a window, for the drawing layer (device contexts) and the test harness.
// The only window header that shows Qt types; engine code never includes it.
//
// Each window keeps a retained client-area image. Drawing goes into it; the host widget's
// paintEvent shows it, and Qt composes a child's widget over its parent's. BeginPaint takes
// the update region (TakeUpdateRegion), sends WM_ERASEBKGND with its DC when `erase` says so,
// and EndPaint reports the drawn area (SurfaceChanged) so that the widget repaints it.
#pragma once

#include "platform/base/WinTypes.h"

#include <QCursor>
#include <QImage>
#include <QRegion>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace halmora::win
{
// The client-area image (ARGB32 premultiplied, opaque white when new), or null for an invalid
// or message-only window. Owner thread; the object lives as long as the window (a resize
// replaces its pixels, not the object: device contexts keep pointing at it).
QImage* WindowSurface(HWND hwnd);
// Takes and validates the update region (client coordinates); `erase` tells whether the
// background was to be erased. FALSE when nothing was invalid (the region is then empty).
bool TakeUpdateRegion(HWND hwnd, QRegion* region, bool* erase);
bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase);
// Drawing into the surface finished; `clientRect` (client coordinates) is shown on screen.
void SurfaceChanged(HWND hwnd, const QRect& clientRect);

// The host widget of a window, null for message-only windows; and back.
QWidget* HostWidget(HWND hwnd);
HWND WindowFromHost(const QWidget* widget);

// Qt widgets hosted inside a window (an edit control's text field) pass their input on here,
// so that it arrives as the original's messages (WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN...) at the
// focus window or at `owner`, where window procedures and subclasses see it first. Text an
// input method commits arrives as one WM_CHAR per character at the focus window.
void RouteKeyEvent(HWND owner, QKeyEvent* event, bool down);
void RouteMouseEvent(HWND owner, QMouseEvent* event, bool doubleClick);
void RouteWheelEvent(HWND owner, QWheelEvent* event);
void RouteCommittedText(HWND owner, const QString& text);

// A cursor handle for an image cursor (the resource loader's cursors).
HCURSOR RegisterCursor(const QCursor& cursor);
// The Qt cursor of a handle, the arrow for an unknown one.
QCursor CursorOf(HCURSOR cursor);
} // namespace halmora::win
