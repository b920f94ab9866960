// Program option bits that effects read and write by a group number and a flag value: the
// "Create Copy" and "Crossfade" options of each processing function, the effect-window and DSP
// option words. Each group is one integer word of the program profile.
//
// Threads: the user-interface thread (the profile is read and written on each call).
#pragma once

#include <cstdint>

// The bit a flag value selects in the group's word; false for unknown groups or values.
bool GetGlobalSsbFlag(int32_t group, uint32_t flag);
// Sets or clears that bit; unknown groups or values change nothing.
void SetGlobalSsbFlag(int32_t group, uint32_t flag, bool on);
