// Which virtual projects use a wave project (an object plays one of its tracks), and telling
// them that it changed. Main thread; the project lists are walked without the list lock.
#pragma once

#include <cstdint>

struct ProjektInfo;

// An object of the virtual project plays a track of the wave project.
bool IsSampleUsedInProjekt(ProjektInfo* zez, ProjektInfo* wave);
// Some open virtual project uses the wave project.
bool IsProjektUsedInAnyZez(ProjektInfo* wave);
// Every virtual project that uses the wave project is redrawn (and counts a change with countChange).
void RefreshZezsUsingSample(ProjektInfo* wave, int32_t countChange);
