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
std::string GetTrackDisplayName(ProjektInfo* project, SampleInfo* track);
int32_t CountSampleReferences(ProjektInfo* project, SampleInfo* sample, int32_t id);
constexpr int32_t kRecordBufferConstant = 1400;

// An entry of a multitrack project's take list: one take of a recording.
struct RecordTakeEntry
{
    char name[129];
    char file[261];
    int64_t takePosition; // in take samples, the sync offset included; -1 none
    int32_t timeStamp;    // low 32 bits of the record time (s since 1970)
    int32_t track;
    int32_t sampleRate;
    int64_t length;
    int64_t start; // in the take project
};

namespace halmora
{
// The neighbours these queries need that are not built yet, one table: installed by their
// owners; pending stand-ins until then (recording/pending.cpp).
struct RecordQueryServices
{
    // The bytes per frame of all record tracks of the project (take files); the record engine's
    // own by default.
    int32_t (*recordFrameBytes)(ProjektInfo* project);
    // The device lists of the device settings file: kind 1 MME inputs, 3 ASIO inputs; the count.
    int32_t (*readDeviceList)(int32_t kind, RecordDeviceRecord* records, int32_t capacity);
    // The jam project while recording runs.
    ProjektInfo* (*jamProject)();
    // The output latency (two words) of the unit a track's output route ends in; false none.
    bool (*trackOutputLatency)(ProjektInfo* project, SampleInfo* track, int32_t* latency);
    // The project's edit range for a range mode (Part of the edit operations).
    RecordRange (*editRange)(ProjektInfo* project, int32_t rangeMode);
    // Markers of a kind (8192 punch-in, 0x4000 punch-out); -1 none.
    int64_t (*markerPosition)(ProjektInfo* project, uint32_t kind);
    // The engine's current play start and end.
    RecordRange (*playRange)();
    // The record cache's bytes waiting to be written (the device layer's by default).
    int64_t (*recordCacheBytes)();
    // The parent folder track of a track (with its folder flags), or null.
    SampleInfo* (*parentFolder)(ProjektInfo* project, SampleInfo* track);
    // The transport's play speed factor (kind 2 for units with a device, 0 otherwise).
    double (*playSpeedFactor)(int32_t kind);
    // Device threads: a recorded block to the metering engine, which picks the track it meters
    // (feeds: the unit is the lead unit or unit 0). Real-time safe.
    void (*feedRecordMeters)(RecordUnit* unit, const uint8_t* data, int32_t bytes, bool feeds);
    // A finished take into the take list of the multitrack project (null: a wave recording, which
    // has no list).
    void (*addTakeEntry)(ProjektInfo* project, ProjektInfo* take, const RecordTakeEntry* entry);
};
const RecordQueryServices& RecordQueries();
RecordQueryServices InstallRecordQueryServices(const RecordQueryServices& services);
void ResetRecordQueryServices();

// Start-up (main thread): the recording functions the device layer calls through its table
// (DeviceServices.h), the record unit table for the data model's pointer test, and clearing the
// units at the data model's start. Calling it again changes nothing.
void InstallRecordingServices();
// What the record engine fills of its table (model/store/seams/RecordingServices.h): the record
// units for the data model's pointer test and the names tracks are shown with. Start-up installs
// it (app/EngineWiring).
seams::RecordingServices ProvidedRecordingServices();
} // namespace halmora
