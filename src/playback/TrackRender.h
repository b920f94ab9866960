// One track for one block, as the block renderer runs it for every track on whichever render
// thread claimed it: its source (objects, a test signal or the live input of an armed track,
// or the sum of a bus's inputs), the mute fade, the channel processing in the order of its
// mixer channel, the meters, and the processed block as the track's output for the routes that
// the block renderer sums. Render thread; float engine; nothing here allocates: the track's
// buffers come prepared for the largest block.
#pragma once

#include "playback/CurveStages.h"
#include "playback/LevelEvents.h"
#include "playback/MixBuffer.h"
#include "playback/ObjectRender.h"
#include "playback/TrackRenderContext.h"
#include "playback/TrackSilencing.h"
#include "playback/TrackSleep.h"

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;

namespace halmora
{
// The live input of a record-armed track: the record unit's current input block (advanced once
// per block by the unit), interleaved stereo in the input format.
struct RecordInputView
{
    const void* block = nullptr; // null: the unit has no current block
    int32_t format = 0;          // 0 16-bit, 4 packed 24-bit, 5 32-bit
    int32_t frames = 0;          // frames the block holds
};

// The engine's view of a track for one block. Set up by the playback preparation.
struct PlaybackTrack
{
    MixerChannel* channel = nullptr;
    TrackSilenceView silence;       // user flags, engine state, folder, linked partner
    ObjectTrackView objectView;     // channel count and flags the object renderer reads
    PlayListEntry* const* objects = nullptr; // in list order (start positions ascending)
    int32_t objectCount = 0;
    int32_t output = 0;             // unit output; -1: no output
    float routeGain = 1.0f;
    bool routeMuted = false;
    float* trackBuffer = nullptr;   // capacityFrames stereo frames
    float* objectBuffer = nullptr;  // capacityFrames stereo frames
    int32_t capacityFrames = 0;
    TrackSleepState sleep;          // silent-track sleep
    // Meters: the track's level queue (null: not metered; one producer, the thread rendering
    // the track), its meter id, and its peak values (16-bit scale, 33000 marks a clip): the left
    // peaks of outputs 0 to 9, then the right ones (null: not kept).
    LevelEventRing* levelQueue = nullptr;
    int32_t meterId = 0;
    float* peakValues = nullptr;
    int64_t displayDelay = 0;       // the unit's output latency minus the track's latency
    // Latency the track absorbs (set by the latency compensation): its objects are rendered
    // this many frames ahead of the block. pendingAbsorption > 0 (at most absorbedLatency)
    // primes the track's effects with that span first; it counts down to 0.
    int32_t absorbedLatency = 0;
    int32_t pendingAbsorption = 0;
    // For a member of a linked track pair (user flag TrackUserLinkedPair): the previous track
    // of the list, whose channel decides which side of this track is heard.
    const PlaybackTrack* pairPartner = nullptr;
    const RecordInputView* recordInput = nullptr; // the track's record unit, or null
    ObjectRenderHost* host = nullptr; // where its objects' sources come from; null: the project's
    // Written by the track's render each block: the send points its order string reached
    // (SendPoint* of TrackRenderContext.h), and whether its main output plays.
    uint32_t sendPoints = 0;
    bool mainOutput = true;
    // The master track: the steps of the master chain (effects/EffectSetup.h), or null.
    const MasterChainStep* masterSteps = nullptr;
    int32_t masterStepCount = 0;
    // The track's active volume and pan curves from its playback snapshot (null: the fader and
    // pan settings apply) and what they run to outside their points.
    const AutomationCurve* volumeCurve = nullptr;
    const AutomationCurve* panCurve = nullptr;
    CurveEnv curveEnv;
    // The channel of the track's VCA master (null: none): its volume scales this track's fader.
    const MixerChannel* vcaMaster = nullptr;
    // Pre-fader sends read this copy of the block taken at their send point (capacityFrames
    // stereo frames; null: the track has no pre-fader send). Set up by PrepareEngineProject.
    float* preTap = nullptr;
};
enum : uint32_t
{
    TrackUserLinkedPair = 0x1000,
    TrackUserNoOutput = 0x80000,     // user flags: nothing of the track is mixed into buses or units
    TrackState2NoOutput = 0x100000,  // state word (state2): the same
};

// Engine state bits of a track kept by the block renderer.
enum : uint32_t
{
    TrackStateNoOutput = 0x10000,
    TrackStateSilent = 0x20000,
    TrackStateForceRender = 0x400000,
};

// Per-block values of the block renderer.
struct TrackBlockEnv
{
    ObjectRenderEnv objects;
    SilencingState silencing;
    PunchWindow punch;
    MixerChannel* master = nullptr;
    int32_t testSignal = 0;        // setting "UseBouncingTestSignals"
    bool testSignalSwitch = false; // the project's test-signal switch
    bool positionReset = false;    // the block renderer's position reset (objects re-check their tails)
    int32_t projectLatency = 0;    // added to the release length of the silent-track sleep
    int64_t clockPosition = 0;     // the unit's engine clock position of the block
    float playFactor = 1.0f;
    bool bouncing = false;
    // Where render-ahead wraps: unit mode 0 cycle playback between cycleStart and cycleEnd (the
    // smaller range start and the larger range end of the play context); 2048 (or 2048 +
    // 0x400000) range playback, which continues at rangeSecondStart after rangeEnd.
    int32_t unitMode = -1;
    int64_t cycleStart = 0;
    int64_t cycleEnd = 0;
    int64_t rangeEnd = 0;
    int64_t rangeSecondStart = 0;
    int32_t multiCpuExtension = 111; // setting "MultiCPUExtension15100": bit 3 wraps render-ahead
    bool armedRecording = false;     // settings word Flags bit 3: record-armed tracks monitor their input
    int32_t outputIndex = -1;        // the output whose peak values the block writes, -1 none
};

// Objects skipped because another thread held them (display-only, any thread).
int32_t GetSkippedObjectRenders();

// The render position of a block of a track rendered `ahead` frames early, and the frames of
// its first part (the rest continues at *secondStart). Without wrapping, *firstFrames is
// frames.
int64_t RenderAheadPosition(const TrackBlockEnv& env, int64_t position, int32_t ahead, int32_t frames,
                            int32_t* firstFrames, int64_t* secondStart);

// Writes the track's source for frames frames from position into buffer (stereo, or mono for
// a mono track) and counts the frames written in *written (the first writer replaces): a test
// signal, the live input of a record-armed track while recording is armed (no objects then;
// silence without a record unit), or the objects. An object that another thread holds is
// skipped for the block and counted. Returns 1, or 0 when an object render failed.
int32_t RenderTrackObjects(const TrackBlockEnv& env, const PlaybackTrack& track, float* buffer,
                           int64_t position, int32_t frames, int32_t* written);

// A nested project as the source of an object: every track of it that is not silenced renders
// its source (objects, no channel processing) for frames frames from position, and the tracks
// are added into buffer (stereo, zeroed first). The nested project is the play project of its
// tracks' objects, so an object that names it is skipped. The tracks' own buffers serve as
// scratch. Returns 1, or 0 when a track's render failed (the rest still adds).
int32_t RenderNestedProjectTracks(const TrackBlockEnv& env, const ProjektInfo* nested, PlaybackTrack* tracks,
                                  int32_t count, float* buffer, int64_t position, int32_t frames);

struct EngineProject;
// Any render thread, for the track it claimed in the block with this serial (the block's
// request and the track's routing are the project's): renders, processes and meters one track
// and makes the processed block its output for the routes that feed buses and units. A bus
// first sums its inputs. A track without source audio still runs its processing (effect tails)
// until it has been silent for the release length; then it sleeps (silent output) until its
// input carries signal again. False when its source failed (the track then gives silence).
bool RenderTrackBlock(EngineProject& project, int32_t index, uint32_t serial);

// Makes the mono float buffers of render slot `slot` of a track's extra channels valid up to
// frames frames: an empty buffer is armed, and every buffer large enough gets the frames from
// its old valid length up to frames zeroed. Buffers without memory (none was prepared) are left
// alone. Render thread of the track.
void ExtendChannelBuffers(MixerChannel* const* extraChannels, int32_t count, int32_t slot, int32_t frames);
// The silence-test views of the same buffers (count entries).
void GetChannelBufferViews(MixerChannel* const* extraChannels, int32_t count, int32_t slot, ChannelBufferView* views);

// Zeroes frames [first, first + frames) of a block: flag 0x200 mono (one value a frame), 0x400
// float whatever the engine resolution.
void ClearBlockFrames(void* buffer, int32_t frames, int32_t first, uint32_t flags);

// Zeroes frames [W, B) of a block that no object wrote when 0 < W < B and sets W = B; then,
// with extra > 0 and W not 0, zeroes extra frames at frame offset.
void FillUnwrittenFrames(float* buffer, int32_t offset, int32_t frames, int32_t* written,
                         int32_t extra, bool mono);
} // namespace halmora
