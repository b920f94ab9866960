// Solo, mute and the per-track switches of the track heads: the entry points that set a
// track's solo or mute (passing the state on to folder members, group members and linked
// channels, or clearing it on every other track for the exclusive forms), the derived implicit
// mute of the tracks another track's solo silences (track flag 0x10, which the engine's track
// silencing reads), the global solo and mute indicators, the volume-fader mode and the lock.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// Track flags of the switches.
constexpr DWORD kTrackMuted = 0x1;
constexpr DWORD kTrackSoloed = 0x4;
constexpr DWORD kTrackImplicitMute = 0x10;
constexpr DWORD kTrackSoloVariant = 0x40000;
constexpr DWORD kTrackTransient = 0x80000;
constexpr DWORD kTrackSoloSafe = 0x4000000;
constexpr DWORD kTrackMuteRelease = 0x80000000;
// The stored switch word (si_TrackFlags2, as saved with the project).
constexpr DWORD kStoredMute = 0x2;
constexpr DWORD kStoredSolo = 0x4;
constexpr DWORD kStoredBus = 0x20000;

// Solo modes: 0 solo, 1 exclusive, -2 solo-safe, -4 the second solo variant. Mute modes: 0
// normal, other values exclusive. States: 1 on, 0 off, -1 toggle, -2 (mute) off with release.
// Track index -1: all tracks (the global buttons).
void SetTrackSolo(ProjektInfo* projekt, int32_t trackIndex, int32_t mode, int32_t state);
void SetTrackMute(ProjektInfo* projekt, int32_t trackIndex, int32_t mode, int32_t state);
// Arms a track for recording: state 1 on, 0 off, other values toggle. A track that cannot
// record only loses its arm flags; while a recording with punch on the fly runs, an armed
// track punches out or back in instead. openInputs opens the input monitoring afterwards.
void SetTrackRecordArm(ProjektInfo* projekt, int32_t trackIndex, int32_t state, bool openInputs);
// Recomputes solo and implicit mute; fromStoredSwitches takes them from the stored switch word
// (after loading or undo). Returns the number of soloed tracks and buses.
int32_t UpdateSoloState(ProjektInfo* projekt, bool fromStoredSwitches, bool redraw);
void UpdateGlobalSoloMuteIndicators(ProjektInfo* projekt);
// 3 MIDI volume (CC7), 1 MIDI velocity, 0 audio volume, 2 both.
int32_t GetVolumeFaderMode(const SampleInfo* track);
void SetTrackVolumeMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
// mode 1: all tracks, -2: all others, -1: toggle this one; a folder passes it to its members.
void ToggleTrackLock(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
