// Change notifications of the data model. Every change that other parts of the program must
// follow goes through one notify function: it first runs its fixed immediate updates (mixer
// rebuilds, effect hosts, take synchronisation, disk cache, recording and automation follow) in
// their order, then fires one of five signals (model/program/NotifySignals.h) and posts its
// typed change for the views (model/base/ChangeChannel.h). A listener of a signal sees the state
// after the immediate updates. The immediate updates are slots of their owners' service tables;
// until an owner installs its functions each is a pending stand-in that updates nothing. What
// only redraws a view (time displays, mixer strips, the manager, the MIDI editor, the transport
// panel, the declicker) is a post: those views subscribe to the kinds they show.
//
// Threads: the caller's thread (almost always the main thread); listeners run synchronously
// in it. InvalidateTransportIndicator alone is called from real-time threads.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

// The kind of a change. The numbers are the ones listeners, stored object details and the
// transport indicators compare, so they stay as they are; a number means the same to every
// notify function except where a second name says otherwise. The object notification also
// carries the crossfade editor's flag in bit 16 (WithCrossfadeEditorFlag). Values the functions
// do not treat specially pass through to the listeners.
enum class NotifyType : int32_t
{
    None = 0,
    Contents = 1,         // a project opened or its contents changed; objects added; markers changed
    Removed = 2,          // a project deleted; objects or a marker removed
    Name = 3,             // a project renamed; a track's name (and the file names that follow it)
    Moved = 4,            // objects or a marker moved
    Order = 5,            // the track order; a rack instrument's program; markers shown again
    PlaybackStarted = 6,  // project event
    PlaybackStopped = 7,  // project event
    Volume = 9,           // a track's or an object's volume
    ObjectsEdited = 14,   // objects cut, split or regrouped
    Objects = 15,         // objects changed; a wave project exchanged; a folder's track shown
    PositionDisplay = 17, // a marker bound to a time display moved
    Tempo = 21,           // the project's tempo (also after an undo): objects follow it
    Positions = 23,       // selection or positions (the manager's cursor-or-range kind)
    Created = 25,         // a new project announced
    ClipStore = 26,       // a wave project linked into a clip store
    Takes = 27,           // takes moved or named
    Routing = 30,         // instruments and MIDI routing; objects loaded into a project
    Inputs = 31,          // a track's inputs
    Outputs = 32,         // a track's or the project's outputs
    Sends = 33,           // auxiliary sends
    MidiMarkers = 34,     // markers the MIDI editor shows
    ViewPosition = 36,    // the view scrolled to a position (also for a project not listed)
    Tracks = 37,          // tracks or their mixer settings rebuilt; a track's colour
    CurrentTrack = 38,
    AutomationMode = 39,
    VisibleCurve = 40,
    Effects = 41,      // a track's effect sections; an object's gain
    EffectsQuiet = 42, // the same without the effect chain's signal
    SurroundRouting = 43,
    MidiOutput = 44,    // a track's MIDI output recording switch
    Instrument = 45,    // an instrument's editor closed
    Preset = 46,        // a track's preset loaded
    SwitchState = 49,   // mute, solo, record or lock switches
    LinkState = 54,     // global: the link state reset
    TemporaryZoom = 55, // global: the temporary zoom ended (the view's cursor)
    SnapMode = 56,      // the project's snap switch
    ObjectRemoved = 60, // an object returned to its pool (not reported)
    Closing = 64,       // a project closes without a document
    UndoStart = 65,
    ObjectColours = 66,
    ObjectText = 67,          // an object's descriptive text shared
    TransportIndicator0 = 70, // 70 to 73: transport indicator 0 to 3 to redraw
    TransportIndicator1 = 71,
    TransportIndicator2 = 72,
    TransportIndicator3 = 73,
    PluginList = 76, // global: the plug-in array list
    AboutToSave = 77,
    DialogFinished = 79, // the monitoring setup dialog closed
    SoloOutput = 81,     // global: the solo output changed
    MonitorVolume = 82,  // global: the monitoring volume
    MonitorDim = 83,     // the monitoring section's dim switch
};
// The number a notify type is stored and posted with.
constexpr int32_t NotifyNumber(NotifyType type)
{
    return static_cast<int32_t>(type);
}
// An object notification that also tells the crossfade editor to keep its pair (bit 16).
constexpr NotifyType WithCrossfadeEditorFlag(NotifyType type)
{
    return static_cast<NotifyType>(NotifyNumber(type) | 0x10000);
}
// The sender of a change, so that a listener can skip its own; 0 when the sender does not say.
using NotifySource = int32_t;

constexpr NotifySource kNotifySourceMixerStrips = 1;
constexpr NotifySource kNotifySourceMidiEditControl = 8;
constexpr NotifySource kNotifySourceColourSetup = 10;
constexpr NotifySource kNotifySourceMixerWindow = 4096;

void NotifyProjectChanged(ProjektInfo* projekt, ProjektInfo* second, NotifyType type, NotifySource source);
void NotifyTrackChanged(ProjektInfo* projekt, SampleInfo* track, NotifyType type, NotifySource source);
void NotifyPlayListEntryChanged(ProjektInfo* projekt, PlayListEntry* object, NotifyType type);
void NotifyMarkerChanged(ProjektInfo* projekt, MarkerListEntry* marker, NotifyType type);
void NotifyProjectEvent(ProjektInfo* projekt, NotifyType type);
void NotifyGlobal(NotifyType type, NotifySource source);
void NotifyPositionChanged(ProjektInfo* projekt, int64_t position, int32_t kind, DWORD flags);
// Fixed fan-outs of the edit cursor, the play position and the marked range; no signal.
void NotifyCursorMoved(ProjektInfo* projekt, int64_t position, DWORD flags);
void NotifyPlayPositionChanged(ProjektInfo* projekt, int64_t position);
void NotifyRangeChanged(ProjektInfo* projekt, int32_t flag);
// A non-zero flag tells the effect hosts event 9; returns the flag.
int32_t NotifyEffectHosts(int32_t flag);
// Types 70 to 73 mark transport indicator 0 to 3 for redrawing (-1, unless it holds -2, the
// value of an indicator not shown). Any thread; one 32-bit store.
void InvalidateTransportIndicator(NotifyType type);
// The cached value of a transport indicator (0 to 3); the transport sets it when it draws.
int32_t GetTransportIndicator(int32_t indicator);
void SetTransportIndicator(int32_t indicator, int32_t value);
// The first open virtual project, or null.
ProjektInfo* GetFirstOpenDocument();
