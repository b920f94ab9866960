// The curves of a track: default, start and end values, the value at a position, point
// insertion and removal with the track's relative values, range operations, the start and end
// points automation needs, and the playback snapshot. The records, lists and the evaluation are
// model/records/CurveRecords.h; finding a track's curve and whether it is active are
// arranger/CurveIds.h (FindTrackCurve, IsTrackCurveActive).
//
// Threads: main thread, unless a function says otherwise.
#pragma once

#include "model/records/CurveRecords.h"
#include "model/tracks/ObjectCurveTrim.h"
#include "model/records/SampleInfo.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// Settings rows the curve code reads.
constexpr int32_t kSettingAutomationEndPoint = 275;
constexpr int32_t kSettingCreateStartEndPoints = 332;

// Flags of SetCurveValueOverRange.
enum : uint32_t
{
    RangeInactiveToo = 0x1,  // do not require the curve to be active
    RangeKeepShape = 0x2,    // keep the curve's line at the range's ends
    RangeCloseGap = 0x4,     // move the points after the range left by its length
    RangeInclusive = 0x8,    // remove the points at both ends too
    RangeKeepStartValue = 0x10, // a point with the old value at the range's start
    RangeSkipSends = 0x20,   // SetAllCurvesOverRange: leave AUX-send curves alone
};

// The value a track curve takes where it has nothing else.
int32_t GetCurveDefaultValue(ProjektInfo* projekt, SampleInfo* track, int32_t id);
float CurveStartValue(ProjektInfo* projekt, SampleInfo* track, int32_t id);
float CurveEndValue(ProjektInfo* projekt, SampleInfo* track, int32_t id);
// The curve's value at a position as a whole number: a gain curve is only bounded below, any
// other curve clamped to the 16-bit range. 0 without a curve (the probe's left position -1).
int32_t GetCurveValueAt(ProjektInfo* projekt, SampleInfo* track, int64_t position, int32_t id,
                        CurveSegment* probe, bool lockHeld);

// The point's value relative to the track's setting (volume: to its fader; others: plus its pan).
double TrackRelativeValue(SampleInfo* track, const AutomationCurve* curve, int32_t id, float value);
// Inserts a point into the track's curve (found by id when not given; created when mode is not
// 0, else it must be active on the track).
RubberListEntry* InsertCurvePoint(SampleInfo* track, int64_t position, float value, uint32_t flags, int32_t id,
                                  int32_t mode, AutomationCurve* curve, bool replace);
// The same on a track and its partner; the position at least 0.
void InsertCurvePointOnPair(SampleInfo* track, SampleInfo* partner, int64_t position, float value, uint32_t flags,
                            int32_t id);
// As InsertCurvePoint, appended at the tail (points arriving in order).
RubberListEntry* AppendCurvePoint(SampleInfo* track, int64_t position, float value, uint32_t flags, int32_t id,
                                  int32_t mode, AutomationCurve* curve);
// Removes the point (and, with the partner, the partner curve's matching point).
void RemovePointLinked(SampleInfo* track, RubberListEntry* point, int32_t id, bool withPartner,
                       AutomationCurve* curve);
// Removes the point's predecessor when it lies on a flat line with its neighbours.
void RemoveRedundantPoint(SampleInfo* track, RubberListEntry* point, int32_t id, AutomationCurve* curve);

void SetCurveValueOverRange(ProjektInfo* projekt, SampleInfo* track, int64_t a, int64_t b, int32_t id,
                            uint32_t flags, AutomationCurve* curve);
void SetAllCurvesOverRange(ProjektInfo* projekt, SampleInfo* track, int64_t a, int64_t b, uint32_t flags);
RubberListEntry* EnsureCurveEndPoints(ProjektInfo* projekt, SampleInfo* track, int32_t id);
RubberListEntry* EnsureCurveStartPoint(ProjektInfo* projekt, SampleInfo* track, int32_t id, float value);

// Copies the track's curves into the snapshot list for the playback engine: every curve with
// the hold-ends flag and its source in ac_Shared; an empty volume, pan or surround curve
// becomes a constant one at its default. Points from position to position + length are copied
// (with the last one before; a negative length: to the end), recycling the reuse list's points.
void SnapshotTrackCurves(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t length,
                         CurveList* snapshot, CurveList* reuse, bool controllersOnly);

// The partner of a linked track pair: the predecessor of the second track, the successor of the
// first; null otherwise. The pair marks are the left and right channel bits of the sample flags
// word (si_Flags), which the creation of a paired track layout sets by index; 0x800 of the track
// flags word is input monitoring.
constexpr uint32_t kTrackLinkedToPrevious = SI_ODD_TRACK;
constexpr uint32_t kTrackLinkedToNext = SI_EVEN_TRACK;
SampleInfo* GetLinkedTrack(SampleInfo* track);

// The first track whose current curve is the tempo curve or that has one; null when none.
SampleInfo* FindTempoCurveTrack(ProjektInfo* projekt);

// Pending neighbours: an effect parameter's current value and the track's surround position
// (19 Y, 22 X, 24 Z) in the curve scale.
int32_t CurrentEffectParameterValue(ProjektInfo* projekt, SampleInfo* track, int32_t id);
int32_t SurroundPositionValue(SampleInfo* track, int32_t id);
} // namespace halmora::tracks

namespace halmora::tracks
{
// Copies the source track's points in from..to (both included) to position - from + offset of
// the destination's curves of the same ids (made when missing), then their headers; the
// destination takes the source's fader volume. With any bit of 0x3000 in flags the points are
// appended in order.
void CopyTrackCurvesInRange(SampleInfo* source, SampleInfo* destination, int64_t from, int64_t to, uint32_t flags,
                            int64_t offset);
// Pastes the source track's curves at position into the destination (into its current curve
// when asked: then only the first curve with points, clamped unless a gain curve). True when
// tempo points were pasted.
bool PasteCurvesIntoTrack(ProjektInfo* projekt, SampleInfo* destination, SampleInfo* source, int64_t position,
                          bool intoCurrentCurve);
} // namespace halmora::tracks
