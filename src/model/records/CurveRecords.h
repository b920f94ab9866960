// Automation curve records and their points: curve lists, creation, lookup, copies and
// comparison, the 16-bit value encoding with its fader law, point insertion and removal, and the
// one evaluation of a curve at a position (the render's block stages use the same segments).
//
// Threads: records and points are taken from and returned to their pools, and linked into and
// out of lists, under list-access lock 0. A render thread reads only curves no other thread
// changes (its snapshot) and passes lockHeld so that it never waits for the lock.
#pragma once

#include "model/records/AutomationCurve.h"

#include <cstdint>

struct PlayListEntry;

namespace halmora::model
{
// The size the curve pool hands out (common pool 44).
constexpr int32_t kAutomationCurveRecordSize = static_cast<int32_t>(sizeof(AutomationCurve));
} // namespace halmora::model

// ---- values ---------------------------------------------------------------------------------
// The fader law: a position (1.0 at 0 dB) to decibels and back.
double FaderLawPosToDb(double position);
double FaderLawDbToPos(double decibels);
// A fader position and a gain value, both in the signed 16-bit curve scale.
float FaderPosToGainValue(float value);
float GainValueToFaderPos(float value);
// Id 0 or effect number 73 (AUX sends): not clamped above 32767.
bool IsGainCurve(int32_t id);
bool IsPitchCurve(const AutomationCurve* curve);
int32_t CurveIdEffectNumber(int32_t id); // bits 16-23 of an effect-parameter id, else 0

// ---- curve lists ----------------------------------------------------------------------------
// The first curve of the list with the id; mode 0 only finds, 1 creates it (not shown),
// 2 creates it shown and active. Null for a null list or a negative id.
AutomationCurve* FindCurveInList(ListHeader* list, int32_t* count, int32_t id, int32_t mode);
// A new curve with the id appended to the list, or the list's curve of that id emptied and its
// flags cleared. Null when the pool is exhausted.
AutomationCurve* CreateListCurve(ListHeader* list, int32_t* count, int32_t id, bool shown);
// The object's curve of the id, created (range from the kind table) or emptied.
AutomationCurve* CreateObjectCurve(PlayListEntry* object, int32_t id);
AutomationCurve* FindObjectCurve(PlayListEntry* object, int32_t id);
// A curve after `after` (null: the first) in the list, or null.
AutomationCurve* NextCurveInList(const ListHeader* list, const AutomationCurve* after);
void InitCurveList(CurveList* list);
CurveList* NewCurveList();
void DeleteCurveList(CurveList* list); // clears and frees a list of NewCurveList
bool DeleteCurveById(ListHeader* list, int32_t* count, int32_t id);
void ClearCurveList(ListHeader* list, int32_t* count);
void FreeCurve(AutomationCurve* curve);
// Empties the object's list; shared curves lose a holder instead of being freed.
void FreeObjectCurves(PlayListEntry* object);
void DeleteObjectCurve(PlayListEntry* object, int32_t id);
// The object kind table: default value and range of an object curve id.
int32_t GetObjectCurveKindDefault(int32_t id);
bool GetObjectCurveRange(int32_t id, float* minimum, float* maximum);

// ---- object time ----------------------------------------------------------------------------
// An object's curves are stored in its curve time: the object's start lies at its window start
// (the source offset) and its end at the window end (the source end); a time factor other than
// 1 (the object's time effect) stretches stored positions against the object's own time. The
// divisions run in double precision, so positions beyond 2^24 samples stay where they are.
int64_t ObjectCurveWindowStart(const PlayListEntry& object);
int64_t ObjectCurveWindowEnd(const PlayListEntry& object);
// Project position of an object time t (0 for a negative t), and back (0 for a negative p).
int64_t ObjectToProjectPos(const PlayListEntry& object, int64_t t);
int64_t ProjectToObjectPos(const PlayListEntry& object, int64_t p);
// A stored point position in object time (divided by the factor, truncated), and an object time
// as a stored position (times the factor, truncated). A factor within 0.000001 of 1, or one that
// is not positive, leaves the position unchanged.
int64_t ObjectPointTime(int64_t position, float factor);
int64_t ScaleObjectTime(int64_t t, float factor);

// Fade kinds and their partners: 2 <-> 17 and 3 <-> 18 (2 and 3 answer 1, 17 and 18 -1), 10..13
// <-> 6..9 (10..13 answer 1, 6..9 -1); every other id answers 0 with partner -1. Fade curves keep
// their own time base (normed or fade-relative), never object time.
int32_t FadePartnerOf(int32_t id, int32_t* partner);

// ---- copies ---------------------------------------------------------------------------------
void CopyCurveHeader(AutomationCurve* destination, const AutomationCurve* source);
// Appends copies of the source's points shifted by offset; 0 when a point allocation fails.
int32_t CopyCurvePoints(AutomationCurve* destination, const AutomationCurve* source, int64_t offset);
void CopyCurvePointsInRange(AutomationCurve* destination, const AutomationCurve* source, int64_t from,
                            int64_t to, int64_t offset);
// Replaces the destination's points by the source's, shifted by offset (nothing for null or the same curve).
void ReplaceCurvePoints(AutomationCurve* destination, const AutomationCurve* source, int64_t offset);
// A linked curve has no points of its own and stands for ac_Shared: that curve, or null when the
// curve is not linked.
AutomationCurve* LinkedCurveOf(AutomationCurve* curve);
// Drops the curve's points and links it to another (which counts its links).
void LinkCurveTo(AutomationCurve* curve, AutomationCurve* to);
// 0 when the two curves have the same points, colour and name; 1 otherwise (also for null).
int32_t CurvesDiffer(const AutomationCurve* a, const AutomationCurve* b);
// Keeps identical undo copies once in the shared list (flags 0x2000: restore); 1 or 0.
int32_t ShareCurveForUndo(ListHeader* sharedList, int32_t* sharedCount, AutomationCurve* destination,
                          const AutomationCurve* source, uint32_t flags);
constexpr uint32_t kShareRestore = 0x2000;

// ---- points ---------------------------------------------------------------------------------
// Inserts in position order: a second point at an occupied position makes a step after the
// first; a third write there overwrites the second (also the only one when replace is set).
RubberListEntry* InsertPointSorted(AutomationCurve* curve, int64_t position, float value, uint32_t flags,
                                   double relative, int64_t passed, bool replace);
// Appends at the tail without ordering (points arriving in order), under the lock.
RubberListEntry* AppendPointToCurve(AutomationCurve* curve, int64_t position, float value, uint32_t flags,
                                    double relative, int64_t passed);
// Appends a point taken from the reuse curve (else the pool) without the lock: only for lists
// no other thread sees.
RubberListEntry* AppendPointReusing(AutomationCurve* curve, int64_t position, float value, uint32_t flags,
                                    double relative, AutomationCurve* reuse);
void RemovePoint(AutomationCurve* curve, RubberListEntry* point);
void SortCurvePoints(AutomationCurve* curve);
bool HasSingleSelectedPoint(const AutomationCurve* curve);
RubberListEntry* FirstPoint(const AutomationCurve* curve);
RubberListEntry* NextPoint(const RubberListEntry* point);
RubberListEntry* LastPoint(const AutomationCurve* curve);

// ---- evaluation -----------------------------------------------------------------------------
// The segment that gives a curve's value at a position, and what the probe receives.
struct CurveSegment
{
    uint32_t flags = 0;
    int64_t leftPosition = 0;
    float leftValue = 0.0f;
    int64_t rightPosition = -1; // -1: no right end (the value is the left end's)
    float rightValue = 0.0f;
};

// The value on a segment at a position inside it (the evaluation's last step).
inline float CurveSegmentValue(const CurveSegment& s, int64_t position)
{
    if (s.rightPosition < 0 || s.leftPosition >= position)
        return s.leftValue;
    const double d = static_cast<double>(s.rightValue) - static_cast<double>(s.leftValue);
    if (d > -0.5 && d < 0.5)
        return s.leftValue;
    return static_cast<float>(static_cast<double>(s.leftValue) +
                              static_cast<double>(position - s.leftPosition) * d /
                                  static_cast<double>(s.rightPosition - s.leftPosition));
}

// Finds the segment at the position: before the first point the curve runs from (0, start
// value), after the last to (end position, end value) (with kCurveHoldEnds the first and last
// point values hold instead); a negative end position is open. At a step the value at the
// step's position is the first point's. A constant curve gives no segment (false).
bool FindCurveSegment(const AutomationCurve* curve, int64_t position, int64_t endPosition, float startValue,
                      float endValue, CurveSegment* segment, bool lockHeld);
// The value at a position; a constant curve gives its value clamped to 16 bits (0 unset).
float EvaluateCurveAt(const AutomationCurve* curve, int64_t position, int64_t endPosition, float startValue,
                      float endValue, CurveSegment* probe, bool lockHeld);
