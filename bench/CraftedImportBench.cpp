// What loading a file that claims far more than it holds costs: FLAC files of 1 to 16 seconds
// whose STREAMINFO claims 2^36-1 samples, and MP3 files whose Info frame claims 0xFFFFFFFF frames,
// each decoded through LoadFileAsProjekt into a new wave beside it. Goal: time and peak memory
// grow with the file's real length (the counters), never with the claim. Made with sox, flac and
// lame in TMPDIR; skipped without them.
#include "BenchStore.h"
#include "BenchTools.h"
#include "formats/FormatsInstall.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjektInfo.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/WaveFileLoad.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
void BenchModel()
{
    static const bool ready = [] {
        halmora::bench::StartBenchStore(8);
        InstallProjectFileServices();
        halmora::formats::InstallFormatsIntoStore(); // the file check's reader probe
        static halmora::model::SilentPromptBackend silent;
        halmora::model::InstallPromptBackend(&silent);
        halmora::model::SetPromptMainThread();
        return true;
    }();
    (void)ready;
}

std::vector<char> Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Spill(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A tone of `seconds` encoded as `ext` ("flac" or "mp3") with its length claim blown up; empty
// without the tools.
std::string CraftedFile(const char* ext, int64_t seconds)
{
    const std::string name = "claim" + std::to_string(seconds) + "." + ext;
    const std::string path = halmora::bench::TempPath("crafted", name.c_str());
    const std::string wave = halmora::bench::TempPath("crafted", "tone.wav");
    if (!halmora::bench::RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wave, "synth", std::to_string(seconds),
                                  "sine", "440"}))
        return {};
    const bool flac = std::strcmp(ext, "flac") == 0;
    if (!(flac ? halmora::bench::RunTool({"flac", "-s", "-f", "-o", path, wave})
               : halmora::bench::RunTool({"lame", "--quiet", wave, path})))
        return {};
    std::remove(wave.c_str());
    std::vector<char> b = Slurp(path);
    if (flac && b.size() > 26)
    {
        b[21] = static_cast<char>(b[21] | 0x0F); // STREAMINFO's 36-bit sample count, all ones
        std::fill(b.begin() + 22, b.begin() + 26, static_cast<char>(0xFF));
    }
    else if (!flac)
    {
        const auto at = std::search(b.begin(), b.end(), std::begin("Info"), std::end("Info") - 1);
        if (at == b.end() || b.end() - at < 12)
            return {};
        std::fill(at + 8, at + 12, static_cast<char>(0xFF)); // the frame count
    }
    return Spill(path, b) ? path : std::string();
}

void Load(benchmark::State& state, const char* ext)
{
    BenchModel();
    const int64_t seconds = state.range(0);
    const std::string path = CraftedFile(ext, seconds);
    if (path.empty())
    {
        state.SkipWithError("sox, flac or lame missing");
        return;
    }
    const std::string target = path.substr(0, path.rfind('.')) + ".wav";
    const auto fileBytes = static_cast<double>(Slurp(path).size());
    int64_t frames = 0;
    for (auto _ : state)
    {
        ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK);
        if (!p)
        {
            state.SkipWithError("load failed");
            return;
        }
        state.PauseTiming();
        frames = p->pi_Length;
        DeleteProjekt(p);
        std::remove(target.c_str());
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_bytes"] = fileBytes;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadFlacClaimingTwoToThe36(benchmark::State& state) { Load(state, "flac"); }
void BM_LoadMp3ClaimingAllFrames(benchmark::State& state) { Load(state, "mp3"); }
} // namespace

BENCHMARK(BM_LoadFlacClaimingTwoToThe36)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMp3ClaimingAllFrames)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
