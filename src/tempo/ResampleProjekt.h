// Project resampling: a new wave project at another rate, built track by track through the
// block converter. Main thread; long runs show the status-bar progress and stop when the
// continue flag (model/store/SampleCancel.h) is cleared.
#pragma once

#include "model/seams/TempoServices.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// The new wave project of `projekt` at targetRate (clamped to 1000..384000) with quality 1..5
// (clamped; 3 to 5 are the polyphase converter: 1 and 2 wait for the standard converter and
// are converted at quality 3), or null: no track, equal rates, cancelled, or the project could
// not be created (then with the new-project failure message). The project's marked range is
// rangeStart..rangeEnd for the run and restored afterwards. Every track is converted: an
// interleaved stereo track as one stereo stream, two mono tracks as one stereo stream, a last
// odd mono track alone. The result is as long as (int64)(source length x ratio) and its first
// sample lies on the source's first sample.
ProjektInfo* ResampleProjekt(ProjektInfo* projekt, const char* name, const char* folder, int64_t rangeStart,
                             int64_t rangeEnd, int32_t targetRate, int32_t quality, int32_t bitsOverride, DWORD flags);
// The conversion methods of ResampleProjektIntern: the block converter (streams as above), or
// the windowed-sinc channel converter (offlinefx/SincResampler.h), which converts every channel
// of every track on its own, at any ratio, with its own five qualities.
constexpr int32_t kResampleMethodBlock = 0;
constexpr int32_t kResampleMethodSinc = 222;

// The same with the rates and quality already in the process-wide converter state (the rate
// dialog's path) and the conversion method; null also for a method that is neither of the two.
ProjektInfo* ResampleProjektIntern(ProjektInfo* projekt, const char* name, const char* folder, int32_t method,
                                   int32_t bitsOverride, DWORD flags);
// A version of the wave project at `rate`, named after it with "#NNkHz" before its extension
// (quality "Very high"); saved at once when it is a hard-disk project. Null on failure.
ProjektInfo* CreateResampledProjektCopy(ProjektInfo* projekt, int32_t rate);

// What the resampling fills of the tempo owner's table (model/seams/TempoServices.h): the
// resampled copy of a wave project. Start-up installs it (app/EngineWiring).
seams::TempoServices ProvidedTempoServices();

// Rescales the position of every marker, and the start and end of every range entry, from one
// rate to another (exact, truncated toward zero).
void ScaleMarkerPositions(ProjektInfo* projekt, int32_t fromRate, int32_t toRate);
} // namespace halmora
