// Reading a 64 MiB 16-bit sample file sequentially and at random positions: through a sample
// pointer (paged memory, a pool of 64 pages that must be reused) against plain reads of the
// same file.
#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/records/StorePools.h"
#include "model/store/FileLayer.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/store/WaveHeader.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int64_t kBenchValues = 32 * 1024 * 1024;

struct BenchSample
{
    std::string folder;
    std::string path;
    StorePools pools{};
    ProjectStore store{};
    SampleInfo si{};
    SiExtension ext{};
    int fd = -1;

    BenchSample()
    {
        char pattern[] = "/tmp/halmora-model-bench-XXXXXX";
        folder = ::mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/bench.wav";
        halmora::model::InitStorePools(&pools);
        halmora::model::SetStorePools(&pools);
        InitList(&store.sb_Pages.cl_List, &store.sb_Pages.cl_Count);
        store.sb_PageLimit = 64;
        g_ProjectStore = &store;

        si.si_Extension = &ext;
        si.si_Flags = SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL;
        si.si_Channels = 1;
        si.si_SampleRate = 48000;
        InitList(&si.si_BlockList, &si.si_Blocks);
        InitList(&si.si_Pointers, &si.si_PointerCount);
        SetSampleFormat(&si, 16, 2);
        std::snprintf(ext.ext_FileName, MAX_PATH, "%s", path.c_str());
        ext.ext_Handle = MyOpen(path.c_str(), kMyOpenCreate | kMyOpenReadWrite, 0, 0);
        WriteNewWaveHeader(&si, ext.ext_Handle, path.c_str());
        AllocFileBlocks(&si, 2, kBenchValues);
        std::vector<int16_t> data(kBenchValues);
        for (int64_t i = 0; i < kBenchValues; ++i)
            data[static_cast<size_t>(i)] = static_cast<int16_t>(i * 31);
        fd = ::open(path.c_str(), O_RDWR);
        if (::pwrite(fd, data.data(), data.size() * 2, ext.ext_DataOffset) != static_cast<ssize_t>(data.size() * 2))
            std::abort();
        LargeWave_Init(&si, kBenchValues * 2, 0, 0);
    }
    ~BenchSample()
    {
        FreeAllPagesForSI(&si);
        FreePagePool();
        MyClose(ext.ext_Handle);
        ::close(fd);
        g_ProjectStore = nullptr;
        halmora::model::SetStorePools(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

BenchSample& Sample()
{
    static BenchSample sample;
    return sample;
}

void BM_VPointerSequential(benchmark::State& state)
{
    BenchSample& s = Sample();
    for (auto _ : state)
    {
        VPointer* vp = CreateSamplePointer(&s.si, 0, VP_READ, __FILE__, __LINE__, 0);
        float sum = 0;
        for (int64_t i = 0; i < kBenchValues; ++i)
            sum += ReadSampleRaw(vp);
        benchmark::DoNotOptimize(sum);
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    state.SetBytesProcessed(state.iterations() * kBenchValues * 2);
}
BENCHMARK(BM_VPointerSequential)->Unit(benchmark::kMillisecond);

void BM_PlainFileSequential(benchmark::State& state)
{
    BenchSample& s = Sample();
    std::vector<int16_t> buffer(PAGE_SIZE / 2);
    for (auto _ : state)
    {
        float sum = 0;
        for (int64_t at = 0; at < kBenchValues * 2; at += PAGE_SIZE)
        {
            if (::pread(s.fd, buffer.data(), PAGE_SIZE, s.ext.ext_DataOffset + at) != PAGE_SIZE)
                state.SkipWithError("short read");
            for (int16_t v : buffer)
                sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kBenchValues * 2);
}
BENCHMARK(BM_PlainFileSequential)->Unit(benchmark::kMillisecond);

constexpr int kRandomReads = 4096;

std::vector<int64_t> RandomPositions()
{
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int64_t> pick(0, kBenchValues - 1);
    std::vector<int64_t> positions(kRandomReads);
    for (int64_t& p : positions)
        p = pick(rng);
    return positions;
}

void BM_VPointerRandom(benchmark::State& state)
{
    BenchSample& s = Sample();
    const std::vector<int64_t> positions = RandomPositions();
    VPointer* vp = CreateSamplePointer(&s.si, 0, VP_READ, __FILE__, __LINE__, 0);
    for (auto _ : state)
    {
        float sum = 0;
        for (int64_t p : positions)
        {
            MovePointer(vp, p);
            sum += PeekSampleRaw(vp);
        }
        benchmark::DoNotOptimize(sum);
    }
    FreeVPointer(vp, __FILE__, __LINE__);
    state.SetItemsProcessed(state.iterations() * kRandomReads);
}
BENCHMARK(BM_VPointerRandom)->Unit(benchmark::kMillisecond);

void BM_PlainFileRandom(benchmark::State& state)
{
    BenchSample& s = Sample();
    const std::vector<int64_t> positions = RandomPositions();
    for (auto _ : state)
    {
        float sum = 0;
        for (int64_t p : positions)
        {
            int16_t v = 0;
            if (::pread(s.fd, &v, 2, s.ext.ext_DataOffset + p * 2) != 2)
                state.SkipWithError("short read");
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRandomReads);
}
BENCHMARK(BM_PlainFileRandom)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
