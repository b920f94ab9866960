// What the record engine's files share among themselves, and the recording functions they call
// that other parts of the recording engine will provide (defined in recording/pending.cpp
// until then).
#pragma once

#include "devices/RecordUnit.h"

#include <cstdint>

struct ProjektInfo;

// Option bits the record engine's files share ("Flags" and "Flags4" of section "Factors").
constexpr uint32_t kRecordFlagsResampleTo441 = 0x800000;   // "Resamp. to 44.1"
constexpr uint32_t kRecordFlags4EachTakeNewFile = 0x10000000; // "Save each take in a new file"

// The block path's state of a unit starts over (at open).
void ResetRecordVarispeed(RecordUnit* unit);
// The record speed factor of a block of the unit: slower playback while recording, the
// resampling to 44.1 kHz.
double ComputeRecordSpeedFactor(const RecordUnit* unit);
// Percent of the time spent converting, measured each second on the lead unit.
int32_t GetRecordConversionLoad();
// The record dialog's timed start while recording is paused.
void CheckTimedRecordStart(RecordUnit* unit);

// ---- parts of the recording engine not built yet ------------------------------------------------
// Multitrack start and stop: ends the recording of a project (main thread).
void StopProjectRecording(ProjektInfo* project);
// The record questions: whether a stop while the project plays goes ahead.
int32_t ConfirmRecordStop();
// The record pause of the transport and the record dialog.
void SetRecordPause(int32_t on, ProjektInfo* project);
// Closes the unit's takes into the project and continues in new take files.
void StartNewTakeFile(RecordUnit* unit, ProjektInfo* project);
// The take objects that grow in the project while recording.
void UpdateRecordingObjects(ProjektInfo* project);
// The project's take number (n -1: its take name refreshed from the number).
void SetTakeNumber(ProjektInfo* project, int32_t n);
