#include "devices/RecordUnit.h"

#include "devices/RecordFillBuffers.h"

#include <new>

namespace
{
// One static array, zero at program start, never allocated or freed as a whole.
RecordUnit g_recordUnits[kRecordUnits];
RecordSessionState g_recordSession;

RecordUnit* RecordUnitsBase() { return g_recordUnits; }
} // namespace

RecordUnit* GetRecordUnit(int32_t index)
{
    return index >= 0 && index < kRecordUnits ? &RecordUnitsBase()[index] : nullptr;
}

int32_t GetRecordUnitIndex(const RecordUnit* unit)
{
    const RecordUnit* base = RecordUnitsBase();
    return unit >= base && unit < base + kRecordUnits ? static_cast<int32_t>(unit - base) : -1;
}

void ClearRecordUnits()
{
    RecordUnit* base = RecordUnitsBase();
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        // The units hold atomics: each is made anew in place (after its fill state is freed).
        halmora::FreeRecordFillState(&base[i]);
        base[i].~RecordUnit();
        new (&base[i]) RecordUnit{};
        base[i].ru_PeakLo = INT32_MAX;
        base[i].ru_FailStartPos = -1;
        base[i].ru_PreMark = -1;
        halmora::InitRecordFillState(&base[i]);
    }
}

const void* RecordUnitTableBase(size_t* unitSize)
{
    if (unitSize)
        *unitSize = sizeof(RecordUnit);
    return RecordUnitsBase();
}

RecordSessionState& GetRecordSession() { return g_recordSession; }

void ResetRecordSession()
{
    RecordSessionState& s = g_recordSession;
    s.recordRunning = false;
    s.recordingOpen = false;
    s.recordedProject = nullptr;
    s.waitingForSync = false;
    s.recordPaused = false;
    s.punchIn = -1;
    s.punchOut = -1;
    s.stopNow = s.forcedStop = s.overload = s.diskFull = s.postStop = false;
    s.midiOnly = false;
    s.driverMonitoring = false;
    s.takeChanged = false;
    s.postRecording = false;
    s.monitoringLock = false;
    s.recordSpeedFactor = 1.0f;
    s.recordStateWord = 0;
    s.sessionFlags = 0;
    s.recordTrackCount = 0;
    s.lastObjectUpdate = 0;
    s.recordStartTime = 0;
    s.forcedUpdateLogged = false;
    s.selectedRecordMode = 0;
    s.deviceSpeedOptions = 0;
    s.activeRecordUnit = 0;
}
