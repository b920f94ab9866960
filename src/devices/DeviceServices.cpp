#include "devices/DeviceServices.h"

#include "devices/DevicePending.h"
#include "model/PostRing.h"
#include "model/SupportServices.h"
#include "platform/base/WinFormat.h"

#include <atomic>

namespace halmora
{
namespace
{
DeviceAppServices g_deviceApp;
DeviceRecordingServices g_deviceRecording;
DeviceEngineServices g_deviceEngine;
DevicePluginServices g_devicePlugins;
DeviceMeteringServices g_deviceMetering;
DeviceMidiServices g_deviceMidi;

template <class Table>
void ServicesMerge(Table& into, const Table& from)
{
    // Every member is a function pointer: copy the ones given.
    constexpr size_t n = sizeof(Table) / sizeof(void (*)());
    auto* dst = reinterpret_cast<void (**)()>(&into);
    auto* src = reinterpret_cast<void (* const*)()>(&from);
    for (size_t i = 0; i < n; ++i)
        if (src[i])
            dst[i] = src[i];
}

// Single-producer ring of lost-block marks: the driver's thread writes, the main thread reads.
constexpr int32_t kLostMarkSlots = 64;
LostBufferMark g_lostMarks[kLostMarkSlots];
std::atomic<uint32_t> g_lostMarkWrite{0};
std::atomic<uint32_t> g_lostMarkRead{0};

const bool g_deviceServicesReady = [] {
    ResetDeviceServices();
    return true;
}();
} // namespace

const DeviceAppServices& AppServices() { return g_deviceApp; }
const DeviceRecordingServices& RecordingServices() { return g_deviceRecording; }
const DeviceEngineServices& EngineServices() { return g_deviceEngine; }
const DevicePluginServices& PluginServices() { return g_devicePlugins; }
const DeviceMeteringServices& MeteringServices() { return g_deviceMetering; }
const DeviceMidiServices& MidiServices() { return g_deviceMidi; }

DeviceAppServices InstallDeviceAppServices(const DeviceAppServices& s)
{
    const DeviceAppServices before = g_deviceApp;
    ServicesMerge(g_deviceApp, s);
    return before;
}
DeviceRecordingServices InstallDeviceRecordingServices(const DeviceRecordingServices& s)
{
    const DeviceRecordingServices before = g_deviceRecording;
    ServicesMerge(g_deviceRecording, s);
    return before;
}
DeviceEngineServices InstallDeviceEngineServices(const DeviceEngineServices& s)
{
    const DeviceEngineServices before = g_deviceEngine;
    ServicesMerge(g_deviceEngine, s);
    return before;
}
DevicePluginServices InstallDevicePluginServices(const DevicePluginServices& s)
{
    const DevicePluginServices before = g_devicePlugins;
    ServicesMerge(g_devicePlugins, s);
    return before;
}
DeviceMeteringServices InstallDeviceMeteringServices(const DeviceMeteringServices& s)
{
    const DeviceMeteringServices before = g_deviceMetering;
    ServicesMerge(g_deviceMetering, s);
    return before;
}
DeviceMidiServices InstallDeviceMidiServices(const DeviceMidiServices& s)
{
    const DeviceMidiServices before = g_deviceMidi;
    ServicesMerge(g_deviceMidi, s);
    return before;
}

void ResetDeviceServices()
{
    g_deviceApp = DeviceAppServices{&PendingSystemOptionsWindow,         &PendingIsFeatureEnabled,
                                    &PendingClearSettingsChangedWarning, &PendingCheckRoutingAgainstDevices,
                                    &PendingReserveAudioDevice,          &PendingReleaseAudioDevice};
    g_deviceRecording = DeviceRecordingServices{&PendingRecordAsioInputs,      &PendingLostBufferMark,
                                                &PendingPlaceLostBufferMarkers, &PendingMapRecordInput,
                                                &PendingNeedsSoftwareMonitoring, &PendingIsTrackInputMonitored,
                                                &PendingIsAsioQuickPunchMonitoring, &PendingRecordingRuns,
                                                &PendingRecordingActive,         &PendingResetAudioTimecodeReader,
                                                &PendingReadAudioTimecode,       &PendingTimecodeReaderInput,
                                                &PendingSyncOffsetSamples};
    g_deviceEngine = DeviceEngineServices{&PendingWomDone,
                                          &PendingSendOneBuffer,
                                          &PendingIsOutputDeviceUsedByProject,
                                          &PendingStartAsioRenderWorkers,
                                          &PendingStopAsioRenderWorkers,
                                          &PendingAsioRenderWorkerCount,
                                          &PendingWakePlaybackThread,
                                          &PendingLowLatencyMonitorMode};
    g_devicePlugins = DevicePluginServices{&PendingPluginBlockStarts, &PendingPluginBlockEnded,
                                           &PendingPluginHasPendingWork};
    g_deviceMetering = DeviceMeteringServices{&PendingFeedMeters, &PendingMeteredPair};
    g_deviceMidi = DeviceMidiServices{&PendingStartMidiPlaybackTimer, &PendingStopMidiPlayback, &PendingFlushMidiOutput};
}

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
        RecordingServices().placeLostBufferMarkers(mark);
        ++placed;
    }
    if (placed > 0)
        PostToMainFrame(1145, 0, 1);
    return placed;
}

void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND frame = halmora::model::Support().mainFrameWindow ? halmora::model::Support().mainFrameWindow() : nullptr;
    if (frame)
        PostMessageDeferred(frame, message, wParam, lParam);
}
} // namespace halmora
