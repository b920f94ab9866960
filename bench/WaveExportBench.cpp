// Exporting a wave project as a 24-bit WAV file against sox converting the same audio from a
// 24-bit WAV file: one hour of stereo at 48 kHz (HALMORA_BENCH_EXPORT_SECONDS to change it).
// The project is a RAM project, float as 24-bit material becomes when loaded, whose values are
// the 24-bit file's, so both sides write the same file; the conversion is the playback engine's,
// as in the program. "rate_vs_sox" is our rate over sox's; the goal is at least 0.5.
//
// Memory: 1.4 GB for an hour. Files go to $TMPDIR (or /tmp): the 24-bit source and both
// outputs, about 3.1 GB for an hour; they are removed at the end.
#include "BenchStore.h"
#include "BenchTools.h"

#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektClose.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "model/store/VPointer.h"
#include "projectio/WaveExport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int32_t kRate = 48000;

int64_t Frames()
{
    const char* seconds = std::getenv("HALMORA_BENCH_EXPORT_SECONDS");
    const int64_t s = seconds && *seconds ? std::atoll(seconds) : 3600;
    return std::max<int64_t>(s, 1) * kRate;
}

std::string Folder()
{
    const std::string f = halmora::bench::TempPath("wave-export", "dir");
    std::filesystem::create_directories(f);
    return f + "/";
}

void StartStore(const std::string& folder)
{
    halmora::bench::StartBenchStore(64);
    CreatePage(false);
    CreatePage(false);
    halmora::model::SetSettingsProgramProfile((folder + "bench.ini").c_str());
}

// The noise of both sides: 24-bit values.
int32_t Noise(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>(seed) >> 9;
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The project (a float stereo RAM project) and the 24-bit WAV file with the same values.
ProjektInfo* MakeSources(const std::string& folder, int64_t frames, const std::string& wav24)
{
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Tracks = 1;
    request.np_Length = frames;
    request.np_Bits = 32;
    request.np_SampleFlags = NPS_RAM | SI_STEREO;
    request.np_SampleRate = kRate;
    request.np_Tempo = 120.0;
    request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW | NPO_NO_SPACE_CHECK;
    char name[] = "ExportBench.rap";
    std::string dir = folder;
    request.np_Name = name;
    request.np_ProjektDir = dir.data();
    ProjektInfo* p = CreateProjekt(&request);
    if (!p)
        return nullptr;
    auto* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    VPointer* vp = CreateSamplePointer(track, 0, VP_WRITE, __FILE__, __LINE__, 0);
    FILE* f = std::fopen(wav24.c_str(), "wb");
    if (!vp || !f)
        return nullptr;
    const uint64_t data = static_cast<uint64_t>(frames) * 6;
    std::vector<uint8_t> head;
    for (const char* id : {"RIFF"})
        head.insert(head.end(), id, id + 4);
    Put(head, static_cast<uint32_t>(std::min<uint64_t>(36 + data, 0xFFFFFFFFu)), 4);
    for (const char* id : {"WAVEfmt "})
        head.insert(head.end(), id, id + 8);
    Put(head, 16, 4);
    Put(head, 1, 2);
    Put(head, 2, 2);
    Put(head, kRate, 4);
    Put(head, kRate * 6, 4);
    Put(head, 6, 2);
    Put(head, 24, 2);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    Put(head, static_cast<uint32_t>(std::min<uint64_t>(data, 0xFFFFFFFFu)), 4);
    std::fwrite(head.data(), 1, head.size(), f);
    uint32_t seed = 12345;
    std::vector<uint8_t> block;
    for (int64_t i = 0; i < frames * 2; ++i)
    {
        const int32_t v = Noise(seed);
        WriteSampleRaw(vp, static_cast<float>(v) / 8388608.0f);
        Put(block, static_cast<uint32_t>(v), 3);
        if (block.size() >= (1u << 20))
        {
            std::fwrite(block.data(), 1, block.size(), f);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    FreeVPointer(vp, __FILE__, __LINE__);
    WriteAllPagesForProjekt(p);
    return p;
}

void BM_ExportAs24BitWaveAgainstSox(benchmark::State& state)
{
    const std::string folder = Folder();
    StartStore(folder);
    const int64_t frames = Frames();
    const std::string source = folder + "source24.wav";
    ProjektInfo* p = MakeSources(folder, frames, source);
    if (!p)
    {
        state.SkipWithError("the sources could not be made");
        return;
    }
    const std::string ours = folder + "ours24.wav";
    const std::string theirs = folder + "sox24.wav";
    double ourSeconds = 0.0, soxSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        if (!WriteWaveProjektWave(ours.c_str(), p, 1))
            state.SkipWithError("the export failed");
        ourSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        if (!halmora::bench::RunTool({"sox", "-D", source, "-b", "24", theirs}))
            state.SkipWithError("sox failed");
        soxSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(ourSeconds);
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
    }
    const double n = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(frames) * 6.0 / 1e6;
    state.counters["ours_s"] = ourSeconds / n;
    state.counters["sox_s"] = soxSeconds / n;
    state.counters["ours_MBps"] = megabytes / (ourSeconds / n);
    state.counters["sox_MBps"] = megabytes / (soxSeconds / n);
    state.counters["rate_vs_sox"] = soxSeconds / ourSeconds;
    DeleteProjekt(p);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExportAs24BitWaveAgainstSox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
