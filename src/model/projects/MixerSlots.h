// The mixer's stored states of a project, held by its master curve block: the 33 mixer group
// slots, the 32 mixer snapshots, the two last-mixer records used in turn, the current snapshot
// and bank base, the 33 layout presets, the master's link array and the project's stored
// speaker layout record. The mixer fills and reads them (its snapshot and group operations and
// its project-file reader and writer); the project file layer expands a snapshot's mix.
//
// Threads: main thread.
#pragma once

#include "model/records/MixerGroupEntry.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

constexpr int32_t kMixerGroupSlots = 33;
constexpr int32_t kMixerSnapshotSlots = 32;
constexpr int32_t kMixerLastMixSlots = 2;
constexpr int32_t kMixerLayoutSlots = 33;
constexpr int32_t kMixerSlotNameSize = 30;
constexpr DWORD kMixerSlotStored = 0x1; // the slot holds a stored state
constexpr DWORD kMixerSlotLayout = 0x4; // a snapshot that holds a strip layout, not a mix

// A mixer group slot, or a snapshot, last-mixer or layout record. A group (and a snapshot stored
// as a layout) carries the group fields and members; a snapshot stored as a mix carries the
// compressed mixer form and the size it expands to.
struct MixerSlotRecord
{
    DWORD msr_Flags = 0;
    int32_t msr_Values[6] = {};
    BYTE msr_Data[40] = {};   // three group data blocks of 16, 16 and 8 bytes
    int32_t msr_Value = 0;    // the group value after the data blocks
    char msr_Name[kMixerSlotNameSize] = {};
    std::vector<std::array<int32_t, 4>> msr_Members;
    int32_t msr_MixSize = 0;  // the expanded size of the stored mix
    std::vector<BYTE> msr_Mix; // the stored mix, compressed

    bool operator==(const MixerSlotRecord&) const = default;
};

struct ProjektMixerSlots
{
    MixerSlotRecord pms_Groups[kMixerGroupSlots];
    MixerSlotRecord pms_Snapshots[kMixerSnapshotSlots];
    MixerSlotRecord pms_LastMixes[kMixerLastMixSlots];
    int32_t pms_LastMixCounter = 0; // 1 or 2: the last-mixer record written last; 0 none yet
    int32_t pms_CurrentSnapshot = 0; // the snapshot last stored or recalled, plus 1; 0 none
    int32_t pms_BankBase = 0;
    MixerSlotRecord pms_Layouts[kMixerLayoutSlots]; // 0 the mixer window placement, 1-32 presets
    // The master's link array: empty, or kMasterGroupEntries entries.
    std::vector<MixerGroupEntry> pms_MasterGroups;
    // The project's speaker layout record as the file holds it, for the surround code; empty
    // when the project has none.
    std::vector<BYTE> pms_SpeakerLayout;

    bool operator==(const ProjektMixerSlots&) const = default;
};

// The project's slots, held by its master curve block; with create the block and the slots are
// made when missing. Null for a null project or a failed allocation.
ProjektMixerSlots* GetProjektMixerSlots(ProjektInfo* projekt, bool create);
