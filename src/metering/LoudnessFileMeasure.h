// Loudness of whole audio files: the file measurement (the file opened as a project without a
// window, measured with an offline meter, closed again; a file the wave loader does not take,
// such as a 5.1 wave file, read through the format layer's reader with the weights of its
// layout) and the batch processor's step, which
// measures a file only when its protocol or its broadcast-wave loudness values are missing and
// then writes what is missing. Main thread (or the batch processor's thread, one file at a time).
#pragma once

#include <string>

namespace halmora
{
class OfflineLoudnessMeter;

// ".wav", ".bwf" or ".rf64", in any letter case.
bool IsWaveFamilyFile(const std::string& path);
// Measures the whole file into the meter (its channels, layout type 0, the block list kept);
// false when no reader takes the file or the measurement did not run to its end (cancelled).
bool MeasureFileLoudness(const std::string& path, OfflineLoudnessMeter* meter);

// The batch step: true when nothing had to be done (no protocol or loudness update asked for, or
// both already there); false after a measurement, and when the file could not be measured
// (nothing is written then). A protocol goes beside the file when the loudness settings ask for
// one; the bext loudness fields of a wave-family file are written when the broadcast-wave
// option "Automatic update of loudness data in file" is on (in place into an existing bext chunk
// for a file the wave loader does not open).
bool BatchMeasureFileLoudness(const std::string& path);
// The broadcast-wave option (section "Factors", "Flags11" bit 2).
bool AutomaticBextLoudnessUpdate();
} // namespace halmora
