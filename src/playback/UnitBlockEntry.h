// The block entry of an audio-out unit and the play window: one device buffer of a virtual
// project is produced by RenderUnitBlock, which loads the play window from the unit, pre-rolls
// the project's plug-in latency at the start of a pass (that audio is discarded), renders the
// block span by span (wrapping at the loop end, repeating a loop shorter than the block,
// stopping at the range end) and moves the unit's play position on by what the block plays.
//
// Playback runs at the unit's speed: backwards below 0 (spans rendered and time-reversed), a
// silent standstill block below 0.001 in magnitude, and through the unit's rate converter when
// the speed is not 1. A unit with a device gets its monitoring and solo levels; the live-mix
// recording target and the device conversion are not handled here.
//
// Block thread, one unit block at a time.
#pragma once

#include <cstdint>
#include <memory>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;
struct EngineProject;
struct UnitSourceJob;

// The unit's rate converter (the resampling effect of the effects side). It pulls the audio
// it needs through the source job (UnitRenderCallback), which renders the unit's play window
// in the window's direction from the window position on.
class UnitVarispeed
{
public:
    virtual ~UnitVarispeed() = default;
    virtual bool LocallyStarted() const = 0;
    // Begins a stream at the job's engine position; negative on failure.
    virtual int32_t LocalPlayStart(UnitSourceJob& source) = 0;
    // The rate (the speed's magnitude) of the next Process.
    virtual void SetRate(double rate) = 0;
    // Fills `frames` stereo float frames at target; negative on failure.
    virtual int32_t Process(float* target, int32_t frames, UnitSourceJob& source) = 0;
    // Ends the stream (the next use starts again).
    virtual void Stop() = 0;
};
// A unit's rate converter is made at its opening by the owner of rate conversion
// (seams::Tempo().createVarispeed); without one the unit plays without rate conversion.

// The output levels of a unit with a device (section "Factors": "SoloOutputDevice",
// "SoloVolume", "MonitoringVolume"). Main thread writes; the block thread reads.
struct UnitLevelSettings
{
    int32_t soloOutputDevice = -1; // 0 or more: soloed tracks have an output of their own
    float soloVolume = 1.0f;
    float monitoringVolume = 1.0f;
};
void SetUnitLevelSettings(const UnitLevelSettings& settings);
UnitLevelSettings GetUnitLevelSettings();
// The gain the block of a unit with a device gets: 1 while a bounce runs or with a solo
// output; else the monitoring volume, times the solo volume when tracks are soloed.
float UnitMonitoringGain(const UnitLevelSettings& settings, bool bouncing, int32_t soloTracks);

// Play flags that stop playback at the range end.
constexpr uint32_t kPlayStopAtRangeEnd = 0x615F788;
// Play flags without the latency extension of the range end.
constexpr uint32_t kPlayNoLatencyExtension = 0x840;

// The project spans a unit's block played go to the record engine's table as the play
// position moves (seams::Recording().reportPlayedSpan: the position display's clock events).

// Record-extend mode: the project grows while a recording runs past its end. The record
// engine's table says whether a recording runs (recordingState) and is told the old and new
// length (projectGrown); both are called on the block thread and must not block.
constexpr uint32_t kPlayRecordExtend = 0x400000;

struct PlayWindow
{
    int64_t position = 0; // next position to render; -1 restarts at the loop start
    EngineProject* project = nullptr;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t rangeLeft = 0, rangeRight = 0;
    double speed = 1.0;
    int32_t firstTrack = 0, trackCount = 0, outputSampleType = 0, outputPort = 0;
    int32_t outputIndex = -1; // the output whose peak values the block writes, -1 none
};

// Recomputes the loop from the unit's range; a position outside the loop restarts at its start.
// 1 when the loop has positive length.
int32_t UpdatePlayWindow(AudioOutUnit& unit, PlayWindow& window);
// Renders `frames` frames forwards from the window position into buffer (stereo float, replaced).
// 2 when the loop end is still ahead, 1 when it was met (also a stop), 0 on failure.
int32_t RenderForwardSpan(AudioOutUnit& unit, PlayWindow& window, float* buffer, int32_t frames);
// The mirror for backward play: the frames that end at the window position, time-reversed;
// the position moves down and wraps from the loop start to the loop end.
int32_t RenderBackwardSpan(AudioOutUnit& unit, PlayWindow& window, float* buffer, int32_t frames);
// A wave project's block at a speed other than 1 (window speed): the source frames it covers go
// into the unit's speed buffer and are interpolated to n frames at target (16.16 steps with a
// carried fraction, playback/WaveUnitSource.h). 1 or 0.
int32_t RenderWaveSpeedBlock(AudioOutUnit& unit, PlayWindow& window, float* target, int32_t n);
// One contiguous span through the block renderer (a wave project: its channels) into buffer at
// frame offset. 1 or 0.
int32_t RenderWindowSpan(AudioOutUnit& unit, PlayWindow& window, float* buffer, int64_t position,
                         int32_t frames, int32_t offset);
// Renders n frames at frame offset c of block (the window position on), runs the unit's output
// stage on them (master mono, the master's meters, metronome and time code) and writes the
// unit's position ring entry. 1 or 0.
int32_t RenderSourceBlock(AudioOutUnit& unit, PlayWindow& window, float* block, int32_t n, int32_t c);
// Pre-roll of the pending latency, then the block (a silent block at standstill); a unit with a
// device then gets its monitoring level. 1 or 0 (0 also without a work buffer).
int32_t FillUnitBlock(PlayWindow& window, AudioOutUnit& unit, float* block, int32_t n, int32_t outputIndex,
                      bool noDevice);
// One unit block into the unit's work buffer (aou_WorkBuffer, stereo float) at the unit's speed
// (aou_Speed); the play position moves by |speed| x block frames, and the start and stop fades
// (aou_FadeFlags) run on the block. outputIndex names the output whose peak values the tracks
// and the master write (-1: none). 1 when produced, 0 without a project or when the render
// failed (the positions then stay where they were).
int32_t RenderUnitBlock(AudioOutUnit* unit, int32_t outputIndex, bool noDevice);

// The latency status of the playback status line: "Plugin Latency %ld smpl (%ld ms)" while the
// prepared project has plug-in latency, stamped with the time it was set (milliseconds of
// timeGetTime); latency 0 clears it. Set-up thread; read by the status line.
void SetLatencyStatus(int32_t latency, int32_t sampleRate, uint32_t now);
// Copies the text (empty when none) into text (size bytes, always terminated).
void GetLatencyStatusText(char* text, int32_t size);
// Appends two blanks and the latency status to text (each bounded by size bytes) while `time`
// is less than 4000 ms after the status was set; nothing without text or status.
void AppendLatencyStatus(int32_t time, char* text, int32_t size);

// Copies count stereo frames from frame `from` to frame `to`, value by value in ascending
// order: with to > from the copied frames repeat every (to - from) frames.
void RepeatBlockFrames(float* buffer, int32_t count, int32_t from, int32_t to);
} // namespace halmora
