// The curves an object carries: finding and activating them, their values in the object's curve
// time, point insertion and removal, inverting, copying between objects, and trimming when an
// object is resized. Positions on object curves are stored in curve time (model/records/
// CurveRecords.h: ObjectPointTime, ScaleObjectTime); every conversion runs in double precision.
//
// Threads: main thread; the list changes take the list-access lock inside the record calls.
#pragma once

#include "model/records/CurveRecords.h"
#include "model/tracks/ObjectCurveTrim.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;

namespace halmora::tracks
{
// Object pan modes that give pan its own left and right curves.
constexpr LONG kObjectPanLeftRight = 0x10;
constexpr LONG kObjectVolumeLeftRight = 0x20;
constexpr int32_t kCurveIdPanLeft = 0x104B0001;
constexpr int32_t kCurveIdPanLeftVolume = 0x104B0003;
// Object-only curve kinds (the time curve is model/tracks/ObjectCurveTrim.h).
constexpr int32_t kObjectTempoCurveId = 23;

// Flags of CopyObjectCurves.
enum : DWORD
{
    CopyCurvesActiveOnly = 0x100,
    CopyCurvesSendsOnly = 0x200,
    CopyCurvesKeepExisting = 0x400,
    CopyCurvesShiftBySource = 0x800,
    CopyCurvesDivideByFactor = 0x1000,
};

// The object's time factor (its time effect; 1.0 without one).
float ObjectTimeFactor(PlayListEntry* object);
bool IsObjectOnlyKind(int32_t id);
// 0 for the time and object tempo curves (20, 23), -1 for every other id; partner -1.
int32_t IsTimeOrTempoKind(int32_t id, int32_t* partner);

// Mode 0 only finds; a non-zero mode creates the curve when missing; mode >= 2 also marks it
// shown and active. The object's change word records every change.
AutomationCurve* FindObjectCurve(PlayListEntry* object, int32_t id, int32_t mode);
// Level 0 clears the active flag; >= 1 finds or creates and activates; >= 2 also shows; >= 4 also
// makes it the object's current curve.
void SetObjectCurveActive(PlayListEntry* object, int32_t id, int32_t level);
void DisableObjectCurve(PlayListEntry* object, int32_t id);
// Pan (id 1) follows the object's left/right pan curves when its pan mode asks for them.
bool ObjectHasActiveCurve(PlayListEntry* object, int32_t id);
RubberListEntry* FirstSelectedObjectPoint(PlayListEntry* object, int32_t id);

// The value a curve starts and ends with (the kind's default without points).
float ObjectCurveStartValue(PlayListEntry* object, int32_t id, int64_t position);
float ObjectCurveEndValue(PlayListEntry* object, int32_t id, int64_t position);
// The value at a project position: 0 outside the object or without the curve; *hit is set when
// the position fell on the curve's walk.
float ObjectCurveValueAt(PlayListEntry* object, int64_t projectPosition, int32_t id, bool* hit);

// Finds or creates the curve and inserts a point (position scaled into stored time when asked;
// the float value is stored when it is below 1000000, else the integer value).
RubberListEntry* InsertObjectCurvePoint(PlayListEntry* object, int32_t id, int64_t position, int32_t intValue,
                                        uint32_t pointFlags, double secondValue, int64_t passed, bool scale,
                                        float floatValue, bool replace);
// Removes the points whose object time lies in [min, max) (a < b) or (min, max] (a >= b).
AutomationCurve* ClearObjectCurveRange(PlayListEntry* object, int32_t id, int64_t a, int64_t b);
void DeselectObjectPoints(PlayListEntry* object);
bool DeleteSelectedObjectPoints(PlayListEntry* object);
// Negates every point value of the curve.
void InvertObjectCurve(PlayListEntry* object, int32_t id);

// Copies the source object's curves onto the destination; true when every copy succeeded.
bool CopyObjectCurves(PlayListEntry* destination, PlayListEntry* source, DWORD flags, double factor);
} // namespace halmora::tracks

namespace halmora::tracks
{
// Moves the shown volume and pan curves of the selected objects (all objects when none is
// selected) onto their tracks' curves; true when something was converted. Existing track points
// inside an object are overwritten or, for volume, overlaid in decibels, as the user answers.
bool ConvertObjectToTrackAutomation(ProjektInfo* projekt);
// Moves the current volume or pan curve of every track into the objects on it (selected ones,
// or all); the track keeps its neutral value inside the objects.
bool ConvertTrackToObjectAutomation(ProjektInfo* projekt);
// Two curve values added in decibels (each operand read through the fader law when its curve
// has it); the result in the destination curve's scale, or the destination value when the sum
// lies below -100 dB.
float CombineCurveValuesInDb(float destination, bool destinationFader, float other, bool otherFader);
} // namespace halmora::tracks
