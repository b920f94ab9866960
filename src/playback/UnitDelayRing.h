// The delay ring of an audio-out unit. With plug-in latency compensation a track's block reaches
// the unit later than it is rendered: the last frames of the block belong to the next output
// block. The ring holds blocks of the unit in one byte buffer: the current slot is the block
// being rendered, the latency-tail slot right behind it collects what is delayed into the next
// block. The block thread advances the ring once per block, the unit's next block is first
// served from it, and tracks of any render thread mix into the unit under its counter lock.
//
// The unit record itself belongs to the unit set-up; the ring fields are grouped here so that
// the render path can use them before that record exists, and the delay values a track carries
// are passed in as plain numbers. Samples are stereo in the engine resolution (8 bytes a frame
// in float, 4 in 16-bit).
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace halmora
{
constexpr int32_t kUnitRingSlots = 64;

// Ring slot flags.
enum : uint32_t
{
    RING_SLOT_READY = 0x1,   // in use: holds a block that can be served
    RING_SLOT_WRITTEN = 0x2, // frames were written into it
    RING_SLOT_LAST = 0x8,    // the last slot of a run: serving stops after it
};

// Mix flag of MixIntoUnitRing: into the latency-tail slot instead of the current one.
constexpr uint32_t kMixToLatencyTail = 0x80;

struct UnitRingSlot
{
    uint8_t* data = nullptr;
    int32_t frames = 0;  // block length of the slot
    int32_t written = 0; // frames written (the carry of a latency-tail slot)
    int64_t position = -1;
    uint32_t flags = 0;
};
static_assert(sizeof(UnitRingSlot) == 32);

struct UnitDelayRing
{
    std::unique_ptr<uint8_t[]> ring;
    int32_t ringBytes = 0;
    UnitRingSlot slots[kUnitRingSlots];
    int32_t current = 0;         // W: the slot of the block being rendered
    int32_t read = 0;            // the slot served next
    int32_t tail = -1;           // the latency-tail slot, -1 none
    int32_t outputLatency = -1;  // the largest latency routed to the unit, -1 reset
    LONG volatile counterLock = 0;
};

// Set-up (main thread): sizes the ring for blocks of maxFrames with the project latency and
// resets it. The ring holds four such spans so that a block never wraps inside itself.
// False when memory could not be had.
bool PrepareUnitRing(UnitDelayRing& ring, int32_t maxFrames, int32_t projectLatency);

// Block thread, before the tracks of the block render: advances every ring by one block of n
// frames at `position`. The frames carried in the latency-tail slot become the start of the new
// block; what they hold beyond n frames stays carried for the block after it.
void AdvanceUnitRing(UnitDelayRing* const* rings, int32_t count, int64_t position, int32_t n,
                     int32_t projectLatency);

// Mixes count frames into the current slot (or the latency-tail slot with kMixToLatencyTail) at
// a frame offset: frames up to the offset that nobody wrote are zeroed, overlap adds, the rest
// replaces (or is zeroed without source). Frames past the slot's block length spill into the
// latency tail. Callers hold the unit's counter lock.
void MixIntoUnitRing(UnitDelayRing& ring, const void* source, int32_t sourceOffset, int32_t count,
                     int32_t ringOffset, uint32_t flags, float gain);

// Any render thread. Mixes a track block into the unit, delayed by the unit's output latency
// minus trackLatency (the track's input delay plus plug-in latency), at most the project
// latency: with a unit block the first frames go into it at the delay and the last ones into
// the ring for the next block; without one the whole block goes to the ring. Returns 1, or 0
// when the unit's lock was not obtained (the block is dropped and counted, never written
// unlocked).
int32_t MixTrackIntoUnit(UnitDelayRing& ring, void* unitBlock, const void* source,
                         int32_t sourceOffset, int32_t count, uint32_t flags, float gain,
                         int32_t trackLatency, int32_t projectLatency);

// Block thread. Serves the unit's next frames from the ring into *destination (replacing);
// frames of a slot that nobody wrote come out as silence. Advances *destination, *needed and
// *position by what was served. 1 when nothing is needed any more, else 0.
int32_t ServeUnitFromRing(UnitDelayRing& ring, void** destination, int32_t* needed,
                          int64_t* position);

// Copies 2 * count values from frame `from` to frame `to` of an engine buffer (ranges may
// overlap).
void MoveBlockFrames(void* buffer, int32_t count, int32_t from, int32_t to);

// Start and stop fade bits of a unit.
enum : uint32_t
{
    UNIT_FADE_IN_NEXT = 0x4,
    UNIT_FADING_OUT = 0x8,
    UNIT_STOP_REQUESTED = 0x10,
};
// Device sample types of a unit.
enum : int32_t
{
    kDeviceInt16 = 0,
    kDevicePacked24 = 4,
    kDeviceInt32 = 5,
    kDeviceFloat = 16,
};
// Fades a stereo device buffer of `frames` frames: out over its last min(frames, 1024) frames
// when UNIT_FADING_OUT or UNIT_STOP_REQUESTED is set, else in over its first ones when
// UNIT_FADE_IN_NEXT is set. Afterwards UNIT_FADE_IN_NEXT is set when a fade-out ran (the next
// buffer fades in), else cleared; the two stop bits are cleared.
void FadeDeviceBuffer(uint32_t* fadeFlags, int32_t sampleType, void* buffer, int32_t frames);

// Mixes dropped because a unit's lock was not obtained (display only).
std::atomic<int32_t>& UnitRingLockFailures();
} // namespace halmora
