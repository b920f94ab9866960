// Silent-track sleep: a track whose output has been silent for longer than the release time
// stops being processed until a signal arrives at its input again; and the distribution of an
// instrument's output pairs into the input buffers of the tracks that take them. Render thread
// of the track (sleep) or of the rack step (distribution); nothing allocates.
#pragma once

#include <cstdint>

namespace halmora
{
struct RenderBuffer;

// Sleep state of one track, kept with its curve block.
struct TrackSleepState
{
    int32_t silenceCounter = 0;   // frames; 0 or -1: not counting
    int32_t releaseLength = 32000; // "SilenceDetectionReleaseLength"; -1: never sleep
    bool asleep = false;
};

// After processing: counts a silent stereo block (countMode > 0 adds the frames, < 0 sets 1,
// 0 leaves it) and puts the track to sleep once the count reaches the release length plus the
// project latency. Returns 1 when the block was silent (*silent is set then).
int32_t CheckTrackOutputSilence(TrackSleepState& state, const float* buffer, int32_t frames,
                                int32_t countMode, int32_t projectLatency, int32_t* silent);

// Before processing: an awake track without input gets a zeroed block; a sleeping track wakes
// on a non-silent block, else skips processing (*asleep); an awake counting track skips a silent
// block. Returns 1 when the tested block was silent (0 when no test ran).
int32_t CheckTrackInputSilence(TrackSleepState& state, float* buffer, int32_t frames, int32_t* filled,
                               bool mono, int32_t* skip, int32_t* asleep);

// One entry of a track's instrument input table.
struct InstrumentInputEntry
{
    uint8_t slotPlusOne = 0; // 0 and 255: none
    uint8_t firstOutput = 0; // first output of the pair
    uint8_t flags = 0;       // bit 4: left output on both sides; bit 5: right output on both
};

// A track as the distribution sees it.
struct InstrumentTarget
{
    RenderBuffer* input = nullptr; // the track's main render buffer (stereo float frames)
    const InstrumentInputEntry* entries = nullptr;
    int32_t entryCount = 0;
    int32_t inputDelay = 0; // the track's "InputDelay"
    bool mono = false;
    bool receivedSignal = false;
};

// Distributes frames frames of the instrument in rack slot `slot` (outputs: outputCount mono
// buffers, latency in frames) into every target that names one of its pairs, aligned by
// max(0, InputDelay - latency).
void DistributeInstrumentOutputs(int32_t slot, const float* const* outputs, int32_t outputCount,
                                 int32_t latency, int32_t frames, InstrumentTarget* targets,
                                 int32_t targetCount);
} // namespace halmora
