// The "Ge&t Range Length" commands: a project keeps stored ranges as range entries "F1" to
// "F10" of its block list (written by the "St&ore Range" commands); these routines give the
// marked range the length of a stored range, starting at the current left edge, and make
// the project the source of the next insertion.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;

// Flag of a stored entry that gives no length (only its channels are taken).
constexpr uint32_t kStoredRangeNoLength = 0x40;

// n from 1 to 10: applies the range entry named exactly "F<n>", when there is one.
void SelectMarkerRange(ProjektInfo* projekt, int32_t n);
void ApplyMarkerAsRange(ProjektInfo* projekt, MarkerListEntry* marker);
