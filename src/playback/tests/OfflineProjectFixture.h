// A small virtual project for the render tests and the render benchmark: tracks whose single
// object plays a given signal (or any reader), buses, sends, and an insert of fixed latency (a
// pure delay) on any channel. Builds the engine's prepared project and renders it the way the
// program does: block by block through the block renderer, or bounced through unit 0.
#pragma once

#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "playback/ChannelInsert.h"
#include "dsp/EngineFormat.h"
#include "playback/EngineProject.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectBlockRender.h"
#include "playback/RenderWorkers.h"
#include "playback/UnitBlockEntry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace halmora::offline
{
// Stereo interleaved noise from a linear congruential generator: the same for every seed on
// every run, peaks below `peak`.
inline std::vector<float> Noise(int64_t length, uint32_t seed, float peak = 0.5f)
{
    std::vector<float> v(2 * static_cast<size_t>(length));
    for (float& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) * (peak / static_cast<float>(1 << 23));
    }
    return v;
}

// Plays a stereo signal (interleaved) from source position 0; silence outside it.
class SignalReader : public ObjectSourceReader
{
public:
    std::vector<float> data;
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return static_cast<int64_t>(data.size() / 2); }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        const int64_t n = LengthFrames();
        for (int32_t i = 0; i < frames; ++i)
        {
            const int64_t p = position + i;
            const bool in = p >= 0 && p < n;
            destination[2 * i] = in ? data[static_cast<size_t>(2 * p)] : 0.0f;
            destination[2 * i + 1] = in ? data[static_cast<size_t>(2 * p + 1)] : 0.0f;
        }
        return 1;
    }
};

class SignalHost : public ObjectRenderHost
{
public:
    std::map<const PlayListEntry*, ObjectSourceReader*> readers;
    std::map<const PlayListEntry*, ChannelInsert*> inserts;
    ObjectSourceReader* SourceOf(const PlayListEntry& o) override
    {
        auto it = readers.find(&o);
        return it == readers.end() ? nullptr : it->second;
    }
    ChannelInsert* InsertsOf(const PlayListEntry& o) override
    {
        auto it = inserts.find(&o);
        return it == inserts.end() ? nullptr : it->second;
    }
};

// A pure delay of `latency` frames that reports it as its latency.
class DelayInsert : public ChannelInsert
{
public:
    explicit DelayInsert(int32_t latency) : latency_(latency), ring_(2 * static_cast<size_t>(latency > 0 ? latency : 1), 0.0f) {}
    int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t) override
    {
        if (latency_ <= 0)
            return 1;
        for (int32_t i = 0; i < frames; ++i)
        {
            for (int32_t c = 0; c < channels; ++c)
            {
                float& slot = ring_[static_cast<size_t>(2 * pos_ + c)];
                const float in = block[i * channels + c];
                block[i * channels + c] = slot;
                slot = in;
            }
            pos_ = pos_ + 1 == latency_ ? 0 : pos_ + 1;
        }
        return 1;
    }
    int32_t Latency() const override { return latency_; }
    void Clear()
    {
        std::fill(ring_.begin(), ring_.end(), 0.0f);
        pos_ = 0;
    }

private:
    int32_t latency_;
    std::vector<float> ring_;
    int32_t pos_ = 0;
};

struct OfflineTrack
{
    MixerChannel channel{};
    std::vector<float> trackBuffer, objectBuffer;
    PlayListEntry object{};
    PlayListEntry* list[1] = {&object};
    PlaybackTrack track;
    SignalReader reader;
    std::unique_ptr<DelayInsert> insert;
};

class OfflineProject
{
public:
    explicit OfflineProject(int32_t maxFrames = 512) : maxFrames_(maxFrames)
    {
        SetEngineSampleFormat(kEngineFloat);
        InitMixerChannel(&master_);
        engine.master = &master_;
        engine.env.objects.host = &host_;
        engine.env.master = &master_;
    }
    ~OfflineProject()
    {
        CloseBounceOutputUnits(&engine);
        FreeEngineProject(engine);
        for (auto& t : tracks)
            FreeChannelEngine(&t->channel);
    }

    // A track playing `signal` (stereo interleaved) from position 0, or a bus without objects.
    int32_t AddTrack(const std::vector<float>& signal, int32_t latency = 0, bool bus = false,
                     ObjectSourceReader* shared = nullptr)
    {
        auto t = std::make_unique<OfflineTrack>();
        InitMixerChannel(&t->channel);
        PrepareChannelEngine(&t->channel, maxFrames_);
        t->trackBuffer.assign(2 * static_cast<size_t>(maxFrames_), 0.0f);
        t->objectBuffer.assign(2 * static_cast<size_t>(maxFrames_), 0.0f);
        t->track.channel = &t->channel;
        t->track.trackBuffer = t->trackBuffer.data();
        t->track.objectBuffer = t->objectBuffer.data();
        t->track.capacityFrames = maxFrames_;
        t->track.silence.number = static_cast<int32_t>(tracks.size());
        if (!bus)
        {
            t->reader.data = signal;
            t->object.ple_StartZeit = 0;
            t->object.ple_EndZeit = shared ? shared->LengthFrames() : static_cast<int64_t>(signal.size() / 2);
            halmora::model::SetObjectVolumeWord(t->object, 65535);
            t->object.ple_Gain = 65535;
            t->track.objects = t->list;
            t->track.objectCount = 1;
            host_.readers[&t->object] = shared ? shared : &t->reader;
        }
        if (latency > 0)
        {
            t->insert = std::make_unique<DelayInsert>(latency);
            t->channel.mc_Plugins = t->insert.get();
            t->channel.mc_Flags |= MC_F_INSERTS_ON;
            // One plug-in array: run it at code 70 only (code 38 would run the same array again).
            uint8_t* order = t->channel.mc_Order;
            std::remove(order, order + kOrderLength, kStepInsertsB);
            order[kOrderLength - 1] = 0;
        }
        EngineTrackSetup s;
        s.track = &t->track;
        s.bus = bus;
        setup.push_back(s);
        tracks.push_back(std::move(t));
        return static_cast<int32_t>(tracks.size()) - 1;
    }
    void RouteToBus(int32_t track, int32_t bus, float gain = 1.0f)
    {
        setup[static_cast<size_t>(track)].outputBus = bus;
        tracks[static_cast<size_t>(track)]->track.routeGain = gain;
    }
    void RouteToUnit(int32_t track, float gain, int32_t unit = 0)
    {
        setup[static_cast<size_t>(track)].outputBus = -1;
        setup[static_cast<size_t>(track)].outputUnit = unit;
        tracks[static_cast<size_t>(track)]->track.routeGain = gain;
    }
    void Send(int32_t track, int32_t bus, float gain)
    {
        setup[static_cast<size_t>(track)].sends.push_back(EngineTrackSetup::Send{bus, gain, false});
    }
    int32_t Prepare(int64_t length, int64_t rangeStart = 0, int64_t rangeEnd = 0)
    {
        engine.length = length;
        engine.rangeStart = rangeStart;
        engine.rangeEnd = rangeEnd;
        return PrepareEngineProject(engine, setup, maxFrames_);
    }
    // Bounces `blocks` blocks of `frames` frames with `workers` render workers per job set;
    // playMode 0 loops the range, 0x8 stops at its end.
    std::vector<float> Bounce(int32_t blocks, int32_t frames, int32_t workers, uint32_t playMode, int32_t sets = 1)
    {
        std::vector<float> out;
        for (auto& t : tracks)
        {
            ResetChannelLevels(&t->channel);
            if (t->insert)
                t->insert->Clear();
        }
        StartPlayMultiCpuThreads(workers, sets, true);
        UnitOpenSettings settings;
        settings.block.studioBuffer = frames;
        settings.playMode = playMode;
        if (OpenBounceOutputUnits(&engine, nullptr, 0, 0, settings) == 1)
        {
            AudioOutUnit* unit = GetAudioOutUnit(0);
            for (int32_t b = 0; b < blocks; ++b)
            {
                if (!RenderUnitBlock(unit, 0, true))
                    break;
                const float* w = unit->aou_WorkBuffer.get();
                out.insert(out.end(), w, w + 2 * static_cast<size_t>(frames));
            }
        }
        CloseBounceOutputUnits(&engine);
        StartPlayMultiCpuThreads(0);
        return out;
    }

    // One block [start, start + frames) through the block renderer into unit 0's buffer, as a
    // unit's span does; clock is the unit's clock position of the block.
    std::vector<float> RenderBlock(int64_t start, int32_t frames, int64_t clock = 0, int32_t outputIndex = 0)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames), 0.0f);
        float* targets[1] = {out.data()};
        ProjectBlockRequest r;
        r.start = start;
        r.frames = frames;
        r.unitTargets = targets;
        r.unitTargetCount = 1;
        r.clock = clock;
        r.outputIndex = outputIndex;
        lastResult = RenderProjectBlock(engine, r);
        return out;
    }

    OfflineTrack& Track(int32_t index) { return *tracks[static_cast<size_t>(index)]; }
    SignalHost& Host() { return host_; }
    MixerChannel& Master() { return master_; }
    int32_t lastResult = 0;

    EngineProject engine;
    std::vector<std::unique_ptr<OfflineTrack>> tracks;
    std::vector<EngineTrackSetup> setup;

private:
    int32_t maxFrames_;
    MixerChannel master_{};
    SignalHost host_;
};
} // namespace halmora::offline
