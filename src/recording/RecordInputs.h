// Record inputs and the record-state queries of the recording code: the tables that turn a
// logical record input into a wave-in device or an ASIO channel, the record units that exist,
// the latency added to recorded material, and the questions about the record state (is a
// track monitored, is it punch recording, which record mode runs), the throttle of the take
// object's update while recording, and a few project services.
//
// Threads: the tables are rebuilt on the main thread; the queries answer any thread (the
// driver's thread among them) without a lock.
#pragma once

#include "devices/RecordUnit.h"
#include "model/seams/ManagerServices.h"
#include "model/store/seams/RecordingServices.h"

#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;

// ---- input tables ------------------------------------------------------------------------------
int32_t MapRecordInput(int32_t logical);
RecordDeviceRecord* GetRecordInputRecord(int32_t logical);
void RebuildRecordInputMaps();
void RebuildRecordDeviceLists(int32_t skipMme);
void RefreshUnitDevices();
RecordUnit* FindUnitByDevice(int32_t device);
// The unit of a track: its own unit (a bus or monitoring source in low-latency monitoring
// mode records through unit input count + track number), else the unit of its record input;
// index 0 when both are out of range; null for an index above 255.
RecordUnit* GetTrackRecordUnit(ProjektInfo* project, SampleInfo* track);
// The inputs now: the visible ASIO count in ASIO mode, else the MME count.
int32_t GetRecordInputCount();
int32_t GetRecordUnitCount(ProjektInfo* project);
// Fixes the ASIO channel list to the engine's channel count (the device list says so).
void SetAsioInputListFixed(bool fixed);

// ---- small queries ---------------------------------------------------------------------------------
ProjektInfo* GetUnitProject(RecordUnit* unit);
int32_t GetTrackInputDevice(SampleInfo* track);
int32_t IsRightInputTrack(SampleInfo* track);
int32_t ChannelModeToInputSelection(int32_t channelMode);
int32_t FirstRecordTrackIndex(ProjektInfo* project);
int32_t CountArmedTracks(ProjektInfo* project);
SampleInfo* GetDialogRecordTrack(SampleInfo* currentTrack, bool jamWindow, ProjektInfo* project);
RecordUnit* GetDialogRecordUnit(SampleInfo* currentTrack, ProjektInfo* project);
ProjektInfo* GetJamProject();
// Frames that fit on the record folder's drive; *totalFree the free bytes.
int64_t GetFreeRecordSamples(ProjektInfo* project, int64_t* totalFree);
int32_t GetRecordLatency(ProjektInfo* project, SampleInfo* track);
int32_t GetRecordMode();
int32_t IsAsioQuickPunchMonitoring();
uint32_t IsPunchStateActive();
uint32_t UsesResampler();
int32_t IsPunchRecording(ProjektInfo* project, SampleInfo* track, int32_t mode);
int32_t IsTrackRecording(SampleInfo* track);
int32_t IsTrackInputMonitored(SampleInfo* track, int32_t mode);
int32_t GetMonitoringState(int32_t mode);
int32_t IsRecordMonitoringActive(int32_t askMode);
int32_t IsMonitoringPlayProject(ProjektInfo* project);
int32_t NeedsSoftwareMonitoring();
int32_t IsForcedObjectUpdateDue(ProjektInfo* project);
int32_t IsRecordObjectUpdateDue(RecordUnit* unit);
struct RecordRange
{
    int64_t start = -1;
    int64_t end = -1;
};
RecordRange SetUnitRecordRange(ProjektInfo* project, RecordUnit* unit, const RecordRange* range, int32_t rangeMode);
// The unit's record range from the edit range, and out's punch-in and punch-out from the punch
// markers (punch-marker mode, widened by half the pre-roll) or the engine's play range; the
// edit range.
RecordRange SetUnitPunchRange(ProjektInfo* project, RecordUnit* unit, RecordPunch* out, int64_t preRoll,
                              int32_t rangeMode);
int32_t IsOpenProject(ProjektInfo* project, int32_t which);
int32_t CountSampleReferences(ProjektInfo* project, SampleInfo* sample, int32_t id);
constexpr int32_t kRecordBufferConstant = 1400;

// The input device lists of the audio settings file (kind 1 MME inputs, 3 ASIO inputs) into
// records; their count.
int32_t ReadRecordDeviceList(int32_t kind, RecordDeviceRecord* records, int32_t capacity);
// The jam window's project while recording runs.
ProjektInfo* GetJamWindowProject();

namespace halmora
{
// What the record engine fills of its table (model/store/seams/RecordingServices.h): the record
// units for the data model's pointer test, the record state, the armed play command, take objects
// being deleted and input monitoring after a restore. Start-up installs it (app/EngineWiring).
seams::RecordingServices ProvidedRecordingServices();
} // namespace halmora
