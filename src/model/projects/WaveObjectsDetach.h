// Cutting objects loose from a wave project that goes away or changes its files: every object of
// every open project and of the virtual projects' undo steps that plays it. Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::model
{
// Cuts every object of every open project and of their undo steps loose from the wave project; the
// objects keep the returned number (0 when none referred to it) as their source identity.
int32_t DetachObjectsFromWaveProject(ProjektInfo* wave);
} // namespace halmora::model
