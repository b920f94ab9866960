// The device half of an audio-out unit as the engine drives it: unit i plays through the
// device layer's wave-out unit i (devices/WaveOut.h). Opening and closing the unit's output
// device, preparing and writing its block headers, stopping and restarting it, the names of
// the devices, and the linked groups of the ports of one multichannel device.
//
// Threads: open, close, stop, restart and the group calls on the main thread; header
// preparation, block writes, the position and SendLinkedBlock also on the "Play" thread (they
// neither lock nor allocate). Completions of written blocks come back through the device
// layer's engine client (playback/DeviceClient.cpp) on the device's thread.
#pragma once

#include "platform/audio/WaveApi.h"

#include <cstdint>

namespace halmora
{
struct AudioOutUnit;

// Opens (or with `query` only asks) output device `device` for the unit in `format`; the
// unit's aou_Handle is set on success, and a port of a multichannel device is marked as a
// member of its group. MMSYSERR_* codes.
uint32_t OpenUnitOutput(AudioOutUnit* unit, int32_t device, const WAVEFORMATEX* format, bool query);
// Closes the unit's device; aou_Handle becomes 0 on success.
uint32_t CloseUnitOutput(AudioOutUnit* unit);
// Tells the device half which header and buffer block `block` of the unit uses (null: none).
void AttachUnitBlock(AudioOutUnit* unit, int32_t block, WAVEHDR* header, uint8_t* data);
uint32_t PrepareUnitHeader(AudioOutUnit* unit, WAVEHDR* header);
uint32_t UnprepareUnitHeader(AudioOutUnit* unit, WAVEHDR* header);
// Hands a rendered block to the device. 0 on success.
int32_t WriteUnitBlock(AudioOutUnit* unit, int32_t block, WAVEHDR* header);
// Stops the device: every queued block comes back as done.
uint32_t StopUnitDevice(AudioOutUnit* unit);
// Starts (or resumes) the device's output of what was written.
uint32_t RestartUnitDevice(AudioOutUnit* unit);
// Frames the unit's device takes per period (0: no period, e.g. ASIO or no device).
int32_t UnitDevicePeriodFrames(AudioOutUnit* unit);
// Frames the device has played since it was opened or reset; -1 when it cannot say.
int64_t UnitDevicePosition(AudioOutUnit* unit);
// The name of output device `device` / of input device `device` (a wave-in device or an extra
// input pair); false (and an empty name) when there is none.
bool OutputDeviceName(int32_t device, char* name, int32_t size);
bool InputDeviceName(int32_t device, char* name, int32_t size);

// ---- linked device groups: the stereo ports of one multichannel wave-out device ----------
// The units on ports of one multichannel device share its open handle (the opening marks them,
// option bits 0x8 and 0x40); one of them, the group's driver (0x20), writes the block that
// merges the blocks of all of them. The pairs the merged block carries for the unit's group,
// 0 when the unit plays a device of its own (its buffers are sized for them).
int32_t LinkedDevicePairs(AudioOutUnit* unit);
// After the units of a start opened: the driver of every group (option bits 0x20 and 0x10).
void LinkDeviceGroups();
// After the preload: the drivers merge and write their preloaded blocks. 1 or 0.
int32_t StartLinkedDevices();
// Block thread: a driver's block came back: the group's units render their next block and the
// driver writes them merged. 1 or 0 (playback must stop).
int32_t SendLinkedBlock(AudioOutUnit* unit, WAVEHDR* header);
} // namespace halmora
