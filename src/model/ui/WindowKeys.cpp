#include "model/ui/WindowKeys.h"

#include "model/seams/OfflineFxServices.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/WindowTable.h"
#include "osal/seams/AppServices.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace
{
constexpr int kWindowKeyVkMenu = 0x12;
constexpr int kWindowKeyVkEscape = 0x1B;

bool WindowKeyDown(int vk) { return (halmora::msg::AsyncKeyState(vk) & 0x8000) != 0; }

// The physical key state follows the input events the event loop takes in: waiting on the
// thread that runs that loop must keep it running, or the release never arrives.
void WindowKeyLetInputArrive()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    else
        Sleep(10);
}
} // namespace

int32_t EscapePressedAndReleased()
{
    if (!halmora::seams::App().isForegroundProcess())
        return 0;
    if (halmora::msg::AsyncKeyState(kWindowKeyVkEscape) == 0)
        return 0;
    // Bounded: a release that never reaches this program (focus lost mid-press) must not
    // hang the caller.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (halmora::msg::AsyncKeyState(kWindowKeyVkEscape) != 0 && std::chrono::steady_clock::now() < until)
        WindowKeyLetInputArrive();
    return 1;
}

bool IsDeclickerShortcutDown()
{
    return WindowKeyDown(kWindowKeyVkMenu) && WindowKeyDown('D') && halmora::seams::OfflineFx().isDeclickerVisible();
}
