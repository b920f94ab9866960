// The effect chains of a project as the engine runs them: a track's chains (si_EffectChains)
// become the inserts of its channel's order code 200, an object's chains (ple_EffectChain) the
// inserts of its section 70, and the master chain (pi_MasterEffects) the steps of the master
// track: its wrappers of the channel's own sections (equaliser, distortion, fader, the plug-in
// places) run those sections of the master channel, its other members run as inserts, in the
// chain's order. So the master's fader and equaliser are heard where the chain puts them.
//
// Threads: preparation and release on the main thread, while nothing renders the project.
#pragma once

#include "playback/ChannelInsert.h"
#include "playback/TrackRenderContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class IAudioEffect;
struct MixerChannel;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
// The engine's answers to the effect set-up (its slots of seams::PlaybackServices): the block's
// frames, whether it plays, waiting up to polls x 10 ms until it stopped.
int32_t EngineBlockFrames();
bool EngineRuns();
bool WaitUntilEngineIdle(int32_t polls);

// What a track keeps of its chains while the project is prepared.
struct ChannelEffectSet
{
    std::vector<std::unique_ptr<ChannelInsert>> inserts;
    std::vector<ChannelInsert*> table;      // the channel's mc_Effects while prepared
    std::vector<MasterChainStep> steps;     // the master track's steps
    MixerChannel* channel = nullptr;
    ChannelInsert** previous = nullptr;     // what the channel held before
    int32_t previousCount = 0;
    // The objects' chains: object and insert, by object address.
    std::vector<std::pair<const PlayListEntry*, ChannelInsert*>> objects;
};

// Main thread. The inserts of the track's chains, or for the master track (a channel with the
// master-track mark) the steps of the project's master chain, made when the project has none.
// Objects' chains get inserts too. Nothing changes for a track without chains.
void PrepareChannelEffects(ProjektInfo* project, SampleInfo& record, MixerChannel* channel,
                           const std::vector<PlayListEntry*>& objects, ChannelEffectSet& set);
// Main thread, after the inserts were stopped: the channel gets back what it held.
void ReleaseChannelEffects(ChannelEffectSet& set);
// The insert of an object's chains in a prepared set, or null.
ChannelInsert* FindObjectEffects(const ChannelEffectSet& set, const PlayListEntry& object);
} // namespace halmora
