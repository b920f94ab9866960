// The record part of the engine's client (devices/EngineClient.h): its stand-ins until the
// record engine registers, and the registration.
#include "devices/EngineClient.h"

#include "devices/DeviceServices.h"
#include "platform/base/Pending.h"

#include <array>
#include <cstring>

namespace halmora
{
namespace
{
// Without a record engine nothing records: input is not taken, no unit owns a device.
constexpr DeviceRecordClient kRecordStandIn{
    .recordAsioInputs = [](const AsioInputBlock&) -> bool
    {
        HALMORA_PENDING_RT("RecordAsioInputs");
        return false;
    },
    .lostBufferMark = [](LostBufferMark*) -> bool
    {
        HALMORA_PENDING_RT("LostBufferMark");
        return false;
    },
    .placeLostBufferMarkers = [](const LostBufferMark&) { HALMORA_PENDING("PlaceLostBufferMarkers"); },
    .mapRecordInput = [](int32_t logical) -> int32_t
    {
        HALMORA_PENDING_RT("MapRecordInput");
        return logical;
    },
    .isTrackInputMonitored = [](SampleInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING_RT("IsTrackInputMonitored");
        return 0;
    },
    .isAsioQuickPunchMonitoring = []() -> int32_t
    {
        HALMORA_PENDING_RT("IsAsioQuickPunchMonitoring");
        return 0;
    },
    .recordingRuns = []() -> bool
    {
        HALMORA_PENDING_RT("RecordingRuns");
        return false;
    },
    .recordingActive = []() -> bool
    {
        HALMORA_PENDING_RT("RecordingActive");
        return false;
    },
    .findUnitByDevice = [](int32_t) -> RecordUnit*
    {
        HALMORA_PENDING("FindUnitByDevice");
        return nullptr;
    },
    .updateRecordPeaks = [](RecordUnit*, const uint8_t*, int32_t) { HALMORA_PENDING_RT("UpdateRecordPeaks"); },
    .recordTransferSize = []() -> int32_t
    {
        HALMORA_PENDING_RT("GetRecordTransferSize");
        return 0;
    },
    .recordsThroughExportWriter = []() -> bool
    {
        HALMORA_PENDING_RT("RecordsThroughExportWriter");
        return false;
    },
    .jamRecordersExist = []() -> bool
    {
        HALMORA_PENDING_RT("JamTrackRecordersExist");
        return false;
    },
    .flushJamRecorders = [] { HALMORA_PENDING("FlushJamTrackRecorders"); },
    .resetAudioTimecodeReader = [](int32_t) { HALMORA_PENDING("ResetAudioTimecodeReader"); },
    .readAudioTimecode = [](const float*, int32_t, double*, int32_t*) -> bool
    {
        HALMORA_PENDING_RT("ReadAudioTimecode");
        return false;
    },
    .timecodeReaderInput = []() -> int32_t
    {
        HALMORA_PENDING_RT("TimecodeReaderInput");
        return -1;
    },
    .syncOffsetSamples = [](double) -> int64_t
    {
        HALMORA_PENDING_RT("SyncOffsetSamples");
        return 0;
    },
};

using RecordEntry = void (*)();
constexpr size_t kRecordEntries = sizeof(DeviceRecordClient) / sizeof(RecordEntry);
static_assert(sizeof(DeviceRecordClient) == kRecordEntries * sizeof(RecordEntry), "the client holds function pointers only");

// Every entry that `over` sets replaces the one of `base`.
DeviceRecordClient MergedRecord(const DeviceRecordClient& base, const DeviceRecordClient& over)
{
    std::array<RecordEntry, kRecordEntries> b{}, o{};
    std::memcpy(b.data(), &base, sizeof base);
    std::memcpy(o.data(), &over, sizeof over);
    for (size_t i = 0; i < kRecordEntries; ++i)
        if (o[i])
            b[i] = o[i];
    DeviceRecordClient result;
    std::memcpy(&result, b.data(), sizeof result);
    return result;
}

constinit DeviceRecordClient g_registeredRecord = kRecordStandIn;
constinit DeviceRecordClient g_currentRecord = kRecordStandIn;
} // namespace

const DeviceRecordClient& RecordClient() { return g_currentRecord; }

void RegisterRecordClient(const DeviceRecordClient& client)
{
    g_registeredRecord = MergedRecord(kRecordStandIn, client);
    g_currentRecord = g_registeredRecord;
}

void OverrideRecordClient(const DeviceRecordClient& client) { g_currentRecord = MergedRecord(g_currentRecord, client); }

void ResetRecordClient() { g_currentRecord = g_registeredRecord; }
} // namespace halmora
