// The safe save of a large project (999 tracks, 100,000 objects) against its floor: SaveZez into
// an already open file, and that write plus one flush of the same bytes to the same disk. The
// safe save writes the "~" file, flushes it, types it, renames it over the project and flushes
// the folder; the goal is at most 1.2 times the write and the flush.
#include "BenchStore.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "platform/files/DurableSync.h"
#include "platform/files/Mmio.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ProjectSave.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kSafeSaveTracks = 999;
constexpr int kSafeSaveObjects = 100000;

std::string SafeSaveFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/";
}

ProjektInfo* SafeSaveProject()
{
    static ProjektInfo* project = [] {
        halmora::bench::StartBenchStore();
        InstallProjectFileServices();
        ProjektInfo* p = NewZezProjekt(48000LL * 3600, 48000);
        const int perTrack = kSafeSaveObjects / kSafeSaveTracks + 1;
        int made = 0;
        for (int t = 0; t < kSafeSaveTracks; ++t)
        {
            SampleInfo* track = AddZezTrack(p, ("Track " + std::to_string(t)).c_str());
            for (int o = 0; o < perTrack && made < kSafeSaveObjects; ++o, ++made)
                AddZezObject(track, 48000LL * o, 48000LL * o + 40000, 0, "Take");
        }
        const std::string name = "halmora-safesave-" + std::to_string(getpid()) + ".ZEZ";
        std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s", SafeSaveFolder().c_str());
        std::snprintf(p->pi_Name, sizeof p->pi_Name, "%s", name.c_str());
        return p;
    }();
    return project;
}

std::string ProjectPathOf(ProjektInfo* p) { return std::string(p->pi_Folder) + p->pi_Name; }

// The floor without the flush: SaveZez into a file that is open already.
void BM_SaveZezIntoOpenFile(benchmark::State& state)
{
    ProjektInfo* p = SafeSaveProject();
    std::string path = SafeSaveFolder() + "halmora-plain-" + std::to_string(getpid()) + ".ZEZ";
    for (auto _ : state)
    {
        state.PauseTiming();
        HMMIO file = mmioOpenA(path.data(), nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SaveZez(p, path.c_str(), file, 0, 0));
        mmioClose(file, 0);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveZezIntoOpenFile)->Unit(benchmark::kMillisecond);

// The floor: the same write and one flush of its bytes.
void BM_SaveZezAndFlush(benchmark::State& state)
{
    ProjektInfo* p = SafeSaveProject();
    std::string path = SafeSaveFolder() + "halmora-flushed-" + std::to_string(getpid()) + ".ZEZ";
    for (auto _ : state)
    {
        state.PauseTiming();
        HMMIO file = mmioOpenA(path.data(), nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SaveZez(p, path.c_str(), file, 0, 0));
        mmioClose(file, 0);
        benchmark::DoNotOptimize(halmora::files::SyncFileAt(path.c_str()));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveZezAndFlush)->Unit(benchmark::kMillisecond);

// The program's save of the project over its existing file.
void BM_SafeSave(benchmark::State& state)
{
    ProjektInfo* p = SafeSaveProject();
    SavePlayListProjekt(p, 0, 1, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SavePlayListProjekt(p, 0, 1, 0));
    std::remove(ProjectPathOf(p).c_str());
    std::string lock = ProjectPathOf(p);
    lock.replace(lock.size() - 4, 4, ".ze~");
    std::remove(lock.c_str());
}
BENCHMARK(BM_SafeSave)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
