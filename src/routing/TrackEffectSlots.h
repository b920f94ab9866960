// The effects of a track channel as one numbered list of slots, walked along the channel's
// section order: the instrument that feeds the track, the effects of the FX-insert chains, the
// DirectX plug-ins and plug-ins before and after the fader, and the dynamics and distortion
// sections when they are in use. The mixer strips, the track editor, the plug-in slot menus and
// the mounting points name and find their entries through it.
//
// The FX-insert chains are the track's effect chains (the master's for the master track). The
// DirectX lists and the plug-in array are listed through their hosts (routing/SectionNeighbours.h).
//
// Threads: main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
// Filter flags.
enum : uint32_t
{
    kSlotsShortNames = 0x8000,     // short names; no "No Effect" after the end
    kSlotsPreOnly = 0x10000,       // code 38 entries are skipped
    kSlotsPostOnly = 0x20000,      // code 70 entries are skipped
    kSlotsInstrument = 0x40000,    // the instrument entry comes first
    kSlotsFxInserts = 0x80000,     // the FX-insert chains' effects at code 200
    kSlotsDynamics = 0x100000,     // a dynamics entry when dynamics is in use
    kSlotsDistortion = 0x200000,   // a distortion entry when distortion is in use
};

// Where an entry lives. Callers preset it (plug-in index -1, plug-in channel -1, DirectX list -1).
struct EffectSlotInfo
{
    int32_t pluginIndex = -1;   // in the plug-in array; -2 the instrument entry
    int32_t pluginChannel = -1; // 0 for a main-channel plug-in listed with an extra channel
    int32_t dxList = -1;        // 0 the pre list, 1 the post list
    int32_t dxIndex = 0;
    int32_t chainIndex = 0;     // of an FX-insert entry
    int32_t effectType = 0;     // of an FX-insert entry
    uint8_t section = 0;        // 69 or 4 for the distortion or dynamics entry
    uint8_t afterFader = 0;
    uint8_t rendererFlag = 0;
};

// 1 when the slot index names an entry (its text and place filled), 0 past the end (the text
// "No Effect", or empty with short names).
int32_t GetTrackEffectSlotInfo(ProjektInfo* projekt, SampleInfo* track, int32_t slot, char* text, size_t textSize,
                               uint32_t filter, int32_t channel, EffectSlotInfo* info);
int32_t CountTrackEffectSlots(ProjektInfo* projekt, SampleInfo* track, uint32_t filter, int32_t channel);
} // namespace halmora::routing
