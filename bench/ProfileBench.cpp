// Profile lookups in a 5,000-line ini file: served from the cache (one stat per call), and
// with the cache dropped before every call (read and parse the whole file); and the cost of
// one write to that file.
#include "platform/profile/PrivateProfile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr int kSections = 50;
constexpr int kKeysPerSection = 99; // with the headers: 5,000 lines

// The ini file, written once into a temporary folder that is removed at exit.
const std::string& BenchIniPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/halmora-profile-bench-XXXXXX";
        const std::string folder = ::mkdtemp(pattern) ? pattern : "/tmp";
        const std::string file = folder + "/bench.ini";
        std::ofstream out(file, std::ios::binary);
        for (int s = 0; s < kSections; ++s)
        {
            out << "[Section" << s << "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k) out << "Key" << k << "=Value of key " << k << " in " << s << "\r\n";
        }
        static struct Cleanup
        {
            std::string folder;
            ~Cleanup()
            {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
        } cleanup{folder};
        return file;
    }();
    return path;
}

void LookUp(benchmark::State& state, bool dropCache)
{
    const std::string& file = BenchIniPath();
    char section[32], key[32], value[64];
    int i = 0;
    for (auto _ : state)
    {
        std::snprintf(section, sizeof section, "section%d", (i * 7) % kSections);
        std::snprintf(key, sizeof key, "KEY%d", (i * 13) % kKeysPerSection);
        ++i;
        if (dropCache) halmora::profile::DropProfileCache();
        benchmark::DoNotOptimize(GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str()));
    }
}

void BM_ProfileLookupCached(benchmark::State& state) { LookUp(state, false); }
void BM_ProfileLookupUncached(benchmark::State& state) { LookUp(state, true); }

void BM_ProfileIntCached(benchmark::State& state)
{
    const std::string& file = BenchIniPath();
    for (auto _ : state) benchmark::DoNotOptimize(GetPrivateProfileIntA("Section49", "Key98", 0, file.c_str()));
}
// One setting written into the 5,000-line file: copy, edit, rewrite, flush and rename.
void BM_ProfileWrite(benchmark::State& state)
{
    const std::string& file = BenchIniPath();
    char value[32];
    int i = 0;
    for (auto _ : state)
    {
        std::snprintf(value, sizeof value, "%d", i++);
        benchmark::DoNotOptimize(WritePrivateProfileStringA("Section25", "Written", value, file.c_str()));
    }
}
} // namespace

BENCHMARK(BM_ProfileLookupCached);
BENCHMARK(BM_ProfileLookupUncached);
BENCHMARK(BM_ProfileIntCached);
BENCHMARK(BM_ProfileWrite);
BENCHMARK_MAIN();
