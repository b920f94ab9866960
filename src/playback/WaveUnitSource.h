// The wave-project branch of an audio-out unit: a wave project (kind PI_KIND_WAVE) has no mix
// to render, its one or two channels are read straight into the unit's block. The first track
// is served alone when it holds both sides (interleaved stereo); otherwise the first two tracks
// are left and right, and a single mono track plays on both sides.
//
// The project's channel-mute bits (pi_Flags 0x800 right, 0x1000 left; right wins when both are
// set) and its mono bit (0x40: both sides get the average) are taken when the project is
// prepared, so the block thread never reads the project record.
//
// Prepared on the main thread (allocates: readers, channel buffers); read on the block thread
// without allocating.
#pragma once

#include "playback/SampleSourceReader.h"

#include <cstdint>
#include <memory>

struct ProjektInfo;

namespace halmora
{
constexpr uint32_t kWaveProjectMono = 0x40;
constexpr uint32_t kWaveMuteRight = 0x800;
constexpr uint32_t kWaveMuteLeft = 0x1000;

struct WaveUnitSource
{
    SampleSourceReader readers[2];
    int32_t served = 0;                // channels served: 1 or 2
    int32_t values[2] = {1, 1};        // values per frame of each served track
    std::unique_ptr<float[]> staging[2]; // the channel buffers: maxFrames frames of each track
    int32_t maxFrames = 0;
    float scale = 1.0f;                // the engine's block scale (32768 for the 16-bit engine)
    uint32_t projectFlags = 0;         // pi_Flags at preparation
};

// Main thread. Opens the readers of the served tracks and the channel buffers for spans of up
// to maxFrames. 1, or 0 for a project without a readable first track or when memory is short
// (nothing stays open). `pinnedPages` grows by the pages the readers may pin.
int32_t PrepareWaveUnitSource(ProjektInfo* project, int32_t maxFrames, WaveUnitSource& source,
                              int32_t* pinnedPages);
// Main thread, while nothing renders the source.
void ReleaseWaveUnitSource(WaveUnitSource& source);

// Block thread. `frames` frames from `position` on as stereo float into block at frame
// `offset` (frames outside the project are silence), muted and summed after the project's bits.
// 1, or 0 when a channel could not be read (the frames are silence then).
int32_t ReadWaveChannelsIntoBlock(WaveUnitSource& source, int64_t position, int32_t frames, float* block,
                                  int32_t offset);

// Block thread. The channel-mute and mono bits on stereo float frames.
void MuteUnitChannel(uint32_t projectFlags, float* block, int32_t frames);
void SumUnitBlockToMono(uint32_t projectFlags, float* block, int32_t frames);

// Play speed by a 16.16 step (|speed| x 65536) with a carried fraction: output frame j lies
// (acc + (j + 1) x step) / 65536 frames after source frame 0 and is interpolated between its
// neighbours. `source` holds the two frames before the block's new ones, then the new ones:
// PlaySpeedSourceFrames(n, step, acc) of them. acc moves on by the block.
int64_t PlaySpeedSourceFrames(int32_t n, int64_t step, int64_t acc);
void ApplyPlaySpeedToBlock(const float* source, float* target, int32_t n, int64_t step, int64_t* acc);
} // namespace halmora
