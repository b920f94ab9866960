// The FLAC, Ogg Vorbis, AIFF and MP3 readers and writers and the AAC writer against the Debian command-line tools on the
// same material: two minutes of 16-bit stereo at 44.1 kHz (HALMORA_BENCH_CODEC_SECONDS changes
// the length). Each pair has the same `bytes_per_second` basis (the PCM bytes of the material);
// the goal is at least 80 % of the tool's speed. The files are made once per process in TMPDIR
// and removed at exit.
#include "formats/AiffExport.h"
#include "formats/AiffReader.h"
#include "formats/FlacExport.h"
#include "formats/FlacReader.h"
#include "formats/Mp3Reader.h"
#include "formats/OggVorbis.h"
#include "formats/WriterDispatch.h"

#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int32_t kRate = 44100;
constexpr int32_t kBlockFrames = 8192;

std::string CodecBenchPath(const char* name)
{
    return halmora::bench::TempPath("codec", name);
}

bool CodecBenchRun(std::vector<std::string> args)
{
    return halmora::bench::RunTool(std::move(args));
}

struct Material
{
    std::vector<int16_t> pcm;
    std::vector<float> pcmFloat;
    std::string raw, flac, ogg, aiff, mp3;
    std::vector<std::string> made;
    ~Material()
    {
        for (const auto& p : made)
            std::remove(p.c_str());
    }
};

const Material& TheMaterial()
{
    static const Material m = [] {
        Material x;
        const char* seconds = std::getenv("HALMORA_BENCH_CODEC_SECONDS");
        const int64_t frames = int64_t{seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 120} * kRate;
        x.pcm.resize(static_cast<size_t>(frames) * 2);
        uint32_t noise = 1;
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
            {
                noise = noise * 1664525u + 1013904223u;
                const double v = 9000 * std::sin(0.031 * static_cast<double>(i) * (c + 1)) + static_cast<int32_t>(noise >> 20) - 2048;
                x.pcm[static_cast<size_t>(i * 2 + c)] = static_cast<int16_t>(v);
            }
        x.raw = CodecBenchPath("in.raw");
        x.flac = CodecBenchPath("in.flac");
        x.ogg = CodecBenchPath("in.ogg");
        x.aiff = CodecBenchPath("in.aif");
        x.mp3 = CodecBenchPath("in.mp3");
        x.made = {x.raw, x.flac, x.ogg, x.aiff, x.mp3, CodecBenchPath("out.flac"), CodecBenchPath("out.ogg"),
                  CodecBenchPath("out.aif"), CodecBenchPath("out.mp3"), CodecBenchPath("out.m4a")};
        x.pcmFloat.resize(x.pcm.size());
        for (size_t i = 0; i < x.pcm.size(); ++i)
            x.pcmFloat[i] = x.pcm[i] / 32768.0f;
        if (std::FILE* f = std::fopen(x.raw.c_str(), "wb"))
        {
            std::fwrite(x.pcm.data(), 2, x.pcm.size(), f);
            std::fclose(f);
        }
        CodecBenchRun({"flac", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=2",
                       "--bps=16", "--sample-rate=44100", "-o", x.flac, x.raw});
        CodecBenchRun({"oggenc", "-Q", "-r", "-B", "16", "-C", "2", "-R", "44100", "-q", "4.25", "-o", x.ogg, x.raw});
        CodecBenchRun({"sox", "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-c", "2", "-r", "44100", x.raw,
                       x.aiff});
        CodecBenchRun({"lame", "--quiet", "-r", "--signed", "--little-endian", "--bitwidth", "16", "-s", "44.1", "-b",
                       "192", x.raw, x.mp3});
        return x;
    }();
    return m;
}

// Everything the reader delivers, from the start, in blocks.
void CodecBenchReadAll(benchmark::State& state, AudioReader2& reader, const std::string& path)
{
    std::vector<float> buffer(static_cast<size_t>(kBlockFrames) * 2);
    for (auto _ : state)
    {
        if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        {
            state.SkipWithError("the reader refused the file");
            return;
        }
        AudioFormatInfo info{};
        reader.GetFormat(&info, 0);
        for (int64_t frame = 0; frame < info.length;)
        {
            int32_t bytes = kBlockFrames * info.format.nBlockAlign; // at most 8 bytes a frame: it fits
            if (reader.ReadSamples(frame, buffer.data(), &bytes, 0) != S_OK || bytes <= 0)
                break;
            benchmark::DoNotOptimize(buffer.data());
            frame += bytes / info.format.nBlockAlign;
        }
        reader.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TheMaterial().pcm.size()) * 2);
}

void CodecBenchWriteAll(benchmark::State& state, int32_t kind, const char* out, bool floats = false)
{
    const Material& m = TheMaterial();
    WAVEFORMATEX f{};
    f.wFormatTag = floats ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = floats ? 32 : 16;
    f.nBlockAlign = floats ? 8 : 4;
    f.nAvgBytesPerSec = kRate * 4;
    const std::string path = CodecBenchPath(out);
    for (auto _ : state)
    {
        std::unique_ptr<VideoExport2> writer(CreateVideoExport(kind, 0));
        if (!writer || InitFormatWriter(writer.get(), path.c_str(), &f, kind, false) != S_OK)
        {
            state.SkipWithError("the writer did not open");
            return;
        }
        const int64_t frames = static_cast<int64_t>(m.pcm.size()) / 2;
        for (int64_t frame = 0; frame < frames; frame += kBlockFrames)
        {
            int32_t consumed = 0;
            const void* block = floats ? static_cast<const void*>(m.pcmFloat.data() + frame * 2)
                                       : static_cast<const void*>(m.pcm.data() + frame * 2);
            writer->WriteSamples(kWriterStreamAudio, frame, block,
                                 static_cast<int32_t>(std::min<int64_t>(kBlockFrames, frames - frame)), &consumed, nullptr);
        }
        writer->Close(nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(m.pcm.size()) * 2);
}

void CodecBenchTool(benchmark::State& state, std::vector<std::string> args)
{
    TheMaterial();
    for (auto _ : state)
        if (!CodecBenchRun(args))
        {
            state.SkipWithError(("the tool failed: " + args[0]).c_str());
            return;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TheMaterial().pcm.size()) * 2);
}

void BM_FlacRead(benchmark::State& state)
{
    CFlacReader reader;
    CodecBenchReadAll(state, reader, TheMaterial().flac);
}
void BM_FlacToolDecode(benchmark::State& state)
{
    CodecBenchTool(state, {"flac", "-s", "-d", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                           "/dev/null", TheMaterial().flac});
}
void BM_FlacWrite(benchmark::State& state) { CodecBenchWriteAll(state, kExportFlac, "out.flac"); }
void BM_FlacToolEncode(benchmark::State& state)
{
    CodecBenchTool(state, {"flac", "-s", "-f", "-4", "--force-raw-format", "--endian=little", "--sign=signed",
                           "--channels=2", "--bps=16", "--sample-rate=44100", "-o", CodecBenchPath("out.flac"),
                           TheMaterial().raw});
}
void BM_OggRead(benchmark::State& state)
{
    COGGReader reader;
    CodecBenchReadAll(state, reader, TheMaterial().ogg);
}
void BM_OggToolDecode(benchmark::State& state)
{
    CodecBenchTool(state, {"oggdec", "-Q", "-R", "-o", "/dev/null", TheMaterial().ogg});
}
void BM_OggWrite(benchmark::State& state) { CodecBenchWriteAll(state, kExportOgg, "out.ogg"); }
void BM_OggToolEncode(benchmark::State& state)
{
    CodecBenchTool(state, {"oggenc", "-Q", "-r", "-B", "16", "-C", "2", "-R", "44100", "-q", "4.25", "-o",
                           CodecBenchPath("out.ogg"), TheMaterial().raw});
}
void BM_AiffRead(benchmark::State& state)
{
    CAIFFReader reader;
    CodecBenchReadAll(state, reader, TheMaterial().aiff);
}
void BM_AiffToolRead(benchmark::State& state)
{
    CodecBenchTool(state, {"sox", TheMaterial().aiff, "-t", "raw", "-e", "floating-point", "-b", "32", "/dev/null"});
}
void BM_AiffWrite(benchmark::State& state) { CodecBenchWriteAll(state, kExportAiff, "out.aif"); }
void BM_AiffToolWrite(benchmark::State& state)
{
    CodecBenchTool(state, {"sox", "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-c", "2", "-r", "44100",
                           TheMaterial().raw, CodecBenchPath("out.aif")});
}
void BM_Mp3Read(benchmark::State& state)
{
    CFHMP3Reader reader;
    CodecBenchReadAll(state, reader, TheMaterial().mp3);
}
void BM_Mp3ToolDecode(benchmark::State& state)
{
    CodecBenchTool(state, {"mpg123", "-q", "-w", "/dev/null", TheMaterial().mp3});
}
void BM_Mp3Write(benchmark::State& state) { CodecBenchWriteAll(state, kExportMp3, "out.mp3"); }
void BM_Mp3ToolEncode(benchmark::State& state)
{
    CodecBenchTool(state, {"lame", "--quiet", "-r", "--signed", "--little-endian", "--bitwidth", "16", "-s", "44.1",
                           "-b", "192", "-q", "2", TheMaterial().raw, CodecBenchPath("out.mp3")});
}
void BM_AacWrite(benchmark::State& state) { CodecBenchWriteAll(state, kExportAac, "out.m4a", true); }
void BM_AacToolEncode(benchmark::State& state)
{
    CodecBenchTool(state, {"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
                           TheMaterial().raw, "-c:a", "aac", "-b:a", "128k", CodecBenchPath("out.m4a")});
}
} // namespace

BENCHMARK(BM_FlacRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacToolDecode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacToolEncode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggToolDecode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggToolEncode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AiffRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AiffToolRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AiffWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AiffToolWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Read)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3ToolDecode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Write)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3ToolEncode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AacWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AacToolEncode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
