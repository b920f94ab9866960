// Effect settings of a large project: 1000 tracks with a chain of 8 effects each (4 parameters
// and a 64-byte data buffer per effect), written into their "AUFX" lists and read back into
// the tracks' chains, beside the same bytes handled as kept chunks (read as a list's bytes
// and written again unchanged), which is what the project file does with lists it does not
// interpret. Goal: the settings within 2x of the kept chunks. Counter:
//   ns_per_track   time of one track's list
#include "EffectTestKit.h"
#include "effects/EffectRiff.h"
#include "effects/EffectSettings.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kTracks = 1000;
constexpr int32_t kEffectsPerTrack = 8;
constexpr int32_t kFirstType = 620;

struct Project
{
    std::vector<IAudioEffect*> chains;
    std::vector<std::vector<uint8_t>> lists;

    Project()
    {
        fxtest::EffectRecipe recipe = fxtest::PlainRecipe(4);
        recipe.buffers = {{10, "Curve", 0, 64, 4, 0, {}}};
        for (int32_t k = 0; k < kEffectsPerTrack; ++k)
            fxtest::RegisterTestEffect(kFirstType + k, recipe);
        int32_t types[kEffectsPerTrack];
        for (int32_t k = 0; k < kEffectsPerTrack; ++k)
            types[k] = kFirstType + k;
        for (int32_t t = 0; t < kTracks; ++t)
        {
            IAudioEffect* chain = CreateEffectChainFromTypes(types, kEffectsPerTrack, nullptr, nullptr);
            for (int32_t k = 0; k < kEffectsPerTrack; ++k)
                chain->GetEffectAt(k)->SetParameterValueById(k % 4, 0.25f * static_cast<float>(t % 4), false);
            chains.push_back(chain);
            MemoryRiffFile file;
            WriteEffectArrayChunk(&file, &chains.back(), 1, 0);
            lists.push_back(file.TakeBytes());
        }
    }
    ~Project()
    {
        for (IAudioEffect* chain : chains)
            chain->Release();
        for (int32_t k = 0; k < kEffectsPerTrack; ++k)
            fxtest::UnregisterTestEffect(kFirstType + k);
    }
};

void Finish(benchmark::State& state)
{
    state.counters["ns_per_track"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTracks,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WriteSettings(benchmark::State& state)
{
    Project project;
    for (auto _ : state)
        for (IAudioEffect*& chain : project.chains)
        {
            MemoryRiffFile file;
            benchmark::DoNotOptimize(WriteEffectArrayChunk(&file, &chain, 1, 0));
            benchmark::DoNotOptimize(file.Size());
        }
    Finish(state);
}

void BM_ReadSettings(benchmark::State& state)
{
    Project project;
    for (auto _ : state)
        for (size_t t = 0; t < project.lists.size(); ++t)
        {
            MemoryRiffFile file(project.lists[t].data(), project.lists[t].size());
            MMCKINFO list{};
            file.Descend(&list, nullptr);
            benchmark::DoNotOptimize(ReadEffectArrayChunk(&file, &list, &project.chains[t], 1, nullptr));
        }
    Finish(state);
}

// The baseline: each track's list read as bytes and written again as one chunk.
void BM_KeptChunks(benchmark::State& state)
{
    Project project;
    std::vector<uint8_t> bytes;
    for (auto _ : state)
        for (const std::vector<uint8_t>& stored : project.lists)
        {
            MemoryRiffFile in(stored.data(), stored.size());
            MMCKINFO list{};
            in.Descend(&list, nullptr);
            ReadRiffChunkBytes(in, list, bytes);
            MemoryRiffFile out;
            MMCKINFO chunk{};
            chunk.fccType = list.fccType;
            out.CreateChunk(&chunk, MMIO_CREATELIST);
            out.Write(bytes.data() + 4, static_cast<LONG>(bytes.size() - 4));
            out.Ascend(&chunk);
            benchmark::DoNotOptimize(out.Size());
        }
    Finish(state);
}
} // namespace

BENCHMARK(BM_WriteSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptChunks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
