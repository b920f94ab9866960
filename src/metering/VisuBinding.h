// What the playback meters show: each project keeps two meter selections (the playback and the
// recording engine's source: an output pair or one track), made when the project is first
// prepared for playback and applied whenever it is prepared again; the playback engine is armed
// at each start of output so that the first block decides whether its ring restarts. Main
// thread, except the two queries, which the render and driver threads read.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// Engine index of a selection.
constexpr int32_t kVisuPlaybackSelection = 0;
constexpr int32_t kVisuRecordingSelection = 1;
// A selection's value that was never set.
constexpr int32_t kVisuNotSelected = -2;

struct VisuMeterSelection
{
    int32_t outputPair = kVisuNotSelected;
    int32_t track = kVisuNotSelected;
};

// Makes the project the playback meters' source (its selection 0 made when missing, then
// applied); false when it already is the source.
bool VisuBindProject(ProjektInfo* project);
// After a project was opened: binds it and, when that changed the source, sets the playback
// engine's channels to its shown track's (its views rebound when that changed the layout);
// redrawAll: every view of both engines is reset and redrawn. Nothing while no view is open.
void VisuRebindCurrentTrack(ProjektInfo* project, bool redrawAll);
// The project leaves the engines (deletion): no longer a source, its selections released.
void VisuForgetProject(ProjektInfo* project);
// A fresh selection: the project's surround master bus when it has one (not in the model yet),
// else the output pair selected now.
void VisuCreateProjectSelection(ProjektInfo* project, int32_t index);
bool VisuHasProjectSelection(const ProjektInfo* project, int32_t index);
// The selection's copy, or null.
const VisuMeterSelection* VisuGetProjectSelection(const ProjektInfo* project, int32_t index);
// Index 0: selects its output pair or track on the playback engine and makes the project its
// source; index 1: the project becomes the recording engine's source. False without a project
// or selection.
bool VisuApplyProjectSelection(ProjektInfo* project, int32_t index);

// The playback meters' source (each change also goes into the source project's selection 0).
void VisuSelectOutputPair(int32_t pair);
void VisuSelectTrackSource(ProjektInfo* project, int32_t track, bool force);
int32_t VisuGetSelectedOutput();
int32_t VisuGetSelectedTrack(const ProjektInfo* project);

// The next block of the playback engine may restart its ring.
void VisuArmPlaybackStart();
} // namespace halmora
