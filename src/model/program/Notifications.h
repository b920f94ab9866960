// Change notifications of the data model. Every change that other parts of the program must
// follow goes through one notify function: it first runs its fixed immediate updates (time
// displays, mixer strips, manager, effect hosts, MIDI editor, take synchronisation, disk cache)
// in their order, then fires one of five signals (model/program/NotifySignals.h). A listener of a
// signal sees the state after the immediate updates.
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

// The kind of a change; the notify functions use its low 16 bits (the object notification
// also bit 16). Values the functions do not treat specially pass through to the listeners.
using NotifyType = int32_t;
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
// Forwards a change kind to the manager window.
void NotifyManagerLists(ProjektInfo* projekt, int32_t kind);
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

namespace halmora::model
{
// The immediate updates of windows and engines that are not built yet (mixer, arranger, manager,
// effect hosts, editors, transport, synchronisation...), until their owners install theirs at
// start-up: each default is a pending stand-in that updates nothing. Take synchronisation, the
// document's view, and the media preview are the tempo, main frame and formats tables' slots.
struct NotifyServices
{
    // ---- mixer (skinned mixer, control kit) ------------------------------------------
    void (*rebuildMixer)(ProjektInfo* projekt);
    void (*redrawMixer)(ProjektInfo* projekt);
    void (*refreshMainMixerControl)(ProjektInfo* projekt);
    // lane -1 unless given
    void (*updateMixerChannel)(ProjektInfo* projekt, SampleInfo* track, DWORD mask, int32_t lane);
    void (*updateMixerMasterControls)(ProjektInfo* projekt);
    // The flags of the track's first mixer channel (bit 17: its master controls follow).
    DWORD (*firstChannelFlags)(SampleInfo* track);
    void (*mixerPositionDisplays)(ProjektInfo* projekt, int64_t position, int32_t kind, DWORD flags);
    void (*mixerAutomationAtRange)(ProjektInfo* projekt); // left edge of the marked range

    // ---- arranger, video, spectral view ------------------------------------------------
    void (*redrawArranger)(ProjektInfo* projekt, int32_t flags1, int32_t flags2);
    void (*redrawArrangement)(ProjektInfo* projekt);
    // Type 2: re-initialise the disk cache of a wave project's tracks, wait while its drawing
    // lock bit 3 is set (at most 49 x 100 ms), redraw the video window and display.
    void (*projectOpened)(ProjektInfo* projekt);
    void (*refreshVideoDisplay)(ProjektInfo* projekt);
    void (*redrawSpectralView)(ProjektInfo* projekt);
    // Type 21: store the objects' beat positions and move the MIDI objects to them.
    void (*followTempo)(ProjektInfo* projekt);

    // ---- manager window ----------------------------------------------------------------
    void (*managerProjectKind)(ProjektInfo* projekt, NotifyType type);
    void (*managerObject)(ProjektInfo* projekt, PlayListEntry* object, NotifyType type);
    void (*managerMarker)(ProjektInfo* projekt, MarkerListEntry* marker, NotifyType type);

    // ---- tracks ------------------------------------------------------------------------
    int32_t (*trackFileNamingMode)();
    void (*buildTrackFileName)(ProjektInfo* projekt, SampleInfo* track);
    void (*postTrackRefreshToRecording)(ProjektInfo* projekt, SampleInfo* track);
    // Type 3 with a track: the strip completely, its group members and routing senders, its
    // routing display, its plug-in arrays.
    void (*updateTrackAndLinked)(ProjektInfo* projekt, SampleInfo* track);
    // Plug-in arrays of one track, or of every track of the project for a null track.
    void (*refreshTrackPlugins)(ProjektInfo* projekt, SampleInfo* track);

    // ---- effect hosts ------------------------------------------------------------------
    void (*effectHostBarTrack)(ProjektInfo* projekt, SampleInfo* track, NotifyType type);
    void (*effectChainTrack)(ProjektInfo* projekt, SampleInfo* track, NotifyType type);
    void (*effectHostBarObject)(ProjektInfo* projekt, PlayListEntry* object, NotifyType type);
    void (*effectHostsMarker)(ProjektInfo* projekt, MarkerListEntry* marker, NotifyType type);

    // ---- editors, time displays, transport, synchronisation --------------------------------
    void (*refreshCrossfadeEditor)(ProjektInfo* projekt, int32_t flag);
    void (*refreshMidiEditor)(ProjektInfo* projekt);
    void (*midiEditorMarkersChanged)(ProjektInfo* projekt);
    void (*updateTimeDisplays)(ProjektInfo* projekt, int64_t position, int32_t kind, DWORD flags);
    void (*refreshTransportProject)(ProjektInfo* projekt);
    void (*updateTransportDisplay)(int32_t kind, int64_t position);
    void (*meteringEvent)(int32_t event);
    // Playback stopped: synchronisation, then (virtual, not auxiliary) object editor.
    void (*syncProjectStopped)(ProjektInfo* projekt);
    bool (*isAuxiliaryProject)(ProjektInfo* projekt);
    void (*refreshObjectEditor)(ProjektInfo* projekt);
    void (*rebuildPluginArrayList)();

    // ---- cursor, play position and range fan-outs ----------------------------------------
    void (*diskCacheReadPosition)(ProjektInfo* projekt, int64_t position);
    void (*syncLocate)(ProjektInfo* projekt, int64_t position, int32_t flag);
    void (*updateDeclicker)(ProjektInfo* projekt);
    void (*midiEditorCursor)(ProjektInfo* projekt, int64_t position);
    void (*midiEditorRange)(ProjektInfo* projekt);
    // Effect-host events: 5 cursor (value: the position), 7 range, 9 general.
    void (*effectHostsEvent)(int32_t event, ProjektInfo* projekt, int64_t value);
    void (*surroundPannerAt)(ProjektInfo* projekt, int64_t position);
    void (*transportPanelCursor)(ProjektInfo* projekt, int64_t position);
    void (*transportPanelPlayPosition)(ProjektInfo* projekt, int64_t position);
    void (*mixerAutomationAt)(ProjektInfo* projekt, int64_t position);
    void (*managerPlayPosition)(ProjektInfo* projekt, int64_t position);
};
NotifyServices InstallNotifyServices(const NotifyServices& services);
NotifyServices DefaultNotifyServices();
} // namespace halmora::model
