// VCA groups: one track's volume fader (the VCA master) scales the level of its member tracks
// without moving their faders. A member's channel names its master (mc_VcaMaster: the master's
// track index + 1, 0 none); a master carries kTrackVcaMaster in its state word. The engine plays
// a member at its own gain times its master's (the dB sum the member's marker shows); the
// markers and the VCA button texts are what the strips draw.
//
// Threads: main thread; the engine reads the references and volume words while rendering.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::mixer
{
constexpr DWORD kTrackVcaMaster = 0x200000; // si_TypeFlags: the track leads a VCA group
constexpr DWORD kTrackKindVca = 26;         // the track kind a new VCA group inserts
constexpr int32_t kVcaMasterWord = -0x20000; // "take the master's own volume word"

// The master a track's channel names, or null.
SampleInfo* VcaMasterOf(ProjektInfo* projekt, const SampleInfo* track);
// Mode -2 tests membership, -1 toggles, 0 removes, 1 assigns. A master with extra channels
// cannot lead (the reference is cleared and 0 returned). Returns the mode.
int32_t AssignToVca(ProjektInfo* projekt, SampleInfo* track, SampleInfo* master, int32_t mode);
// Whether the track belongs to the group the master leads (mute and solo of a VCA master reach
// its members); false for a null track or master.
bool IsTrackInVcaGroup(SampleInfo* master, SampleInfo* track);
// Mode -1 toggles "Fader is VCA Master" for `current`, 1 makes it the master of the selected
// tracks (and of its folder's tracks), 0 dissolves its group, 2 makes a new group (a new VCA
// track named "VCA n" leads the selection). Returns whether `current` now leads a group.
bool VcaCommand(ProjektInfo* projekt, SampleInfo* current, int32_t mode);
// Releases a master that is its own member and members of a master that leads another group
// (groups do not nest); the master flag follows whether members exist.
void RefreshVcaGroup(ProjektInfo* projekt, SampleInfo* master, float gainWord);

// The member's marker: the fader position at the member's own dB plus the master's dB; the
// master's word is kVcaMasterWord for its own volume. -1 when the track has no master.
double VcaMarkerPosition(ProjektInfo* projekt, const SampleInfo* member, float gainWord, int32_t viewKind);
// The text of a member's VCA button: the master's name, "VCA " (any case) shown as "VCA"
// followed by the rest; "VCA" for a track without master.
std::string VcaButtonText(ProjektInfo* projekt, const SampleInfo* member);
// The linear factor the master applies to a member (1 without master).
float VcaGain(ProjektInfo* projekt, const SampleInfo* member);
} // namespace halmora::mixer
