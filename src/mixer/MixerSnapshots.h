// Mixer snapshots and layout presets: store, recall and delete over the records of the
// project's master curve block (model/projects/MixerSlots.h). A snapshot keeps the whole mix as
// the project file layer's compressed mixer form, or a strip layout only; recalling a mix first
// keeps the current mix in the other last-mixer record, so that "Load last Mixer" swaps between
// the two latest mixes.
//
// Threads: main thread; a recall holds the play-buffer lock while the mix is replaced.
#pragma once

#include "model/projects/MixerSlots.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::mixer
{
constexpr int32_t kSnapshotRecall = 0;
constexpr int32_t kSnapshotStoreMix = 1;
constexpr int32_t kSnapshotRefresh = 2;
constexpr int32_t kSnapshotStoreLayout = 3;
constexpr int32_t kSnapshotDelete = -1;           // clears the name, refreshes the buttons
constexpr int32_t kSnapshotDeleteKeepName = -2;   // keeps the name, no refresh
constexpr int32_t kSnapshotFirstFree = -16;       // number: the first snapshot without a state
constexpr int32_t kSnapshotLastMix = -3;          // number: the last-mixer record (recall only)

// The snapshot record the operation addressed, or null (out of range, no curve block, nothing
// free, an empty record on recall, a failed store).
MixerSlotRecord* SnapshotOperation(ProjektInfo* projekt, int32_t number, int32_t op);
// Layout preset column + 1: op 0 recalls, -1 deletes, any other value stores. Columns of 32
// and above do nothing.
void LayoutPresetOperation(ProjektInfo* projekt, int32_t column, int32_t op);
} // namespace halmora::mixer
