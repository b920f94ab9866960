// What loudness measurement reads of a project: its rate, its channel count and the names of
// its speakers. Main thread, or the thread that owns the project while it is measured.
#pragma once

#include "metering/LoudnessTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// The project's sample rate; 48000 without a project.
int32_t LoudnessProjectRate(const ProjektInfo* project);
// The channel count of the project's first track; 2 without one.
int32_t LoudnessProjectChannels(ProjektInfo* project);
// Names the channel records after the speakers of the project's layout (abbreviated); channels
// beyond the layout, or of a project without one, get an empty name. Nothing without a project.
void SetChannelNamesFromLayout(LoudnessResults* results, ProjektInfo* project);

// The abbreviated speaker name of a channel of the project's surround layout; false when the
// project has no layout or the channel lies beyond it.
bool LoudnessSpeakerName(ProjektInfo* project, int32_t channel, std::string* name);
} // namespace halmora
