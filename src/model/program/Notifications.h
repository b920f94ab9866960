// Change notifications of the data model. Every change that other parts of the program must
// follow goes through one notify function: it first runs its fixed immediate updates (time
// displays, mixer strips, manager, effect hosts, MIDI editor, take synchronisation, disk cache)
// in their order, then fires one of five signals (model/program/NotifySignals.h) and posts its
// typed change for the views (model/base/ChangeChannel.h). A listener of a signal sees the state
// after the immediate updates. The immediate updates are slots of their owners' service tables
// (mixer, arranger, manager, effects, recording and transport...); until an owner installs its
// functions each is a pending stand-in that updates nothing. What only redraws is a post.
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
