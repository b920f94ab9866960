// The geometric model of an object (PlayListEntry) of a multitrack project: where it lies on the
// timeline, which window of its source it plays, its fades and their anchors, its stretch and
// loop, and the primitive edits every higher operation is made of. Each primitive keeps five
// invariants:
//   1. end - start == source end - source start;
//   2. each stretched value is round(plain x stretch factor) (or rounds back to the plain one);
//   3. the fade anchors follow the fade lengths and their ratios;
//   4. the fades do not overlap (start + fade-in <= end - fade-out);
//   5. starts stay at or above 0, moves keep ends at or below MAX_PROJEKT_LENGTH.
// Primitives assume the caller limited the delta with the limit functions (arranger/ObjectLimits.h);
// none takes a lock or redraws. Positions scale through double precision, so a position of
// MAX_PROJEKT_LENGTH survives every scaling.
//
// Threads: main thread.
#pragma once

#include "model/tempo/TempoObjects.h" // ShiftObject: a move that tempo-following objects follow
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

// Point codes of GetObjectPoint (low nine bits), with the sounding-set bits.
constexpr int32_t kPointStart = 1;
constexpr int32_t kPointEnd = 2;
constexpr int32_t kPointFadeInLength = 4;
constexpr int32_t kPointFadeOutLength = 8;
constexpr int32_t kPointFadeInAnchor = 16;
constexpr int32_t kPointFadeOutAnchor = 32;
constexpr int32_t kPointFadeInEnd = 64;
constexpr int32_t kPointFadeOutStart = 128;
constexpr int32_t kPointSoundingSet = 0x8000;
constexpr int32_t kPointSoundingEnd = 0x4000;
// Coordinate kinds.
constexpr int32_t kCoordProject = 0;
constexpr int32_t kCoordProjectAlt = 0x10000;
constexpr int32_t kCoordRealSource = 0x20000;
constexpr int32_t kCoordSource = 0x40000;
constexpr int32_t kCoordRealSourceLoopEnd = 0x80000;

// RecalcObjectProperty properties and modes.
constexpr DWORD kPropStart = 0x1;
constexpr DWORD kPropEnd = 0x2;
constexpr DWORD kPropFadeInAnchor = 0x10;
constexpr DWORD kPropFadeOutAnchor = 0x20;
constexpr DWORD kPropStretchFactor = 0x100;
constexpr DWORD kPropSoundingEnd = 0x8000;
constexpr DWORD kModeSavedEnd = 0x10000;
constexpr DWORD kModePlainChanged = 0x20000;
constexpr DWORD kModeStretchedChanged = 0x40000;
constexpr DWORD kModeStretchMap = 0x100000;

// Anchor modes of the fade changes.
constexpr DWORD kAnchorAtEdge = 0x20000;   // ratio 0
constexpr DWORD kAnchorAtInner = 0x40000;  // ratio 1
constexpr DWORD kAnchorHeld = 0x80000;     // the anchor stays, the fade grows around it

// Object flag bits of the geometry.
constexpr DWORD kObjectLoops = 0x40;         // ple_Flags
constexpr DWORD kObjectBackwards = 0x40000;  // ple_Flags2
constexpr DWORD kObjectWideStretch = 0x20 | 0x1000; // ple_Flags3
constexpr DWORD kHandleEndFixed = 0x40;       // ple_Handles
constexpr DWORD kHandleTempoRescaled = 0x2000;
// Source sample flags (si_Flags of ple_SI).
constexpr DWORD kSourceSequence = 0x8;
constexpr DWORD kSourceOwnStretch = 0x8000;

// round(x) as the model rounds positions: add 0.5, take the floor.
int64_t RoundPosition(double value);
bool IsSequenceSource(const PlayListEntry* object);

int64_t GetObjectPoint(const PlayListEntry* object, int32_t point, int32_t kind);
int64_t SourceToProjectPosition(const PlayListEntry* object, int64_t sourceSample);
int64_t GetObjectSourceLimit(const PlayListEntry* object);
// stretchInfo: in/out stretched target of the stretch-map mode (may be null).
int64_t RecalcObjectProperty(PlayListEntry* object, DWORD properties, DWORD mode, double* stretchInfo,
                             ProjektInfo* projekt);
void SyncStretchedSourceStart(PlayListEntry* object);
void SyncStretchedSourceEnd(PlayListEntry* object);
void SyncStretchedLoopRange(PlayListEntry* object);
int64_t UpdateFadeInAnchor(PlayListEntry* object);
int64_t UpdateFadeOutAnchor(PlayListEntry* object);

// Trim of the head: the start edge moves with the source start; the end stays.
int64_t SlipObjectSource(PlayListEntry* object, int64_t delta);

// The tempo-rescale record of ChangeObjectEnd: positions p' = pivot + (p - pivot) x n / m.
struct TempoRatio
{
    float numerator = 1.0f;
    float denominator = 1.0f;
    int64_t pivot = 0;
};
constexpr DWORD kEndRescale = 0x1;
constexpr DWORD kEndRescaleKeepOwnStretch = 0x2;
constexpr DWORD kEndRescaleMoveStart = 0x4;
void ChangeObjectEnd(PlayListEntry* object, int64_t delta, DWORD options, const TempoRatio* ratio,
                     ProjektInfo* projekt);
// ChangeObjectEnd without options to a new end (null object: nothing).
void SetObjectEnd(PlayListEntry* object, int64_t end, ProjektInfo* projekt);
void SlipObjectContent(PlayListEntry* object, int64_t delta);
void PullObjectContent(PlayListEntry* object, int64_t delta);
void PushObjectStart(PlayListEntry* object, int64_t delta);
void ChangeObjectFadeIn(PlayListEntry* object, int64_t delta, DWORD anchorMode, bool keepAnchor);
void ChangeObjectFadeOut(PlayListEntry* object, int64_t delta, DWORD anchorMode, bool keepAnchor);
int32_t ComputeFadeInChange(const PlayListEntry* object, int64_t delta, DWORD anchorMode, int64_t* edgeShift);
int32_t ComputeFadeOutChange(const PlayListEntry* object, int64_t delta, DWORD anchorMode, int64_t* edgeShift);
// ratio < 0: the ratio is chosen so that the anchor stays where it was in the material.
void MoveObjectStartKeepAnchor(PlayListEntry* object, int64_t delta, double ratio);
void MoveObjectEndKeepAnchor(PlayListEntry* object, int64_t delta, double ratio);
void ShiftOriginalTimePosition(PlayListEntry* object, int64_t delta);
// Adds seconds to the time of every event of a sequence source project (a head trimmed before
// the source's beginning); waits for the sequence events (ObjectGeometryPending.cpp).
void ShiftSequenceEvents(ProjektInfo* source, double seconds);
