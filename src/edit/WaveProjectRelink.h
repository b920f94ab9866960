// Making objects of virtual projects play another wave project: when a wave project is saved
// under a new name, replaced or found again. Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::edit
{
// Every object of the open projects (only onlyProject when given) that plays `from` plays the
// track of the same index of `to`, its source window moved by offset. The number of open projects
// walked, or 0 when asked and refused or `from` is no wave project.
int32_t ChangeObjectsToNewWaveProject(ProjektInfo* from, ProjektInfo* to, int64_t offset, int32_t ask,
                                      int32_t recordUndo, ProjektInfo* onlyProject);
// Objects without a source that carry sourceId (and those of the virtual projects' snapshots)
// play the first track of the wave project.
void RelinkObjectsBySourceId(int32_t sourceId, ProjektInfo* wave, int32_t recordUndo);
// A copy of the wave project at newPath (its own path: the project, committed); with retarget the
// objects of onlyProject (all projects when null) play the copy. Null when cancelled or failed.
ProjektInfo* SaveWaveProjectAs(ProjektInfo* projekt, const char* newPath, int32_t checkSpace, int32_t askRetarget,
                               int32_t retarget, ProjektInfo* onlyProject);
} // namespace halmora::edit
