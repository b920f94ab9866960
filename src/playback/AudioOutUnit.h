// Audio-out units: the engine's end of one output. The units form one fixed array; unit 0 is
// the global unit. This file holds the unit record as the render engine uses it, the block
// length rule, and opening, resetting and closing of units that render without a device
// (port -1: bounce and offline use). Opening a unit on a device belongs to the device layer's
// half of the unit and is refused here.
//
// Main thread for opening, resetting and closing; the block thread (the bounce's thread or the
// "Play" thread) renders into an open unit one block at a time.
#pragma once

#include "devices/EngineClient.h"
#include "platform/audio/WaveApi.h"
#include "playback/ProjectBlockRender.h"
#include "playback/SampleConvert.h"
#include "playback/UnitBlockEntry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct ProjektInfo;

namespace halmora
{
struct EngineProject;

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
// aou_Options bits used by the render path and the linked device groups (the ports of one
// multichannel wave-out device, whose driver writes one merged block for all of them).
enum : uint32_t
{
    UnitOptionSyncCopy = 0x1,
    UnitOptionPartnerWrites = 0x8, // the handle is shared: blocks are prepared, not written
    UnitOptionGroupBuffers = 0x10, // the buffers carry the partner ports' channels too
    UnitOptionGroupDriver = 0x20,  // writes the group's merged blocks
    UnitOptionGroupMember = 0x40,
    UnitOptionGroupBits = 0x78,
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

struct AudioOutUnit;

// The read-ahead of a file source (FileSource.cpp): its reader thread and ring of blocks.
struct FileSourceFeed;
struct FileSourceFeedDelete
{
    void operator()(FileSourceFeed* feed) const;
};

// A block handed from the master to another unit: its play position and whether the master's
// render reached the end of the range with it.
struct UnitHandoffEntry
{
    int64_t position = 0;
    int32_t ends = 0;
};

// The record of one device block: the header's user field points to it.
struct PlayBlock
{
    int32_t pb_Size = sizeof(PlayBlock);
    WAVEHDR* pb_Header = nullptr;
    int32_t pb_Flags = 0;
    int64_t pb_EndPosition = 0;  // the project position reported for the block
    int32_t pb_Last = 0;         // the last block of the playback
    uint64_t pb_Device = 0;
    uint8_t* pb_Data = nullptr;
    AudioOutUnit* pb_Unit = nullptr;
    int16_t pb_Index = 0;
    std::atomic<int32_t> pb_State{0}; // 0 new, 1 sent, 2 returned
};

struct AudioOutUnit
{
    uint64_t aou_Handle = 0;        // device handle; 0 closed or render-only
    int32_t aou_Device = -1;        // -1: no device (renders only)
    void* aou_Window = nullptr;
    // The state and the audible position are read by every thread while the "Play" thread
    // and the main thread write them.
    std::atomic<int32_t> aou_State{UnitClosed};
    uint32_t aou_Options = 0;
    std::atomic<int64_t> aou_PlayPosition{-1};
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
    std::atomic<int32_t> aou_EndState{UnitRunning}; // the "Play" thread writes, the stop reads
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
    int64_t aou_SpeedOwedFrames = 0; // played frames the speed record has not counted yet (its lock was busy)
    // The rate converter: made when the unit opens (the block thread allocates nothing), used
    // from the first block whose speed is not 1 on, for as long as the unit stays open.
    std::unique_ptr<UnitVarispeed> aou_SpeedEffect;
    bool aou_SpeedEffectInUse = false;
    // The speed block of a wave project's unit (the two frames before the block's new source
    // frames, then those): made at opening for speeds up to 4; the carried 16.16 fraction.
    std::unique_ptr<float[]> aou_SpeedBuffer;
    int64_t aou_SpeedFraction = 0;
    bool aou_SpeedPrimed = false;
    // Rendering ahead: a span shorter than aou_PreRenderFrames is widened to it and the frames
    // beyond the span are kept for the next span, which must start where they start.
    std::unique_ptr<float[]> aou_PreRender;
    int32_t aou_PreRenderFrames = 0; // 0: off
    int32_t aou_PreRenderLeft = 0;
    int32_t aou_PreRenderRead = 0;
    int64_t aou_PreRenderPosition = -1; // project position of the next kept frame
    RenderJumpLog aou_JumpLog;

    // ---- the device half: blocks, load and fill accounting ----
    std::unique_ptr<PlayBlock> aou_Blocks[kMaxUnitBlocks];
    std::unique_ptr<WAVEHDR> aou_Headers[kMaxUnitBlocks];
    std::unique_ptr<uint8_t[]> aou_Buffers[kMaxUnitBlocks];
    int32_t aou_LinkedPairs = 0; // pairs of the linked group's merged block (0: a device of its own)
    int32_t aou_BufferBytes[kMaxUnitBlocks] = {};
    std::atomic<int32_t> aou_QueuedBlocks{0}; // handed to the device and not yet back
    int32_t aou_ShownFill = -1, aou_MaxFill = -1;
    int32_t aou_Underruns = 0;
    uint32_t aou_ProjectFlags = 0;
    int32_t aou_BlockMs = 0;      // block duration, whole milliseconds (display)
    double aou_BlockMsExact = 0;  // the same unrounded: the load is measured against it
    uint32_t aou_LoadTime = 0;
    int32_t aou_LoadBlocks = 0;
    double aou_LoadMs = 0;
    std::atomic<float> aou_Load{0.0f};
    std::atomic<float> aou_WorstBlockMs{0.0f}; // the longest block cycle of this opening
    OutputDither aou_Dither; // gateState is the unit's SmartDitherGateState
    // A unit of a multi-unit playback that is not the master plays the blocks the master
    // rendered for it (one render of the project serves every unit): a single-producer,
    // single-consumer queue of float blocks and their play positions, made at opening.
    std::unique_ptr<float[]> aou_Handoff;
    std::unique_ptr<UnitHandoffEntry[]> aou_HandoffPositions;
    int32_t aou_HandoffSlots = 0;
    size_t aou_HandoffFloats = 0;
    std::atomic<int32_t> aou_HandoffRead{0}, aou_HandoffWrite{0};
    // ---- a file source (source kind 100) ----
    std::unique_ptr<FileSourceFeed, FileSourceFeedDelete> aou_SourceFile;
    int32_t aou_SourceBytesPerSample = 2; // 4 for float data played as 16-bit
    // "Flags2" bit 25 at opening: the engine clock advances by blocks, not by the device's
    // reported position.
    bool aou_ClockFromBlocks = false;
    // "Flags2" bits 27 or 28 at opening: the metronome's count-in plays before the project.
    bool aou_CountIn = false;
    // "Special" "WaveMidiSynchOn" and "WaveMidiSynchVelocity" at opening: the MIDI output is kept
    // in step with the played audio.
    bool aou_WaveMidiSync = false;
    int32_t aou_WaveMidiSyncVelocity = 0;
    int64_t aou_MidiSyncFrames = 0; // played since the MIDI output was last brought in step
};

// The hand-over queue of a unit (PlayThread.cpp). Prepare allocates (main thread).
bool PrepareUnitHandoff(AudioOutUnit* unit);
void ResetUnitHandoff(AudioOutUnit* unit);
void FreeUnitHandoff(AudioOutUnit* unit);
bool PushUnitHandoff(AudioOutUnit* unit, const float* block, int64_t position, int32_t ends);
bool PopUnitHandoff(AudioOutUnit* unit, float* block, int64_t* position, int32_t* ends);

// Main thread. The device and buffer steps shared by every opening: the device opened in the
// unit's format (asked first when queries are allowed; a refusal is shown), and the headers,
// block records and device buffers of the unit's blocks. 1 or 0.
int32_t OpenUnitDevice(AudioOutUnit* unit, bool queriesAllowed);
int32_t AllocateUnitBlocks(AudioOutUnit* unit);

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

// How a unit on a device chooses its output format (ChooseUnitFormat).
struct UnitFormatOptions
{
    bool floatEngine = true;
    bool asio = false;
    bool queriesAllowed = true; // "Special" NoWaveFormatQuery not set
    uint32_t flags2 = 0, flags6 = 0;
};
// What an opening needs besides the project.
struct UnitOpenSettings
{
    BlockLengthSettings block;
    int32_t bufferNumber = 4; // "BufferNumber", at most 10 blocks are kept
    uint32_t playMode = 0;    // the project's PlayMode word
    // Frames of a render-ahead block ("MultiCPUExtension15100" bit 2); 0 off. At most the
    // project's block frames.
    int32_t preRenderFrames = 0;
    // A unit on a device: how its output format is chosen.
    UnitFormatOptions format;
    bool showStatus = true; // status texts (PlayStartFlags bit 14 clears it)
    // "Special" "WaveMidiSynchOn" / "WaveMidiSynchVelocity".
    bool waveMidiSync = false;
    int32_t waveMidiSyncVelocity = 0;
};

// Main thread. Opens `unit` to render `engine` (prepared) for `project` (may be null in tests).
// Port -1 renders without a device (bounce, offline); any other port is mapped to its device
// (GetPortDeviceIndex), the output format chosen, the device opened through the device
// layer and the unit's blocks allocated. Result 0 without unit or engine, for an empty
// project, a unit that still has a device handle, a device that refuses, or when memory is
// short (the unit is then closed); 1 otherwise.
int32_t OpenAudioOutUnit(AudioOutUnit* unit, EngineProject* engine, ProjektInfo* project, int32_t port,
                         void* window, uint64_t flags, const UnitOpenSettings& settings);
// Main thread. Rewinds the unit for a new pass: positions to the play range's start, the
// latency pre-roll pending again, histories and jump log cleared. A wave project's unit takes
// its window from the play-window table (the unit's play mode over the project's range).
int32_t PreLoadRenderUnit(AudioOutUnit* unit);
// Main thread (or the "Play" thread). Stops the unit's device (waiting for the "Play" thread's
// block cycle first unless called on it); state 1280 while playing.
void ResetAudioOutUnit(AudioOutUnit* unit);
// Main thread. Stops a running unit, closes its device and frees the unit's buffers; state 0.
// A device that refuses to close leaves the unit as it was.
void CloseAudioOutUnit(AudioOutUnit* unit);
void CloseAllAudioOutUnits(int32_t count);

// Main thread. b < 1 rewinds the unit for a new playback (positions at the play range's
// start) and sends block 0 (b = 0) or every block (b = -1); b > 0 sends block b only. A block
// that cannot be sent resets and closes the unit: 0. Else state 512 and 1.
int32_t PreLoadAudioOutUnit(AudioOutUnit* unit, int32_t b, uint64_t flags);
// Main thread. Starts a preloaded unit's device (state 768). A unit that is not preloaded is
// refused with the status text "StartAOU: Unit is not PreLoaded"; the result is 1 all the same
// (0 only without a unit).
int32_t StartAOU(AudioOutUnit* unit);
// Resets every unit below the unit count that plays (its project is `project`), then waits
// until no unit has blocks at its device (20 x 50 ms, a log line when they do not come back).
void ResetAllAudioOutUnits(const ProjektInfo* project);
// 1 when no unit below the unit count has blocks at its device. Waits for the "Play" thread's
// block cycle first (up to 10 s) unless called on it.
int32_t NoUnitHasQueuedBlocks();
// 1 when every unit that plays `project` has seen its last block come back (end state 3).
int32_t AllProjectUnitsFinished(const ProjektInfo* project);
// The output format of a unit opened on a device: 16-bit, else what the device takes of 32-
// and 24-bit integers when the float engine asks the device (bits 8 and 9 of "Flags2" pick
// 32 or 24, "Flags6" bit 31 keeps 16, PlayMode bit 0x800000 keeps 16). Sets bits, bytes and
// sample type of the unit; asks the device through the device layer.
void ChooseUnitFormat(AudioOutUnit* unit, const UnitFormatOptions& options);

// (block frames / rate) x 1000, truncated; zeroes the load counters.
int32_t UnitBlockMs(AudioOutUnit& unit);
// Bytes of a device buffer: a block, twice, or for a port of a linked device group the merged
// block of all its pairs (twice).
int32_t UnitBufferBytes(const AudioOutUnit& unit);
int32_t UnitWaveBufferBytes(const AudioOutUnit& unit);
} // namespace halmora
