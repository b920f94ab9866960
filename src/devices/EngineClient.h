// The one interface through which the device layer drives the engine above it, as an audio
// library drives the client that opened a stream: the engine registers it at start-up (before
// a device opens) and the device layer calls it for what a block needs (the render workers'
// preparation and stop, a block that came back, the next block of a merged device, the wake
// of the engine's block thread) and for the engine state its devices follow (what plays, at
// which position and speed; which outputs and tracks a device carries). The device layer
// includes nothing of the engine.
//
// Threads: registered on the main thread while no device runs; read without a lock. Entries
// marked "real-time" are called from device threads and must neither allocate nor block.
// Until the engine registers, every entry is a pending stand-in that answers "nothing plays".
#pragma once

#include "platform/audio/WaveApi.h"

#include <atomic>
#include <cstdint>

struct MixerChannel;
struct ProjektInfo;
struct SampleInfo;
struct RecordUnit;

namespace halmora
{

// The engine's audio-out units and the blocks each queues at most; unit i of the engine owns
// device half i (devices/WaveOut.h).
constexpr int32_t kAudioOutUnitCount = 128;
constexpr int32_t kMaxUnitBlocks = 10;

// What the monitoring matrix takes of a mixer channel: its volume (-32768..32767, 32767 is
// unity) and right volume (the volume when the channel has none of its own), the pan flags and
// position, the output pair it plays (-1: none).
struct ChannelMixValues
{
    float volume = 32767.0f;
    float rightVolume = 32767.0f;
    uint32_t panFlags = 0;
    float pan = 0.0f;
    int32_t output = -1;
};

// What the device half of unit i reads of the engine's unit i: the device it plays, whether it
// runs, its project, its block format and its blocks, and the engine's count of the unit's
// blocks queued at the device (the device layer counts a merged block it writes).
struct DeviceUnitView
{
    int32_t device = -1;
    bool started = false;
    ProjektInfo* project = nullptr;
    int32_t channels = 2;
    int32_t bits = 16;
    int32_t blockCount = 0;
    int32_t blockBytes = 0;
    std::atomic<int32_t>* queuedBlocks = nullptr;
};

struct DeviceEngineClient
{
    // ---- prepare and stop (main thread) ------------------------------------------------------
    // The device layer started (devices counted, their pair entries made): the engine reads its
    // port lists and starts its block thread.
    void (*start)();
    // The ASIO path's render workers start with the driver loop (answers their count) and stop
    // with it.
    int32_t (*prepareRender)();
    void (*stopRender)();
    // The device layer ends: the engine's block thread stops.
    void (*stop)();
    // Playback and recording output stop (reason 17: a cached sample goes away while the disk
    // cache streams).
    void (*stopOutput)(int32_t reason);

    // ---- a block (real-time) -----------------------------------------------------------------
    // A written block came back from the device: the engine queues it for its block thread
    // (and wakes that thread unless noWake).
    void (*blockDone)(WAVEHDR* header, int32_t noWake);
    // The engine renders its next block into the header and writes it (a merged multichannel
    // device refills its ports this way). Bit 0: done.
    int32_t (*processBlock)(WAVEHDR* header, uint32_t flags);
    // The ASIO driver's period passed: the engine's block thread takes its turn.
    void (*wake)();
    // The render workers that share a block (0: the block thread renders alone).
    int32_t (*renderWorkers)();
    // The engine's unit `index` as its device half reads it; false: no such unit.
    bool (*unit)(int32_t index, DeviceUnitView* view);

    // ---- what plays (any thread) -------------------------------------------------------------
    bool (*playing)();
    // Several units play one project (one per output device).
    bool (*multiUnit)();
    // Whether a bounce runs (or is set up); flags: its option flags (bit 6 low-latency).
    bool (*bouncing)(uint64_t* flags);
    // The project that plays, is prepared or bounced (null: none).
    ProjektInfo* (*playProject)();
    // Its play position (the active unit's), 0 without one.
    int64_t (*playPosition)(const ProjektInfo* project);
    // The current play speed factor (1.0 normal, negative backwards).
    double (*playFactor)();
    // Frames of the engine's block (what a track buffer holds).
    int32_t (*blockFrames)();
    // Scrubbing moves the play position now (the disk cache does not read ahead then).
    bool (*scrubbing)();

    // ---- the devices' outputs and the tracks they carry (main thread) ------------------------
    // The devices were counted: wave-out devices and the extra pair entries of multichannel ones.
    void (*deviceCounts)(int32_t waveOut, int32_t extra);
    // The engine's unit that plays device `device` (-1: none).
    int32_t (*unitOfDevice)(int32_t device);
    // Whether the project routes anything to output `output` (1 without a project).
    int32_t (*outputUsed)(ProjektInfo* project, int32_t output);
    // Tracks not heard (mode -1 the render's test, 2 the monitoring mute) and tracks without
    // audio (video, folder, bus).
    int32_t (*trackSilent)(ProjektInfo* project, SampleInfo* track, int32_t mode);
    bool (*nonAudioTrack)(const SampleInfo* track);
    // A track's (or the master's) channel as the monitoring matrix mixes it; false: none.
    bool (*channelMix)(const ::MixerChannel* channel, ChannelMixValues* values);
    // A take's floats as packed 24-bit values with the engine's dither (mode 1: none); the
    // record cache's thread.
    void (*packTo24)(uint8_t* destination, const float* source, int32_t values, int32_t mode);
};

// The registered client. Entries the registration leaves null keep the stand-in's.
const DeviceEngineClient& EngineClient();
// Main thread, no device running: the engine's registration (at start-up).
void RegisterEngineClient(const DeviceEngineClient& client);
// Tests: entries of `client` that are set replace the registered ones until ResetEngineClient.
void OverrideEngineClient(const DeviceEngineClient& client);
// Back to what the engine registered.
void ResetEngineClient();

// ---- the record part ------------------------------------------------------------------------------
// What a recording device needs of the record engine (and its synchronisation) above: a block of
// driver input arrived, the record state the driver's processing reads, the record unit of a
// wave-in device and the peaks of what it took, the record cache's questions, the marks of a
// lost block, the audio time-code reader and the sync offset. The record engine registers it at
// start-up beside the playback engine's part (RegisterRecordingWithDevices,
// recording/DeviceRecordClient.cpp). Same rules as above: entries marked "real-time" neither
// allocate nor block; until the record engine registers, each entry is a pending stand-in that
// answers "nothing records".
struct AsioInputBlock;
struct LostBufferMark;

struct DeviceRecordClient
{
    // ---- a block of input (real-time) --------------------------------------------------------
    // Hands one block's input pairs to the record units that take them; whether a unit took data.
    bool (*recordAsioInputs)(const AsioInputBlock& block);
    // After a lost block while recording: the lead unit's marker positions (its error counter is
    // raised); false when no unit qualifies.
    bool (*lostBufferMark)(LostBufferMark* mark);
    // Main thread: places the markers of one lost block.
    void (*placeLostBufferMarkers)(const LostBufferMark& mark);

    // ---- record inputs and record state (any thread, real-time) -------------------------------
    // The device of a logical record input.
    int32_t (*mapRecordInput)(int32_t logical);
    // Whether the track's input (null: any) is monitored (mode 0 the matrix, -1 the driver path).
    int32_t (*isTrackInputMonitored)(SampleInfo* track, int32_t mode);
    int32_t (*isAsioQuickPunchMonitoring)();
    // A recording runs; it is active and not paused.
    bool (*recordingRuns)();
    bool (*recordingActive)();

    // ---- the record units of wave-in devices --------------------------------------------------
    // The record unit of a wave-in device (main thread).
    RecordUnit* (*findUnitByDevice)(int32_t device);
    // Device threads: the level peaks of bytes a unit just took.
    void (*updateRecordPeaks)(RecordUnit* unit, const uint8_t* data, int32_t bytes);

    // ---- the record cache (its thread) --------------------------------------------------------
    // Bytes of one recorded block of a side; whether takes are written through an export writer;
    // whether track recorders of a jam recording exist, and the flush of their data.
    int32_t (*recordTransferSize)();
    bool (*recordsThroughExportWriter)();
    bool (*jamRecordersExist)();
    void (*flushJamRecorders)();

    // ---- synchronisation ----------------------------------------------------------------------
    // Main thread: the audio time-code reader starts over at the engine's rate.
    void (*resetAudioTimecodeReader)(int32_t rate);
    // Driver thread: one block of the time-code input channel (floats, stride 2); true when a
    // frame was decoded: its time (ms, at the frame's start) and its offset in the block.
    bool (*readAudioTimecode)(const float* block, int32_t frames, double* frameMs, int32_t* offset);
    // The record input of the audio time-code reader (-1 none), and the sync offset (ms and
    // samples) in samples at a rate. Real-time.
    int32_t (*timecodeReaderInput)();
    int64_t (*syncOffsetSamples)(double rate);
};

// The registered record part. Entries the registration leaves null keep the stand-in's.
const DeviceRecordClient& RecordClient();
// Main thread, no device running: the record engine's registration (at start-up).
void RegisterRecordClient(const DeviceRecordClient& client);
// Tests: entries of `client` that are set replace the registered ones until ResetRecordClient.
void OverrideRecordClient(const DeviceRecordClient& client);
void ResetRecordClient();
} // namespace halmora
