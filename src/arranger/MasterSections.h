// The sections of a virtual project's master channel as the mixer's master strip, the mixer
// setup and the plug-in mounting points switch them, and the copy of track mixer settings
// between the two parts of the point-edit layout.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

// Actions: 0 and 128 off, 1 on, 3 on when available, 2 keep when available else off, 4 on
// when available else off, -1 toggle, -2 the state, -3 the availability; other values the
// state. Returns the new state (0/1), the state or availability asked for, or -1 for a code
// outside the table (or without a master).
int32_t SwitchMasterSection(ProjektInfo* projekt, int32_t code, int32_t action, int32_t bus);
void EnsureMasterPluginsOn(ProjektInfo* projekt, bool force);
// Copies the mixer settings of count tracks from the source project's tracks; false when either
// project holds fewer than first + count tracks or no copy option is set.
bool CopyTrackSettingsRange(ProjektInfo* projekt, int32_t firstTrack, ProjektInfo* source, int32_t firstSourceTrack,
                            int32_t count);
