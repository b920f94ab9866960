// One instrument of the project's instrument rack for one block: the block is cut into chunks
// the plug-in host can take, each chunk gets its MIDI events and is rendered into the
// instrument's output buffers, and a block whose chunks all succeeded is distributed into the
// tracks that take the instrument's output pairs. Render thread of the rack step; nothing
// allocates here (the host's output buffers are sized for the largest block).
#pragma once

#include "playback/TrackSleep.h"

#include <cstdint>

namespace halmora
{
// What the rack step needs of a hosted instrument (the plug-in host adapts its instrument).
class InstrumentBlockHost
{
public:
    virtual ~InstrumentBlockHost() = default;
    virtual bool IsRenderable() = 0; // a VST instrument that is not disabled
    // The host's block size for the engine kind (2: low latency), after preparing the
    // instrument with it, and the host's overall maximum.
    virtual int32_t PrepareBlockSize(int32_t kind) = 0;
    virtual int32_t MaximumBlockSize() = 0;
    virtual int32_t MidiEventLimit() = 0; // 0: none
    // Collects the MIDI events of the chunk from the tracks playing into this slot (up to the
    // limit) and hands them over with the chunk's time offset.
    virtual void DeliverMidi(int32_t chunkStart, int32_t chunkFrames, int32_t chunkOffset) = 0;
    // Renders the chunk into the output buffers at frame chunkOffset; 1 done, 0 failed.
    virtual int32_t FillOutputBuffers(int32_t chunkOffset, int32_t chunkFrames) = 0;
    virtual void FlushMidiOutput() {}
    virtual uint32_t& Flags() = 0;        // bit 12: the last block ran with an event limit
    virtual const float* const* Outputs() = 0;
    virtual int32_t OutputCount() = 0;    // even
    virtual int32_t Latency() = 0;        // frames
};

constexpr uint32_t kInstrumentEventLimitedBlock = 0x1000;

// Renders frames frames from block frame `start` (kind 2: the low-latency engine) and, when
// every chunk succeeded, distributes the outputs into the targets (the tracks with own audio, an
// instrument input table and not silenced this block). autoBufferSize: the setting
// "VSTAutoBufferSize", the chunk limit of an instrument with an event limit. Returns 1 when the
// outputs were distributed, 0 when nothing was (not renderable, or a chunk failed).
int32_t RenderInstrumentBlock(InstrumentBlockHost& instrument, int32_t slot, int32_t start, int32_t frames,
                              int32_t kind, InstrumentTarget* targets, int32_t targetCount,
                              int32_t autoBufferSize = 256);
} // namespace halmora
