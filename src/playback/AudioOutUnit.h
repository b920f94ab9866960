// Audio-out units: the engine's end of one output. The units form one fixed array; unit 0 is
// the global unit. This file holds the unit record as the render engine uses it, the block
// length rule, and opening, resetting and closing of units that render without a device
// (port -1: bounce and offline use). Opening a unit on a device belongs to the device layer's
// half of the unit and is refused here.
//
// Main thread for opening, resetting and closing; the block thread (the bounce's thread or the
// "Play" thread) renders into an open unit one block at a time.
#pragma once

#include "playback/ProjectBlockRender.h"
#include "playback/UnitBlockEntry.h"

#include <cstdint>
#include <memory>

struct ProjektInfo;

namespace halmora
{
struct EngineProject;

constexpr int32_t kAudioOutUnitCount = 128;
constexpr int32_t kMaxUnitBlocks = 10;

// aou_State
enum : int32_t
{
    UnitClosed = 0,
    UnitOpened = 256,
    UnitPreloaded = 512,
    UnitStarted = 768,
    UnitStopped = 1024,
    UnitReset = 1280,
};
// aou_EndState
enum : int32_t
{
    UnitRunning = 0,
    UnitEndPlayed = 1,
    UnitEndSending = 2,
    UnitEndReturned = 3,
    UnitEndRendered = 4,
};
// aou_Options bits used by the render path.
enum : uint32_t
{
    UnitOptionSyncCopy = 0x1,
    UnitOptionPositionJumped = 0x200,
    UnitOptionLoopWrapped = 0x400,
    UnitOptionNextRange = 0x800,
    UnitOptionMasterOutput = 0x1000,
};

// One entry of the ring of rendered block positions the device layer reads.
struct BufferPositionEntry
{
    int64_t start = -1;
    int64_t end = -1;
    int64_t outputPosition = 0;
    int32_t flags = 0; // 2 not running when the block started, 4 stopped during it, 8 backwards
    int64_t recordPosition1 = -1;
    int64_t recordPosition2 = -1;
};

struct AudioOutUnit
{
    uint64_t aou_Handle = 0;        // device handle; 0 closed or render-only
    int32_t aou_Device = -1;        // -1: no device (renders only)
    void* aou_Window = nullptr;
    int32_t aou_State = UnitClosed;
    uint32_t aou_Options = 0;
    int64_t aou_PlayPosition = -1;
    int32_t aou_Master = 0;
    int32_t aou_BlockBytes = 0;
    int32_t aou_BufferCount = 0;
    int32_t aou_BlockFrames = 0;
    int32_t aou_CurrentBlockFrames = 0;
    int32_t aou_BitsPerSample = 16;
    int32_t aou_BytesPerSample = 2;
    int32_t aou_Channels = 2;
    int32_t aou_SampleRate = 44100;
    int32_t aou_TrackCount = 0;
    ProjektInfo* aou_Projekt = nullptr;
    EngineProject* aou_Engine = nullptr; // the prepared project the unit renders
    int32_t aou_FirstTrack = 0, aou_LastTrack = 0;
    int64_t aou_BlockPosition = 0;  // the play position
    int64_t aou_RenderPosition = 0; // the next position to render
    int32_t aou_LoopCarry = 0;      // frames rendered ahead of the play position
    int64_t aou_RangeStart = 0, aou_RangeEnd = 0;
    int32_t aou_FillBufferIndex = 0;
    int64_t aou_StartPosition = 0;
    int32_t aou_SourceKind = 0;     // 1 project playback
    uint32_t aou_FadeFlags = 0;     // UNIT_FADE_IN_NEXT, UNIT_FADING_OUT, UNIT_STOP_REQUESTED
    uint32_t aou_OutputFlags = 0;   // kUnitFlagSilent: the last output block was silent
    int32_t aou_LastFillBufferIndex = 0;
    int32_t aou_Index = 0;
    int32_t aou_EndState = UnitRunning;
    std::unique_ptr<float[]> aou_WorkBuffer; // the float block of every rendered block
    int32_t aou_WorkBufferBytes = 0;
    int32_t aou_SampleType = 0;
    int64_t aou_FramesSent = 0;
    uint32_t aou_PlayMode = 0;
    int32_t aou_Port = -1;
    int32_t OutputLatency = -1;
    int32_t aou_LatencyFill = 0;    // project latency still to pre-roll
    int32_t aou_PositionRingIndex = 0;
    BufferPositionEntry aou_PositionRing[kMaxUnitBlocks];
    int32_t aou_LoopFillFrames = 0;
    double aou_Speed = 1.0;         // the unit's play speed (the varispeed record)
    // The rate converter: made when the unit opens (the block thread allocates nothing), used
    // from the first block whose speed is not 1 on, for as long as the unit stays open.
    std::unique_ptr<UnitVarispeed> aou_SpeedEffect;
    bool aou_SpeedEffectInUse = false;
    // Rendering ahead: a span shorter than aou_PreRenderFrames is widened to it and the frames
    // beyond the span are kept for the next span, which must start where they start.
    std::unique_ptr<float[]> aou_PreRender;
    int32_t aou_PreRenderFrames = 0; // 0: off
    int32_t aou_PreRenderLeft = 0;
    int32_t aou_PreRenderRead = 0;
    int64_t aou_PreRenderPosition = -1; // project position of the next kept frame
    RenderJumpLog aou_JumpLog;
};

// The array; unit i has aou_Index i.
AudioOutUnit* GetAudioOutUnit(int32_t index);

// The block-length rule of a project playback (settings of section "Factors").
struct BlockLengthSettings
{
    int32_t ramBuffer = 4096;
    int32_t studioBuffer = 4096;
    int32_t testBuffer = 1024;
    bool virtualProject = true;
    bool needsTestBuffer = false; // ProjectNeedsTestBuffer
    bool recording = false;
    int32_t sampleRate = 44100;
    int32_t asioBuffer = 0;       // > 0 with low-latency monitoring on ASIO
};
int32_t UnitBlockFramesFor(const BlockLengthSettings& settings);

// What an opening needs besides the project.
struct UnitOpenSettings
{
    BlockLengthSettings block;
    int32_t bufferNumber = 4; // "BufferNumber", at most 10 blocks are kept
    uint32_t playMode = 0;    // the project's PlayMode word
    // Frames of a render-ahead block ("MultiCPUExtension15100" bit 2); 0 off. At most the
    // project's block frames.
    int32_t preRenderFrames = 0;
};

// Main thread. Opens `unit` to render `engine` (prepared) for `project` (may be null in tests).
// Only port -1 (no device) is opened here. Result 0 without unit or engine, for an empty
// project, a unit with a device handle, a device port, or when memory is short (the unit is
// then closed); 1 otherwise.
int32_t OpenAudioOutUnit(AudioOutUnit* unit, EngineProject* engine, ProjektInfo* project, int32_t port,
                         void* window, uint64_t flags, const UnitOpenSettings& settings);
// Main thread. Rewinds the unit for a new pass: positions to the play range's start, the
// latency pre-roll pending again, histories and jump log cleared.
int32_t PreLoadRenderUnit(AudioOutUnit* unit);
// Main thread. Stops the unit (state 1280 when it was started) and drops a project that is gone.
void ResetAudioOutUnit(AudioOutUnit* unit);
// Main thread. Frees the unit's buffers; state 0.
void CloseAudioOutUnit(AudioOutUnit* unit);
void CloseAllAudioOutUnits(int32_t count);

// (block frames / rate) x 1000, truncated.
int32_t UnitBlockMs(const AudioOutUnit& unit);
// Bytes of a device buffer without a linked device group.
int32_t UnitBufferBytes(const AudioOutUnit& unit);
int32_t UnitWaveBufferBytes(const AudioOutUnit& unit);
} // namespace halmora
