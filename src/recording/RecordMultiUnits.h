// The record units of a multitrack recording: which track opens a unit and which side of it a
// track records, what is armed, and the per-unit operations over every unit of a project.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct RecordUnit;
struct SampleInfo;

// Track record flags (si_TrackFlags) of a recording.
constexpr uint32_t kRecordArmed = 0x100;
constexpr uint32_t kRecordPrepared = 0x200; // opened for track punch, not armed
constexpr uint32_t kRecordVideoCapture = 0x400;
constexpr uint32_t kRecordMidiArmed = 0x10000000;
constexpr uint32_t kRecordIntoMemory = 0x20000000;

// Flags of the open: prepare every track for track punch; abort when a unit cannot open.
constexpr uint32_t kOpenPrepareAllTracks = 0x40;
constexpr uint32_t kOpenAbortOnFail = 0x80;
// A start with a punch pre-roll: the units' record ranges are set at the preload.
constexpr uint32_t kOpenPunchPreRoll = 0x4000;

bool IsBusRecordingTrack(ProjektInfo* project, SampleInfo* track);
int32_t IsFirstTrackOnInput(ProjektInfo* project, SampleInfo* track);
int32_t OwnsRecordUnit(ProjektInfo* project, SampleInfo* track);
int32_t IsLastTrackOnInput(ProjektInfo* project, SampleInfo* track);
// 0 nothing, 1 audio, 2 only MIDI, 3 only video capture.
int32_t CountRecordTracks(ProjektInfo* project, uint32_t flags, int32_t* audio, int32_t* midi, int32_t* mono,
                          int32_t* channels);
// Shares the inputs among the armed tracks (a side used twice disarms the later track);
// *channels the record channels.
int32_t AssignRecordInputs(ProjektInfo* project, uint32_t flags, int32_t* channels);
int32_t GetRecordBufferCount();
int32_t GetRecordTransferSize(ProjektInfo* project);
int32_t IsPlaybackDuringRecording();
int32_t OpenAllAudioInUnits(ProjektInfo* project, HWND notify, int32_t rate, int32_t frames, int32_t count,
                            uint32_t flags);
int32_t PreLoadAllAudioInUnits(ProjektInfo* project, int32_t queueMode, uint32_t flags);
int32_t StartAllAudioInUnits(ProjektInfo* project, int32_t syncStart, uint32_t flags);
void StopAllAudioInUnits(ProjektInfo* project);
void CloseAllAudioInUnits(ProjektInfo* project);
int32_t AssignMonitorSides(ProjektInfo* project);
void ResetRecordUnitSides(RecordUnit* exceptUnit, ProjektInfo* project);
void ValidateRecordUnitProjects(ProjektInfo* project);
void ClearTakeProjectMarks();
// Take file names of every armed track's side, then each unit bound to its takes (by the last
// track on its input). 1, or 0 when a unit could not be bound.
int32_t OpenAllAudioInProjects(ProjektInfo* project, uint32_t mode);
