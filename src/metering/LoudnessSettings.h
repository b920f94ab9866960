// The loudness settings the loudness tools read: the analyser parameters of the current loudness
// meter settings and the name of the current loudness preset. Main thread.
#pragma once

#include "metering/LoudnessTypes.h"

#include <string>

namespace halmora
{
LoudnessAnalyzerParas GetCurrentLoudnessAnalyserParams();
std::string GetLoudnessPresetName();
} // namespace halmora
