// Loading a wave file as a RAM project against sox converting the same file to raw.
// One hour of 24-bit stereo 48 kHz (about 1 GiB; HALMORA_BENCH_WAVE_MINUTES shortens it, made once
// per process in TMPDIR and removed at exit) becomes a float RAM project through LoadFileAsProjekt;
// the baseline is `sox in.wav -t raw out` of the same file. Goal: our bytes_per_second at least
// half of sox's. The project needs about 1.4 GiB of memory per hour of material.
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

int64_t BenchFrames()
{
    const char* minutes = std::getenv("HALMORA_BENCH_WAVE_MINUTES");
    const int64_t m = minutes && std::atoi(minutes) > 0 ? std::atoi(minutes) : 60;
    return m * 60 * kRate;
}

void PutLe(unsigned char* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

const std::string& Wave24()
{
    static const std::string path = [] {
        const std::string p = halmora::bench::TempPath("waveload", "in24.wav");
        const int64_t frames = BenchFrames();
        const int64_t dataBytes = frames * 6;
        unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                    1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 24, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
        PutLe(header + 4, static_cast<uint64_t>(36 + dataBytes), 4);
        PutLe(header + 24, kRate, 4);
        PutLe(header + 28, kRate * 6, 4);
        PutLe(header + 40, static_cast<uint64_t>(dataBytes), 4);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f)
            return std::string();
        std::fwrite(header, 1, sizeof header, f);
        std::vector<unsigned char> block(6 * 8192);
        uint32_t x = 12345;
        for (int64_t done = 0; done < frames; done += 8192)
        {
            for (unsigned char& b : block)
                b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
            const int64_t n = std::min<int64_t>(8192, frames - done);
            std::fwrite(block.data(), 6, static_cast<size_t>(n), f);
        }
        std::fclose(f);
        std::atexit([] { std::remove(halmora::bench::TempPath("waveload", "in24.wav").c_str()); });
        return p;
    }();
    return path;
}

void BenchModel()
{
    static const bool ready = [] {
        static auto* store = new ProjectStore{};
        halmora::model::InitStorePools(&store->sb_Pools);
        halmora::model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        store->sb_PageLimit = 8;
        g_ProjectStore = store;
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
    state.SetBytesProcessed(state.iterations() * BenchFrames() * 6);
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
    state.SetBytesProcessed(state.iterations() * BenchFrames() * 6);
}
} // namespace

BENCHMARK(BM_LoadWave24AsRamProject)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SoxWave24ToRaw)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
