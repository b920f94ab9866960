// Device operations not built yet (MIDI ports, position sync, time-code input). Each logs its
// name once and answers the neutral value its callers rely on.
#include "devices/SyncPorts.h"

#include "platform/base/Pending.h"

namespace halmora
{
void StartSyncForRecordUnit(RecordUnit*, int32_t, uint32_t) { HALMORA_PENDING("StartSyncForRecordUnit"); }
void SyncWaveInPosition(RecordUnit*) { HALMORA_PENDING("SyncWaveInPosition"); }
void ClearSyncFlags(uint32_t) { HALMORA_PENDING("ClearSyncFlags"); }

bool BuildMidiInPorts()
{
    HALMORA_PENDING("BuildMidiInPorts");
    return true;
}
void ZeroMidiTimecodeCounters() { HALMORA_PENDING("ZeroMidiTimecodeCounters"); }
void StartSyncOutputForUnit(WaveOutUnit*) { HALMORA_PENDING("StartSyncOutputForUnit"); }
void StartTimecodeTriggeredRecord() { HALMORA_PENDING("StartTimecodeTriggeredRecord"); }
void StartTimecodeTriggeredPlayback() { HALMORA_PENDING("StartTimecodeTriggeredPlayback"); }
void RunAsioPositionSync(WaveOutUnit*, int32_t) { HALMORA_PENDING("RunAsioPositionSync"); }
void CheckAsioTimecode(double, int64_t, uint32_t, double, int32_t) { HALMORA_PENDING("CheckAsioTimecode"); }
} // namespace halmora
