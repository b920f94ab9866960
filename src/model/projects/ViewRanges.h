// Carrying stored positions through an edit that moves the sample positions of a whole project:
// the visible window of each track in each pane, the range entries (marker list 1) and the markers
// (marker list 0). The caller sets the new project length first. Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::model
{
// Edit types of whole-project edits.
constexpr int32_t kEditTypeDelete = 1;
constexpr int32_t kEditTypeInsert = 2;
constexpr int32_t kEditTypeExtract = 3;
constexpr int32_t kEditTypeHalve = 4;
constexpr int32_t kEditTypeDouble = 5;
constexpr int32_t kEditTypeScale = 6;

// lengthArgument: the old length (minus the old length for deletions). markerFlags non-zero also
// moves the markers (bit 0x4: not those bound to a split-view half; bit 0x200000: only markers
// before `to`). Track curves follow through the curve code (updateCurves).
void UpdateViewRangesAfterEdit(ProjektInfo* projekt, int64_t lengthArgument, int64_t from, int64_t to, int32_t type,
                               double factor, int32_t updateCurves, int32_t markerFlags);
// Windows that reach past the project's end end at its end (their width kept where it fits).
void ClampViewStatesToLength(ProjektInfo* projekt);
} // namespace halmora::model
