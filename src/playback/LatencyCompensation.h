// Plug-in latency compensation and the feedback-routing check. Before a project plays or is
// bounced the routing graph is walked: every channel's plug-in latencies are summed, every bus
// gets the input delay that aligns what reaches it, every output unit the largest latency routed
// to it, and the project its total latency. The same walk orders the tracks in levels for the
// renderer and cuts routes that would feed a bus back into itself.
//
// The graph is handed in as plain records made by the playback preparation from the tracks and
// their route tables: one LatencyTrack per track, indexed by track number.
// Main thread, while nothing renders for the project; render threads only read the results.
#pragma once

#include "model/tracks/TrackRouteTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halmora
{
// Indices of a track's latency bank.
enum LatencyBankIndex : int32_t
{
    AbsorbedLatency = 0,
    InputDelay = 1,
    StageLatency0 = 2,
    StageLatency1 = 3,
    StageLatency2 = 4,
    PluginLatency = 5,
    InputDelayPass1 = 6,
    LatencyAtStageG = 7,
    LatencyAtStageK = 8,
    FlaggedPluginLatency = 9,
    LatencyAtStage2 = 12,
    MonitorLatency = 13,
    NegativeShift = 14,
    kLatencyBankSize = 15,
};

// Track state word bits written here.
enum : uint32_t
{
    TRACK_FEEDS_EXTERNAL = 0x4000,
    TRACK_OUTPUT_FEEDBACK = 0x100000,
};

// Routes whose gain is at most this are ignored by the walks.
constexpr float kRouteGainFloor = 3e-5f;
// Deeper levels count as feedback.
constexpr int32_t kMaxOrderLevel = 128;

struct LatencyRoute
{
    int32_t target = -1; // track number, or output unit with ROUTE_OUTPUT
    uint32_t flags = 0;  // ROUTE_* of the route table; the send point in ROUTE_SEND_POINT_MASK
    float gain = 1.0f;
};

// One entry of a channel's plug-in array: its stage code ('I', 'J', 'i' send stages of route
// kinds 0, 2 and 0x400; 'G', 'K' and 2 marks; anything else an ordinary plug-in) and latency.
struct LatencyPlugin
{
    uint8_t stage = 0;
    int32_t latency = 0;
    uint32_t flags = 0; // bit 27 or 28: fixes FlaggedPluginLatency
    bool bypassed = false;
};

struct LatencyTrack
{
    uint32_t busState = 0;    // SITY_SUBMIX_BUS / SITY_AUX_BUS / SITY_RECEIVES_NOTHING
    uint32_t stateWord = 0;   // TRACK_OUTPUT_FEEDBACK, TRACK_FEEDS_EXTERNAL (written here)
    int32_t outputBus = -1;   // submix bus (or the master bus) fed by the main output, -1 none
    int32_t outputUnit = 0;   // the unit of the main output when outputBus is -1 (-1 none)
    bool skip = false;        // plays no plug-ins (play state 0x200 and the like)
    uint32_t routeTableFlags = 0;
    std::vector<LatencyRoute> routes;
    std::vector<LatencyPlugin> plugins;

    // Results.
    int32_t bank[kLatencyBankSize] = {};
    int32_t orderLevel = 0;
    int32_t orderWork = 0; // bit 16: visited mark of the level walk
};

struct LatencyProject
{
    std::vector<LatencyTrack> tracks;
    std::vector<int32_t> unitOutputLatency; // per unit in use; -1 before the computation
    bool compensationDisabled = false;

    // Results.
    int32_t projectLatency = 0;
    int32_t highestOrderLevel = 0;
    bool feedbackFound = false;
    std::string message; // the feedback message, empty when none
};

// The message shown when a feedback route was cut.
extern const char* const kFeedbackRoutingMessage;

void ComputeLatencyCompensation(LatencyProject& project);
// Raises the order level of every bus reachable from `track` to at least `level`; 0 when the
// walk came back to the track it started from (feedback).
int32_t PropagateOrderLevel(LatencyProject& project, int32_t track, int32_t level, bool top);
} // namespace halmora
