// The device layer's half of an audio-out unit as the playback engine calls it: opening and
// closing the unit's output device, preparing and writing its block headers, stopping and
// restarting it, and the start of the output as a whole. The device layer (above playback)
// installs the table at start-up; until it does, every slot is a pending stand-in that
// refuses (a unit cannot be opened on a device then).
//
// Threads: open, close, stop, restart and the output start on the main thread; header
// preparation and block writes also on the "Play" thread. Completions of written blocks come
// back through WomDone_Corvi35Callback (playback/PlayThread.h) on the device's thread.
#pragma once

#include "platform/audio/WaveApi.h"
#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;

struct UnitDeviceServices
{
    // Opens (or with `query` only asks) output device `device` for the unit in `format`; the
    // unit's aou_Handle is set on success. MMSYSERR_* codes.
    uint32_t (*openDevice)(AudioOutUnit* unit, int32_t device, const WAVEFORMATEX* format, bool query);
    // Closes the unit's device; aou_Handle becomes 0 on success.
    uint32_t (*closeDevice)(AudioOutUnit* unit);
    // Tells the device layer which header and buffer block `block` of the unit uses (null: none).
    void (*attachBlock)(AudioOutUnit* unit, int32_t block, WAVEHDR* header, uint8_t* data);
    uint32_t (*prepareHeader)(AudioOutUnit* unit, WAVEHDR* header);
    uint32_t (*unprepareHeader)(AudioOutUnit* unit, WAVEHDR* header);
    // Hands a rendered block to the device. 0 on success.
    int32_t (*writeBlock)(AudioOutUnit* unit, int32_t block, WAVEHDR* header);
    // Stops the device: every queued block comes back as done.
    uint32_t (*stopDevice)(AudioOutUnit* unit);
    // Starts (or resumes) the device's output of what was written.
    uint32_t (*restartDevice)(AudioOutUnit* unit);
    // Frames the device has played since it was opened or reset; -1 when it cannot say.
    int64_t (*devicePosition)(AudioOutUnit* unit);
    // After the units started: the device layer's start (ASIO clock, MIDI timer).
    int32_t (*startDeviceOutput)(ProjektInfo* project, uint64_t flags);
    // The name of output device `device` (false when there is none).
    bool (*deviceName)(int32_t device, char* name, int32_t size);
    // Whether output runs through the ASIO driver rather than wave-out devices.
    bool (*asioOutput)();
    // The name of input device `device` (a wave-in device or an extra input pair; false: none).
    bool (*inputDeviceName)(int32_t device, char* name, int32_t size);
};

const UnitDeviceServices& UnitDevices();
UnitDeviceServices InstallUnitDeviceServices(const UnitDeviceServices& services);
} // namespace halmora

namespace halmora::seams
{
template <> ServiceTable<halmora::UnitDeviceServices>& Storage<halmora::UnitDeviceServices>();
} // namespace halmora::seams
