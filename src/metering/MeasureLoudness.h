// Loudness of a range of a project, measured outside real-time playback. A wave project is read
// straight from its first track; a virtual project is rendered through the playback engine's
// bounce units (the one renderer) and its stereo mix measured. Every call owns its engine and
// analyser, so it never disturbs the live meters. Main thread (or the thread that owns the
// project while it is measured); cancelled through the sample store's continue flag.
#pragma once

#include "metering/LoudnessTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora
{
// Where a long measurement reports how far it got (frames done of the range).
class LoudnessProgress
{
public:
    virtual ~LoudnessProgress() = default;
    virtual void SetPosition(int64_t done, int64_t total) = 0;
};

// MeasureLoudness flag bits.
constexpr uint32_t kLoudnessBounceObject = 0x02;      // render the object with its effects first
constexpr uint32_t kLoudnessBounceSwitch = 0x04;      // the object bounce's mode switch
constexpr uint32_t kLoudnessBounceProgress = 0x10;    // the object bounce reports to the progress
constexpr uint32_t kLoudnessKeepObjectGain = 0x20;    // do not divide the object's gain out again
constexpr uint32_t kLoudnessSplitLastPair = 0x40;     // split sets of 7 or 8 files: the last pair only

// Measures [start, end) of the project (start −1: 0; end −1: its length) into `results`, which is
// the starting state (maxima included). With an object, its source project is measured (a mono
// source as two equal channels), or with kLoudnessBounceObject the object rendered with its
// effects. True when the measurement ran to its end; false when it was impossible (results left
// alone) or cancelled (results hold what was measured before the cancel).
bool MeasureLoudness(ProjektInfo* project, LoudnessResults* results, LoudnessAnalyzerParas params, int64_t start,
                     int64_t end, uint32_t flags, LoudnessProgress* progress, PlayListEntry* object);

// A wave project opened from one file per channel: each channel from its own file of the set,
// in one-second blocks, with the weights of the layout (the last pair only with
// kLoudnessSplitLastPair). Each sample is multiplied by `gain`. False when the set has no or more
// than 99 channels, a channel's file is missing or cannot be read, or the measurement was cancelled.
bool MeasureSplitChannelLoudness(ProjektInfo* project, LoudnessResults* results, LoudnessAnalyzerParas params,
                                 int64_t start, int64_t end, double gain, uint32_t flags);

// The loudness fields of the project's bext chunk measured (value, range, true peak, momentary
// and short-term maximum in hundredths): 0 measured, 1 cancelled, −1 impossible. The format
// layer calls it when it writes a broadcast-wave header.
int32_t MeasureProjectBextLoudness(ProjektInfo* project, int16_t fields[5]);

// The object bounce into a temporary project (not built yet: null, and the object's source is
// measured directly).
ProjektInfo* RenderObjectToTempProject(PlayListEntry* object, bool modeSwitch, LoudnessProgress* progress);
void CloseTempProject(ProjektInfo* project);
} // namespace halmora
