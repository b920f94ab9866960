// One entry of a mixer link array: the link id, link flags and link reference of one mixer
// control, captured before the mixer is rebuilt or the project saved and put back afterwards.
// A track's array lives in its automation-curve block, the master's in the project's mixer
// records; the project file stores each entry as it is (32 bytes, "nsml").
#pragma once

#include <cstdint>

struct MixerGroupEntry
{
    int32_t mge_Ordinal;   // running number of the entry
    int32_t mge_Element;   // 0 an empty entry, -1 the end of the list
    int32_t mge_Column;    // tracks: bits 24-29 the extra channel (older files: bits 12-15)
    int32_t mge_LinkId;    // 0 none; up to 64999 track-derived: track index x 64 + slot
    int32_t mge_LinkFlags;
    int32_t mge_Reserved;  // kept as stored
    int64_t mge_LinkReference; // a continuous control's group-relative value

    bool operator==(const MixerGroupEntry&) const = default;
};
static_assert(sizeof(MixerGroupEntry) == 32, "a link entry is stored as 32 bytes");

constexpr int32_t kMixerGroupEntryEnd = -1;
constexpr int32_t kTrackGroupEntriesPerChannel = 120;
constexpr int32_t kMasterGroupEntries = 300;
constexpr int32_t kGroupEntryMemType = 57;
