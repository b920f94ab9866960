// The engine's program-wide play state and the queries the rest of the program asks of it:
// which project plays, which audio-out unit carries it, how output ports map to devices, and
// the play speed factor. The words are single atomics written on the main thread (the stop
// paths may also clear them on the "Play" thread) and read by every thread without a lock.
#pragma once

#include <cstdint>
#include <vector>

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
// 1: special sources do not feed the position displays.
void SetDisplaySuppressed(int32_t value);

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
void SetPlayFactor(double factor, int32_t source);
// kind 4: 1.0; 1: the low-latency fraction; 2: that fraction while low-latency monitoring is on
// for the play project, else the current factor; otherwise the current factor.
double GetPlayFactor(int32_t kind);
// The target becomes factor; without a pending ramp the current factor follows at once.
int32_t SetSpeedTarget(double factor);
void SetSpeedRampPending(bool pending);
void ReversePlayDirection();

// Per-unit speeds: a speed change reaches every registered unit at the same played position.
// The unit that has played furthest adopts a new target first and queues it at its position;
// the others adopt it when their own position reaches that point; a change leaves the queue
// once the slowest unit has passed it. While units are registered a new target is pending until
// the leading unit adopts it. Main thread registers; the "Play" thread advances once per block.
// Nothing allocates. In a real-time section (platform/base/Realtime.h) the record's lock is only
// tried: when another thread holds it, GetUnitSpeed answers the unit's last factor (aou_Speed),
// the changed words answer 0, and AdvanceUnitSpeed keeps the factor and counts the block's
// frames at the unit's next advance (false).
bool RegisterUnitSpeed(AudioOutUnit* unit);
bool UnregisterUnitSpeed(AudioOutUnit* unit);
// Drops every entry; the factors become the target. True when there were entries.
bool ClearSpeedEntries();
// The unit's factor, or the current factor for a unit without an entry; 1.0 without a unit.
double GetUnitSpeed(const AudioOutUnit* unit);
double GetSpeedCurrent();
int32_t UnitDirectionChanged(const AudioOutUnit* unit);
int32_t UnitSpeedChanged(const AudioOutUnit* unit);
// Once per block the unit played: adopts the factor in force at its position (and sets its fade
// bits: out on a direction change or a change to standstill, in on leaving standstill), then
// counts the block. Also stores the factor in the unit (aou_Speed). False without an entry.
bool AdvanceUnitSpeed(AudioOutUnit* unit);
// Holds the record's lock from the calling thread (another thread's tries then fail), or lets go.
void HoldSpeedRecordForTesting(bool hold);
// The queue of changes (at most 10 kept before one is added; dropped ones become the base).
int32_t QueueSpeedChange(double factor, int64_t position);
// The factor in force at position p; with oldest >= 0 changes every unit has passed (below
// oldest) leave the queue.
double SpeedAtPosition(int64_t p, int64_t oldest);
int32_t GetQueuedSpeedChanges();

// MultiUnitWord from the project: the unit array plays a project that is not a wave project
// and whose output mode is not single output. Nothing without a project.
void UpdateMultiUnitMode(const ProjektInfo* project);
// The Play dialog asks it; varispeed is never slaved.
int32_t IsVarispeedSlaved(const ProjektInfo* project);

// The start of the play range: with play flag 0x8000000 the start the play-range rule gives for
// the flags without bit 4 (when its owner installed it), else the lesser end of the marked range.
constexpr uint32_t kPlayUseComputedRange = 0x8000000;
using PlayRangeStartRule = int64_t (*)(const ProjektInfo* project, uint32_t playFlags);
void SetPlayRangeStartRule(PlayRangeStartRule rule);
int64_t GetPlayRangeStart(const ProjektInfo* project, uint32_t playFlags);

// Whether a unit carries a project's output, over the project's output view (filled by the
// owner of the track routing from its records).
struct UnitUseTrack
{
    bool routedToBus = false;  // its main output goes into a bus
    bool masterBus = false;    // the master bus track
    int32_t outputPort = 0;
    bool rendersObjects = true; // TrackSkipsObjects is false
    int32_t extraChannels = 0;
    std::vector<int32_t> speakerPorts; // surround speakers' output ports (-1 none)
    bool panFollowsMaster = false;     // its surround pan also feeds the master's port
    std::vector<int32_t> routeUnits;   // ports of its active output route slots
};
struct UnitUseProject
{
    int32_t outputMode = 1; // 1 single output, 2 multi-output
    std::vector<UnitUseTrack> tracks;
    int32_t masterOutput = 0;
    int32_t clickDevice = -1; // "MetronomAudioDev"
    bool clickActive = false;
    bool sendsTimeCode = false;
    int32_t timeCodeDevice = -1; // "sync_SMPTEOut_OutDevNum"
    bool multiUnitBounce = false; // a bounce with option bit 44 runs
};
// 1 without a project. `pairs`: units address stereo pairs (unit d is port pair d x 2).
// onlyActive asks the unit's state only.
int32_t IsUnitUsedByProject(const UnitUseProject* project, int32_t unit, bool onlyActive, bool pairs);
// The output port of a track; -1 for a track routed into a bus.
int32_t GetTrackOutputPort(const UnitUseTrack& track);
int32_t IsTrackOnPort(const UnitUseProject& project, const UnitUseTrack& track, int32_t port);

// The engine clock: started by the device layer when output starts, it runs in samples of the
// starting unit's rate. Clock events tie a clock position to the play position that becomes
// audible then; the block thread queues them, any thread reads the value. Lock-free.
void StartEngineClock(const AudioOutUnit* unit);
// Block thread, master unit, per returned block: the clock continues from the position the
// device reports (fromBlocks: from the last anchoring plus one block, for devices whose position
// is not to be trusted). A position that went back continues from the last one. Returns the
// position anchored.
int64_t AnchorEngineClock(int64_t devicePosition, int32_t rate, int32_t blockFrames, bool fromBlocks);
// Milliseconds added to the elapsed time (the device's output latency).
void SetEngineClockOffsetMs(double ms);
int64_t GetEngineClockPosition();
// Block thread. The oldest of the 64 kept events is overwritten.
void QueueClockEvent(int64_t clockPosition, int64_t playPosition);
void ClearClockEvents();
// -1: none. Past it the clock value is 0 (the units are stopped there).
void SetClockStopPosition(int64_t clockPosition);
int64_t GetClockStopPosition();
// The play position audible at clock position t (GetClockEventValue asks the clock).
int64_t GetClockEventValueAt(int64_t t);
int64_t GetClockEventValue();

// 1 for the space bar (key code 32), unless "OptimizeForVisuallyImpaired" has bit 4 and Shift
// is not held; else 0.
int32_t IsPlayToggleKey(int32_t key);

// A vertical scroll bar of a playback dialog that shows `value` inverted (thumb at max - value).
// setThumb moves (and redraws) the thumb; without it there is no scroll bar and the result is 0.
// Codes as the window system sends them: 0/1 line up/down, 2/3 page up/down by step, 4/5 thumb
// (result max - thumb), 6 top, 7 bottom; other codes keep the value and the thumb.
using ScrollThumbSetter = void (*)(void* scrollBar, int32_t thumb);
int32_t ScrollBarStep(int32_t code, int32_t thumb, void* scrollBar, ScrollThumbSetter setThumb, int32_t max,
                      int32_t value, int32_t step);
} // namespace halmora
