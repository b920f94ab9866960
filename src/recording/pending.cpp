// Neighbours of the record engine that are not built yet: the parts of the recording engine
// still to come (record questions and pause, the toggle mode's undo, new take files, take
// objects during recording, punch passes, track meters, showing a recorded project, the export
// writer, the record position, input monitoring), the synchronisation's offset and MMC, the
// program's colour palette, the take list, the marker placement, the device settings file's
// lists, the disk's free space, the routing's output latency, the edit range and markers, the
// jam window, the record cache. Each logs its name once and answers the neutral value.
#include "recording/AsioRecordInputs.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordTrackSwitches.h"

#include "platform/base/Pending.h"

int32_t AskKeepRecording(int32_t)
{
    HALMORA_PENDING("AskKeepRecording");
    return 1;
}
void DiscardRecordUndo(ProjektInfo*) { HALMORA_PENDING("DiscardRecordUndo"); }
void ClearRecordUndoMarks(ProjektInfo*) { HALMORA_PENDING("ClearRecordUndoMarks"); }
void ShowRecordedProject(ProjektInfo*) { HALMORA_PENDING("ShowRecordedProject"); }
const uint8_t* ProgramColourPalette()
{
    HALMORA_PENDING("ProgramColourPalette");
    return nullptr;
}
int32_t ConfirmRecordStop()
{
    HALMORA_PENDING("ConfirmRecordStop");
    return 1;
}
void SetRecordPause(int32_t, ProjektInfo*) { HALMORA_PENDING("SetRecordPause"); }
void StartNewTakeFile(RecordUnit*, ProjektInfo*) { HALMORA_PENDING("StartNewTakeFile"); }
void SetRecordTrackMeters(RecordUnit*, int32_t, int32_t) { HALMORA_PENDING("SetRecordTrackMeters"); }
int32_t ReadRecordDeviceList(int32_t, RecordDeviceRecord*, int32_t)
{
    HALMORA_PENDING("ReadDeviceList");
    return 0;
}
ProjektInfo* GetJamWindowProject()
{
    HALMORA_PENDING("GetJamProject");
    return nullptr;
}
bool RecordsThroughExportWriter()
{
    HALMORA_PENDING_RT("RecordsThroughExportWriter");
    return false;
}
int64_t SyncOffsetSamples(double)
{
    HALMORA_PENDING_RT("SyncOffsetSamples");
    return 0;
}
int64_t GetRecordPosition(ProjektInfo*)
{
    HALMORA_PENDING("GetRecordPosition");
    return -1;
}
void OpenInputMonitoringUnits(ProjektInfo*) { HALMORA_PENDING("OpenInputMonitoringUnits"); }
void SendMmcRecordState(ProjektInfo*) { HALMORA_PENDING("SendMmcRecordState"); }

namespace halmora
{
} // namespace halmora
