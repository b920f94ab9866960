// The output stage of an audio-out unit: what every unit runs on its mixed block before the
// conversion into the device buffer: master mono, the output meters with their clip marks, the
// metronome click and the count-in silence, the time-code output, and the unit's silent flag.
// Render thread of the unit; float engine; nothing allocates.
#pragma once

#include "playback/LevelEvents.h"

#include <cstdint>

struct MixerChannel;

namespace halmora
{
// The unit's fields the stage reads and writes.
struct UnitOutputView
{
    int32_t output = 0;         // the unit's output number
    bool hasIndex = true;       // a unit of the unit array (not the global unit)
    int64_t playPosition = 0;
    int64_t clockPosition = 0;  // engine clock position of the block
    uint32_t flags = 0;         // bit 1: the last output block was silent
    int32_t latencyFill = 0;    // pending latency-fill frames
    int32_t sampleRate = 44100;
};
constexpr uint32_t kUnitFlagSilent = 0x2;

struct PeakHolds;

// The neighbours of the stage: metering engine, metronome, time-code generator. Their owners
// install one host at start-up (SetUnitOutputHost); until then the stage runs without them.
class UnitOutputHost
{
public:
    virtual ~UnitOutputHost() = default;
    virtual int32_t AnalyserOutput() { return -2; } // the output the metering engine names; -1 none
    virtual int32_t AnalyserTrackSource() { return -1; }
    // Mixes the metronome of `mode` (0 normal, 4 the second pass) into the block of the unit
    // that carries the metronome output.
    virtual void MixMetronome(const UnitOutputView& /*unit*/, float* /*buffer*/, int32_t /*frames*/,
                              int32_t /*mode*/)
    {
    }
    virtual int32_t MetronomeOutput() { return -1; }
    // Writes time code into one side (0 left, 1 right) for the project position.
    virtual void WriteTimeCode(float* /*buffer*/, int32_t /*frames*/, int32_t /*side*/, int64_t /*position*/,
                               int32_t /*sampleRate*/)
    {
    }
};
// Start-up (main thread, before playback): the host of the neighbours, or null for none.
void SetUnitOutputHost(UnitOutputHost* host);
UnitOutputHost* GetUnitOutputHost();

// Per-block values of the play context and the settings the stage reads.
struct UnitOutputEnv
{
    MixerChannel* master = nullptr;
    UnitOutputHost* host = nullptr;
    LevelEventRing* levelQueue = nullptr; // the rendering thread's level list
    bool offline = false;                 // offline processing runs: the stage does nothing
    bool bouncing = false;
    bool lowLatency = false;
    bool surroundMaster = false;          // the project has a surround master track
    bool showLevelMeters = true;
    bool clipLeft = false, clipRight = false; // the block's clip registrations
    float* peakLeft = nullptr;            // the master's peak values of this output index
    float* peakRight = nullptr;
    PeakHolds* peakHolds = nullptr;       // the master's peak holds (dB maxima), or null
    float playFactor = 1.0f;
    // Metronome and count-in.
    bool countInActive = false;           // "MetronomPreCount" above 0 and the count-in runs
    int64_t countInEnd = 0;               // project position where the count-in ends
    uint32_t recordOptions = 0;           // 0x8000000: no count-in silence; 0x4000: no second pass
    uint32_t globalOptions = 0;           // bits 8 and 25: the second metronome pass
    // Time code.
    bool timeCodeOn = false;              // project flag 0x1000000
    int32_t timeCodeDevice = -1;          // "sync_SMPTEOut_OutDevNum"
    int64_t timeCodePosition = 0;         // time-code offset (samples) + start offset
};

// Runs the stage on frames stereo frames at frame offset. Returns 1, or 0 without a master.
int32_t UnitOutputStage(const UnitOutputEnv& env, UnitOutputView& unit, float* buffer, int32_t offset,
                        int32_t frames);
} // namespace halmora
