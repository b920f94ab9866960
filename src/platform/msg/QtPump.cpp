#include "platform/msg/MessagePump.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/QueueInternal.h"
#include "platform/msg/WindowTable.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace halmora::msg::detail
{
namespace
{
constexpr int kDrainBatch = 256; // then Qt gets its turn, so input and painting keep flowing

struct QtPump
{
    ThreadQueue* queue = nullptr;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
};
thread_local QtPump* tQtPump = nullptr;
std::atomic<MessageFilter> gMessageFilter{nullptr};
} // namespace

bool QtPumpAttached() { return tQtPump != nullptr; }

void RunQtEventsOnce(bool wait)
{
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

void RearmQtTimer(ThreadQueue& q)
{
    if (!tQtPump)
        return;
    std::optional<Clock::time_point> due;
    {
        std::lock_guard lock(q.m);
        due = NextTimerDue(q);
    }
    if (!due)
    {
        tQtPump->timer->stop();
        return;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    tQtPump->timer->start(static_cast<int>(std::clamp<int64_t>(ms, 0, 1 << 30)));
}
} // namespace halmora::msg::detail

namespace halmora::msg
{
using namespace detail;

BOOL AttachQtEventLoop()
{
    if (tQtPump)
        return TRUE;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QAbstractEventDispatcher::instance(QThread::currentThread()))
        return FALSE;
    ThreadQueue& q = OwnQueue();
    auto* pump = new QtPump;
    pump->queue = &q;
    // On the application's thread the pump's objects die with the application; elsewhere they
    // live as long as the thread.
    QObject* parent = app->thread() == QThread::currentThread() ? app : nullptr;
    pump->notifier = new QSocketNotifier(q.eventFd, QSocketNotifier::Read, parent);
    pump->timer = new QTimer(parent);
    pump->timer->setSingleShot(true);
    pump->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(pump->notifier, &QSocketNotifier::activated, [pump] {
        ClearWake(*pump->queue);
        DrainQueue(kDrainBatch);
    });
    QObject::connect(pump->timer, &QTimer::timeout, [] { DrainQueue(kDrainBatch); });
    if (parent)
        QObject::connect(parent, &QObject::destroyed, [pump] {
            if (tQtPump == pump)
                tQtPump = nullptr;
            delete pump;
        });
    tQtPump = pump;
    Wake(q); // whatever waited before the loop was attached
    return TRUE;
}

void SetMessageFilter(MessageFilter filter) { gMessageFilter.store(filter); }

QueueOwnedScope::QueueOwnedScope() { ++OwnQueue().retrieveDepth; }
QueueOwnedScope::~QueueOwnedScope() { --OwnQueue().retrieveDepth; }

BOOL DrainQueue(int limit)
{
    ThreadQueue& q = OwnQueue();
    if (q.retrieveDepth > 0)
        return FALSE; // a message loop further up the stack owns the queue
    MSG m;
    for (int i = 0; i < limit; ++i)
    {
        if (!PeekQueued(&m))
        {
            RearmQtTimer(q);
            return TRUE;
        }
        if (m.message == WM_QUIT)
        {
            QCoreApplication* app = QCoreApplication::instance();
            if (app && QThread::currentThread() == app->thread())
                QCoreApplication::exit(static_cast<int>(m.wParam));
            else if (app)
                QThread::currentThread()->exit(static_cast<int>(m.wParam));
            continue;
        }
        MessageFilter filter = gMessageFilter.load();
        if (filter && filter(&m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    Wake(q); // more is waiting: come back after Qt had its turn
    RearmQtTimer(q);
    return FALSE;
}

bool QueueHasWork()
{
    ThreadQueue& q = OwnQueue();
    {
        std::lock_guard lock(q.m);
        MoveRingsToPosted(q);
        if (!q.posted.empty() || !q.sends.empty() || q.quitPosted)
            return true;
    }
    auto find = WindowLayer().findPaintWindow;
    return find && find(q.tid, nullptr) != nullptr;
}
} // namespace halmora::msg
