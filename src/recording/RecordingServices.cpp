// What the record engine fills of its table: the record units, names and state.
#include "recording/AsioRecordInputs.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordNames.h"
#include "recording/RecordPunch.h"
#include "recording/RecordTrackSwitches.h"

#include "devices/RecordCache.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "model/program/ProgramStart.h"

namespace halmora
{

namespace
{
// 1 while a recording of the project (null: any) runs. Any thread: atomics only.
int32_t RecordingStateOf(const ProjektInfo* project)
{
    const RecordSessionState& s = GetRecordSession();
    if (!s.recordRunning.load(std::memory_order_acquire))
        return 0;
    return !project || s.recordedProject.load(std::memory_order_acquire) == project ? 1 : 0;
}
} // namespace

seams::RecordingServices ProvidedRecordingServices()
{
    seams::RecordingServices s{};
    s.recordUnits = &RecordUnitTableBase;
    s.initRecordUnits = &ClearRecordUnits;
    s.releaseTakeObject = &ReleaseTakeObject;
    s.recordingState = &RecordingStateOf;
    s.startArmedRecording = &StartArmedRecording;
    s.openInputMonitoringUnits = &OpenInputMonitoringUnits;
    return s;
}
} // namespace halmora
