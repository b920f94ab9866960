#include "devices/DeviceServices.h"

#include "model/base/PostRing.h"
#include "platform/base/WinFormat.h"
#include "devices/EngineClient.h"

#include <atomic>

namespace halmora
{
namespace
{
// Single-producer ring of lost-block marks: the driver's thread writes, the main thread reads.
constexpr int32_t kLostMarkSlots = 64;
LostBufferMark g_lostMarks[kLostMarkSlots];
std::atomic<uint32_t> g_lostMarkWrite{0};
std::atomic<uint32_t> g_lostMarkRead{0};
} // namespace

void FormatDeviceStatusValue(WPARAM kind, LPARAM value, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    const char* format = kind == kStatusLostAsioBuffer ? "Lost ASIO Buffer: %ld" : kind == kStatusPing ? "Ping: %ld" : "";
    halmora::Format(buffer, static_cast<size_t>(size), format, static_cast<int32_t>(value));
}

bool QueueLostBufferMark(const LostBufferMark& mark)
{
    const uint32_t write = g_lostMarkWrite.load(std::memory_order_relaxed);
    if (write - g_lostMarkRead.load(std::memory_order_acquire) >= kLostMarkSlots)
        return false;
    g_lostMarks[write % kLostMarkSlots] = mark;
    g_lostMarkWrite.store(write + 1, std::memory_order_release);
    PostToMainFrame(kLostBufferMarkMessage, 0, 0);
    return true;
}

int32_t PlaceQueuedLostBufferMarks()
{
    int32_t placed = 0;
    for (;;)
    {
        const uint32_t read = g_lostMarkRead.load(std::memory_order_relaxed);
        if (read == g_lostMarkWrite.load(std::memory_order_acquire))
            break;
        const LostBufferMark mark = g_lostMarks[read % kLostMarkSlots];
        g_lostMarkRead.store(read + 1, std::memory_order_release);
        halmora::RecordClient().placeLostBufferMarkers(mark);
        ++placed;
    }
    if (placed > 0)
        PostToMainFrame(1145, 0, 1);
    return placed;
}

void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    ::PostToMainFrame(message, wParam, lParam);
}
} // namespace halmora
