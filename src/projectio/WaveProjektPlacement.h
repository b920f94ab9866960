#pragma once
// Putting a loaded or imported wave project into a multitrack project as a new object.
#include "model/records/ProjektInfo.h"
#include "model/records/PlayListEntry.h"
#include <cstdint>

// insertionFlags: the placement choices (markers, play or drop position, time stamps, free-track
// search, musical placement, tempo); typeCode: which caller places (drop, import, recording...).
// Answers the new object, or null when nothing was placed.
PlayListEntry* InsertWaveProjektAsObject(ProjektInfo* wave, ProjektInfo* zez, int32_t openWindow,
                                         int32_t typeCode, uint32_t insertionFlags);
