// Switching a track's mute and solo (one track, exclusively, or all tracks at once with the
// switches set aside and brought back; solo follows the routing through arranger/SoloRouting.h),
// and a track's colour. The switch bits are the arranger's (arranger/Solo.h: kTrackMuted,
// kTrackSoloed, the solo-safe kTrackSoloSafe and kTrackSoloVariant); the solo state that
// silences the other tracks is the arranger's UpdateSoloState.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
enum : int32_t
{
    SwitchMute = 2,
    SwitchSolo = 4,
};
// Flags of SetTrackMuteSoloState.
enum : DWORD
{
    SwitchMakeUndo = 0x1,
    SwitchNoRefresh = 0x2,
    SwitchLeaveMaster = 0x4,
};
// Project flag of a project whose mixer is being set up: its switches make no undo step.
constexpr DWORD kProjectMixerSetUp = 0x10000000;

// Mute (kind 2) or solo (kind 4) of one track, or of all tracks without one. value 0 off, else
// on (mute 2: also economy). mode > 0 exclusive; -2 and -4 the solo-safe flags; -3 (mute, all
// tracks) switches every track to economy instead.
void SetTrackMuteSoloState(ProjektInfo* projekt, SampleInfo* track, int32_t value, int32_t kind, int32_t mode,
                           DWORD flags);

// mode 0 sets the colour quietly when it differs; 1 always sets and announces it; 2 also gives
// it to the tracks grouped with the track.
void SetTrackColor(ProjektInfo* projekt, SampleInfo* track, DWORD colour, int32_t mode);
// The objects' background of a colour: each channel ((c - 128) * 0.7 + 128) * 1.4, cut to 0..255.
DWORD ObjectBackgroundColour(DWORD colour);
bool IsMidiTrack(const SampleInfo* track);
} // namespace halmora::tracks
