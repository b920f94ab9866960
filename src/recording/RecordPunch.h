// Punch and loop recording: the punch markers of a project ("PI", "PO" and the quick "Punch In+"
// / "Punch Out+" pairs), the per-block decision whether a side of a record unit writes (punch-in,
// punch-out, post-record countdown, loop passes), the take each pass becomes, the loop length
// and track of the record modes, the pre-record ring placed at the head of a take, and the small
// punch queries of the playback engine, the multitrack start and the views.
//
// Threads: the per-block decision runs where recorded blocks are handled (main thread or the
// "Play" worker); everything else on the main thread.
#pragma once

#include "platform/audio/WaveApi.h"

#include <cstdint>

struct MarkerListEntry;
struct PlayListEntry;
struct ProjektInfo;
struct RecordUnit;

// Marker type flags (mle_Flags) of the punch markers.
constexpr uint32_t kPunchInMarker = 0x2000;
constexpr uint32_t kPunchOutMarker = 0x4000;

// Bits of SetPunchMarker's `which`.
constexpr int32_t kSetPunchIn = 0x1;
constexpr int32_t kSetPunchOut = 0x2;
constexpr int32_t kSetQuickPunchIn = 0x4;
constexpr int32_t kSetQuickPunchOut = 0x8;

// ---- punch markers ---------------------------------------------------------------------------------
// Sets (moves or makes) a punch marker; position < 0 chooses it (play position, range ends). Both
// punch bits at once: nothing (null). The marker, or null.
MarkerListEntry* SetPunchMarker(ProjektInfo* project, int32_t which, int64_t position);
// The earlier of the two punch markers becomes the punch-in.
void FixPunchMarkerOrder(ProjektInfo* project);
// While the project plays in punch-marker mode: driver monitoring on inside the punch range, off
// after it.
void UpdatePunchMonitoring(ProjektInfo* project);
// The first marker of the project's first list whose type flags have any of typeBits, or null.
MarkerListEntry* FindMarkerByType(ProjektInfo* project, uint32_t typeBits);
// Going back from the last marker: the first with any of typeBits at or before position; null none.
MarkerListEntry* FindMarkerBeforeByType(ProjektInfo* project, uint32_t typeBits, int64_t position);
// The position of the first marker of a kind (kPunchInMarker / kPunchOutMarker); -1 none.
int64_t FindPunchMarkerPosition(ProjektInfo* project, uint32_t typeBits);
// After a punch-out: the next "Punch In+" / "Punch Out+" pair after position becomes the punch
// range, else the marked range.
void PlaceQuickPunchMarkers(ProjektInfo* project, int64_t position);
// 1 when a punch range applies (outIn / outOut get what is known, -1 otherwise).
int32_t GetPunchRangeForDisplay(ProjektInfo* project, int64_t* outIn, int64_t* outOut);

// ---- punch queries ---------------------------------------------------------------------------------
// 1 when position lies in the project's punch range, more than 1024 frames before its end.
int32_t IsInPunchRange(ProjektInfo* project, int64_t position, int32_t useLoopRangeMode);
int32_t IsPunchRecordingProject(ProjektInfo* project);
int32_t IsPrepareAllTracksForPunch();
int32_t IsPlainRecordMode();
int32_t IsQuickPunchMonitoringOff();
// The loop record modes (3, 4) record the marked range as the loop; the other modes none.
void SetLoopRangeForRecord(ProjektInfo* project);
// The record engine's range mode (8: no loop passes; 0: the loop modes).
int32_t GetRecordRangeMode();
// The quantize mode of loop jamming: "JamQuantizeMode" in record mode 5, else 5 (free).
int32_t GetJamQuantizeMode();
// Loop length in frames (0 none) and the track a take of a record mode goes to (-1 none).
int64_t GetLoopLengthAndTrack(ProjektInfo* project, int64_t position, int32_t* outTrack, PlayListEntry** outLoopObject,
                              double* outTempo, int64_t searchFrom);
// The jam window's state these use: when the last loop was deleted (ms) and the accompaniment's
// tempo (-1 none).
void SetJamLoopDeleteTime(uint32_t milliseconds);
void SetJamAccompanimentTempo(double tempo);

// ---- the per-block decision and the passes ------------------------------------------------------
// 0: write this block into the side's take, 1: do not. copyBlock: the first side asked for the
// block; advance: this call moves the unit's position (the last side asked).
int32_t PunchStateMachine(RecordUnit* unit, const WAVEHDR* block, int32_t frames, int32_t side, int32_t copyBlock,
                          int32_t advance);
// Ends the current pass of a side as a take (a take range in the take project, an object in the
// multitrack project). final: from the import at the stop.
void MakePassTake(RecordUnit* unit, int32_t side, int32_t noGroup, int32_t final, int32_t groupGiven);
// The undo step of a finished punch (midiEvent 40 loop restart, 96 punch-out).
void FinishPunchUndo(RecordUnit* unit, int32_t midiEvent);
// A new recording starts: the punch phase, the pass counter and the undo mark start over.
void ResetPunchRecording();
// 2 after a punch-in, 4 after a punch ends, 0 before.
int32_t GetPunchPhase();

// ---- pre-recording ---------------------------------------------------------------------------------
// At the start of a take: room for the pre-record ring's contents at the head of the take.
void InsertPreRecordData(RecordUnit* unit, int32_t side);
// Moves one piece of the ring into that room: 1 moved, 0 nothing pending.
int32_t FlushPreRecord(RecordUnit* unit);
