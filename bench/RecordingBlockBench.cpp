// The record engine's work on recorded blocks: 64 mono units recording 24-bit takes at
// 48 kHz, each handed a block of 4096 frames per iteration (conversion to floats, the take's
// record cache queue, the level and silence figures), against a plain copy of the same bytes.
// Counter:
//   x_realtime   seconds of audio of all 64 units handled per second of one core (goal: 100)
#include "devices/DeviceOptions.h"
#include "devices/RecordCache.h"
#include "devices/WaveOut.h"
#include "playback/DeviceClient.h"
#include "recording/DeviceRecordClient.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "platform/audio/AsioDriverClasses.h"
#include "platform/audio/AsioDriverRegistration.h"
#include "devices/AsioEngine.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kUnits = 64;
constexpr int32_t kFrames = 4096;
constexpr int32_t kBlockBytes = kFrames * 3;

ProjectStore g_store{};
std::string g_root;
StorePools g_pools{};

bool SetUpUnits()
{
    char pattern[] = "/tmp/halmora-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    const std::string root = pattern;
    g_root = root;
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    ::setenv("HALMORA_MACHINE_REGISTRY_DIR", root.c_str(), 1);
    halmora::audio::RegisterAsioDriverClasses(halmora::audio::kRegisterSimulatedAsio);
    halmora::model::SetSettingsProgramProfile((root + "/program.ini").c_str());
    LoadSettingsTable("", 0);
    halmora::model::InitStorePools(&g_pools);
    halmora::model::SetStorePools(&g_pools);
    InitList(&g_store.sb_Projekts.cl_List, &g_store.sb_Projekts.cl_Count);
    InitList(&g_store.sb_PLProjekts.cl_List, &g_store.sb_PLProjekts.cl_Count);
    InitList(&g_store.sb_Pages.cl_List, &g_store.sb_Pages.cl_Count);
    g_store.sb_PageLimit = 8;
    g_ProjectStore = &g_store;
    static std::string takes;
    takes = root + "/takes/";
    halmora::seams::AppServices app{};
    app.folderSetting = [](const char*) { return takes; };
    halmora::seams::Install(app);
    halmora::seams::Install(halmora::ProvidedRecordingServices());
    halmora::RegisterPlaybackWithDevices();
    halmora::RegisterRecordingWithDevices();
    halmora::InitDeviceUnits();
    IAsioDriverControl* control = nullptr;
    if (CoGetClassObject(CLSID_HalmoraSimulatedAsio, CLSCTX_INPROC_SERVER, nullptr, IID_IAsioDriverControl,
                         reinterpret_cast<void**>(&control)) != S_OK)
        return false;
    control->ClearSettings();
    control->SetSetting("inputs", std::to_string(2 * kUnits).c_str());
    control->SetSetting("sampleType", "17"); // 24-bit inputs
    control->Release();
    halmora::SetAsioDriverName("Halmora Simulated");
    halmora::SetOptionBits(4, halmora::kFlags4AsioDevice, true);
    if (halmora::StartAsioDriver() != 1)
        return false;
    RebuildRecordInputMaps();
    SetRecordFormatFlags(kRecordFormat24);
    for (int32_t i = 0; i < kUnits; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        u->ru_SideOn[0] = 1;
        if (!OpenAudioInUnit(u, 48000, 16, RU_MODE_DISK | RU_MODE_OPENED | 0x240, 1, 2 * i, nullptr, kFrames, 4, 0, 0) ||
            !OpenAudioInProject(u, 0, nullptr, -1, 0) || u->ru_Format != 4)
            return false;
        u->ru_State.store(RU_STATE_STARTED);
    }
    return true;
}

void BM_ProcessRecordBlock64Mono24(benchmark::State& state)
{
    static const bool ready = SetUpUnits();
    if (!ready)
    {
        state.SkipWithError("the record units could not be opened");
        return;
    }
    std::vector<uint8_t> data(kBlockBytes);
    for (int32_t i = 0; i < kBlockBytes; ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = header.dwBytesRecorded = kBlockBytes;
    int32_t turns = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kUnits; ++i)
            benchmark::DoNotOptimize(ProcessRecordBlock(GetRecordUnit(i), &header));
        // The cache thread's part (writing the takes) is not the engine's: it runs outside.
        if (++turns == 4)
        {
            state.PauseTiming();
            halmora::FlushRecordCache();
            // The takes start over in place, so that their files stay small.
            for (int32_t i = 0; i < kUnits; ++i)
            {
                RecordUnit* u = GetRecordUnit(i);
                u->ru_FilePos[0] = u->ru_RecLen[0] = u->ru_Written[0] = 0;
            }
            turns = 0;
            state.ResumeTiming();
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 48000.0,
                                                      benchmark::Counter::kIsRate);
    halmora::FlushRecordCache();
}
BENCHMARK(BM_ProcessRecordBlock64Mono24)->Unit(benchmark::kMicrosecond);

// The same bytes copied, for scale.
void BM_MemcpyOf64Mono24Blocks(benchmark::State& state)
{
    std::vector<uint8_t> from(kBlockBytes, 1);
    std::vector<std::vector<uint8_t>> to(kUnits, std::vector<uint8_t>(kBlockBytes));
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kUnits; ++i)
            std::memcpy(to[static_cast<size_t>(i)].data(), from.data(), kBlockBytes);
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 48000.0,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyOf64Mono24Blocks)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_root.empty())
        std::filesystem::remove_all(g_root);
    return 0;
}
