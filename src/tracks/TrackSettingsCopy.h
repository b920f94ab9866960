// Copying selected groups of settings from one track to another (undo steps, template and
// linked tracks, the settings carried between the parts of a cut).
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// Parts of CopyTrackSettings.
enum : DWORD
{
    CopyPartName = 0x1,
    CopyPartMidi = 0x2,
    CopyPartInput = 0x4,
    CopyPartEffects = 0x8,
    CopyPartRoutes = 0x10,
    CopyPartVolume = 0x20,
    CopyPartPan = 0x40,
    CopyPartThirdLevel = 0x80,
    CopyPartInserts = 0x400,
    CopyPartOutput = 0x800,
    CopyPartExtraChannels = 0x1000,
    CopyPartInstrument = 0x4000,
    CopyPartGroupLink = 0x40000,
    CopyPartInputDisarms = 0x1000000,
    CopyPartRefresh = 0x2000000,
    CopyPartMasterToo = 0x4000000,
    CopyPartMixerBlock = 0x10000000,
};
// Options of CopyTrackSettings.
enum : uint64_t
{
    CopyOptionAsTheyAre = 0x1000,
    CopyOptionMixingIn = 0x2000,
    CopyOptionKeepEngineState = 0x40000,
};

// Copies the parts from source to destination, channel by channel. flagMask: -1 the whole
// track flag word, another non-zero value its masked bits, 0 none. Values are copied; tables,
// chains and buffers stay each track's own.
void CopyTrackSettings(ProjektInfo* projekt, SampleInfo* destination, SampleInfo* source, uint64_t options,
                       DWORD flagMask, DWORD parts);

} // namespace halmora::tracks
