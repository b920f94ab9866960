// Folder tracks and track visibility of a virtual project: the folder bookkeeping over the flat
// track list (span, depth, running visible index), the purpose filter that many callers use to
// leave tracks out, hiding and showing tracks and their folders' sub tracks, and the maps
// between track indices and the indices of the visible tracks.
//
// Fields: si_FolderSpan (0 ordinary; a folder: 1 + its sub tracks, which follow it),
// si_FolderDepth, si_VisibleIndex, si_Colour; si_CollapsedHeight is the pane-0 height word (0
// default, above 0 a fraction of the pane in 1/32768, -1 minimised, -2 hidden, -3 hidden with
// its collapsed folder, below -3 hidden remembering the height as its negative; INT32_MIN
// counts as -3).
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// Height words of the pane-0 view state.
constexpr LONG kHeightMinimised = -1;
constexpr LONG kHeightHidden = -2;
constexpr LONG kHeightFolderHidden = -3;

// si_TrackFlags2: the folder shows its sub tracks; the main channel is a bus channel.
constexpr DWORD kTrackSubTracksShown = 0x100;
constexpr DWORD kTrackBusChannel = 0x20000;
// si_TrackFlags: hidden in the mixer (the bit other code reads as the folder mark), mono input.
constexpr DWORD kTrackMixerHidden = 0x100000;
// si_TypeFlags: left out of the running visible count; a dizivure folder.
constexpr DWORD kTypeNotCounted = 0x1000000;
constexpr DWORD kTypeDizivureFolder = 0x40000;

// Folders nest at most this deep; a folder below that loses its sub tracks.
constexpr int32_t kMaxFolderDepth = 64;

// SetTrackVisibility modes and flags.
constexpr int32_t kVisibilityShow = 0;
constexpr int32_t kVisibilityHide = 1;
constexpr int32_t kVisibilityShowAll = 2;
constexpr int32_t kVisibilityNoRedraw = 0x10000;
constexpr int32_t kVisibilityFolder = 0x20000;

// True when the track's span is not 0 and its state word carries none of the mask's bits
// (0: any folder; 0x40002 leaves out dizivure folders and submix buses; 0x40000 dizivure folders).
bool IsFolderTrack(const SampleInfo* track, DWORD exclusionMask);
// span - 1; -1 for an ordinary track.
int32_t GetSubTrackCount(const SampleInfo* track);
// The enclosing folder, or the track itself with includeSelf when it is a folder; null at top level.
SampleInfo* FindParentFolderTrack(SampleInfo* track, bool includeSelf);
// False for spans of 0 and 1; otherwise true when every sub track is hidden (purpose 0).
bool AreAllSubTracksHidden(SampleInfo* folder);
// 1 when the track is to be left out for the purpose (a negative purpose counts as 0).
int32_t IsTrackExcluded(const SampleInfo* track, int32_t purpose);
int32_t IsTrackExcludedSafe(const ProjektInfo* projekt, const SampleInfo* track, int32_t purpose);
// Depth, spans of folders that end inside deeper ones, the running visible index; with
// inheritColour sub tracks take their folder's colour; with countMarkers the two marks of each
// sub track's curve block are summed into its open folders.
void RecomputeFolderStructure(ProjektInfo* projekt, bool inheritColour, bool countMarkers);
// Hides every sub track when any is visible, otherwise shows them.
void ToggleSubTracksShown(SampleInfo* folder);
// mode: 0 show, 1 hide, 2 show all tracks, negative toggles; kVisibilityNoRedraw,
// kVisibilityFolder (hidden with the folder) may be added.
void SetTrackVisibility(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
// The index of the n-th visible track (from 0), or -1.
int32_t GetTrackIndexOfVisible(ProjektInfo* projekt, int32_t n);
// The number of visible tracks before the track at index, negated when that track is hidden;
// -1 for an index past the end.
int32_t GetVisibleIndexOfTrack(ProjektInfo* projekt, int32_t index);
int32_t CountVisibleTracks(ProjektInfo* projekt);
} // namespace halmora::tracks
