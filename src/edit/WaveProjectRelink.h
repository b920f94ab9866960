// Making objects of virtual projects play another wave project: when a wave project is saved
// under a new name, replaced or found again. Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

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
// Makes objects play the wave file at newPath instead of `old` (or, without an old project, the
// objects left without source that carry sourceId). With an object, mode chooses which objects
// change: below 0 the user is asked, 1 only that object, 5 the selected ones of zez, 2 none;
// other values and no object: all of them. A missing new file (asked only) gets the old audio
// copied or moved there. 1 done, 0 refused, cancelled or failed.
int32_t ExchangeWaveFile(ProjektInfo* old, int32_t sourceId, const char* newPath, ProjektInfo* zez,
                         PlayListEntry* object, int32_t mode, int32_t loadFlag);
} // namespace halmora::edit
