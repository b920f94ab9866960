// Names of automation curves and of the parameters their effects offer, and curve values as the
// numbers and texts the user reads and types. Every text is cut to the caller's buffer.
//
// Threads: main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
constexpr float kNoCurveValue = -131072.0f;

// The curve's name: with an item buffer split into a category (name) and an item. 1 when the
// curve is offered in menus, 0 when not.
int32_t GetAutomationCurveName(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t id, char* name,
                               size_t nameSize, char* item, size_t itemSize);
// An effect's name (parameter -1) or a parameter's name, and with a curve value (not
// kNoCurveValue) its value text. 2 named and automatable, 1 named only, -1 unknown parameter,
// 0 no such effect.
int32_t GetEffectParameterName(ProjektInfo* projekt, SampleInfo* track, int32_t effect, int32_t parameter, char* text,
                               size_t textSize, PlayListEntry* object, float value, char* valueText,
                               size_t valueTextSize);
int32_t GetEffectParameterCount(ProjektInfo* projekt, SampleInfo* track, int32_t effect, PlayListEntry* object);
// A curve value of an effect curve in the parameter's unit (dB, Hz, Q); kNoCurveValue for other
// effects.
float EffectCurveValueToUnit(ProjektInfo* projekt, int32_t effect, int32_t parameter, float value);
// The number shown for a curve value, its text written into text (at most size bytes).
double FormatCurveValue(ProjektInfo* projekt, SampleInfo* track, float value, int32_t id, char* text, size_t size,
                        PlayListEntry* object);
// A typed number back to the curve value.
double DisplayValueToCurveValue(SampleInfo* track, double number, int32_t id, PlayListEntry* object);
// The order of curves in menus: the sort key, then the id (two effects' curves with one
// parameter number have one key; the id keeps stepping through them from skipping one).
double AutomationCurveSortKey(int32_t id);
bool AutomationCurveOrderLess(int32_t a, int32_t b);

constexpr double kEqMinFrequency = 1.0;
constexpr double kEqMaxFrequency = 48000.0;
constexpr double kEqNyquistFactor = 0.4995;

// Pending neighbour: a plug-in's or the instrument's name and parameter names (the plug-in
// host). Returns as GetEffectParameterName.
int32_t PluginParameterName(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t effect,
                            int32_t parameter, char* text, size_t textSize);
} // namespace halmora::routing
