// Folder tracks and track visibility as queries over a virtual project's flat track list: the
// folder bookkeeping fields (span, depth), the purpose filter that many callers use to leave
// tracks out, and the maps between track indices and the indices of the visible tracks. They
// read the track records only; changing folders and visibility is tracks/TrackFolders.h.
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

// A height word that hides the track (hidden, hidden with its folder, or remembering a height).
inline bool IsHiddenHeight(LONG word) { return word <= kHeightHidden; }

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
// The index of the n-th visible track (from 0), or -1.
int32_t GetTrackIndexOfVisible(ProjektInfo* projekt, int32_t n);
// The number of visible tracks before the track at index, negated when that track is hidden;
// -1 for an index past the end.
int32_t GetVisibleIndexOfTrack(ProjektInfo* projekt, int32_t index);
int32_t CountVisibleTracks(ProjektInfo* projekt);
} // namespace halmora::tracks
