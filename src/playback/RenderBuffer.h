// Render buffers: where several producers of a block (tracks feeding a bus, sends into an
// output, render workers rendering ahead) deliver audio for one consumer. Producers mix at a
// frame position (their delay); the consumer reads what is held and consumes it from the front.
//
// Memory is allocated once, on first need, during playback set-up or the first block, and kept
// across blocks; it only grows by freeing and reallocating at a larger size. Mixing takes the
// buffer's own lock word while render workers are active (RB_F_WORKERS); reading and consuming
// are done by the single consumer after every producer of the block has finished.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>

namespace halmora
{
// rb_Flags. Further bits are ORed in by the routing code and are not interpreted here.
enum : uint32_t
{
    RB_F_RING = 0x2,    // held frames may wrap from the end of the allocation to its start
    RB_F_WORKERS = 0x4, // render workers are active: mixing takes rb_Lock
    RB_F_BOUNCE = 0x8,  // a bounce runs: a blocked mix may sleep while it waits
};

// Mix flags beyond those of MixSampleBuffer.
enum : uint32_t
{
    RB_MIX_RESERVE = 0x20000,     // reserve from the gain record even when its count is 0
    RB_MIX_CONSUME = 0x40000,     // consume what was read (Read and MixFrom)
    RB_MIX_NO_LOCK = 0x1000000,   // the caller already serialises the producers
    RB_MIX_SET_FORMAT = 0x4000000 // with MixForceFloat: MixFrom sets the destination's format
};

struct RenderBuffer
{
    uint8_t* rb_Memory = nullptr;
    int32_t rb_Capacity = 0;   // bytes of the allocation, or of the one still to be made
    int32_t rb_ValidFrames = 0; // frames held, counted from rb_Data
    uint32_t rb_Flags = 0;
    LONG volatile rb_Lock = 0;
    uint8_t* rb_Data = nullptr; // first held frame; moves forward in ring mode
    int32_t rb_FrameBytes = 0;  // 8 stereo float, 4 stereo 16-bit or mono float, 0 unset
    int32_t rb_Mark = 0;        // cleared whenever the buffer is armed

    RenderBuffer() = default;
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;
    ~RenderBuffer();
};

// Filled by a producer on its stack.
struct RenderGain
{
    int32_t reserveFrames = 0; // frames the buffer must hold from position 0 (0: none)
    float gain = 1.0f;
    float previousGain = -1.0f; // gain of the previous block for a ramp; negative: no ramp
};

// Set-up or consumer thread. Allocates bytes; true on success (rb_Capacity 0 on failure).
bool RenderBufferAlloc(RenderBuffer* buffer, int32_t bytes);
// Sets the size of a later allocation (bytes + 1000 rounded up to 8) and empties the buffer.
// keep: nothing when the buffer is armed. Without keep: nothing when bytes fit the capacity,
// else memory held is freed first.
void RenderBufferReserve(RenderBuffer* buffer, int32_t bytes, bool keep);
// Reserves (bytes > 0) and arms the buffer for a new block: 1 it already holds frames (left
// unchanged), 2 armed and empty, 0 no memory. Allocates only when the buffer has none.
int32_t RenderBufferEnsure(RenderBuffer* buffer, int32_t bytes);
void RenderBufferFree(RenderBuffer* buffer);

// Any render thread. Mixes count source frames (from source frame sourceOffset) into the buffer
// at frame position: frames between the held count and the position are zeroed, frames that
// overlap held ones are added, the rest replace. With a gain record whose previous gain differs
// the new float frames ramp from it. 1 done, 0 no memory, no room, or the lock was not obtained
// (then nothing is written and the failure is counted).
int32_t RenderBufferMix(RenderBuffer* buffer, int32_t position, const void* source,
                        int32_t sourceOffset, int32_t count, uint32_t flags, RenderGain* gain);
// Consumer. Transfers up to count held frames, skipping the first `skip`, into a plain block
// buffer through MixSampleBuffer with `flags`; RB_MIX_CONSUME consumes what was read.
void RenderBufferRead(RenderBuffer* buffer, void* destination, int32_t count, uint32_t flags,
                      const RenderGain* gain, int32_t skip);
// Consumer of source. Mixes up to count held frames of source into destination at position.
void RenderBufferMixFrom(RenderBuffer* source, RenderBuffer* destination, int32_t position,
                         int32_t count, uint32_t flags, RenderGain* gain, int32_t skip);
// Consumer. Removes frames from the front; consuming everything keeps rb_Data where it was.
void RenderBufferConsume(RenderBuffer* buffer, int32_t frames);

// Display-only diagnostics: mixes dropped because the lock was not obtained, and mixes that
// had to choose a frame size themselves.
struct RenderBufferStats
{
    std::atomic<int32_t> lockFailures{0};
    std::atomic<bool> frameSizeGuessed{false};
};
RenderBufferStats& GetRenderBufferStats();
} // namespace halmora
