// Small helpers the benchmarks that compare against command-line tools share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halmora::bench
{
// A file in the temporary folder, unique to this process and benchmark.
inline std::string TempPath(const char* benchmark, const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/halmora-" + benchmark + "-bench-" + std::to_string(getpid()) +
           "-" + name;
}

// Runs a tool found on PATH and waits for it; true when it ran and exited with 0.
inline bool RunTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The length of the long test files: HALMORA_BENCH_WAVE_MINUTES minutes (default an hour).
inline int64_t BenchWaveFrames(int32_t rate)
{
    const char* minutes = std::getenv("HALMORA_BENCH_WAVE_MINUTES");
    const int64_t m = minutes && std::atoi(minutes) > 0 ? std::atoi(minutes) : 60;
    return m * 60 * rate;
}

// Writes a plain 24-bit stereo PCM wave of `frames` frames; `fill` puts n frames (6 bytes each)
// from frame `first` into the block. False when the file cannot be written.
inline bool WriteStereo24Wave(const std::string& path, int64_t frames, int32_t rate,
                              const std::function<void(unsigned char* block, int64_t first, int64_t n)>& fill)
{
    auto putLe = [](unsigned char* at, uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            at[i] = static_cast<unsigned char>(value >> (8 * i));
    };
    const int64_t dataBytes = frames * 6;
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 24, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    putLe(header + 4, static_cast<uint64_t>(36 + dataBytes), 4);
    putLe(header + 24, static_cast<uint64_t>(rate), 4);
    putLe(header + 28, static_cast<uint64_t>(rate) * 6, 4);
    putLe(header + 40, static_cast<uint64_t>(dataBytes), 4);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    constexpr int64_t kBlock = 8192;
    std::vector<unsigned char> block(static_cast<size_t>(kBlock) * 6);
    for (int64_t done = 0; ok && done < frames; done += kBlock)
    {
        const int64_t n = std::min<int64_t>(kBlock, frames - done);
        fill(block.data(), done, n);
        ok = std::fwrite(block.data(), 6, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    }
    return std::fclose(f) == 0 && ok;
}
} // namespace halmora::bench
