// The parts of the arranger's object drags that the model shares but that come with the view:
// moving selected objects by whole tracks, taking track curves into objects, curves that follow
// their objects (CurveFollow.cpp). The track moves wait for the drag engines (pending.cpp).
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Moves the selected objects by trackDelta tracks; returns the applied track delta.
int64_t MoveObjectsByTracks(ProjektInfo* projekt, PlayListEntry* reference, int32_t trackDelta);
// Stores the track curve segments under the track's objects in the objects (curve id -1: all).
void TakeTrackCurvesIntoObjects(ProjektInfo* projekt, SampleInfo* track, int32_t curveId);
// Curves that follow their objects in the edit mode "Link curves to objects": pass 1 keeps the
// curve's shape around each object's new place, pass 2 removes the points taken from the old
// place and writes the segments; without keep the segments go afterwards.
void MoveCurvesWithObjects(ProjektInfo* projekt, ProjektInfo* source, bool keep);
// Empties the curve segments an object keeps.
void FreeObjectExtensionCurves(PlayListEntry* object);
