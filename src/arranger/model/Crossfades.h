// Automatic crossfade lengths: the working fade lengths and the sounding end of every object of
// a track, derived from its neighbours (an earlier object that overlaps a later one either
// crossfades into it or is cut where it starts). Run after every change of object positions,
// lengths or fades, and before objects are drawn or played.
//
// Threads: main thread; takes no lock (callers that edit objects hold the list lock where the
// edit needs it).
#pragma once

struct ProjektInfo;
struct SampleInfo;

void UpdateTrackCrossfades(ProjektInfo* projekt, SampleInfo* track);
void UpdateProjectCrossfades(ProjektInfo* projekt);
