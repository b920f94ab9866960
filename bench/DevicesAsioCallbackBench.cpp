// The work of one ASIO callback without the low-latency render: 32 input pairs going to record
// units (pre-record rings) and 32 output pairs fed by audio-out units whose blocks the playback
// side keeps queueing, converted to 32-bit driver buffers. Counter:
//   period_share_pct   one callback's time as a share of its period at 48 kHz (goal: below 5)
#include "devices/AsioEngine.h"
#include "devices/AsioProcess.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "playback/AudioOutUnit.h"
#include "playback/DeviceClient.h"
#include "recording/DeviceRecordClient.h"
#include "devices/WaveOut.h"
#include "model/base/SettingsTable.h"
#include "platform/audio/AsioDriverClasses.h"
#include "platform/audio/AsioDriverRegistration.h"
#include "recording/RecordInputs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
constexpr int32_t kPairs = 32;

// The playback side gives every finished block straight back to its unit.
void RequeueBlock(WAVEHDR* header, int32_t)
{
    for (int32_t i = 0; i < kPairs; ++i)
    {
        halmora::WaveOutUnit* u = halmora::GetWaveOutUnit(i);
        for (int32_t b = 0; b < 2; ++b)
            if (u->aou_Hdr[b] == header)
                halmora::QueueAsioOutputBlock(u, b);
    }
}
void NoWake() {}

bool SetUpDriver(int32_t frames)
{
    static std::string root;
    if (root.empty())
    {
        char pattern[] = "/tmp/halmora-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            return false;
        root = pattern;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        ::setenv("HALMORA_MACHINE_REGISTRY_DIR", root.c_str(), 1);
        halmora::audio::RegisterAsioDriverClasses(halmora::audio::kRegisterSimulatedAsio);
        halmora::model::SetSettingsProgramProfile((root + "/program.ini").c_str());
        LoadSettingsTable("", 0);
        halmora::seams::Install(halmora::ProvidedRecordingServices());
        halmora::RegisterPlaybackWithDevices();
    halmora::RegisterRecordingWithDevices();
        halmora::DeviceEngineClient engine{};
        engine.blockDone = &RequeueBlock;
        engine.wake = &NoWake;
        halmora::OverrideEngineClient(engine);
        halmora::InitDeviceUnits();
    }
    IAsioDriverControl* control = nullptr;
    if (CoGetClassObject(CLSID_HalmoraSimulatedAsio, CLSCTX_INPROC_SERVER, nullptr, IID_IAsioDriverControl,
                         reinterpret_cast<void**>(&control)) != S_OK)
        return false;
    control->ClearSettings();
    control->SetSetting("inputs", std::to_string(2 * kPairs).c_str());
    control->SetSetting("outputs", std::to_string(2 * kPairs).c_str());
    control->SetSetting("buffer", std::to_string(frames).c_str());
    control->SetSetting("sampleType", "18");
    control->Release();
    halmora::StopAsioDriver(1);
    halmora::SetAsioDriverName("Halmora Simulated");
    halmora::SetOptionBits(10, 0x1, true); // pre-record: the inputs go to the record units
    return halmora::StartAsioDriver() == 1;
}

void BM_AsioCallbackWithoutRender(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    if (!SetUpDriver(frames))
    {
        state.SkipWithError("the simulated driver does not start");
        return;
    }
    std::vector<std::vector<int16_t>> blocks(kPairs * 2, std::vector<int16_t>(static_cast<size_t>(frames) * 2, 1000));
    std::vector<WAVEHDR> headers(kPairs * 2);
    std::vector<std::vector<uint8_t>> rings(kPairs, std::vector<uint8_t>(static_cast<size_t>(frames) * 64));
    for (int32_t i = 0; i < kPairs; ++i)
    {
        halmora::WaveOutUnit* u = halmora::GetWaveOutUnit(i);
        halmora::GetAudioOutUnit(u->index)->aou_Device = i;
        halmora::GetAudioOutUnit(u->index)->aou_State = halmora::UnitStarted;
        halmora::GetAudioOutUnit(u->index)->aou_BufferCount = 2;
        halmora::GetAudioOutUnit(u->index)->aou_BlockBytes = frames * 4;
        u->aou_hWaveOut = halmora::AsioWaveOutHandle();
        halmora::ResetAsioOutputSlots(u);
        for (int32_t b = 0; b < 2; ++b)
        {
            u->aou_Data[b] = reinterpret_cast<uint8_t*>(blocks[2 * i + b].data());
            u->aou_Hdr[b] = &headers[2 * i + b];
            headers[2 * i + b].lpData = reinterpret_cast<LPSTR>(u->aou_Data[b]);
            halmora::QueueAsioOutputBlock(u, b);
        }
        RecordUnit* r = GetRecordUnit(i);
        r->ru_Device.store(i);
        r->ru_PreBuf = rings[i].data();
        r->ru_PreSize = static_cast<int32_t>(rings[i].size());
        r->ru_PreFill.store(1);
        r->ru_Channels = 2;
        r->ru_BytesPerSample = 3;
        r->ru_PreStart[0] = r->ru_PreStart[1] = -1;
    }
    halmora::StartAudioOutput(nullptr, 0);
    int32_t half = 0;
    for (auto _ : state)
    {
        halmora::AsioBufferSwitch(half, kAsioFalse);
        half ^= 1;
    }
    const double period = frames / 48000.0;
    // Shown as elapsed / value: 100 x (time of one callback) / (its period).
    state.counters["period_share_pct"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * period / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    halmora::GetDeviceLayerState().asioPlayRunning.store(false);
    for (int32_t i = 0; i < kPairs; ++i)
        halmora::GetAudioOutUnit(i)->aou_State = halmora::UnitClosed;
    ClearRecordUnits();
    halmora::StopAsioDriver(1);
}
BENCHMARK(BM_AsioCallbackWithoutRender)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
