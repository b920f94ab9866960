// Releasing and copying the effect chains that projects, tracks and objects hold. A chain
// given up while the engine may still render it is released once the engine is idle; the
// entries leave their holder under the play lock.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <vector>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Releases a chain that a render thread may have been using: at once when the engine is idle
// (or becomes idle within a second), else once it is (ReleasePendingEffectChains).
void ReleaseChainWhenIdle(IAudioEffect* chain);
// Takes every entry of an array out under the play lock (into taken).
void TakeChainEntries(IAudioEffect** array, int32_t count, std::vector<IAudioEffect*>& taken);
// Releases the taken chains (each when the engine is idle) and empties the list.
void ReleaseTakenChains(std::vector<IAudioEffect*>& taken);
// Releases the chains the engine was still rendering when they were given up (main thread,
// the engine idle); answers how many are still waiting.
int32_t ReleasePendingEffectChains();

void FreeMasterChains(ProjektInfo* project);
void FreeObjectChains(PlayListEntry* object);
// With a type: removes the first member of that type from every chain and frees the chains
// left empty; type 0 frees all.
void FreeTrackChannelChains(SampleInfo* track, int32_t type);

// Clone flag: a copy of its own (without it a clone is another reference to the same effect).
inline constexpr uint32_t kCloneOwnCopy = 0x4;
// A new array (malloc'd, count entries) of clones of every entry (null stays null); null when
// any clone fails, with no clone left behind, or when there is nothing to copy.
IAudioEffect** CloneEffectArray(IAudioEffect* const* effects, int32_t count, uint32_t cloneFlags);
