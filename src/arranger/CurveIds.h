// Curve identifiers and the switches of a track's curves. An id is a signed 32-bit value: a
// plug-in parameter id (bit 28: effect number in bits 16-23, parameter in bits 0-15), an indexed
// id (bit 29: second index in bits 8-15, first in bits 0-7), or one of the built-in ids; negative
// ids and 0 carry no family bits. A track's curves are the records of its curve list
// (model/records/CurveRecords.h).
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct AutomationCurve;
struct SampleInfo;

int32_t GetCurveEffectNumber(int32_t id);
int32_t GetCurveIdParameterNumber(int32_t id);
int32_t GetCurveParameterNumber(const AutomationCurve* curve);
// Effect numbers 128..159 are the plug-in slots 1..32; others a built-in effect, as -number.
int32_t GetCurvePluginSlot(const AutomationCurve* curve);
int32_t MakePluginCurveId(int32_t effectNumber, int32_t parameter);
void SetPluginCurveId(AutomationCurve* curve, int32_t slot, int32_t parameter);
int32_t GetCurveSubIndex(const AutomationCurve* curve);
int32_t GetCurveIndexedSecond(const AutomationCurve* curve);
void SetIndexedCurveId(AutomationCurve* curve, int32_t first, int32_t second);
bool IsVolumeCurveId(int32_t id);
bool IsVolumeCurve(const AutomationCurve* curve);
// At most one point, or every point at the first one's value.
bool IsCurveFlat(const AutomationCurve* curve);
// The curve's value at a position (its first point's value before it, its last one's after it).
double CurveValueAt(const AutomationCurve* curve, int64_t position);

// The track's curve of the id, or null; created shown and active when asked.
AutomationCurve* FindTrackCurve(SampleInfo* track, int32_t id, bool create);
// False while the track's automation is off; a pan curve of a channel with left and right pan
// positions or volumes follows the curves of the two sides.
bool IsTrackCurveActive(SampleInfo* track, int32_t id);
// kind 5: the track holds the curve at all; kind 4: only the track's current curve counts.
bool IsTrackCurveShown(SampleInfo* track, int32_t id, int32_t kind);
// level > 0 creates the curve; level != 0 switches it on (level > 3 also makes it current);
// level 0 switches it off.
void SetTrackCurveActive(SampleInfo* track, int32_t id, int32_t level);
void DisableTrackCurve(SampleInfo* track, int32_t id);

// The object curve kinds of the curve menus: 14 rows.
int32_t GetObjectCurveKindCount();
int32_t GetObjectCurveKindId(int32_t index); // -1 outside the table
