// One block of a virtual project: the per-track play states, then every track in order level
// (a bus after everything that feeds it), on the calling thread alone or shared with the
// render workers, and last the sums into the output units. Block thread (the "Play" thread or
// the bounce's thread); nothing here allocates, locks or touches files.
#pragma once

#include "playback/EngineProject.h"

#include <cstdint>

namespace halmora
{
// One contiguous span of the block.
struct ProjectBlockRequest
{
    int64_t start = 0;   // project position of the first frame
    int32_t frames = 0;  // at most the project's maxFrames
    int32_t offset = 0;  // first frame in the unit targets
    float* const* unitTargets = nullptr; // per unit a stereo float buffer (replaced), or null
    int32_t unitTargetCount = 0;
    int64_t clock = 0;        // the unit's engine clock position of the first frame (level events)
    int32_t outputIndex = -1; // the output whose peak values the tracks write, -1 none
};

// Renders the span. Returns 1, or 0 without tracks' buffers, for a bad request, when a track's
// source failed, or when a wait for a worker ran over its limit (the block is then given up;
// the next block first waits for that worker).
int32_t RenderProjectBlock(EngineProject& project, const ProjectBlockRequest& request);

// The render thread of a bus in the block with this serial: its input sum (its sources and
// sends, delayed to line up) into its track buffer, or waits for the frame parts other threads
// sum for it. False when a source did not finish within the wait limit.
bool PullBusInputs(EngineProject& project, int32_t index, uint32_t serial);

// The position reset of a block at `start`: none while blocks follow within a second of the
// stored position; otherwise the stored position becomes the start (so continuous playback
// signals a reset about once a second, and a jump at once).
bool NotePositionReset(int64_t* stored, int64_t start);

// Any render thread, with the block's serial: claims items of the block until none is left.
// `worker` is 0 for the block thread, else the worker's number. Returns the items rendered, or
// minus that for a worker that was benched (it sits out blocks for a while: its processor is
// taken by another program).
int32_t ClaimAndRenderTracks(EngineProject& project, uint32_t serial, int32_t worker);

// The render jump log: where a block did not start where the previous one ended.
struct RenderJump
{
    int64_t previousEnd = -1;
    int64_t newStart = -1;
};
struct RenderJumpLog
{
    int64_t previousEnd = -1;
    RenderJump ring[10];
    int32_t index = 0;
    bool frozen = false;
};
// At playback start: previous end -1, every entry -1, index 0, unfrozen.
void ResetRenderJumpLog(RenderJumpLog& log);
// Records a block [start, start + frames): a jump entry when it does not follow the previous
// block (the eleventh jump overwrites the first). True when it was a jump.
bool NoteRenderedBlock(RenderJumpLog& log, int64_t start, int32_t frames);

// Peak holds of the master output (PeakHolds, EngineProject.h).
void ResetPeakHolds(PeakHolds& holds);
// Peaks on the 16-bit scale; a negative position keeps the old one. Returns the right side's dB.
double TrackPeakHold(PeakHolds& holds, float leftPeak, float rightPeak, int64_t position);
} // namespace halmora
