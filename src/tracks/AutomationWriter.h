// Automation writing: control values that arrive while a project plays become curve points.
// The control path (the follow pass of routing/MixerAccess, controllers) posts values
// into a bounded lock-free queue and never touches a curve's points; the main thread drains the
// queue and writes the points (the list-access lock, a lane shown, the change counter).
//
// Threads: PostAutomationValue on the one control thread; the rest on the main thread.
#pragma once

#include "model/records/CurveRecords.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
constexpr int32_t kSettingAutomationEventInterval = 298;
// The control hold time: the curve is cleared this far ahead of the play position.
constexpr int32_t kControlHoldMilliseconds = 200;

// What the writer reads of the playing unit: its block length, its loop range (-1: none) and the
// play factor.
struct AutomationWriterUnit
{
    int32_t blockLength = 0;
    int64_t loopStart = -1;
    int64_t loopEnd = -1;
    double playFactor = 1.0;
};

// Writes the value of the track's curve (found or created shown and active) at current, the
// control having been written last at previous. The written point, or null when the step is
// not one the writer takes.
RubberListEntry* WriteAutomationValue(const AutomationWriterUnit& unit, ProjektInfo* projekt, SampleInfo* track,
                                      int32_t value, int64_t previous, int64_t current, int32_t id);

// Control thread: queues a value for a curve (no allocation, no lock). False when the queue is
// full (the value is dropped and counted).
bool PostAutomationValue(const AutomationCurve* curve, int64_t previous, int64_t current, int32_t value);
// Main thread: writes the queued values into the project's track curves; values of curves that
// are no longer in the project are dropped. Returns the points written.
int32_t DrainAutomationValues(ProjektInfo* projekt, const AutomationWriterUnit& unit);
// Values dropped because the queue was full, since the start.
int64_t DroppedAutomationValues();
} // namespace halmora::tracks
