// Data-model routines whose drawing is not built yet. Each logs once and
// returns the neutral value its callers rely on.
#include "model/tracks/TrackLanes.h"

#include "platform/base/Pending.h"

void DrawTrackLanes(ProjektInfo*, SampleInfo*, PaneViewState*, HDC, DWORD) { HALMORA_PENDING("DrawTrackLanes"); }

void FitLanesToView(ProjektInfo*) { HALMORA_PENDING("FitLanesToView"); }
