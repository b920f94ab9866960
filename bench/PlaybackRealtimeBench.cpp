// The real-time playback path at a 64-frame block: 64 stereo tracks with equaliser and
// dynamics at 48 kHz on one core. BM_RealtimeBlockCycle times one block cycle (render and the
// device conversion) and gives it as a share of its 1.33 ms period ("period_share"; goal: at
// most 0.25). BM_SoakOnJack plays the same project through the "Play" thread onto a JACK
// device for HALMORA_SOAK_SECONDS on the server named by HALMORA_SOAK_SERVER (see
// bench/soak-realtime.sh); without those it is skipped.
#include "devices/DeviceInstall.h"
#include "devices/DeviceOptions.h"
#include "devices/WaveOut.h"
#include "model/base/ModelHooks.h"
#include "model/records/ProjectStore.h"
#include "platform/audio/WaveApi.h"
#include "platform/base/Realtime.h"
#include "playback/DeviceClient.h"
#include "playback/AudioOutUnit.h"
#include "playback/ChannelSteps.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/SampleConvert.h"
#include "playback/tests/OfflineProjectFixture.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/thread.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace halmora;
using halmora::offline::OfflineProject;

namespace
{
constexpr int32_t kRtFrames = 64;
constexpr int32_t kRtRate = 48000;
constexpr int32_t kRtTracks = 64;
constexpr int64_t kRtLength = 600LL * kRtRate;

class RtSineReader : public ObjectSourceReader
{
public:
    RtSineReader()
    {
        for (int32_t i = 0; i < 2 * kPeriod; ++i)
            table_[i] = 0.3f * static_cast<float>(std::sin(6.283185307179586 * (i / 2) / kPeriod));
    }
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return kRtLength; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        int32_t p = static_cast<int32_t>(position % kPeriod);
        for (int32_t done = 0; done < frames;)
        {
            const int32_t n = std::min(frames - done, kPeriod - p);
            std::memcpy(destination + 2 * done, table_ + 2 * p, sizeof(float) * 2 * static_cast<size_t>(n));
            done += n;
            p = 0;
        }
        return 1;
    }

private:
    static constexpr int32_t kPeriod = 480;
    float table_[2 * kPeriod];
};

// 64 tracks, each with an active equaliser band and the compressor on.
bool RtProject(OfflineProject& p, RtSineReader& reader)
{
    p.engine.sampleRate = kRtRate;
    p.engine.env.objects.sampleRate = kRtRate;
    for (int32_t i = 0; i < kRtTracks; ++i)
    {
        const int32_t t = p.AddTrack({}, 0, false, &reader);
        MixerChannel& ch = p.tracks[static_cast<size_t>(t)]->channel;
        ch.mc_Volume = 12000.0f;
        ch.mc_Flags &= ~static_cast<uint32_t>(MC_F_EQ_OFF);
        ch.mc_Eq.bands[1].type = 5;
        ch.mc_Eq.bands[1].gain = 3.0f;
        ch.mc_Eq.bands[1].frequency = 800.0f + 10.0f * static_cast<float>(i);
        // A compressor with a gate that works on the sines: switched on alone (ratio 1, no
        // gate, no gain) the stage would be skipped and no dynamics work timed.
        ch.mc_Dyn.flags |= DYN_F_DYN_ON;
        ch.mc_Dyn.params.ratio = 4.0f;
        ch.mc_Dyn.params.threshold = -24.0f;
        ch.mc_Dyn.params.gate = -70.0f;
        ch.mc_Dyn.params.outputGain = 2.0f;
        if (!DynamicsActive(ch.mc_Dyn))
            return false;
        p.RouteToUnit(t, 0.1f);
    }
    return p.Prepare(kRtLength) == 1;
}

void BM_RealtimeBlockCycle(benchmark::State& state)
{
    RtSineReader reader;
    OfflineProject p(kRtFrames);
    if (!RtProject(p, reader))
    {
        state.SkipWithError("prepare failed");
        return;
    }
    UnitOpenSettings settings;
    settings.block.studioBuffer = kRtFrames;
    if (OpenBounceOutputUnits(&p.engine, nullptr, 0, 0, settings) != 1)
    {
        state.SkipWithError("open failed");
        return;
    }
    AudioOutUnit* unit = GetAudioOutUnit(0);
    OutputDither dither;
    int16_t device[2 * kRtFrames];
    double seconds = 0;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        if (!RenderUnitBlock(unit, 0, true))
        {
            state.SkipWithError("render failed");
            break;
        }
        ConvertEngineBlockForDevice(&dither, kOutput16Bit, device, unit->aou_WorkBuffer.get(), kRtFrames);
        benchmark::DoNotOptimize(device[0]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++blocks;
    }
    CloseBounceOutputUnits(&p.engine);
    const double period = static_cast<double>(kRtFrames) / kRtRate;
    if (blocks > 0)
        state.counters["period_share"] = seconds / static_cast<double>(blocks) / period;
}

// The server's period and the level it gives its clients' process threads (our "Play"
// thread must run below it), seen by a client of our own.
void ReportJackClientLevels(benchmark::State& state, const char* server)
{
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("halmora-soak-probe",
                                            static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                                            server);
    if (!probe)
        return;
    jack_set_process_callback(probe, [](jack_nframes_t, void*) { return 0; }, nullptr);
    if (jack_activate(probe) == 0)
    {
        state.counters["jack_period"] = jack_get_buffer_size(probe);
        state.counters["jack_client_priority"] = jack_is_realtime(probe) ? jack_client_real_time_priority(probe) : 0;
        state.counters["play_thread_priority"] = rt::kPlayThreadPriority;
        jack_deactivate(probe);
    }
    jack_client_close(probe);
}

void BM_SoakOnJack(benchmark::State& state)
{
    const char* server = std::getenv("HALMORA_SOAK_SERVER");
    const char* duration = std::getenv("HALMORA_SOAK_SECONDS");
    if (!server || !duration)
    {
        state.SkipWithError("set HALMORA_SOAK_SERVER and HALMORA_SOAK_SECONDS (bench/soak-realtime.sh)");
        return;
    }
    // Device errors and log lines of the run go to stderr.
    model::ModelHooks hooks = halmora::seams::Install(model::ModelHooks{});
    hooks.writeLog = [](const char* text, int32_t) { std::fprintf(stderr, "log: %s\n", text); };
    hooks.messageBox = [](const char* text) { std::fprintf(stderr, "message: %s\n", text); };
    halmora::seams::Install(hooks);
    ProjectStore store{};
    g_ProjectStore = &store;
    SetOptionBits(4, kFlags4AsioDevice, false); // wave-out devices, not the ASIO driver
    audio::WaveDeviceSpec spec{"Soak", "jack", 2, true, {}};
    spec.settings.Set("server", server);
    spec.settings.Set("client", "halmora-soak");
    audio::SetWaveOutDevices({spec});
    RegisterPlaybackWithDevices();
    CountWaveDevices(&store.sb_WaveInDevCount, &store.sb_WaveOutDevCount);
    InitDeviceUnits();
    InitMultiChannelMMEPlayback();
    StartPlayThread();

    RtSineReader reader;
    OfflineProject p(kRtFrames);
    if (!RtProject(p, reader))
    {
        state.SkipWithError("prepare failed");
        return;
    }
    UnitOpenSettings settings;
    settings.block.studioBuffer = kRtFrames;
    settings.bufferNumber = 4;
    settings.playMode = 0x8;
    settings.format.flags2 = 0x200; // 16-bit output
    AudioOutUnit* unit = GetAudioOutUnit(0);
    unit->aou_Master = 1;
    for (auto _ : state)
    {
        if (OpenAudioOutUnit(unit, &p.engine, nullptr, 0, nullptr, 0, settings) != 1 ||
            PreLoadAudioOutUnit(unit, -1, 0) != 1)
        {
            std::fprintf(stderr, "unit: rate %d bits %d device %d state %d\n", unit->aou_SampleRate,
                         unit->aou_BitsPerSample, unit->aou_Device, unit->aou_State.load());
            state.SkipWithError("the unit did not open on the JACK device");
            break;
        }
        StartAOU(unit);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(duration));
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SetPlaybackStopPending(1);
        ResetAudioOutUnit(unit);
        state.counters["unit_underruns"] = unit->aou_Underruns;
        state.counters["ring_overloads"] = PlayRingOverloadLogged() ? 1 : 0;
        state.counters["worst_block_ms"] = unit->aou_WorstBlockMs.load();
        state.counters["period_ms"] = 1000.0 * kRtFrames / kRtRate;
        // The unit's blocks against the server's period: one block per period, and the queue
        // of blocks is the slack the "Play" thread has.
        state.counters["unit_block_frames"] = unit->aou_BlockFrames;
        state.counters["unit_blocks"] = unit->aou_BufferCount;
        ReportJackClientLevels(state, server);
        CloseAudioOutUnit(unit);
    }
    SetPlaying(0);
    StopPlayThread();
    audio::ResetWaveDevices();
    g_ProjectStore = nullptr;
}
} // namespace

BENCHMARK(BM_RealtimeBlockCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoakOnJack)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
