// The record engine's units: opening a record unit for a device format, binding it to its take
// projects, preloading and starting it, the recorded blocks it is handed back (ordering,
// processing into the takes, re-queuing), stopping and closing it, and the driver's input
// monitoring and speed messages.
//
// Life of a unit: OpenAudioInUnit (256) -> OpenAudioInProject (its takes) -> PreLoadAudioInUnit
// (512, buffers handed to the fill-buffer pool) -> StartAIU (768) -> the device fills buffers
// and posts MM_WIM_DATA; OnRecordBufferDone handles each -> StopAudioInUnit (1024) ->
// CloseAudioInUnit.
//
// Threads: opening, binding, starting, stopping and closing on the main thread.
// OnRecordBufferDone runs on the main thread or on the "Play" worker; whatever it cannot do
// there (stopping the recording, texts for the status bar) it posts to the main frame.
#pragma once

#include "devices/RecordUnit.h"
#include "platform/audio/WaveApi.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// ---- opening and preloading ----------------------------------------------------------------------
// mode: ru_Mode bits (1 RAM, 2 disk, 0x20, 0x80 stereo take, 0x240 mono take); device: the
// logical record input. 1 when open (ru_State 256), 0 after a failure (shown when
// showMessages) with the unit closed again.
int32_t OpenAudioInUnit(RecordUnit* unit, int32_t rate, int32_t bits, uint32_t mode, int32_t sides, int32_t device,
                        HWND notify, int32_t frames, int32_t buffers, int32_t showMessages, int32_t keep16);
// The take projects of every side that records (ru_SideOn): found or made in the record
// folder of `project` (a multitrack project, a wave project or null). 1 when every side has one.
int32_t OpenAudioInProject(RecordUnit* unit, int32_t unused, ProjektInfo* project, int32_t trackIndex,
                           uint32_t flags);
// queueMode 1 input monitoring, 2 recording. 1 when every buffer is queued (ru_State 512).
int32_t PreLoadAudioInUnit(RecordUnit* unit, int32_t queueMode);
void AllocatePreRecordRing(RecordUnit* unit);
// Closes the device and frees the unit's buffers; the unit keeps its takes.
void CloseAudioInUnit(RecordUnit* unit);

// ---- the unit's life ----------------------------------------------------------------------------
int32_t InitRecordUnitTakes(RecordUnit* unit, ProjektInfo* project, ProjektInfo* previous, uint32_t flags);
int32_t StartAIU(RecordUnit* unit, int32_t syncStart);
void StopAudioInUnit(RecordUnit* unit);
void PrepareAllPreRecordBuffers();
int32_t PrepareRecordBuffer(WAVEHDR* header, int32_t length, uint32_t mode);
// An edit replaced the object a unit records into: the unit follows the new object.
void ReplaceRecordingObject(ProjektInfo* project, PlayListEntry* newObject, PlayListEntry* oldObject);
// Driver input monitoring (message 16446) and the driver's speed factor (message 16439).
int32_t ProbeDriverMonitoring(int32_t deviceNumber);
void SetUnitMonitoring(RecordUnit* unit, int32_t on, int32_t force, int32_t update);
void SetAllUnitsMonitoring(int32_t on, int32_t force);
void SetDriverInputSpeed(RecordUnit* unit, double factor);

// ---- record inputs and unit queries ----------------------------------------------------------------
int32_t GetAudioInDeviceCount();
// The input's name into text (size characters); the name inside its device record, or null when
// the name came from elsewhere or the input does not exist (text then empty). flags bit 3: not
// the stored ASIO name; bits 1 and 2: the first or second channel's part of a pair name.
const char* GetAudioInDeviceName(int32_t index, char* text, int32_t size, int32_t flags);
void TestZlmSupport();
RecordUnit* GetActiveRecordUnit(ProjektInfo* project);
int32_t IsAnyUnitOpen();
int32_t AreUnitsIdle(ProjektInfo* project);
int32_t IsSideTrackArmed(RecordUnit* unit, int32_t side);
// Main thread (30 ms timer): the held peaks of the started units to their track meters.
void FlushUnitMeters();
// Input monitoring's track meters (not built yet).
void SetRecordTrackMeters(RecordUnit* unit, int32_t left, int32_t right);

// ---- recorded buffers -------------------------------------------------------------------------------
// The handler of MM_WIM_DATA: 0 for a notification that names no buffer of a unit, else 1.
int32_t OnRecordBufferDone(HWAVEIN device, WAVEHDR* header);
void HandleRecordedBuffer(RecordBufferInfo* buffer, WAVEHDR* header);
// 1 continue, 0 the recording must end.
int32_t ProcessRecordBlock(RecordUnit* unit, WAVEHDR* header);
int32_t WriteRecordBlockSingle(RecordUnit* unit, WAVEHDR* header, int32_t fromPreRecord);
int32_t WriteRecordBlockSplit(RecordUnit* unit, WAVEHDR* header, int32_t writeSide0, int32_t writeSide1,
                              int32_t fromPreRecord);
// The simple varispeed of a block (the unit's format and channels) into ru_VsOut; null for an
// unknown format.
uint8_t* VarispeedBlock(RecordUnit* unit, const WAVEHDR* header, int32_t* outBytes);
// A RAM take: 16-bit or float values stored at a byte position of the sample.
void WriteRecordBlockToRam(SampleInfo* sample, const void* data, int32_t bytes, int64_t bytePosition);
void ReportRecordWriteError(SampleInfo* sample, int32_t writeLen, int32_t written);

// ---- record state of the engine -------------------------------------------------------------------
// The runtime record format flags: bit 1 24-bit takes, bit 2 32-bit float takes.
constexpr uint32_t kRecordFormat24 = 0x2;
constexpr uint32_t kRecordFormat32 = 0x4;
uint32_t GetRecordFormatFlags();
void SetRecordFormatFlags(uint32_t flags);
// The longest take in frames.
constexpr int64_t kMaxRecordFrames = 26671680000LL;
// The record speed factor of the last block.
double GetRecordSpeedFactor();
// The record-handler time counter (ms) and the latched pause.
int64_t GetRecordHandlerMilliseconds();
// Whether takes are written through an export writer (not built yet: false). Any thread.
bool RecordsThroughExportWriter();
// The synchronisation settings' sync offset (ms and samples) in samples at a rate (not built
// yet: 0). Any thread.
int64_t SyncOffsetSamples(double rate);

// Posted to the main frame (wParam a reason, lParam the unit index): the record engine wants the
// recording of the unit's project stopped. The main frame calls HandleRecordStopRequest.
constexpr UINT kRecordStopMessage = 0x8D03;
constexpr WPARAM kRecordStopKey = 1;       // the stop key or the transport's forced stop
constexpr WPARAM kRecordStopLimit = 2;     // length limit, stop-now flag or timed stop
constexpr WPARAM kRecordStopRefused = 3;   // the engine refused a block
constexpr WPARAM kRecordStopTooLong = 4;   // refused with a take beyond the length limit
void HandleRecordStopRequest(WPARAM reason, LPARAM unitIndex);
// Posted to the main frame: a status text of the record engine as values (wParam the kind,
// lParam the value); FormatRecordStatusValue makes the text there.
constexpr UINT kRecordStatusMessage = 0x8D04;
constexpr WPARAM kRecordStatusCodecLoad = 1;     // "Codec: %d %%"
constexpr WPARAM kRecordStatusResampleLoad = 2;  // "Resampling DSP: %d %%"
constexpr WPARAM kRecordStatusLostSynch = 3;     // "Lost Synch"
constexpr WPARAM kRecordStatusMidiSynch = 4;     // "MidiSynch %s%d%% / %d us" (lParam: r << 32 | us)
void FormatRecordStatusValue(WPARAM kind, LPARAM value, char* buffer, int32_t size);
