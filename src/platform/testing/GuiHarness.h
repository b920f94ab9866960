// The headless GUI test harness: one QApplication per test program (offscreen unless
// QT_QPA_PLATFORM names another platform), pumping Qt and the message queue until idle, and
// input injected through Qt's own event path (QWindow events, hit-tested by Qt).
#pragma once

#include "platform/base/WinTypes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <Qt>

#include <functional>

class QApplication;

namespace halmora::testing
{
// Creates the application once and attaches the message queue to its loop. Qt's high-DPI
// scaling is off: one Qt pixel is one device pixel.
QApplication* EnsureApplication();

// Processes Qt events, deferred deletions and the message queue, round after round, until a
// round leaves nothing waiting in either (timers do not count). FALSE when still busy after
// `maxRounds` rounds.
bool PumpUntilIdle(int maxRounds = 50);
// Pumps until `done()` holds, waiting for events in between; FALSE after `timeoutMs` (a bound
// against hangs, not a measure: tests never depend on it being short).
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// What a person would see of a window: pumps until idle, then grabs its host widget with the
// children composed over it (client and border). A null image for a window without one.
QImage GrabWindow(HWND hwnd);
// A pixel of a grab as COLORREF; CLR_INVALID outside it.
COLORREF PixelOf(const QImage& image, int x, int y);

// Destroys every window of the calling thread that is left.
void DestroyAllWindows();

// A fixture for tests with windows: the application exists, and each test ends with its
// windows destroyed and the queues idle.
class GuiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void TearDown() override;
};

// ---- input: points are client coordinates of `hwnd`; the window must be visible ----------------
void MouseDown(HWND hwnd, POINT pt, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseUp(HWND hwnd, POINT pt, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseMove(HWND hwnd, POINT pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Click(HWND hwnd, POINT pt, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(HWND hwnd, POINT pt, Qt::MouseButton button = Qt::LeftButton);
// `delta` in wheel units (WHEEL_DELTA per notch); negative `horizontal` tilts left.
void Wheel(HWND hwnd, POINT pt, int delta, int horizontal = 0,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Key events go to the top-level window of the focus window (or of `hwnd` when none has focus).
void KeyDown(HWND hwnd, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}, bool autoRepeat = false);
void KeyUp(HWND hwnd, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {});
void KeyPress(HWND hwnd, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {});
} // namespace halmora::testing
