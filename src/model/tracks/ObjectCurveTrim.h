// Moving and trimming curve points when an object's start or length changes: points on the
// curve's line, shifts of every point, trims to a range and the run marks of pitch curves. They
// touch the curve records only; the rest of an object's curves is tracks/ObjectCurves.h.
//
// Threads: main thread.
#pragma once

#include "model/records/CurveRecords.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct PlayListEntry;

namespace halmora::tracks
{
// The object's change word (ple_PlayState): its curves changed since its processing last read
// them.
constexpr DWORD kObjectCurvesChanged = 0x2;
// The object's time curve keeps its second value (no shift).
constexpr int32_t kObjectTimeCurveId = 20;
// Point flags of pitch curves: drawn dashed after the point, first and last point of a run.
constexpr uint32_t kPointDashedAfter = 0x20;
constexpr uint32_t kPointPitchRunStart = 0x2000000;
constexpr uint32_t kPointPitchRunEnd = 0x4000000;

// A point on the curve's line at the position (null when one sits there already).
RubberListEntry* InsertInterpolatedPoint(AutomationCurve* curve, int64_t position, int64_t endPosition,
                                         float startValue, float endValue, double relative);
// Moves every point (and the second time value, except on time curves and bit-30 ids) by shift.
bool ShiftObjectCurvePositions(AutomationCurve* curve, int64_t shift);
// Points on the line at from and to, then every point outside [from, to] removed; true when
// points were added or removed. A changed pitch curve gets its run marks.
bool TrimCurveToRange(AutomationCurve* curve, int64_t from, int64_t to);
void MarkPitchSegments(AutomationCurve* curve);
// Every curve but the fades shifted and trimmed to [from, to] when the object is resized.
bool ShiftObjectCurvesForResize(PlayListEntry* object, int64_t shift, int64_t from, int64_t to);
} // namespace halmora::tracks
