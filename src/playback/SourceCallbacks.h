// Source callbacks of effects that pull their input: the object source feed of a time-stretch
// engine, with the marker events it uses to align beats, loop ends and the end of the data.
// Render thread of the effect that pulls; nothing allocates (the job's scratch and marker
// table are prepared with the job).
#pragma once

#include "playback/ObjectRender.h"

#include <cstdint>

struct PlayListEntry;

namespace halmora
{
class ObjectStretchServices;

struct EngineMarker
{
    int64_t position = 0; // output frame of the job
    char text[40] = {};
    double value = 0.0;
};
constexpr int32_t kMaxJobMarkers = 64;

// Job flag bits.
enum : uint32_t
{
    SourceJobFilled = 0x1,
    SourceJobInitialised = 0x2,
    SourceJobCleared = 0x10,
    SourceJobNoBeatMarks = 0x20,
};

// The source job of one pulling effect, as far as the object feed uses it.
struct SourceJob
{
    // Payload: the object source.
    PlayListEntry* object = nullptr;
    const ObjectRenderEnv* env = nullptr;
    ObjectTrackView track;
    ObjectStretchServices* stretch = nullptr; // may be null: rate 1
    bool forward = true;
    int32_t pieceFrames = 1024;   // the unit's block frames
    // Facts of the object's source project for the first markers (0: none).
    double writtenTempo = 0.0;
    double analysedTempo = 0.0;
    bool hasSourceProject = false;
    int64_t sourceProjectLength = 0;

    int32_t sampleKind = 7;       // 6 mono float, 7 stereo float
    float* buffer = nullptr;
    int32_t bufferBytes = 0;
    float* scratch = nullptr;     // pieceFrames * 2 floats
    uint32_t flags = 0;
    int64_t enginePosition = 0;
    int64_t sourcePosition = 0;
    int64_t startPosition = 0;
    int64_t currentPosition = 0;
    int64_t outputFrame = 0;      // h: the job's running output frame
    int64_t counter = 0;

    EngineMarker markers[kMaxJobMarkers];
    int32_t markerCount = 0;
};

// 1 filled; -1 for a sample kind other than 6 or 7; 0 for a job without object.
int32_t ObjectSourceCallback(SourceJob& job);
// 1 filled (also partly zero-filled); 0 when a source read failed.
int32_t FeedObjectSource(SourceJob& job);
// Adds frames to the job's counter and returns the new value; -1 without a job.
int64_t AdvanceJobCounter(SourceJob* job, int64_t frames);

// The play window of an audio-out unit as the varispeed effect pulls it: the span renderers
// of the unit (forward or backward) behind a seam.
class UnitSpanRenderer
{
public:
    virtual ~UnitSpanRenderer() = default;
    // Renders frames frames of `channels` interleaved float channels from position into the
    // zeroed buffer; returns the position after the span.
    virtual int64_t RenderSpan(float* buffer, int32_t channels, int64_t position, int32_t frames, bool forward) = 0;
    // Prepares the effect's automation for the position (at the job's rate).
    virtual void PrepareAutomation(int64_t /*position*/) {}
};

// The source job of a unit's varispeed effect.
struct UnitSourceJob
{
    UnitSpanRenderer* renderer = nullptr; // the payload; null: none
    int32_t sampleKind = 7;               // 6 mono float, 7 stereo float
    float* buffer = nullptr;
    int32_t bufferBytes = 0;
    uint32_t flags = 0;
    int64_t enginePosition = 0;
    int32_t pieceFrames = 1024;           // the unit's block frames
    bool forward = true;                  // the window's speed is above 0
    int32_t automationParameter = -1;     // the job carries automation when >= 0 ...
    int32_t automationCount = 0;          // ... or when above 0
    double rate = 1.0;
};

// 1 filled; -1 for a sample kind other than 6 or 7; 0 without payload.
int32_t UnitRenderCallback(UnitSourceJob& job);
} // namespace halmora
