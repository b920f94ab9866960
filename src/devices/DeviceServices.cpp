#include "devices/DeviceServices.h"

#include "model/base/PostRing.h"
#include "platform/base/WinFormat.h"
#include "model/store/seams/RecordingServices.h"
#include "playback/PlayThread.h"
#include "playback/RenderWorkers.h"
#include "playback/TrackQueries.h"

#include <atomic>

namespace halmora
{
namespace
{

void EngineWomDone(HWAVEOUT, WAVEHDR* header, int32_t noWake) { WomDone_Corvi35Callback(WOM_DONE, header, noWake); }
int32_t EngineSendOneBuffer(WaveOutUnit*, WAVEHDR* header, uint32_t flags)
{
    return SendOneBuffer(header, static_cast<int32_t>(flags & 1));
}
int32_t EngineStartAsioWorkers()
{
    int32_t count = 0;
    StartAsioMultiCpuThreads(&count, 0);
    return count;
}


// Single-producer ring of lost-block marks: the driver's thread writes, the main thread reads.
constexpr int32_t kLostMarkSlots = 64;
LostBufferMark g_lostMarks[kLostMarkSlots];
std::atomic<uint32_t> g_lostMarkWrite{0};
std::atomic<uint32_t> g_lostMarkRead{0};


constinit seams::ServiceTable<DeviceEngineServices> g_deviceEngine{DeviceEngineServices{
    .womDone = &EngineWomDone,
    .sendOneBuffer = &EngineSendOneBuffer,
    .isOutputDeviceUsedByProject = &IsOutputDeviceUsedByProject,
    .startAsioRenderWorkers = &EngineStartAsioWorkers,
    .stopAsioRenderWorkers = &StopAsioRenderWorkers,
    .asioRenderWorkerCount = &GetAsioWorkerCount,
    .wakePlaybackThread = &WakePlayThread,
    .isTrackSilent = &IsTrackSilent,
    .isNonAudioTrack = &IsNonAudioTrack,
}};
const seams::TableRegistration<DeviceEngineServices> g_deviceEngineRegistration{"DeviceEngineServices"};
} // namespace

template <> seams::ServiceTable<DeviceEngineServices>& seams::Storage<DeviceEngineServices>() { return g_deviceEngine; }

void ResetDeviceServices() { seams::Reset<DeviceEngineServices>(); }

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
        halmora::seams::Recording().placeLostBufferMarkers(mark);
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
