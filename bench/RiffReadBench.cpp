// Streaming a 64 MiB wave file through the RIFF functions (buffered as the sample file layer
// opens it, and unbuffered) against plain POSIX reads of the same bytes in the same blocks.
#include "platform/files/Mmio.h"

#include <benchmark/benchmark.h>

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
constexpr int64_t kDataBytes = 64 << 20;

// The file is made once per process in the temporary folder and removed at exit.
const std::string& WaveFile()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/halmora-riffbench-XXXXXX";
        const int fd = mkstemp(p.data());
        std::vector<char> block(1 << 20, 0x11);
        unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                    1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
        const uint32_t riffSize = static_cast<uint32_t>(kDataBytes + 36), dataSize = static_cast<uint32_t>(kDataBytes);
        std::memcpy(header + 4, &riffSize, 4);
        std::memcpy(header + 40, &dataSize, 4);
        bool ok = fd >= 0 && write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
        for (int64_t done = 0; ok && done < kDataBytes; done += static_cast<int64_t>(block.size()))
            ok = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        if (fd >= 0)
            close(fd);
        if (!ok)
            std::abort();
        static std::string removeAtExit;
        removeAtExit = p;
        std::atexit([] { unlink(removeAtExit.c_str()); });
        return p;
    }();
    return path;
}

void RiffRead(benchmark::State& state, LONG ioBuffer)
{
    const LONG block = static_cast<LONG>(state.range(0));
    std::vector<char> buffer(static_cast<size_t>(block));
    std::string path = WaveFile();
    for (auto _ : state)
    {
        MMIOINFO info{};
        info.cchBuffer = ioBuffer;
        HMMIO h = mmioOpenA(path.data(), &info, MMIO_READ | MMIO_DENYNONE | (ioBuffer ? MMIO_ALLOCBUF : 0));
        MMCKINFO riff{}, data{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (!h || mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) || mmioDescend(h, &data, &riff, MMIO_FINDCHUNK))
        {
            state.SkipWithError("cannot open the wave file");
            break;
        }
        int64_t total = 0;
        for (LONG n; (n = mmioRead(h, buffer.data(), block)) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
        mmioClose(h, 0);
    }
    state.SetBytesProcessed(state.iterations() * kDataBytes);
}

void BM_RiffReadBuffered64K(benchmark::State& state)
{
    RiffRead(state, 0x10000);
}

void BM_RiffReadUnbuffered(benchmark::State& state)
{
    RiffRead(state, 0);
}

void BM_PlainRead(benchmark::State& state)
{
    const size_t block = static_cast<size_t>(state.range(0));
    std::vector<char> buffer(block);
    const std::string& path = WaveFile();
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char header[44];
        if (fd < 0 || read(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header))
        {
            state.SkipWithError("cannot open the wave file");
            break;
        }
        int64_t total = 0;
        for (ssize_t n; (n = read(fd, buffer.data(), block)) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kDataBytes);
}
} // namespace

BENCHMARK(BM_RiffReadBuffered64K)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiffReadUnbuffered)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
