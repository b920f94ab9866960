// A project's marker lists in position order.
//
// Threads: main thread; takes the list-access lock.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;

// Links the marker into marker list 0 or 1 by its position, after the markers at the same
// position, and counts it. Another list number is refused (nothing linked).
void InsertMarkerSorted(ProjektInfo* projekt, MarkerListEntry* marker, int32_t list);
