// What the arranger's model asks of subsystems above it or not built yet: one table per owner.
// Every member has a marked pending default (ArrangerNeighbours.cpp) until its owner installs
// its function at start-up (app/EngineWiring). A member left null at installation keeps its
// default.
//
// Threads: installed once before other threads run; read without a lock; main thread only.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct AutomationCurve;

namespace halmora::arranger
{
// Stretch maps and effect values of objects (playback's stretch mapping with the effect chain,
// the offline effects' stretch application).
struct StretchServices
{
    // Whether the object maps source positions through a stretch map (mask 2). Pending: false.
    bool (*usesStretchMap)(PlayListEntry* object);
    // The stretched position of a plain source position. Pending: position x stretch factor.
    double (*mapPosition)(PlayListEntry* object, int64_t sourcePosition);
    // Applies the object's stretch factor to its effects. Pending: nothing.
    void (*applyStretchFactor)(PlayListEntry* object);
    // The object's volume setter of the effect chain (option 0x4001: a stretch factor).
    void (*setObjectVolume)(PlayListEntry* object, double value, DWORD option);
};

// Edit operations: project length, splits, content end.
struct EditServices
{
    void (*setProjectLength)(ProjektInfo* projekt, int64_t length);
    // Splits the objects of a track (all tracks for null) that straddle position.
    int32_t (*splitObjectsAtPosition)(ProjektInfo* projekt, SampleInfo* track, int64_t position, DWORD options);
    // The end of the last object of the project, or -1.
    int64_t (*contentEnd)(ProjektInfo* projekt);
    // Splits the selected objects at the cursor range from .. to; returns the split's result.
    int32_t (*splitSelectedObjects)(ProjektInfo* projekt, int64_t from, int64_t to);
    // The options of the cut mode (bit 0x800000: copy mixer settings between the parts).
    DWORD (*cutModeOptions)();
    // Deselects every object of the project; selects an object with its group.
    void (*deselectAll)(ProjektInfo* projekt);
    void (*selectWithGroup)(ProjektInfo* projekt, PlayListEntry* object);
    // The signed distance from position to the nearest object edge, hotspot, loop repetition,
    // marker that allows snapping or the project start. Stand-in: 0 (no snap).
    int64_t (*nearestEdgeOffset)(ProjektInfo* projekt, int64_t position);
};

// The playback engine's state as the arranger asks for it.
struct PlaybackServices
{
    bool (*isRunning)();
    // Restarts playback from a new position of the project it plays.
    void (*relocate)(ProjektInfo* projekt, int64_t position);
    // Whether the project is the one playing, its play position, and the record position of
    // the active record unit (-1 while nothing records).
    bool (*isPlayProject)(ProjektInfo* projekt);
    int64_t (*playPosition)(ProjektInfo* projekt);
    int64_t (*recordPosition)();
    // The time-stretch engine's playback speed factor (1.0 when it does not run).
    double (*speedFactor)();
};

// The marker dialogs of the disc code.
struct MarkerDialogServices
{
    // Asks for a marker name (title text id, proposal in name); false when cancelled.
    bool (*askName)(ProjektInfo* projekt, int32_t titleId, char* name, int32_t size);
    // Asks for a number and a text suffix; false when cancelled.
    bool (*askNumberAndText)(ProjektInfo* projekt, int32_t* number, char* text, int32_t size);
    // Asks for a time position (title text, position in and out); false when cancelled.
    bool (*askTime)(ProjektInfo* projekt, const char* title, int64_t* position);
    // Reopens a source project's sample files in a mode.
    void (*reopenSampleFiles)(ProjektInfo* projekt, int32_t mode);
};

// The track code: automation curves of tracks and objects, channel groups of tracks, the
// track-level part of mute and solo.
struct TrackServices
{
    // Curve points that belong to moved objects follow them by delta.
    void (*shiftCurvesWithObjects)(ProjektInfo* projekt, int64_t delta);
    // The curve's value at a position (the curve value encoding). Pending: 0.
    double (*valueAt)(AutomationCurve* curve, int64_t position);
    // Inserts a point; flags are the point flags. Pending: nothing inserted, false.
    bool (*insertPoint)(AutomationCurve* curve, int64_t position, double value, DWORD flags);
    // Clears a flag of every curve point of the project's tracks and objects.
    void (*clearPointFlags)(ProjektInfo* projekt, DWORD flags);
    // The tracks of the track's linked channel group (skin id 301 mute, 302 solo), the track
    // first; returns how many were written. Pending: the track alone.
    int32_t (*channelGroup)(ProjektInfo* projekt, SampleInfo* track, int32_t skinId, SampleInfo** out, int32_t max);
    // A track's mute or solo state was written: the mixer strips and surfaces follow.
    void (*switchChanged)(ProjektInfo* projekt, SampleInfo* track);
    // The effect of a master chain with an effect id (created when asked), or null; whether a
    // master section holds data (the section-data test).
    void* (*masterEffect)(ProjektInfo* projekt, int32_t effectId, bool create, int32_t bus);
    bool (*masterSectionHasData)(ProjektInfo* projekt, int32_t code, int32_t bus);
    // The state of an effect: active (with its second state), and switching it.
    int32_t (*effectState)(void* effect);
    void (*setEffectActive)(void* effect, bool on);
    // Copies a track's mixer settings (mask) from a source track.
    void (*copyTrackSettings)(ProjektInfo* projekt, SampleInfo* target, ProjektInfo* source, SampleInfo* from,
                              DWORD mask, DWORD options);
    // A track's solo bit changed (to on): the tracks its routing links to follow.
    void (*soloFollowsRouting)(ProjektInfo* projekt, SampleInfo* track, bool on);
};

// The object editor: fades, crossfades and the object it shows.
struct ObjectEditorServices
{
    // The object the editor shows, or null.
    PlayListEntry* (*editorObject)();
    // Rebuilds an object's fade curve (kind 17 fade-in, 18 fade-out) from its working length.
    void (*rebuildFadeCurve)(PlayListEntry* object, int32_t kind);
    // Recomputes the crossfade of an object with its predecessor.
    void (*recomputeCrossfade)(ProjektInfo* projekt, PlayListEntry* object);
};

// The mixer's side of solo and mute, and its master strip.
struct MixerServices
{
    // Whether a track belongs to the group a group-master track leads.
    bool (*isTrackInGroupOf)(SampleInfo* master, SampleInfo* track);
    // Marks or clears the track's first mixer channel as soloed.
    void (*setChannelSoloed)(SampleInfo* track, bool soloed);
    void (*updateMasterControls)(ProjektInfo* projekt);
    // The output stage's solo routing after the solo state changed.
    void (*refreshSoloRouting)(ProjektInfo* projekt);
    // A control of the master group shows a section's state; whether the mixer wants an
    // unavailable equaliser's control left alone.
    void (*setMasterControl)(ProjektInfo* projekt, int32_t control, bool on);
    bool (*leaveUnavailableEq)(ProjektInfo* projekt);
    // Every plug-in of the master's plug-in list gets the bypass value.
    void (*setMasterPluginsBypass)(ProjektInfo* projekt, bool bypass);
    // The routing label of a track's head shows its record input and arm state again.
    void (*refreshRoutingLabel)(ProjektInfo* projekt, SampleInfo* track);
};

// The record process around the arm switches of tracks: its questions, the input monitoring,
// the external machine and the MIDI and video inputs.
struct RecordProcessServices
{
    // Asks whether a punched-in take may stop: -1 when the confirm option is off (the track
    // punches out without asking), 0 no, 1 yes (all output stops).
    int32_t (*confirmRecordStop)(ProjektInfo* projekt);
    void (*stopOutput)(int32_t reason);
    // The record-input state of a track after its arm flags changed.
    void (*refreshRecordInput)(ProjektInfo* projekt, SampleInfo* track);
    // Disarms the other tracks recording from the same input (input kind of the track).
    void (*disarmSharingInput)(ProjektInfo* projekt, int32_t input, int32_t trackIndex, int32_t inputKind);
    void (*openInputMonitoring)(ProjektInfo* projekt);
    // Sends the tracks' record states to an external machine when its settings ask for it.
    void (*sendRecordState)(ProjektInfo* projekt);
    void (*updateMidiOutputs)(ProjektInfo* projekt);
    // Prepares the external capture program for an armed video track.
    void (*prepareVideoCapture)(ProjektInfo* projekt, SampleInfo* track);
    // The track's audio input opens again after its channel mode changed (the monitoring path
    // and the record unit take the new channels).
    void (*reopenTrackInput)(ProjektInfo* projekt, SampleInfo* track);
    // The track's MIDI record mode (-1: the program's default).
    void (*setMidiRecordMode)(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
    // The program-wide MIDI input quantise switch ("MIDI Input-Q (global)").
    bool (*midiInputQuantize)();
};

// Views, rulers, toolbars and the video monitor.
struct ViewServices
{
    void (*redrawTrack)(ProjektInfo* projekt, SampleInfo* track);
    void (*paintArrangement)(ProjektInfo* projekt);
    void (*paintTimeRulers)(ProjektInfo* projekt);
    void (*updateWindowTitle)(ProjektInfo* projekt);
    // The step toolbar shows bars and beats. Pending: false.
    bool (*isStepToolbarMusical)();
    // The parameter text of the running macro step, or null. Pending: null.
    const char* (*macroParameter)();
    void (*repositionVideo)(ProjektInfo* projekt, int64_t start, int64_t end);
    // The marked range changed: redraw what changed (mode 4 object range, 5 range entry).
    void (*updateRangeDisplay)(ProjektInfo* projekt, int32_t mode);
    void (*centerViewOn)(ProjektInfo* projekt, int64_t position);
    // The top bit of the project's draw mode locks object editing.
    bool (*drawModeLocksEditing)(ProjektInfo* projekt);
    // The colour choice of the main frame (-1 none) and the skin's derived background colour
    // of a foreground colour (-1 when the skin derives none).
    int32_t (*colourChoice)();
    int32_t (*derivedBackground)(DWORD foreground);
    // An undo group of the main frame: steps made inside it become one (text, key).
    void (*beginUndoGroup)(ProjektInfo* projekt, int32_t textId, int32_t key);
    void (*endUndoGroup)(ProjektInfo* projekt, bool keep);
    // The global indicators of the draw mode: 5 mute active, 6 solo active.
    void (*setGlobalIndicator)(ProjektInfo* projekt, int32_t item, bool lit);
    // The object last picked with the mouse in the arranger, or null.
    PlayListEntry* (*pickedObject)(ProjektInfo* projekt);
    // A track's head controls (solo, mute, record, lock) changed.
    void (*redrawTrackHead)(ProjektInfo* projekt, SampleInfo* track);
    // The input label of a track's head shows its record input and channel mode again.
    void (*refreshInputLabel)(ProjektInfo* projekt, SampleInfo* track);
};

const StretchServices& Stretch();
const PlaybackServices& Playback();
const MarkerDialogServices& MarkerDialogs();
const EditServices& Edit();
const TrackServices& Tracks();
const ObjectEditorServices& ObjectEditor();
const MixerServices& Mixer();
const ViewServices& View();
const RecordProcessServices& RecordProcess();
StretchServices InstallStretchServices(const StretchServices& services);
PlaybackServices InstallPlaybackServices(const PlaybackServices& services);
MarkerDialogServices InstallMarkerDialogServices(const MarkerDialogServices& services);
EditServices InstallEditServices(const EditServices& services);
TrackServices InstallTrackServices(const TrackServices& services);
ObjectEditorServices InstallObjectEditorServices(const ObjectEditorServices& services);
MixerServices InstallMixerServices(const MixerServices& services);
ViewServices InstallViewServices(const ViewServices& services);
RecordProcessServices InstallRecordProcessServices(const RecordProcessServices& services);
} // namespace halmora::arranger
