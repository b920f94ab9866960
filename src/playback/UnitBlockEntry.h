// The block entry of an audio-out unit and the play window: one device buffer of a virtual
// project is produced by RenderUnitBlock, which loads the play window from the unit, pre-rolls
// the project's plug-in latency at the start of a pass (that audio is discarded), renders the
// block span by span (wrapping at the loop end, repeating a loop shorter than the block,
// stopping at the range end) and moves the unit's play position on by what the block plays.
//
// Block thread, one unit block at a time. Varispeed, backward play, the live-mix recording
// target, the monitoring levels and the device conversion are not handled here: a unit whose
// speed is not 1 renders nothing (result 0).
#pragma once

#include <cstdint>

namespace halmora
{
struct AudioOutUnit;
struct EngineProject;

// Play flags that stop playback at the range end.
constexpr uint32_t kPlayStopAtRangeEnd = 0x615F788;
// Play flags without the latency extension of the range end.
constexpr uint32_t kPlayNoLatencyExtension = 0x840;

struct PlayWindow
{
    int64_t position = 0; // next position to render; -1 restarts at the loop start
    EngineProject* project = nullptr;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t rangeLeft = 0, rangeRight = 0;
    double speed = 1.0;
    int32_t firstTrack = 0, trackCount = 0, outputSampleType = 0, outputPort = 0;
};

// Recomputes the loop from the unit's range; a position outside the loop restarts at its start.
// 1 when the loop has positive length.
int32_t UpdatePlayWindow(AudioOutUnit& unit, PlayWindow& window);
// Renders `frames` frames forwards from the window position into buffer (stereo float, replaced).
// 2 when the loop end is still ahead, 1 when it was met (also a stop), 0 on failure.
int32_t RenderForwardSpan(AudioOutUnit& unit, PlayWindow& window, float* buffer, int32_t frames);
// One contiguous span through the block renderer into buffer at frame offset. 1 or 0.
int32_t RenderWindowSpan(AudioOutUnit& unit, PlayWindow& window, float* buffer, int64_t position,
                         int32_t frames, int32_t offset);
// Renders n frames at frame offset c of block (the window position on) and writes the unit's
// position ring entry. 1 or 0.
int32_t RenderSourceBlock(AudioOutUnit& unit, PlayWindow& window, float* block, int32_t n, int32_t c);
// Pre-roll of the pending latency, then the block. 1 or 0 (0 also without a work buffer).
int32_t FillUnitBlock(PlayWindow& window, AudioOutUnit& unit, float* block, int32_t n, int32_t outputIndex,
                      bool noDevice);
// One unit block into the unit's work buffer (aou_WorkBuffer, stereo float). 1 when produced,
// 0 without a project or when the render failed (the positions then stay where they were).
int32_t RenderUnitBlock(AudioOutUnit* unit, int32_t outputIndex, bool noDevice);

// Copies count stereo frames from frame `from` to frame `to`, value by value in ascending
// order: with to > from the copied frames repeat every (to - from) frames.
void RepeatBlockFrames(float* buffer, int32_t count, int32_t from, int32_t to);
} // namespace halmora
