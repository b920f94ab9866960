// How the message queue meets the Qt event loop.
//
// Qt owns the loop. Each queue has an eventfd that every post, send, timer change and
// real-time post signals; on a thread whose Qt loop is attached, a QSocketNotifier on that
// descriptor drains the queue (filter, TranslateMessage, DispatchMessage) and a single-shot
// QTimer wakes the loop when the next WM_TIMER is due. The eventfd was chosen over posted Qt
// events because a real-time poster may signal it (one non-blocking write, no allocation).
// While a GetMessage/PeekMessage loop runs further up the stack (a modal loop), the Qt side
// leaves the queue to it.
#pragma once

#include "platform/msg/WinMessages.h"

namespace halmora::msg
{
// The calling thread's Qt event loop drains its queue from now on. Needs a QCoreApplication and
// an event dispatcher on the thread; FALSE otherwise. Calling it again does nothing.
BOOL AttachQtEventLoop();

// Run on every message the Qt side drains, before TranslateMessage/DispatchMessage (the
// frame's PreTranslateMessage); TRUE means handled, not dispatched. Set on the GUI thread.
using MessageFilter = BOOL (*)(MSG* msg);
void SetMessageFilter(MessageFilter filter);

// Owner thread: dispatches up to `limit` waiting messages (posted, WM_PAINT, due WM_TIMER),
// serving sent calls first. TRUE when nothing was left waiting. WM_QUIT ends the thread's
// Qt loop with its exit code.
BOOL DrainQueue(int limit);

// Owner thread: while it lives, the calling thread's queue belongs to a message loop further up
// the stack (a modal loop between two retrievals), so the Qt side leaves it alone.
class QueueOwnedScope
{
public:
    QueueOwnedScope();
    ~QueueOwnedScope();
    QueueOwnedScope(const QueueOwnedScope&) = delete;
    QueueOwnedScope& operator=(const QueueOwnedScope&) = delete;
};

// Owner thread: something besides timers waits in the queue (a posted or sent message, a
// real-time post, WM_QUIT or a window to paint).
bool QueueHasWork();
} // namespace halmora::msg
