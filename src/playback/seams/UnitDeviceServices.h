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

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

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
    // Frames the unit's device takes per period (0: no period, e.g. ASIO or no device).
    int32_t (*devicePeriodFrames)(AudioOutUnit* unit);
    // After the units started: the device layer's start (ASIO clock, MIDI timer).
    int32_t (*startDeviceOutput)(ProjektInfo* project, uint64_t flags);
    // The name of output device `device` (false when there is none).
    bool (*deviceName)(int32_t device, char* name, int32_t size);
    // Whether output runs through the ASIO driver rather than wave-out devices.
    bool (*asioOutput)();
    // Opens the ASIO driver's control panel (the capabilities question with the ASIO output).
    void (*showAsioControlPanel)();
    // The name of input device `device` (a wave-in device or an extra input pair; false: none).
    bool (*inputDeviceName)(int32_t device, char* name, int32_t size);

    // ---- linked device groups: the stereo ports of one multichannel wave-out device ----------
    // The units on ports of one multichannel device share its open handle (the opening marks
    // them, option bits 0x8 and 0x40); one of them, the group's driver (0x20), writes the block
    // that merges the blocks of all of them. The pairs the merged block carries for the unit's
    // group, 0 when the unit plays a device of its own (its buffers are sized for them).
    int32_t (*linkedPairs)(AudioOutUnit* unit);
    // After the units of a start opened: the driver of every group (option bits 0x20 and 0x10).
    void (*linkDeviceGroups)();
    // After the preload: the drivers merge and write their preloaded blocks. 1 or 0.
    int32_t (*startLinkedDevices)();
    // Block thread: a driver's block came back: the group's units render their next block and
    // the driver writes them merged. 1 or 0 (playback must stop).
    int32_t (*sendLinkedBlock)(AudioOutUnit* unit, WAVEHDR* header);

    // ---- the disk streaming cache's part of the render (render threads) ----------------------
    // `values` interleaved values of the object's source from source frame sourcePos as floats
    // into dst; 1 when the cache served them, 0 when the object's reader must read them.
    int32_t (*diskCacheRead)(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int64_t sourcePos,
                             int32_t values, float* dst);
    // The play position after a rendered block.
    void (*diskCachePosition)(ProjektInfo* project, int64_t position);
};

const UnitDeviceServices& UnitDevices();
UnitDeviceServices InstallUnitDeviceServices(const UnitDeviceServices& services);
} // namespace halmora

namespace halmora::seams
{
template <> ServiceTable<halmora::UnitDeviceServices>& Storage<halmora::UnitDeviceServices>();
} // namespace halmora::seams
