// The mixer channels of a multitrack project's tracks, as far as a loaded project needs them to
// play: each track's channel record (si_MixerChannel) with its volume, pan, main output and route
// table, and the master channel. The full channel model of routing, monitoring and the matrix
// replaces this subset.
//
// The channel fields come from the project file (projectio keeps them per track, ZezChannels.h):
// TakeOverTrackChannels gives them to the channels when a load ends, HandBackTrackChannels gives
// the channels' values back before a save. A track's main output is the channel's mc_Output
// together with bit 0x1 of the track's state word (si_TypeFlags): set, it is a bus track's index;
// clear, an audio-out unit's. Sends are route-table entries of kind 0 whose targets are bus
// tracks.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/RoutingServices.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/MixerChannel.h"

namespace halmora::routing
{
// The track's channel record, made with the default track settings when it has none (null
// when memory is short).
MixerChannel* EnsureTrackChannel(ProjektInfo* projekt, SampleInfo* track);
// The address of a channel's route table pointer.
TrackRouteTable** ChannelRoutes(MixerChannel* channel);
// Frees the route table of the track's channel (the mixer's reset); the channel stays.
void FreeTrackRoutes(SampleInfo* track);

// Every track with kept channel fields gets them in its channel; the master track's channel is
// the project's master channel (and the only one with the master flag).
void TakeOverTrackChannels(ProjektInfo* projekt);
// The kept channel fields of every track that has a channel become the channel's values.
void HandBackTrackChannels(ProjektInfo* projekt);

// What routing fills of its table (model/seams/RoutingServices.h): the master channel of a new
// project's master track, a channel per track of a new project, the layout pan, the master test,
// the release of a track's channel and of a master record's routes, and the take-over and hand-back
// of the project file's channel fields. Start-up installs it (app/EngineWiring).
seams::RoutingServices ProvidedServices();
} // namespace halmora::routing
