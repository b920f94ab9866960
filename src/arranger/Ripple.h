// Ripple of linked material: when the object edit mode links objects, an edit of one object
// carries the objects behind it (on its track or on all tracks), the automation-curve points
// behind it and the project markers behind it. ApplyRippleMode decides what is carried (it sets
// the linked flag 0x400000 of objects, curve points and markers) and records per track where
// the carried material begins and ends; the move engines then move every linked object with
// the selection, and FinishObjectMove (MoveFollowUp.h) shifts and clears what is left.
//
// Threads: main thread. Objects leave and re-enter track lists under the list-access lock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

// ApplyRippleMode flags.
constexpr DWORD kRippleMarkPhase = 0x1;
constexpr DWORD kRippleKeepMarks = 0x2;
constexpr DWORD kRippleLockStopped = 0x4; // result: a locked object stopped the link
constexpr DWORD kRippleNoCurveCapture = 0x8;
constexpr DWORD kRippleFromRangeEnd = 0x10;
constexpr DWORD kRippleFromRangeStart = 0x20;
constexpr DWORD kRippleForceLink = 0x40;
constexpr DWORD kRippleFromEnd = 0x80;
constexpr DWORD kRippleSplit = 0x100;
constexpr DWORD kRippleShiftByRange = 0x200;
constexpr DWORD kRippleShiftByOverlap = 0x400;
constexpr DWORD kRippleSplitSkipLocked = 0x800;
constexpr DWORD kRippleFlaggedMarkers = 0x1000;
constexpr DWORD kRipplePart1 = 0x2000;
constexpr DWORD kRipplePart2 = 0x4000;

// MarkRippleObjectsOnTrack options.
constexpr DWORD kRippleTrackBySpan = 0x100000;
constexpr DWORD kRippleTrackMoveDrag = 0x200000;
constexpr DWORD kRippleTrackInRange = 0x400000;

// anchor: the object the edit started from, a range entry (kind 4) passed as an object, or null.
DWORD ApplyRippleMode(ProjektInfo* projekt, PlayListEntry* anchor, DWORD flags);
// Returns true when a locked object ended the run.
bool MarkRippleObjectsOnTrack(ProjektInfo* projekt, SampleInfo* track, int64_t linkStart, int64_t* linkEnd,
                              int32_t ownGroup, DWORD options);
void MarkRippleCurvePoints(ProjektInfo* projekt, SampleInfo* track, int64_t linkStart, int64_t linkEnd);
void MarkRippleMarkers(ProjektInfo* projekt, int64_t linkStart, int64_t linkEnd, PlayListEntry* anchor,
                       int32_t part, DWORD flags);
void ShiftLinkedMarkers(ProjektInfo* projekt, int64_t delta, bool clampToStart, int64_t threshold);
void CaptureCurvesOfAllTracks(ProjektInfo* projekt);
void MergeMovedObjects(ProjektInfo* projekt, bool markChanged);
void MergeMovedObjectsOfTrack(ProjektInfo* projekt, SampleInfo* track);
// Unlinks an object from its track's list into the track's moved list (under the list lock).
void MoveObjectToMovedList(SampleInfo* track, PlayListEntry* object);
void MarkRightSideObject(SampleInfo* track, PlayListEntry* object);

// 16 when the mode holds 2, 4, 128 or 256 or equals 32, else 0.
DWORD GetRippleSnapFlags(ProjektInfo* projekt);
bool IsMoveModeRipple(ProjektInfo* projekt);

// Lock predicates shared by the move family and the ripple.
bool IsObjectMoveLocked(const PlayListEntry* object);
bool IsRippleBlockedByLock(const PlayListEntry* object, const SampleInfo* track);
// The track cannot hold objects of a group (folder and bus tracks).
bool IsTrackExemptFromGroups(const SampleInfo* track);
// The per-track block that holds the link range and the change marks (made on demand).
struct TrackCurves* RippleTrackBlock(SampleInfo* track);
