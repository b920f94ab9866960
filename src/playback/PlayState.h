// The engine's program-wide play state and the queries the rest of the program asks of it:
// which project plays, which audio-out unit carries it, how output ports map to devices, and
// the play speed factor. The words are single atomics written on the main thread (the stop
// paths may also clear them on the "Play" thread) and read by every thread without a lock.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;

// Run-state words.
struct PlayStateWords
{
    int32_t playing = 0;
    int32_t preparing = 0;
    int32_t firstBuffers = 0;
    int32_t stopPending = 0;
    int32_t stopInProgress = 0;
    int32_t recordClockUnit = 0;
    int32_t multiUnit = 0;
    int32_t displaySuppressed = 0;
};
PlayStateWords GetPlayStateWords();
void SetPlaying(int32_t value);
void SetPreparing(int32_t value);
void SetFirstBuffersState(int32_t value);
void SetPlaybackStopPending(int32_t value);
void SetMultiUnitWord(int32_t value);

// The project the engine prepares, plays or bounces. Get: while preparing, playing or bouncing
// the stored project if it is still open, else none; when idle with flags bit 0 the stored
// project if still open, otherwise the current project.
ProjektInfo* GetPlayProjekt(uint32_t flags);
ProjektInfo* SetPlayProjekt(ProjektInfo* project);

// The device layer's half: how many wave-out and extra output devices exist.
void SetOutputDeviceCounts(int32_t waveOut, int32_t extra);
// Units in use: the output device count, at least the bounce's units during a multi-unit bounce.
int32_t GetAudioOutUnitCount(uint32_t flags);
// The global unit in single-unit mode, else the first unit below the count with its master flag.
AudioOutUnit* GetActiveAudioOutUnit(const ProjektInfo* project, uint32_t countFlags);
// The active unit's play position when >= 0 (or with flags bit 0), 0 without a unit and with
// flags bit 0, else the project's range left; 0 without a project.
int64_t GetPlayPosition(const ProjektInfo* project, uint32_t flags);

// Port maps (wave-out: port i is device i).
void BuildOutputPortMaps();
int32_t GetPortDeviceIndex(int32_t port);
AudioOutUnit* FindUnitForPort(int32_t device);
AudioOutUnit* FindRunningUnitForPort(int32_t port);
int32_t IsPortUnitRunning(int32_t port);
int32_t FindIntInArray(int32_t value, const int32_t* array, int32_t count);
int32_t IsIntInArray(int32_t value, const int32_t* array, int32_t count);
int32_t GetProjektSampleRate(const ProjektInfo* project);

// Play speed. The speed record's writers serialise on its lock; renderers read the current
// factor atomically.
// Low-latency monitoring (Part of the monitoring set-up) tells the speed setter whether it is on.
using LowLatencyModeQuery = int32_t (*)(const ProjektInfo* project);
void SetLowLatencyModeQuery(LowLatencyModeQuery query);
// The installed query's answer for the project; 0 without a project or query.
int32_t GetLowLatencyMonitorMode(const ProjektInfo* project);
void SetPlayFactor(double factor, int32_t source);
// kind 4: 1.0; 1: the low-latency fraction; 2: that fraction while low-latency monitoring is on
// for the play project, else the current factor; otherwise the current factor.
double GetPlayFactor(int32_t kind);
// The target becomes factor; without a pending ramp the current factor follows at once.
int32_t SetSpeedTarget(double factor);
void SetSpeedRampPending(bool pending);
void ReversePlayDirection();
} // namespace halmora
