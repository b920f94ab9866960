// The engine's prepared view of a virtual project for one playback or bounce: its tracks with
// their buffers, the routing graph (main outputs into buses or output units, sends into buses),
// the latency-compensating delay of every route and the order in which tracks must render.
//
// Routed audio is pulled, not pushed: every track keeps a short history of its processed output
// (as long as the largest delay any of its routes needs); fixed groups of tracks sum their routes
// into partial buffers, the partials of a few neighbouring groups are added up, and a bus or an
// output unit sums those and the routes of buses, all in one fixed order. The sum of a frame is therefore the same whichever thread rendered which
// track, so a block comes out bit-identical with any number of render workers; a push into
// shared buffers under locks would add in the order the threads happen to finish.
//
// Set-up thread (allocates); the render threads only read the prepared tables and write the
// buffers of the tracks they claimed.
#pragma once

#include "playback/InstrumentRack.h"
#include "playback/LatencyCompensation.h"
#include "playback/TrackRender.h"
#include "playback/TrackRenderContext.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halmora
{
struct WaveUnitSource;

// A route as the renderer pulls it.
struct EngineRoute
{
    int32_t source = 0; // track
    int32_t target = 0; // bus track, or output unit with toUnit
    bool toUnit = false;
    float gain = 1.0f;
    int32_t delay = 0;  // frames the source's output is delayed on this route
    uint32_t sendPoint = 0; // a send: the SendPoint* step of the source it waits for; 0 main output
};

// Aligned to a cache line: neighbouring tracks are rendered by different threads.
struct alignas(64) EngineTrack
{
    PlaybackTrack* track = nullptr; // channel, objects, buffers (borrowed)
    bool bus = false;               // sums its inputs (it has no objects of its own)

    // Prepared.
    int32_t inputLatency = 0;  // frames its input is late against the project position
    int32_t outputLatency = 0; // inputLatency plus its channel's plug-in latency
    int32_t historyFrames = 0; // D: the largest delay of the routes reading this track
    float* history = nullptr;  // (D + block) stereo frames; the track buffer itself when D is 0
    std::unique_ptr<float[]> historyMemory;
    // The same for the pre-fader tap of a track with pre-fader sends (null: none); the tap
    // itself when D is 0.
    float* preHistory = nullptr;
    std::unique_ptr<float[]> preMemory;
    std::unique_ptr<float[]> preTapMemory;
    std::vector<int32_t> sumInputs;    // a bus's inputs: sums of group partials, in group order,
    std::vector<int32_t> directInputs; // then routes from buses (EngineProject::routes)
    int32_t lastFrames = 0;    // frames of the previous span (the history shifts by them)
    bool chunkedInputs = false; // a bus whose input sum is shared out in frame parts
    std::atomic<int32_t> partsDone{0}; // parts of its input sum finished this block
    bool silenced = false;     // this block (set by the block renderer)
    std::atomic<uint32_t> doneSerial{0}; // the block serial once its output is complete
};

// The groups of a block are shared out to the rendering threads in fixed contiguous shares
// (share k to the block thread's k-th helper, the same every block), so a group's buffers and
// records stay in the caches of the processor that rendered them the block before. A thread
// takes its share from the front; one that runs out takes groups of others from the back.
// The word of a share: serial << 32 | front << 16 | end (item indices).
struct alignas(64) BlockShare
{
    std::atomic<uint64_t> word{0};
};
constexpr int32_t kMaxBlockShares = 32;

// Until when a render worker sits out blocks (steady clock, ns), because it came late to a block
// or lost its processor in the middle of an item (its own cache line: the worker writes it, the
// block thread reads it when it shares out the next block).
struct alignas(64) WorkerPunctuality
{
    std::atomic<int64_t> benchedUntil{0};
    // Benchings in a row (each sits out twice as long as the one before, up to
    // kWorkerMaxBenchShift doublings) and the blocks helped with since the last one. Written by
    // the workers of this number (one in each job set: they may overlap).
    std::atomic<int32_t> strikes{0};
    std::atomic<int32_t> goodBlocks{0};
};

// The claim state of one block: the dispatcher fills it before it posts the block to the
// render workers; every thread then claims items (tracks in order, then frame chunks of the unit
// sums) until none is left. The claim word carries the block serial and the item count beside
// the next item, so a worker that wakes late for an earlier block claims nothing of the current
// one and never reads the block's other fields.
struct BlockClaimState
{
    BlockShare shares[kMaxBlockShares];
    WorkerPunctuality punctuality[kMaxBlockShares]; // by thread number (0 the block thread)
    // The words every thread writes while the block renders, each on its own cache line, apart
    // from the request that they only read.
    alignas(64) std::atomic<uint64_t> claim{0}; // serial << 32 | item count << 16 | next item
    alignas(64) std::atomic<int32_t> completed{0}; // items finished this block
    std::atomic<bool> failed{false};   // an item gave up waiting for its sources
    std::atomic<int32_t> soloTracks{0}; // soloed tracks rendered so far
    // The request, written by the block thread before it posts the block.
    alignas(64) uint32_t serial = 0;
    int32_t itemCount = 0;
    std::atomic<int32_t> shareCount{0}; // shares of this block's groups (a late worker may read it)
    // The share of each thread number (-1: none, it only takes from others'), and when the block
    // was posted (steady clock, ns).
    std::atomic<int32_t> shareOf[kMaxBlockShares] = {};
    std::atomic<int64_t> postedAt{0};
    bool bouncing = false;
    int64_t start = 0;
    int32_t frames = 0;
    int32_t offset = 0;
    float* const* unitTargets = nullptr;
    int32_t unitTargetCount = 0;
};

// Workers are pinned to their processors. One that starts on a block this long after it was
// posted, or that was not running for this long while it rendered an item, shares its processor
// with another program: the block thread would wait for whatever it holds whenever it loses the
// processor. It sits out the blocks for kWorkerBenchNs (taking nothing, its share goes to the
// others), twice as long each time it is benched again soon, and then tries again.
constexpr int64_t kWorkerLateNs = 200000;
constexpr int64_t kWorkerPreemptedNs = 200000;
constexpr int64_t kWorkerBenchNs = 50000000;
constexpr int32_t kWorkerMaxBenchShift = 5;
// After this many blocks in a row without being benched a worker's record is clean again.
constexpr int32_t kWorkerCleanBlocks = 64;

// One unit of work of a block, in claim order.
enum : int32_t
{
    ItemTrack = 0,     // sources, processing and history of a bus track
    ItemGroup = 3,     // a group of tracks with the partial sums of their routes
    ItemBusPart = 1,   // a frame part of a bus's input sum
    ItemUnitPart = 2,  // a frame part of the output units' sums
};
struct EngineItem
{
    int32_t kind = ItemTrack;
    int32_t track = 0;
    int32_t part = 0;
};
// Sums are shared out in this many frame parts (part c of n frames: [c n / k, (c + 1) n / k)).
constexpr int32_t kSumParts = 8;
// Buses with at least this many inputs have their input sum shared out.
constexpr int32_t kChunkedBusInputs = 8;

// Tracks that are not buses are rendered in fixed groups of consecutive tracks; the thread
// that renders a group also sums the group's routes into one partial buffer per target, so a bus
// or unit sum reads a few partials instead of every track's buffer on another processor. The
// grouping depends on the project only, so the sums stay the same with any number of workers.
struct EnginePartial
{
    int32_t group = 0;
    int32_t target = 0;
    bool toUnit = false;
    int32_t sum = 0;             // the EngineSum it goes into
    std::vector<int32_t> routes; // into EngineProject::routes or ::outputs (toUnit)
    std::unique_ptr<float[]> buffer; // maxFrames stereo frames
};
struct EngineGroup
{
    std::vector<int32_t> tracks;
    std::vector<int32_t> partials;
};
// The partials of up to kGroupsPerSum consecutive groups for one target, added in group order by
// the thread that finishes the last of those groups (into the first partial's buffer). Mostly
// one thread rendered them all, so a bus or unit sum reads a quarter as many buffers from other
// processors. The grouping is fixed, so the sums stay the same with any number of workers.
struct alignas(64) EngineSum
{
    std::vector<int32_t> partials;        // in group order
    std::atomic<uint64_t> arrivals{0};    // serial << 32 | partials finished this block
    std::atomic<uint32_t> doneSerial{0};  // the block serial once the sum is complete
};
constexpr int32_t kGroupsPerSum = 4;

// Output units a project may play to (unit numbers 0 to 127).
constexpr int32_t kMaxEngineUnits = 128;

// Describes one track of a project to PrepareEngineProject.
struct EngineTrackSetup
{
    PlaybackTrack* track = nullptr;
    bool bus = false;
    int32_t outputBus = -1;  // bus track fed by the main output; -1: the output unit below
    int32_t outputUnit = 0;  // -1: no main output
    struct Send
    {
        int32_t bus = -1;
        float gain = 1.0f;
        bool off = false;
        uint32_t point = SendPointPost; // the order step it is taken at (SendPoint*)
    };
    std::vector<Send> sends;
    // Plug-in latency of the channel; -1: ask the channel's insert chain.
    int32_t pluginLatency = -1;
};

// Peak holds of the master output: dB maxima with the positions where they were reached.
struct PeakHolds
{
    double leftDb = -100.0, rightDb = -100.0;
    int64_t leftPosition = -1, rightPosition = -1;
};

struct EngineProject
{
    EngineProject() = default;
    EngineProject(const EngineProject&) = delete;
    EngineProject& operator=(const EngineProject&) = delete;
    // Waits until no render worker holds a job of it.
    ~EngineProject();

    std::vector<std::unique_ptr<EngineTrack>> tracks;
    std::vector<EngineRoute> routes;   // bus inputs, grouped by target
    std::vector<EngineRoute> outputs;  // unit inputs, sorted by unit then source
    std::vector<int32_t> order;        // tracks by order level, then list order
    std::vector<EngineItem> items;     // the claim order of a block
    std::vector<std::unique_ptr<EngineGroup>> groups;
    std::vector<int32_t> chunkedBuses; // buses whose input sum is shared out in frame parts
    std::vector<EnginePartial> partials;
    std::vector<std::unique_ptr<EngineSum>> sums;
    std::vector<std::vector<int32_t>> unitSums;     // per unit: sums in group order
    std::vector<std::vector<int32_t>> unitDirect;   // per unit: routes from buses (::outputs)
    std::vector<int32_t> unitOutputLatency;
    int32_t unitCount = 1;
    LatencyProject graph;              // the routing graph the latency walk saw
    TrackBlockEnv env;                 // per-block values of the track renderer
    MixerChannel* master = nullptr;
    int32_t projectLatency = 0;
    int32_t highestLevel = 0;
    int32_t maxFrames = 0;
    int32_t sampleRate = 44100;
    int64_t length = 0;                // project length in samples
    int64_t rangeStart = 0, rangeEnd = 0; // the play range (loop); empty: the whole project
    uint32_t playMode = 0;             // PlayMode bits: 0x40 loop, 0x10 reverse, ...
    std::string message;               // the feedback message, empty when none
    BlockClaimState block;
    bool stalled = false; // a block was given up while items were still rendering
    int32_t soloTracks = 0; // soloed tracks of the last block (the monitoring level reads it)
    int64_t positionStamp = 0; // where the last position reset happened
    // The master's meters: the units' level queue (one producer, the block thread; null: none),
    // the master's peak values (left of outputs 0 to 9, then right; 33000 a clip) and holds.
    LevelEventRing* unitLevels = nullptr;
    float masterPeaks[20] = {};
    PeakHolds peakHolds;
    // The project's instrument rack as the plug-in host gives it (null: no rack) and the
    // tracks as its step sees them; prepared before the tracks of every block.
    InstrumentRack* rack = nullptr;
    std::vector<RackTrack> rackTracks;
    // A wave project has no tracks to mix: its channels are read into the unit's block (owned
    // by the PlaybackProject; null for a virtual project).
    WaveUnitSource* wave = nullptr;
};

// Set-up thread. Builds the routing tables, runs the latency compensation and the feedback
// check over them (a route that closes a loop is cut and project.message says so), sizes the
// histories for blocks of up to maxFrames and orders the tracks. Every track buffer must hold
// maxFrames stereo frames. Returns 1, or 0 for bad input or when memory is short.
int32_t PrepareEngineProject(EngineProject& project, const std::vector<EngineTrackSetup>& setup,
                             int32_t maxFrames);
// Set-up thread: frees the histories.
void FreeEngineProject(EngineProject& project);
// Clears the histories (a position jump or a new playback: no delayed audio carries over).
void ResetEngineHistories(EngineProject& project);
} // namespace halmora
