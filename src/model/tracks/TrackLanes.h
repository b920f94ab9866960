// Display lanes below a track, each showing one automation curve of the track. The whole lane
// feature works only while program feature 136 is on. The track keeps its lanes in a table
// on the C heap (top to bottom); the track height the lanes use is that of its pane-0 view.
//
// Threads: main thread (the arranger and the track dialogs).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct TrackLane;
struct PaneViewState;

namespace halmora::model
{
// The program feature (the application's switch) the lanes need.
constexpr int32_t kFeatureTrackLanes = 136;
} // namespace halmora::model

int32_t GetTrackLaneCount(const SampleInfo* track);
void SetTrackLaneCount(SampleInfo* track, int32_t count);
TrackLane* GetTrackLane(SampleInfo* track, int32_t index);
int32_t GetLaneKind(SampleInfo* track, int32_t index);

bool AreTrackLanesHidden(const SampleInfo* track);
bool HasVisibleLanes(const SampleInfo* track);
int32_t GetTrackLanesHeight(const SampleInfo* track);

// The lane showing `kind` with its top pixel (track top + track height + lanes above).
TrackLane* FindLaneByKind(SampleInfo* track, int32_t kind, int32_t* top, int32_t* index);
int32_t FindLaneIndexByKind(SampleInfo* track, int32_t kind);
int32_t GetSelectedLaneIndex(SampleInfo* track);
int32_t GetSelectedLaneKind(SampleInfo* track);
// The first marked lane and the heights summed down to and including it.
TrackLane* FindMarkedLane(SampleInfo* track, int32_t* height);
bool ReplaceLaneKind(SampleInfo* track, int32_t oldKind, int32_t newKind);

int32_t GetProjectLaneCount(ProjektInfo* projekt);
int32_t GetVisibleLaneCount(ProjektInfo* projekt);
bool AnyVisibleTrackHasLanes(ProjektInfo* projekt);

TrackLane* AddTrackLane(ProjektInfo* projekt, SampleInfo* track, int32_t kind, bool growView, int32_t index,
                        int32_t height);
void RemoveTrackLane(ProjektInfo* projekt, SampleInfo* track, int32_t index);
TrackLane* SetLaneKind(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t kind, bool swap,
                       bool* changed);
void MoveLane(ProjektInfo* projekt, SampleInfo* sourceTrack, int32_t sourceIndex, SampleInfo* targetTrack,
              int32_t targetIndex);

bool SelectLaneByKind(ProjektInfo* projekt, SampleInfo* track, int32_t kind);
bool SelectLaneByIndex(ProjektInfo* projekt, SampleInfo* track, int32_t index);
int32_t ClearLaneMarks(SampleInfo* track, DWORD* flags);
void ClearKind21Lanes(ProjektInfo* projekt);

void ShowCurveInTrackLane(ProjektInfo* projekt, SampleInfo* track, int32_t kind, bool preferSelected,
                          bool alsoPreferSelected);
void ShowActiveCurvesInLanes(ProjektInfo* projekt, SampleInfo* track, bool unhideFirst);
void SetTrackLanesHidden(ProjektInfo* projekt, SampleInfo* track, bool hide);
void FitLanesToView(ProjektInfo* projekt);

// The lane containing y (lanes start 3 pixels below the track's bottom); null when folded.
TrackLane* HitTestLane(SampleInfo* track, const PaneViewState* view, int32_t y, int32_t* top, int32_t* index);
// The lane whose lower border lies within 3 pixels of y (lanes start 2 pixels below); -1 none.
int32_t HitTestLaneBorder(SampleInfo* track, const PaneViewState* view, int32_t y);

// Lane heights from the relative heights for a total; true when a lane was above the minimum.
bool DistributeLaneHeights(SampleInfo* track, int32_t total);
void UpdateLaneRelativeHeights(SampleInfo* track);
void UpdateAllLaneRelativeHeights(ProjektInfo* projekt);
// Rescales a pane view from oldTotal to newTotal pixels of track and lanes.
void ScaleViewForLanes(ProjektInfo* projekt, PaneViewState* view, int32_t oldTotal, int32_t newTotal,
                       int32_t correction);

void DrawTrackLanes(ProjektInfo* projekt, SampleInfo* track, PaneViewState* view, HDC dc, DWORD options);
