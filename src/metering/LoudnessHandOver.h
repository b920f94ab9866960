// Loudness measured outside playback (a bounce, the file browser's calculation) shown in the
// open loudness meter as if the meter had measured it: one pending copy of the calculated values
// for the whole program, turned into the view's values and history rings when the loudness view
// next paints. With low-latency input monitoring on and nothing playing, the values stay on
// screen until playback starts; otherwise they are shown once and the live meter takes over.
// Main thread only.
#pragma once

#include "metering/LoudnessProtocol.h"
#include "metering/LoudnessTypes.h"

#include <cstdint>

namespace halmora
{
// The stream's values of a protocol to the meter; false when either index is out of range.
bool HandOverProtocolToMeter(const LoudnessProtocolList& list, int32_t project, int32_t stream);
// A new pending copy (replacing an earlier one), then the playback meters' refresh step; returns
// whether that step found views or parked analysers at work.
bool StoreCalculatedLoudness(const LoudnessResults& results, const LoudnessAnalyzerParas& parameters);
// Asked by the loudness view before it paints: whether calculated values wait to be shown.
bool ConsumeCalculatedLoudness();
// Writes the pending values into the view's results and history rings (sized by the view's
// historyMode, filled from the block list); false without pending values or a view record.
bool ApplyCalculatedLoudnessToDisplay(LoudnessResults* view, const LoudnessAnalyzerParas* parameters);
// The loudness view's step while painting: Consume, then Apply; true when the view is to be
// drawn again with the calculated values.
bool ShowCalculatedLoudness(LoudnessResults* view, const LoudnessAnalyzerParas* parameters);

// Whether calculated values wait (for tests and the view's state).
bool HasPendingCalculatedLoudness();
// Forgets the pending copy, the kept history buffers and the latch (program end, tests).
void ResetCalculatedLoudness();
} // namespace halmora
