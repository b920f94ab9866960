// Playback set-up of the channel and object effect chains: the process format handed to the
// processors, and the passes that reset the built-in sections and start or stop the
// processors of a project's channels and objects before and after playback. Set-up thread
// (main thread, or the thread that opens the units); these passes may allocate, the render
// path does not.
#pragma once

#include <cstdint>

struct MixerChannel;
struct PlayListEntry;

namespace halmora
{
class ObjectRenderHost;
struct PlaybackTrack;

// Sample codes of a process format.
enum : uint8_t
{
    SampleCode16PerChannel = 4,
    SampleCodeFloatPerChannel = 5,
    SampleCode16Stereo = 6,
    SampleCodeFloatStereo = 7,
};

struct ProcessFormat
{
    int32_t kind = 0;          // 16 outputs and objects, 128 track channels (+2048 extra channels)
    int32_t blockBytes = 0;
    int32_t maxBlockBytes = -1; // -1: not fixed
    int32_t sampleRate = 0;
    int32_t channels = 1;
    uint8_t lowLatency = 0;
    uint8_t reserved = 0;
    uint8_t realTime = 0;
    uint8_t sampleCode = 0;
    int32_t mode = -1;         // 0 master output, 3 track channel, 4 object
    uint8_t masterTrack = 0;
    int32_t count = 1;
};

// The engine values the formats are made from.
struct FormatEnv
{
    int32_t sampleRate = 0;        // the project's rate; 0 or less: none
    int32_t engineFormat = 2;      // 1 16-bit, 2 float
    int32_t engineBlockFrames = 1024;
    int32_t asioBufferFrames = 256; // block length in low-latency monitoring
    bool playing = false;
    bool renderWorker = false;
};

// Track channel format (mode 3). extraChannels > 0 runs per channel; a mono track whose order
// string has code 200 before code 75 too (its processors see the channel before the expansion).
ProcessFormat MakeTrackProcessFormat(const FormatEnv& env, const MixerChannel* channel,
                                     int32_t extraChannels, bool monoTrack, bool lowLatency);
// An object's chain on a track (mode 4): the track's format without low latency and without
// the master-track mark.
ProcessFormat MakeObjectProcessFormat(const FormatEnv& env, const MixerChannel* channel, int32_t extraChannels,
                                      bool monoTrack);
// Default of an object's chain (mode 4): kind 16, maximum 0, one channel.
ProcessFormat MakeObjectDefaultFormat(const FormatEnv& env);
// The master output chain (mode 0): 200 frames worth of maximum bytes when the engine block has
// at least 500 frames, else 0; 44100 when the project has no rate.
ProcessFormat MakeOutputProcessFormat(const FormatEnv& env);

// The format for an object's chain (object given: its default), a track's channel (channel
// given) or the master output (neither).
ProcessFormat MakeProcessFormat(const FormatEnv& env, const MixerChannel* channel, const PlayListEntry* object,
                                int32_t extraChannels, bool monoTrack, bool lowLatency);

// Before playback: resets the run state of every track channel (dynamics, equaliser histories,
// the remembered levels so that the first block does not ramp), of the master and of every
// object's sections (the object equaliser's last settings are unset so the first pass does not
// crossfade), then starts every insert chain and effect object of the tracks and objects with
// its format. Returns 1, or 0 for a missing track table.
int32_t PreparePlaybackChannels(const FormatEnv& env, PlaybackTrack* tracks, int32_t trackCount,
                                MixerChannel* master, ObjectRenderHost* host);
// After playback: stops every processor that PreparePlaybackChannels started.
void StopPlaybackChannels(PlaybackTrack* tracks, int32_t trackCount, MixerChannel* master,
                          ObjectRenderHost* host);
// When playback starts over (a jump, a loop wrap): tracks that absorb no latency, or all tracks
// unless bit 3 of "MultiCPUExtension15100" is set, stop their objects' processors and forget
// the objects' level memory; every track's channel forgets its remembered levels. Runs on the
// unit's render thread between blocks: a processor's Stop must not block there.
void ResetProjectLevelMemory(PlaybackTrack* tracks, int32_t trackCount, ObjectRenderHost* host,
                             int32_t multiCpuExtension);
// The object part of the preparation.
void PrepareObjectChain(const FormatEnv& env, PlayListEntry& object, ObjectRenderHost* host);
} // namespace halmora
