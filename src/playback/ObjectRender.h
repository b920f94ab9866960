// Rendering of one object (a region of a source on a track) into a track block: reading its
// source (loops, reverse, nested projects), its processing stages, the fade-in, body, fade-out
// and tail segments, and mixing into the track block with crossfades between overlapping
// objects. Render thread of the track; float engine. Nothing here allocates: the caller hands
// in the object and track buffers, sized for the block.
#pragma once

#include "playback/MixerChannel.h"

#include <cstdint>

struct AutomationCurve;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
class ChannelInsert;

// Where an object's audio comes from: the sample store behind a source track. Until sample
// pointers are wired in, the engine reads through this seam; tests fill it with test signals.
class ObjectSourceReader
{
public:
    virtual ~ObjectSourceReader() = default;
    virtual int32_t Channels() const = 0; // 1 or 2
    virtual int64_t LengthFrames() const = 0;
    // Render thread. Writes `frames` frames from frame `position` as interleaved floats of
    // Channels() channels; 1 done, 0 failed. Positions outside the source read as silence.
    virtual int32_t Read(int64_t position, int32_t frames, float* destination) = 0;
    // True when every value read is an integer sample scaled to +-1 (8- or 16-bit storage): a
    // block of them holds no NaN, infinity or tiny value, so the object's sections need not
    // clean it first.
    virtual bool ReadsIntegerValues() const { return false; }
};

// What the object path remembers of its chain's latency between blocks (the object's
// extension): the latency carried towards what the chain reports, and the last one compensated.
struct ObjectLatencyState
{
    int32_t carried = 0;
    int32_t lastCompensated = 0;
};

// What the object renderer asks of the rest of the engine.
class ObjectRenderHost
{
public:
    virtual ~ObjectRenderHost() = default;
    // The reader of the object's source, or null (the object then plays nothing).
    virtual ObjectSourceReader* SourceOf(const PlayListEntry& object) = 0;
    // The object's plug-in array as the engine runs it (order codes 70 and 38), or null.
    virtual ChannelInsert* InsertsOf(const PlayListEntry& /*object*/) { return nullptr; }
    // The object's curve of a kind (0 volume, 1 pan, 17 and 18 the custom fade-in and fade-out
    // curves) when it is active, else null. Volume and pan points are in object time, where the
    // object's start lies at ObjectCurveWindowStart; the fade curves count from the object's
    // start (the fade-out curve's from the object's end backwards).
    virtual const AutomationCurve* ObjectCurve(const PlayListEntry& /*object*/, int32_t /*kind*/)
    {
        return nullptr;
    }
    // True when the object's effect chain holds effects after its fade stage (the fades then
    // run inside the chain, order code 71).
    virtual bool ChainHasEffectsAfterFades(const PlayListEntry& /*object*/) { return false; }
    // The object's latency memory, or null (the object is then read ahead by its chain's
    // current latency only).
    virtual ObjectLatencyState* LatencyStateOf(const PlayListEntry& /*object*/) { return nullptr; }
    // True when an effect of the object keeps sounding after its end: an object without
    // plug-in array does; otherwise an entry that reports a tail (the plug-in host decides).
    virtual bool ObjectHasEffectTail(const PlayListEntry& /*object*/) { return true; }
    // Renders the audible tracks of a nested project, frames stereo frames from position, added
    // into the zeroed buffer. Returns 1, or 0 (silence stays).
    virtual int32_t RenderNestedProject(const ProjektInfo* /*nested*/, float* /*buffer*/,
                                        int64_t /*position*/, int32_t /*frames*/)
    {
        return 1;
    }
};

// The fields of the track the object renderer reads.
struct ObjectTrackView
{
    SampleInfo* record = nullptr; // the track's record (the disk cache keeps its read state there)
    int32_t channels = 2;     // 1 for a mono track
    uint32_t userFlags = 0;   // 0x1000 shape fade-outs; 0x100/0x200/0x400 stereo-to-mono choice
    int32_t extraChannels = 0;
    uint32_t engineState = 0; // 0x8000000: never silenced
};
enum : uint32_t
{
    TrackUserShapeFadeOut = 0x1000,
    TrackUserMonoLeft = 0x100,
    TrackUserMonoRight = 0x200,
    TrackUserMonoDifference = 0x400,
    TrackEngineNeverSilenced = 0x8000000,
};

// Per-block values of the play context the object renderer needs.
struct ObjectRenderEnv
{
    ObjectRenderHost* host = nullptr;
    const ProjektInfo* playProject = nullptr;
    SampleInfo* track = nullptr; // the track whose objects render
    int32_t sampleRate = 44100;
    int32_t headroomSteps = 0; // float engine: the block is scaled by 10^(-6n/20)
    int32_t tailFrames = 0;    // "MilliSecondsAfterObject" in frames, for objects with a tail
    bool forward = true;
    bool curvesOff = false;    // the project's curve switch is negative
    bool tailCheck = false;    // ask the host whether the object has a tail (else its flag decides)
    bool latencyCompensation = false; // the project compensates plug-in latency
};

// Object flag bits read here (besides the fade bits of ObjectFades.h).
enum : uint32_t
{
    ObjectFlagLoop = 0x40,
    ObjectFlagMuteRight = 0x80,
    ObjectFlagCrossfadeLeft = 0x100,
    ObjectFlagBypassed = 0x20000,
    ObjectFlagMuteLeft = 0x200000,
    // effect flag word
    ObjectEffectsBypassed = 0x100,
    ObjectEqOn = 0x400,
    ObjectReversed = 0x40000,
    ObjectNotMixed = 0x4000000,
    // engine flag word
    ObjectEngineSilent = 0x200,
    ObjectEngineOutputSilenced = 0x4000,
    ObjectEngineHasTail = 0x1000000,
};

// The object blocks of the engine (the object's optional equaliser and dynamics records).
} // namespace halmora

struct ObjectEqBlock
{
    halmora::EqRecord eq;
    halmora::EqRecord last; // the last settings, for the click-free change
};
struct ObjectDynamicsBlock
{
    halmora::DynamicsRecord dyn;
};

namespace halmora
{
// Reads `frames` frames of the object's source from frame `position` into the buffer (source
// channel count), playing backwards for a reversed object. A nested project renders through the
// host, never into itself and never into a project already being rendered on this thread.
// Returns 1 (also for silence) or 0 when the read failed.
int32_t ReadObjectSource(const ObjectRenderEnv& env, const PlayListEntry& object,
                         ObjectSourceReader* reader, float* buffer, int64_t position,
                         int32_t frames);

// True when the object's processing chain is only its built-in stages, so fades and volume are
// applied by the object renderer.
bool ObjectChainIsPlain(const ObjectRenderEnv& env, const PlayListEntry& object);

// The order of an object's sections on the engine's path (ended by 0): what RenderObjectSource
// runs on every span it reads.
extern const uint8_t kObjectSectionOrder[];

// Runs a list of order codes (ended by 0 or 200) on an object block. `position` is the source
// position of the first frame. The block is cleaned first (NaN, infinities and tiny values
// become 0) unless the caller knows that it holds none (`clean` false).
void RunObjectStages(const ObjectRenderEnv& env, PlayListEntry& object, float* buffer,
                     int32_t frames, int32_t channels, const uint8_t* order, int64_t position,
                     bool clean = true);

// True when the object contributes nothing: both sides muted (unless the track is never
// silenced), or engine flags 0x4000 or 0x100 set.
bool IsObjectSilent(const PlayListEntry& object, const ObjectTrackView& track);

// Reads one span (source position of its first frame), converts it to the track's channels and
// runs the object's sections (kObjectSectionOrder); mainRead 0 renders silence through them
// (effect tails).
int32_t RenderObjectSource(const ObjectRenderEnv& env, PlayListEntry& object,
                           const ObjectTrackView& track, float* buffer, int32_t frames,
                           int64_t sourcePosition, bool mainRead);

// The 16-bit engine's walk of the same codes on a 16-bit block (stereo, or mono with channels
// 1): equaliser, dynamics (stereo blocks), distortion, the object's inserts (through `scratch`,
// frames * 2 floats, as float; skipped without it), post gain and the pan record's tools.
void RunObjectStages16(const ObjectRenderEnv& env, PlayListEntry& object, int16_t* buffer, int32_t frames,
                       int32_t channels, const uint8_t* order, float* scratch);

// Reads and processes the source ahead by the object chain's latency (plus the latency it
// carries). With latency compensation, a chain whose latency grew during the block, or whose
// trailing latency is not yet carried, makes the span jump ahead: its first G frames are
// dropped and G more are rendered behind; a growth beyond the block fails (0).
int32_t RenderObjectSourceCompensated(const ObjectRenderEnv& env, PlayListEntry& object, const ObjectTrackView& track,
                                      float* buffer, int32_t frames, int64_t sourcePosition, bool mainRead);

// Renders the part of the object inside block [blockStart, blockStart + blockLength) into the
// track block. objectBuffer holds blockLength stereo frames of scratch; trackBuffer receives
// the object at frame trackOffset + (position - blockStart). next is the following object on
// the track (or null): without "Allow Crossfade" it cuts this object at its start. written
// counts the frames of the track block already written (the first writer replaces, gaps are
// zeroed); null adds everywhere. Returns 1, or 0 when the read failed.
int32_t RenderObjectIntoTrack(const ObjectRenderEnv& env, PlayListEntry& object,
                              const PlayListEntry* next, const ObjectTrackView& track,
                              float* objectBuffer, float* trackBuffer, int32_t blockLength,
                              int32_t trackOffset, int64_t blockStart, int32_t* written);
} // namespace halmora
