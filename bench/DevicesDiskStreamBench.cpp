// The disk paths of the device layer against the raw disc, both without the system's page cache.
//
// BM_StreamTracks: 64 stereo packed 24-bit tracks of 10 s streamed through the disk cache as
// fast as it supplies them (blocks of 1024 frames, every track read each block, a miss waits
// for the cache thread), against a raw O_DIRECT read of the same files in the cache's read-block
// sizes. Counters:
//   x_realtime    seconds of audio streamed per second
//   cache_MBps    file bytes the cache delivered per second
//   raw_MBps      the raw O_DIRECT read of the same files
//   share_pct     cache_MBps as a share of raw_MBps (goal: at least 70)
//
// BM_RecordCacheWrite: 16 stereo 16-bit takes of 8 MiB queued in blocks of 16 KiB and written
// by the cache thread (flushed at the end), against raw sequential O_DIRECT writes of the same
// bytes in 2 MiB runs. Counters: cache_MBps, raw_MBps, share_pct (goal: at least 80).
#include "devices/DirectDiscAccess.h"
#include "devices/DiskCache.h"
#include "devices/RecordCache.h"
#include "model/base/ExecListOps.h"
#include "model/store/FileLayer.h"
#include "model/base/SettingsTable.h"
#include "model/records/SiExtension.h"
#include "model/records/StorePools.h"
#include "playback/DeviceClient.h"
#include "playback/PlayState.h"
#include "playback/tests/ModelProjectFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int32_t kRate = 48000;
constexpr int32_t kTracks = 64;
constexpr int64_t kFrames = 10 * kRate;
constexpr int32_t kTakes = 16;
constexpr int64_t kTakeBytes = 8 << 20;
constexpr int32_t kSettingNoMuteOnOverload = 48;

const std::string& Folder()
{
    static std::string root;
    if (root.empty())
    {
        char pattern[] = "/var/tmp/halmora-diskbench-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        root = pattern;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        halmora::model::SetSettingsProgramProfile((root + "/program.ini").c_str());
        LoadSettingsTable("", 0);
        SetFactorSetting(kSettingNoMuteOnOverload, 1); // a miss waits for the cache instead of playing silence
        std::atexit([] { std::filesystem::remove_all(root); });
    }
    return root;
}

// A WAV file: the 44-byte header of packed 24-bit (or 16-bit) stereo and `bytes` of data.
void WriteWav(const std::string& path, int32_t bits, int64_t bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    const uint32_t block = 2 * bits / 8;
    const uint32_t riff = static_cast<uint32_t>(36 + bytes), rate = kRate, avg = kRate * block, data = static_cast<uint32_t>(bytes);
    const uint16_t pcm = 1, channels = 2, align = static_cast<uint16_t>(block), b = static_cast<uint16_t>(bits);
    const uint32_t fmtSize = 16;
    std::fwrite("RIFF", 1, 4, f);
    std::fwrite(&riff, 4, 1, f);
    std::fwrite("WAVEfmt ", 1, 8, f);
    std::fwrite(&fmtSize, 4, 1, f);
    std::fwrite(&pcm, 2, 1, f);
    std::fwrite(&channels, 2, 1, f);
    std::fwrite(&rate, 4, 1, f);
    std::fwrite(&avg, 4, 1, f);
    std::fwrite(&align, 2, 1, f);
    std::fwrite(&b, 2, 1, f);
    std::fwrite("data", 1, 4, f);
    std::fwrite(&data, 4, 1, f);
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<uint8_t>(i * 131 + i / 7);
    for (int64_t done = 0; done < bytes;)
    {
        const int64_t n = std::min<int64_t>(bytes - done, static_cast<int64_t>(chunk.size()));
        std::fwrite(chunk.data(), 1, static_cast<size_t>(n), f);
        done += n;
    }
    std::fclose(f);
}

// A file-backed sample record over a WAV file with a 44-byte header.
struct FileSample
{
    SiExtension ext{};
    SampleInfo si{};
    FileSample(const std::string& path, int32_t bits, int64_t frames)
    {
        std::memset(static_cast<void*>(&ext), 0, sizeof ext);
        std::memset(static_cast<void*>(&si), 0, sizeof si);
        std::snprintf(ext.ext_FileName, sizeof ext.ext_FileName, "%s", path.c_str());
        ext.ext_DataOffset = 44;
        ext.ext_Handle = MyOpen(path.c_str(), kMyOpenReadWrite, 0, 1);
        si.si_Channels = 2;
        si.si_Length = frames * 2;
        si.si_ValueSize = bits == 24 ? 4 : 2;
        si.si_FileValueSize = bits == 24 ? 3 : 2;
        si.si_Flags = SI_FILE | SI_WAVE_FILE | SI_STEREO | (bits == 24 ? SI_PACKED_24 : 0);
        si.si_Extension = &ext;
        InitList(&si.si_CacheSegs, &si.si_CacheSegCount);
    }
    ~FileSample()
    {
        halmora::ReleaseSampleCache(&si);
        MyClose(ext.ext_Handle);
    }
};

// Reads the files with O_DIRECT, a run of `run` bytes of each file in turn; bytes per second.
double RawDirectRead(const std::vector<std::string>& files, int64_t run)
{
    void* buffer = halmora::AllocateAlignedBuffer(run);
    std::vector<int> fds;
    for (const auto& f : files)
        fds.push_back(::open(f.c_str(), O_RDONLY | O_DIRECT));
    int64_t total = 0;
    const auto start = Clock::now();
    for (int64_t at = 0;; at += run)
    {
        int64_t round = 0;
        for (int fd : fds)
        {
            const ssize_t n = ::pread(fd, buffer, static_cast<size_t>(run), at);
            round += n > 0 ? n : 0;
        }
        total += round;
        if (round == 0)
            break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int fd : fds)
        ::close(fd);
    halmora::FreeAlignedBuffer(buffer);
    return static_cast<double>(total) / seconds;
}

void BM_StreamTracks(benchmark::State& state)
{
    using namespace halmora;
    const std::string& root = Folder();
    static auto* pools = new StorePools;
    static auto* store = new ProjectStore;
    static std::vector<std::unique_ptr<MixerChannel>> channels;
    static ProjektInfo* project = nullptr;
    static std::vector<std::unique_ptr<FileSample>> sources;
    static std::vector<std::string> paths;
    if (!project)
    {
        modelproject::StartModelStore(*store, *pools);
        project = modelproject::NewChannelProject(kTracks, kRate, kFrames, root, channels);
        for (int32_t t = 0; t < kTracks; ++t)
        {
            paths.push_back(root + "/track" + std::to_string(t) + ".wav");
            WriteWav(paths.back(), 24, kFrames * 6);
            sources.push_back(std::make_unique<FileSample>(paths.back(), 24, kFrames));
            modelproject::AddSourceObject(modelproject::TrackAt(project, t), &sources.back()->si, 0, kFrames);
        }
        RegisterPlaybackWithDevices();
        StartCacheThread(nullptr);
    }
    SetPlaying(1);
    constexpr int32_t kBlock = 1024;
    std::vector<float> out(2 * kBlock);
    double raw = 0.0, cache = 0.0;
    double renderSeconds = 0.0, updateSeconds = 0.0, busyMs = 0.0;
    int64_t waits = 0;
    for (auto _ : state)
    {
        // The raw read before and after the cache's pass, so that neither finds the disk warmer.
        const int64_t rawBlock = 768 * 1024;
        const double before = RawDirectRead(paths, rawBlock);
        StartDiskCache(project, 0, 0, 0);
        const auto start = Clock::now();
        for (int64_t pos = 0; pos + kBlock <= kFrames; pos += kBlock)
        {
            for (int32_t t = 0; t < kTracks; ++t)
            {
                SampleInfo* track = modelproject::TrackAt(project, t);
                auto* o = static_cast<PlayListEntry*>(track->si_Objects.lh_Head);
                const auto r0 = Clock::now();
                const int32_t got = ReadFromDiskCache(project, track, o->ple_SI, o, pos, 2 * kBlock, out.data(), 0);
                renderSeconds += std::chrono::duration<double>(Clock::now() - r0).count();
                while (!got && !ReadFromDiskCache(project, track, o->ple_SI, o, pos, 2 * kBlock, out.data(), 0))
                {
                    // The block waits until the cache thread has read its data.
                    ++waits;
                    WakeCacheThread();
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
            const auto u0 = Clock::now();
            UpdateCachePosition(project, pos + kBlock);
            updateSeconds += std::chrono::duration<double>(Clock::now() - u0).count();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        cache = static_cast<double>(kTracks) * kFrames * 6 / seconds;
        busyMs += static_cast<double>(GetDiskCache().dc_BusyMs.load());
        StopDiskCache(project, 1);
        SetCacheProject(nullptr);
        raw = (before + RawDirectRead(paths, rawBlock)) / 2;
    }
    SetPlaying(0);
    state.counters["x_realtime"] = cache / (static_cast<double>(kTracks) * kRate * 6);
    state.counters["cache_MBps"] = cache / 1e6;
    state.counters["raw_MBps"] = raw / 1e6;
    state.counters["share_pct"] = 100.0 * cache / raw;
    state.counters["waits"] = static_cast<double>(waits) / static_cast<double>(state.iterations());
    state.counters["render_ms"] = 1000.0 * renderSeconds / static_cast<double>(state.iterations());
    state.counters["update_ms"] = 1000.0 * updateSeconds / static_cast<double>(state.iterations());
    state.counters["thread_busy_ms"] = busyMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StreamTracks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes the same bytes as the takes hold with O_DIRECT, 2 MiB of each file in turn.
double RawDirectWrite(const std::string& root)
{
    constexpr int64_t kRun = 2 << 20;
    void* buffer = halmora::AllocateAlignedBuffer(kRun);
    std::memset(buffer, 0x5A, kRun);
    std::vector<int> fds;
    for (int32_t t = 0; t < kTakes; ++t)
        fds.push_back(::open((root + "/raw" + std::to_string(t) + ".bin").c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0644));
    const auto start = Clock::now();
    for (int64_t at = 0; at < kTakeBytes; at += kRun)
        for (int fd : fds)
            (void)!::pwrite(fd, buffer, static_cast<size_t>(kRun), at);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int fd : fds)
        ::close(fd);
    halmora::FreeAlignedBuffer(buffer);
    return static_cast<double>(kTakes) * kTakeBytes / seconds;
}

void BM_RecordCacheWrite(benchmark::State& state)
{
    using namespace halmora;
    const std::string& root = Folder();
    StartCacheThread(nullptr);
    constexpr int32_t kBlock = 16384;
    std::vector<uint8_t> block(kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
        block[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    double raw = 0.0, cache = 0.0;
    for (auto _ : state)
    {
        const double before = RawDirectWrite(root);
        std::vector<std::unique_ptr<FileSample>> takes;
        for (int32_t t = 0; t < kTakes; ++t)
        {
            const std::string path = root + "/take" + std::to_string(t) + ".wav";
            WriteWav(path, 16, 0);
            takes.push_back(std::make_unique<FileSample>(path, 16, 0));
        }
        const auto start = Clock::now();
        for (int64_t at = 0; at < kTakeBytes; at += kBlock)
            for (auto& t : takes)
                AddToRecordCache(nullptr, &t->si, block.data(), kBlock, at, 0);
        FlushRecordCache();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        cache = static_cast<double>(kTakes) * kTakeBytes / seconds;
        takes.clear();
        raw = (before + RawDirectWrite(root)) / 2;
    }
    state.counters["cache_MBps"] = cache / 1e6;
    state.counters["raw_MBps"] = raw / 1e6;
    state.counters["share_pct"] = 100.0 * cache / raw;
}
BENCHMARK(BM_RecordCacheWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
