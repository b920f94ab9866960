// The selected output device ("Special" "PlayDevice") and moving the projects' outputs when it
// changes: the master channel's output port, the main outputs of tracks that play to the old
// port and their output route slots move to the new port.
//
// Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// The selected output device (port number; 0 when none was chosen).
int32_t GetSelectedOutputDevice();
// Makes `device` the selected output device (a negative device keeps it) and remaps every open
// project from the old device to it: `project` with `masterMode`, every other with -1.
void SetOutputDevice(int32_t device, ProjektInfo* project, int32_t masterMode);
// Moves a project from oldPort (-1: the selected device) to newPort (-1: moves nothing).
// masterMode < 0: a master on oldPort moves, and the tracks with it; 0: the master moves from
// whatever port it is on, and the tracks on that port with it; > 0: the master stays, the
// tracks move. A master beyond the last output port is put on the last one (unless the project
// has a surround master track).
void RemapProjectOutputPort(ProjektInfo* project, int32_t newPort, int32_t oldPort, int32_t masterMode);
// Tracks not routed into a bus whose main output is oldPort (and not set to follow the
// master's device) are routed to newPort; their output route slots to oldPort move to newPort
// unless they have one to newPort already.
void RemapTrackRoutes(ProjektInfo* project, int32_t newPort, int32_t oldPort);
} // namespace halmora
