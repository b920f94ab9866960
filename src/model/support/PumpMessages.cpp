#include "model/support/PumpMessages.h"

#include "model/base/Prompts.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Time.h"
#include "platform/msg/MessageQueue.h"

#include <atomic>

namespace
{
std::atomic<DWORD> g_lastPump{0};
constexpr DWORD kPumpInterval = 200;
constexpr UINT kRepaintMessage = 960;
constexpr UINT kRecordRepaintMessage = 1140;
constexpr UINT kLateRepaintMessage = 957;
// Key codes that end the pumping in the cancel window.
constexpr WPARAM kPumpEnter = 0x0D;
constexpr WPARAM kPumpEscape = 0x1B;
constexpr WPARAM kPumpSpace = 0x20;

void PumpKind(UINT message)
{
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, message, message, PM_REMOVE))
        DispatchMessageA(&msg);
}
} // namespace

void PumpMessages(bool paint)
{
    const HWND cancel = halmora::seams::App().cancelWindow();
    if (cancel == nullptr)
    {
        const DWORD now = timeGetTime();
        if (now - g_lastPump.load(std::memory_order_relaxed) < kPumpInterval)
            return;
        g_lastPump.store(now, std::memory_order_relaxed);
    }
    if (paint)
    {
        PumpKind(kRepaintMessage);
        if (halmora::seams::IsRecording())
            PumpKind(kRecordRepaintMessage);
        PumpKind(kLateRepaintMessage);
        PumpKind(WM_PAINT);
    }
    MSG msg{};
    if (cancel != nullptr)
        while (PeekMessageA(&msg, cancel, 0, 0, PM_REMOVE))
        {
            if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
                (msg.wParam == kPumpEnter || msg.wParam == kPumpEscape || msg.wParam == kPumpSpace))
                return;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    if (!(GetProgramState() & kStateNoDispatchAll) && halmora::seams::App().takeDispatchAllRequest())
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}
