// The per-channel effects of a surround bus track (a track with extra channel records): the
// containers (class 4) that hold one member per bus channel, and the Dynamics members filled
// from the dynamics settings of the bus's channel records.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <functional>

class IAudioEffect;
struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
struct DynamicsParams;
}

// The container of a type in the bus track's effects, made on request; null when the track has
// no extra channel records or the effect is no container.
IAudioEffect* FindTrackModuleEffect(ProjektInfo* project, SampleInfo* track, int32_t type, bool create);
// The seven dynamics settings into parameters 0, 1, 2, 4, 5, 6 and 7 of a Dynamics effect (236);
// switchValue above -0.5 sets parameter 16; active and bypass of 0 or more set the state.
bool ApplyDynamicsSettings(IAudioEffect* effect, const halmora::DynamicsParams* settings, int32_t active,
                           int32_t bypass, float switchValue);
// Member i of the bus's Dynamics container takes the settings of channel record i + 1 (the
// function answers them, null when the record is missing). True when a member was set.
bool ApplyChannelDynamicsToSurroundBus(ProjektInfo* project, SampleInfo* track,
                                       const std::function<const halmora::DynamicsParams*(int32_t)>& channelSettings);
