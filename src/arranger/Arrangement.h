// Operations on objects that the arrange commands, the object editor and the drag engines share:
// markers that keep their place relative to the objects of the first track while objects are
// rearranged, the loop switch of the selected objects, and a beat-grid rounding of a length.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

void AnchorMarkersToObjects(ProjektInfo* projekt);
void RestoreMarkersToObjects(ProjektInfo* projekt);
// Switches looping of every selected object by the reference object's loop flag (null: the
// last selected object). Returns false when a marked range does not fit (nothing changed).
bool ToggleObjectLoop(ProjektInfo* projekt, PlayListEntry* reference);
double SnapLengthToBeatGrid(ProjektInfo* projekt, PlayListEntry* object, double length);
