// What the record engine's files share among themselves, and the recording functions they call
// that other parts of the recording engine will provide (defined in recording/pending.cpp
// until then).
#pragma once

#include "devices/RecordUnit.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct RecordUnit;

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
// The take's second overview level grows over the first level's whole groups once more than
// 128 of them lie beyond it (all: any); true when it grew.
bool ExtendOverviewSummary(SampleInfo* take, bool all);
// The record dialog's timed start while recording is paused.
void CheckTimedRecordStart(RecordUnit* unit);

// The stop ends the synchronisation bypass a toggle start set.
void EndSyncBypass();

// ---- the end of a recording (RecordFinish.cpp) ------------------------------------------------
// Clears the being-recorded mark of every object of the project.
void ClearObjectMarks(ProjektInfo* project);
// The position the take objects were placed at (-1 none).
int64_t GetPlacedTakePosition();
// Recordings whose takes were kept since the program started.
int32_t GetFinishedRecordingCount();

// ---- take objects while recording (RecordTakeObjects.cpp) ------------------------------------------
// Every take object of the project grows to what its take holds (missing ones are made).
void UpdateRecordingObjects(ProjektInfo* project);
// The take objects of one unit grow to at most limit frames of take (keepMarks: the
// being-recorded mark is left as it is).
void UpdateTakeObjects(ProjektInfo* project, RecordUnit* unit, int64_t limit, int32_t keepMarks);
// The project's take number and take name: n < 0 the name follows the number, 0 first take, > 0
// next take.
void SetTakeNumber(ProjektInfo* project, int32_t n);
// The take object of a side in a punch or loop pass: made at the record start, or grown to the
// pass (keepEnd: to its whole end, else at most 8192 frames short of what the take holds).
void CreateTakeObject(RecordUnit* unit, int32_t side, int32_t noGroup, int32_t keepEnd);
// The recording's group number for objects starting at `start` (kept for the same start).
int16_t GetRecordingGroup(ProjektInfo* project, int64_t start);

// ---- parts of the recording engine not built yet ------------------------------------------------
// The keep-take question after a multitrack recording: bit 0 keep.
int32_t AskKeepRecording(int32_t midiRecorded);
// The toggle record mode's undo: back to the recording's undo mark / the marks cleared.
void DiscardRecordUndo(ProjektInfo* project);
void ClearRecordUndoMarks(ProjektInfo* project);
// Shows a recorded project in its document window.
void ShowRecordedProject(ProjektInfo* project);
// The program's 256-entry colour palette (red, green, blue, flags), or null.
const uint8_t* ProgramColourPalette();
// The record questions: whether a stop while the project plays goes ahead.
int32_t ConfirmRecordStop();
// The record pause of the transport and the record dialog.
void SetRecordPause(int32_t on, ProjektInfo* project);
// Closes the unit's takes into the project and continues in new take files.
void StartNewTakeFile(RecordUnit* unit, ProjektInfo* project);
