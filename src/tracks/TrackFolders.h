// Folder tracks and track visibility of a virtual project: recomputing the folder bookkeeping
// over the flat track list (span, depth, running visible index), hiding and showing tracks and
// their folders' sub tracks. The queries (folders, the purpose filter, visible indices) and the
// fields' constants are model/tracks/TrackFolderQueries.h.
//
// Fields: si_FolderSpan (0 ordinary; a folder: 1 + its sub tracks, which follow it),
// si_FolderDepth, si_VisibleIndex, si_Colour; si_CollapsedHeight is the pane-0 height word (0
// default, above 0 a fraction of the pane in 1/32768, -1 minimised, -2 hidden, -3 hidden with
// its collapsed folder, below -3 hidden remembering the height as its negative; INT32_MIN
// counts as -3).
//
// Threads: main thread.
#pragma once

#include "model/tracks/TrackFolderQueries.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// Folders nest at most this deep; a folder below that loses its sub tracks.
constexpr int32_t kMaxFolderDepth = 64;

// SetTrackVisibility modes and flags.
constexpr int32_t kVisibilityShow = 0;
constexpr int32_t kVisibilityHide = 1;
constexpr int32_t kVisibilityShowAll = 2;
constexpr int32_t kVisibilityNoRedraw = 0x10000;
constexpr int32_t kVisibilityFolder = 0x20000;

// Depth, spans of folders that end inside deeper ones, the running visible index; with
// inheritColour sub tracks take their folder's colour; with countMarkers the two marks of each
// sub track's curve block are summed into its open folders.
void RecomputeFolderStructure(ProjektInfo* projekt, bool inheritColour, bool countMarkers);
// Hides every sub track when any is visible, otherwise shows them.
void ToggleSubTracksShown(SampleInfo* folder);
// mode: 0 show, 1 hide, 2 show all tracks, negative toggles; kVisibilityNoRedraw,
// kVisibilityFolder (hidden with the folder) may be added.
void SetTrackVisibility(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
} // namespace halmora::tracks
