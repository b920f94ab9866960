// The wave reader and the direct wave writer against their baselines.
// Reading: one hour of 24-bit stereo 48 kHz through the wave reader to 32-bit floats, against
// `sox` converting the same file to raw floats (goal: our time at most 1/0.7 of sox's).
// Writing: ten minutes of stereo float input through the direct 24-bit writer, against a plain
// sequential write() of the same number of bytes (goal: at least 80 % of its speed).
// HALMORA_BENCH_WAVE_MINUTES shortens the read file (made once per process in TMPDIR and removed at
// exit). Compare the `bytes_per_second` counters of each pair. The writer converts through the
// playback engine's conversion that start-up installs.
#include "app/EngineWiring.h"
#include "formats/AcmExport.h"
#include "formats/AcmReader.h"
#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"

#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int32_t kRate = 48000;
constexpr int32_t kBlockFrames = 8192;

std::string BenchTempPath(const char* name)
{
    return halmora::bench::TempPath("formats", name);
}

// The 24-bit stereo file, written once with a plain header (RF64 past 4 GiB is not needed: one
// hour is about 1 GiB).
const std::string& ReadFile24()
{
    static const std::string path = [] {
        const std::string p = BenchTempPath("read24.wav");
        const bool written = halmora::bench::WriteStereo24Wave(
            p, halmora::bench::BenchWaveFrames(kRate), kRate, [](unsigned char* block, int64_t first, int64_t n)
            {
                for (int64_t i = 0; i < n; ++i)
                {
                    const auto v = static_cast<int32_t>(4000000 * std::sin(static_cast<double>(first + i) * 0.0577));
                    for (int k = 0; k < 3; ++k)
                    {
                        block[i * 6 + k] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * k));
                        block[i * 6 + 3 + k] = static_cast<unsigned char>(static_cast<uint32_t>(-v) >> (8 * k));
                    }
                }
            });
        if (!written)
            return std::string();
        std::atexit([] { std::remove(ReadFile24().c_str()); });
        return p;
    }();
    return path;
}

void BM_WaveRead24ToFloat(benchmark::State& state)
{
    const std::string& path = ReadFile24();
    if (path.empty())
    {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<float> buffer(static_cast<size_t>(kBlockFrames) * 2);
    int64_t total = 0;
    for (auto _ : state)
    {
        CACMReader reader(false);
        if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        {
            state.SkipWithError("the reader refused the file");
            return;
        }
        AudioFormatInfo info{};
        reader.GetFormat(&info, 0);
        for (int64_t frame = 0; frame < info.length;)
        {
            int32_t bytes = static_cast<int32_t>(buffer.size() * sizeof(float));
            if (reader.ReadSamples(frame, buffer.data(), &bytes, 0) != S_OK || bytes <= 0)
                break;
            benchmark::DoNotOptimize(buffer.data());
            frame += bytes / 8;
            total += bytes;
        }
        reader.Close();
    }
    state.SetBytesProcessed(total);
}

// The same file to raw 32-bit floats by sox, written to /dev/null.
void BM_SoxRead24ToFloat(benchmark::State& state)
{
    const std::string& path = ReadFile24();
    int64_t total = 0;
    for (auto _ : state)
    {
        if (!halmora::bench::RunTool({"sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "/dev/null"}))
        {
            state.SkipWithError("sox missing or failed");
            return;
        }
        total += halmora::bench::BenchWaveFrames(kRate) * 8;
    }
    state.SetBytesProcessed(total);
}

constexpr int64_t kWriteFrames = int64_t{10} * 60 * kRate;

std::vector<float> WriteInput()
{
    std::vector<float> v(static_cast<size_t>(kBlockFrames) * 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.0123));
    return v;
}

void BM_WaveWrite24Direct(benchmark::State& state)
{
    // The program's float conversion (the playback engine's), as start-up installs it.
    halmora::app::InstallEngineServices();
    const std::string path = BenchTempPath("write24.wav");
    const std::vector<float> input = WriteInput();
    WAVEFORMATEX in{WAVE_FORMAT_IEEE_FLOAT, 2, kRate, kRate * 8, 8, 32, 0};
    WAVEFORMATEX target{WAVE_FORMAT_PCM, 2, kRate, kRate * 6, 6, 24, 0};
    int64_t total = 0;
    for (auto _ : state)
    {
        CACMExport writer;
        if (writer.ShowSetupDialog(&target, 0, 0) != S_OK
            || InitFormatWriter(&writer, path.c_str(), &in, kExportWave, false) != S_OK)
        {
            state.SkipWithError("the writer refused the format");
            return;
        }
        for (int64_t frame = 0; frame < kWriteFrames; frame += kBlockFrames)
        {
            int32_t consumed = 0;
            if (writer.WriteSamples(kWriterStreamAudio, frame, input.data(), kBlockFrames, &consumed, nullptr) != S_OK)
            {
                state.SkipWithError("write failed");
                break;
            }
        }
        writer.Close(nullptr);
        total += kWriteFrames * 6;
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(total);
}

// The bytes of the 24-bit file written with write() in blocks of the same size, no conversion.
void BM_RawSequentialWrite(benchmark::State& state)
{
    const std::string path = BenchTempPath("raw.bin");
    const std::vector<unsigned char> block(static_cast<size_t>(kBlockFrames) * 6, 0x5A);
    int64_t total = 0;
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
        {
            state.SkipWithError("cannot write the file");
            return;
        }
        for (int64_t frame = 0; frame < kWriteFrames; frame += kBlockFrames)
            if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                break;
        close(fd);
        total += kWriteFrames * 6;
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(total);
}
} // namespace

BENCHMARK(BM_WaveRead24ToFloat)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxRead24ToFloat)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveWrite24Direct)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSequentialWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
