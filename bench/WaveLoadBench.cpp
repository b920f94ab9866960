// Loading a wave file as a RAM project against sox converting the same file to raw.
// One hour of 24-bit stereo 48 kHz (about 1 GiB; HALMORA_BENCH_WAVE_MINUTES shortens it, made once
// per process in TMPDIR and removed at exit) becomes a float RAM project through LoadFileAsProjekt;
// the baseline is `sox in.wav -t raw out` of the same file. Goal: our bytes_per_second at least
// half of sox's. The project needs about 1.4 GiB of memory per hour of material.
#include "BenchStore.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/WaveFileLoad.h"

#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int32_t kRate = 48000;

const std::string& Wave24()
{
    static const std::string path = [] {
        const std::string p = halmora::bench::TempPath("waveload", "in24.wav");
        uint32_t x = 12345;
        const bool written = halmora::bench::WriteStereo24Wave(
            p, halmora::bench::BenchWaveFrames(kRate), kRate, [&x](unsigned char* block, int64_t, int64_t n)
            {
                for (int64_t i = 0; i < n * 6; ++i)
                    block[i] = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
            });
        if (!written)
            return std::string();
        std::atexit([] { std::remove(halmora::bench::TempPath("waveload", "in24.wav").c_str()); });
        return p;
    }();
    return path;
}

void BenchModel()
{
    static const bool ready = [] {
        halmora::bench::StartBenchStore(8);
        InstallProjectFileServices();
        static halmora::model::SilentPromptBackend silent;
        halmora::model::InstallPromptBackend(&silent);
        halmora::model::SetPromptMainThread();
        return true;
    }();
    (void)ready;
}

void BM_LoadWave24AsRamProject(benchmark::State& state)
{
    BenchModel();
    const std::string& path = Wave24();
    if (path.empty())
    {
        state.SkipWithError("no input file");
        return;
    }
    for (auto _ : state)
    {
        ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION);
        if (!p)
        {
            state.SkipWithError("load failed");
            return;
        }
        state.PauseTiming();
        DeleteProjekt(p);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * halmora::bench::BenchWaveFrames(kRate) * 6);
}

void BM_SoxWave24ToRaw(benchmark::State& state)
{
    const std::string& path = Wave24();
    const std::string out = halmora::bench::TempPath("waveload", "out.raw");
    for (auto _ : state)
        if (!halmora::bench::RunTool({"sox", path, "-t", "raw", out}))
        {
            state.SkipWithError("sox failed");
            return;
        }
    std::remove(out.c_str());
    state.SetBytesProcessed(state.iterations() * halmora::bench::BenchWaveFrames(kRate) * 6);
}
} // namespace

BENCHMARK(BM_LoadWave24AsRamProject)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SoxWave24ToRaw)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
