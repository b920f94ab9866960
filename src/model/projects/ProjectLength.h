// A project's length: a wave project's tracks grow (with silence) or shrink with it, after the
// free space of the project's drive was checked; the views and the marked range stay inside it.
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::model
{
// The longest project: seven days at 44.1 kHz.
constexpr int64_t kMaxProjectLength = 26671680000;
// Sets a project's length; a wave project's tracks grow (silent) or shrink. 1, or 0 when refused
// (too little space and the user cancelled) or a track could not be resized (all restored).
int32_t SetProjectLengthOfProject(ProjektInfo* projekt, int64_t length, int32_t withoutQuestion);
// Every track back to `length` frames; the sizes-changed mark is set.
void RestoreTrackSizes(ProjektInfo* projekt, int64_t length);
} // namespace halmora::model
