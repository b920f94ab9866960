// Which tracks take part in a track bounce or freeze: the marks of the track flag word that the
// render engine reads, set by following the routing from the chosen tracks into buses and from
// AUX returns back to the tracks that send to them.
//
// Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::bounce
{
// Bits of the track flag word (si_TrackFlags).
enum : uint32_t
{
    kTrackBounced = 0x200,           // rendered by the bounce
    kTrackNotTakingPart = 0x400,     // silent in the current track bounce (the engine plays no own audio)
    kTrackPartnerExcluded = 0x8000,  // a linked track whose partner lies outside the bounced tracks
    kTrackTakingPartByRoute = 0x10000, // feeds a bounced track through a bus or an AUX route
};

// Clears the four marks on every track.
void ClearTrackFlagsAll(ProjektInfo* project);
// Marks the tracks that take part: [first, last] when both are 0 or more; otherwise the
// selected tracks when two or more are selected, else the range's track span (the current track
// for an empty range or a partly set span). Every other track, except the master track, is
// marked as not taking part. The buses and AUX returns the taking-part tracks play into (main
// output or send) are included by route.
void MarkTracksForBounce(ProjektInfo* project, int32_t first, int32_t last);
// Includes every track that routes into `track` (its main output, a send or a side-chain), buses
// with their members and AUX returns recursively (depth at most 1000).
void PropagateThroughAuxRoutes(ProjektInfo* project, int32_t track, int32_t depth);
// Includes the bus and every track whose main output is the bus, nested buses recursively.
void PropagateThroughBusMembers(ProjektInfo* project, int32_t bus);
} // namespace halmora::bounce
