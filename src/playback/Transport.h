// Playback start and stop: the play/stop toggle (MySpace) and the other start entries, the
// preparation of a project for playback (PreLoadPlay: the one prepared engine project, the
// audio-out units opened on their devices and preloaded) and the start of the prepared output
// (StartPlayOutput); the one stop of the program (StopOutput) and the unit-level stops.
//
// Main thread, except StopAudioOutUnit, which the "Play" thread may also call (it never waits
// for itself).
#pragma once

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora
{
struct AudioOutUnit;
class PlaybackProject;

// PlayStartFlags bits read here.
constexpr uint64_t kStartRestartAtRange = 0x20000000;
constexpr uint64_t kStartComputedWindow = 0x80000000;
constexpr uint64_t kStartClearSyncChase = 0x100000000ull;
constexpr uint64_t kStartNoRecording = 0x20000;
constexpr uint64_t kStartNoStatus = 0x4000;

// PlayMode bits (ProjektInfo::pi_PlayFlags).
constexpr uint32_t kPlayModeRange = 0x8;
constexpr uint32_t kPlayModeReverse = 0x10;
constexpr uint32_t kPlayModeLoop = 0x40;
constexpr uint32_t kPlayModeRecordExtend = 0x400000;
constexpr uint32_t kPlayModeObjectLoop = 0x800000;
constexpr uint32_t kPlayModeAfterLoop = 0x4000000;

// StopOutput mode bits.
constexpr int32_t kStopClearFirstBuffersAtEnd = 0x1;
constexpr int32_t kStopClearFirstBuffersAtStart = 0x2;
constexpr int32_t kStopMoveCursor = 0x8;
constexpr int32_t kStopKey = 0x10;
constexpr int32_t kStopKeepCursor = 0x20;
constexpr int32_t kStopKeepRecording = 0x40;
constexpr int32_t kStopCursorOverRange = 0x80;
constexpr int32_t kStopKeepPlayMode = 0x200;

// The play/stop toggle (space bar, transport, dialogs): stops what plays, else prepares and
// starts the project. flags bit 0 asks for the preload dialog (pending); the rest are
// PlayStartFlags.
void MySpace(ProjektInfo* project, uint64_t flags);
// The toggle of effect previews: plays the range (loopFlag: looped).
void TogglePlayback(ProjektInfo* project, int32_t refreshRange, int32_t loopFlag);
// 1 when playback was started.
int32_t StartPlayback(ProjektInfo* project, uint64_t flags);
// Plays the given object, or the selected objects, alone (rangeMode -1: from PlayMode).
void PlaySelectedObject(ProjektInfo* project, PlayListEntry* object, int32_t rangeMode, uint64_t flags);

// Prepares the project (engine project, units opened and preloaded). 1 prepared, 0 failed.
int32_t PreLoadPlay(ProjektInfo* project, uint64_t flags);
// Opens every unit the project's outputs use (the first is the master) and preloads them block
// by block across the units.
int32_t PreLoadAllAudioOutUnits(ProjektInfo* project, uint64_t flags);
void StartPlayOutput(ProjektInfo* project, uint64_t flags);
void StartAllAudioOutUnits(ProjektInfo* project, uint64_t flags);
// 0x40 loop play or 0x4000000 from the loop and marked ranges (only for modes made of 0x10,
// 0x40 and 0x400000); returns the new mode.
uint32_t ApplyLoopRangeMode(const ProjektInfo* project, uint32_t playMode);

void StopOutput(int32_t mode);
void StopPlayUnits(ProjektInfo* project, int32_t mode);
void StopUsedAudioOutUnits(ProjektInfo* project, int32_t mode);
void StopAudioOutUnit(AudioOutUnit* unit, int32_t mode);
void AbortPlayback(int32_t mode);
// Under the play-buffer lock: the stop request (fade flag 0x10) of every started unit; with
// onlyIdle only of units without frames rendered ahead.
void MarkRunningUnitsForStop(int32_t onlyIdle);

// Object and track play states: objectBits bit 3 marks the tracks of the played objects (and
// the buses they feed) with 0x8000000; the other bits go into the play word (ple_Handles) of
// every object that does not play (0x4000: silent for this play). With all three words 0 the
// marks and the play bits are cleared (after every stop). lowerBits / upperBits go to the
// lower / upper objects of crossfades (play bits 0x1 / 0x2).
void ApplyTrackPlayStates(ProjektInfo* project, uint32_t objectBits, uint32_t lowerBits, uint32_t upperBits,
                          PlayListEntry* object);
// The one output port all of the project's outputs use (tracks not routed into a bus, surround
// buses, output route slots, the click, time code), or -1 when they use several: a
// single-output project becomes multi-output then (unless low-latency monitoring holds it),
// and a multi-output project whose outputs share one port becomes single output.
struct UnitUseProject;
int32_t ChooseSingleOutputPort(ProjektInfo* project, const UnitUseProject& outputs, uint32_t options,
                               int32_t lowLatencyMode);

// The engine project the last PreLoadPlay prepared (null when none). Released by the next
// preparation and by ReleasePlaybackSession (project close, program end).
PlaybackProject* CurrentPlaybackSession();
void ReleasePlaybackSession();
// Whether the stop that ends a playback (the "Play" thread's end of play) is due: the main
// thread's handler of the stop command calls StopOutput(17) then.
bool PlaybackEndPending();
} // namespace halmora
