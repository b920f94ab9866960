// The effects of an object as the object editor and the dialogs switch them: the bypass switch
// of an object's effects and the release of an effect chain that holds nothing.
//
// Threads: main thread.
#pragma once

struct PlayListEntry;

// enable 1 clears the object's effects-off bit (ple_Flags2 0x100), 0 sets it; every effect of
// the chain is then bypassed when that bit or ple_Flags 0x20000 is set.
void SetObjectFxEnabled(PlayListEntry* object, bool enable);
// An object whose chain has no entries, or only entries without parameters, loses the chain.
// True when the object has no chain afterwards.
bool ReleaseEmptyObjectFxChain(PlayListEntry* object);
