// The start and stop fades of an audio-out unit: a block after a start (or a change of
// direction) fades in, the block of a stop fades out, so that the device never hears a step.
// Block thread of the unit, after the block has been rendered.
#pragma once

#include <cstdint>

namespace halmora
{
struct AudioOutUnit;

// Start and stop fade bits of a unit (aou_FadeFlags).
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

// The fades of the unit's block just rendered (its float work buffer, before the device
// conversion): a stop request becomes a fade-out of this block, a pending fade-in or fade-out
// runs. False without a unit or work buffer, or when the setting "NoScrubbingFades" is set
// (then the flags stay as they are).
bool ApplyUnitStartStopFades(AudioOutUnit* unit);
} // namespace halmora
