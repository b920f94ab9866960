// The AIFF reader (through the AIFF library of the module folder) and writer against sox and
// ffprobe, the header check and the 80-bit rate numbers.
#include "FormatsTestSupport.h"

#include "formats/Aiff.h"
#include "formats/AiffExport.h"
#include "formats/AiffReader.h"
#include "formats/ReaderDispatch.h"
#include "formats/WriterDispatch.h"
#include "platform/files/Mmio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halmora::formats::test
{
namespace
{
uint32_t Be32At(const std::string& s, size_t at)
{
    return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16
           | uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}

// Writes the samples as an export of these settings and returns the file's bytes.
std::string Export(const std::string& path, int32_t bits, bool isFloat, const WAVEFORMATEX& input, const void* data,
                   int32_t frames)
{
    std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportAiff, 0));
    EXPECT_TRUE(writer);
    TheAiffExportSettings() = {};
    TheAiffExportSettings().bits = bits;
    TheAiffExportSettings().isFloat = isFloat;
    EXPECT_EQ(InitFormatWriter(writer.get(), path.c_str(), &input, kExportAiff, false), S_OK);
    int32_t consumed = 0;
    EXPECT_EQ(writer->WriteSamples(kWriterStreamAudio, 0, data, frames, &consumed, nullptr), S_OK);
    EXPECT_EQ(consumed, frames * input.nBlockAlign);
    EXPECT_EQ(writer->Close(nullptr), S_OK);
    return ReadWholeFile(path);
}
} // namespace

TEST(Aiff, ExtendedNumbersOfRates)
{
    BYTE b[10];
    DoubleToExtended(44100.0, b);
    const BYTE expected[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b, expected, 10), 0);
    for (double v : {1.0, 8000.0, 48000.0, 96000.0, 352800.0, 0.5, -22050.0, 44100.5})
    {
        DoubleToExtended(v, b);
        EXPECT_EQ(ExtendedToDouble(b), v);
    }
    DoubleToExtended(0.0, b);
    EXPECT_EQ(std::count(b, b + 10, 0), 10);
    const BYTE nan[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ExtendedToDouble(nan), 0.0);
}

TEST(Aiff, SwapSampleBytesRefusesMismatchedCounts)
{
    BYTE b[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(SwapSampleBytes(b, 6, 2, 3), 1);
    EXPECT_EQ(std::vector<BYTE>(b, b + 6), (std::vector<BYTE>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(SwapSampleBytes(b, 6, 2, 2), 0);
}

// The sizes of the header follow the data, with the pad byte counted by FORM only.
TEST(AiffExport, HeaderSizesAndPadByte)
{
    SampleTempDir dir;
    const std::vector<int16_t> stereo = {100, -100, 2000, -2000, 32767, -32768};
    std::string f = Export(dir / "a.aif", 24, false, TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100), stereo.data(), 3);
    ASSERT_EQ(f.size(), 92u + 18u);
    EXPECT_EQ(f.substr(8, 4), "AIFF");
    EXPECT_EQ(Be32At(f, 4), 102u);
    EXPECT_EQ(Be32At(f, 22), 3u);  // COMM frames
    EXPECT_EQ(Be32At(f, 80), 26u); // SSND size
    EXPECT_EQ(f.substr(92, 3), std::string("\x00\x64\x00", 3)); // 100 << 8, big-endian

    const std::vector<int16_t> mono = {7};
    f = Export(dir / "b.aif", 24, false, TestWaveFormat(WAVE_FORMAT_PCM, 16, 1, 44100), mono.data(), 1);
    ASSERT_EQ(f.size(), 92u + 4u);
    EXPECT_EQ(Be32At(f, 80), 11u);
    EXPECT_EQ(Be32At(f, 4), 88u);

    const std::vector<float> floats = {0.25f, -0.5f};
    f = Export(dir / "c.aifc", 32, true, TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 48000), floats.data(), 1);
    ASSERT_EQ(f.size(), 114u + 8u);
    EXPECT_EQ(f.substr(8, 8), "AIFCFVER");
    EXPECT_EQ(Be32At(f, 28), 28u);
    EXPECT_EQ(f.substr(50, 4), "fl32");
    EXPECT_EQ(Be32At(f, 114), 0x3E800000u); // 0.25f big-endian
    EXPECT_EQ(Be32At(f, 4), 8u + 106u);
}

// sox and ffprobe read what the writer writes, sample for sample.
TEST(AiffExport, OutsideToolsReadTheFilesExactly)
{
    if (!HaveTools({"sox", "ffprobe"}))
        GTEST_SKIP() << "sox or ffprobe missing";
    SampleTempDir dir;
    std::vector<int16_t> pcm(2 * 5001);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>((static_cast<int32_t>(i) * 7919) % 65536 - 32768);
    struct Case
    {
        int32_t bits;
        bool isFloat;
        const char* soxEncoding;
    };
    for (const Case c : {Case{16, false, "signed-integer"}, Case{24, false, "signed-integer"},
                         Case{32, false, "signed-integer"}, Case{32, true, "floating-point"}})
    {
        SCOPED_TRACE(c.bits * 10 + c.isFloat);
        const std::string path = dir / (std::to_string(c.bits) + (c.isFloat ? "f.aifc" : ".aif"));
        Export(path, c.bits, c.isFloat, TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100), pcm.data(), 5001);
        const std::string probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=channels,sample_rate,duration_ts",
                                           "-of", "csv=p=0", path});
        EXPECT_EQ(probe, "44100,2,5001\n");
        // Back to 16 bits through sox: every value as written.
        const std::string raw = RunTool({"sox", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"});
        EXPECT_EQ(As<int16_t>(raw), pcm);
    }
}

TEST(AiffReader, ReadsFilesOfSoxAndFfmpegExactly)
{
    if (!HaveTools({"sox", "ffmpeg"}))
        GTEST_SKIP() << "sox or ffmpeg missing";
    ASSERT_TRUE(CAIFFReader::LibraryAvailable());
    SampleTempDir dir;
    std::vector<int16_t> pcm(2 * 3000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>((static_cast<int32_t>(i) * 4099) % 65536 - 32768);
    const std::string raw = dir / "in.raw";
    WriteWholeFile(raw, std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
    const std::vector<std::string> soxIn = {"sox", "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-c", "2",
                                            "-r", "22050", raw};
    struct Case
    {
        std::string name;
        std::vector<std::string> make;
        int32_t bits;
    };
    std::vector<Case> cases = {
        {"s16.aif", {}, 16},
        {"s24.aiff", {"-b", "24"}, 24},
        {"sowt.aifc", {}, 16},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (c.name == "sowt.aifc")
            RunTool({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "22050", "-ac", "2", "-i", raw, "-c:a",
                     "pcm_s16le", "-f", "aiff", path});
        else
        {
            std::vector<std::string> argv = soxIn;
            argv.insert(argv.end(), c.make.begin(), c.make.end());
            argv.push_back(path);
            RunTool(argv);
        }
        int32_t kind = -1;
        std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
        ASSERT_TRUE(reader);
        EXPECT_EQ(kind, kReaderAiff);
        ASSERT_EQ(InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
        AudioFormatInfo info{};
        ASSERT_EQ(reader->GetFormat(&info, 1), S_OK);
        EXPECT_EQ(info.length, 3000);
        EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        EXPECT_EQ(static_cast<const WAVEFORMATEX*>(info.attachedData)->wBitsPerSample, c.bits);
        const auto got = As<float>(ReadAll(reader.get(), 700));
        ASSERT_EQ(got.size(), pcm.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], static_cast<float>(pcm[i]) / 32768.0f) << i;
        // A read in the middle seeks; a read at the end fails.
        float piece[4];
        int32_t bytes = sizeof piece;
        ASSERT_EQ(reader->ReadSamples(1234, piece, &bytes, 0), S_OK);
        EXPECT_EQ(piece[0], static_cast<float>(pcm[2468]) / 32768.0f);
        bytes = sizeof piece;
        EXPECT_EQ(reader->ReadSamples(3000, piece, &bytes, 0), E_FAIL);
    }
}

// Files the library does not take go to the companion process, which is not there yet.
// Files the library does not take (more than two channels, compressed AIFC) are read by the
// companion process, sample for sample as sox decodes them.
TEST(AiffReader, TheCompanionReadsWhatTheLibraryCannotTake)
{
    if (!HaveTools({"sox"}))
        GTEST_SKIP() << "sox missing";
    SampleTempDir dir;
    struct Case
    {
        const char* name;
        std::vector<std::string> make;
        int32_t channels;
    };
    const std::vector<Case> cases = {
        {"six.aif", {"-c", "6", "-r", "8000", "-b", "16"}, 6},
        {"ulaw.aifc", {"-c", "2", "-r", "11025", "-e", "u-law", "-t", "aifc"}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        std::vector<std::string> argv{"sox", "-n"};
        argv.insert(argv.end(), c.make.begin(), c.make.end());
        argv.insert(argv.end(), {path, "synth", "0.5", "sine", "300-900", "vol", "0.7"});
        RunTool(argv);
        const auto reference =
            As<float>(RunTool({"sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", "-"}));
        int32_t kind = -1;
        std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
        ASSERT_TRUE(reader);
        ASSERT_EQ(InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
        AudioFormatInfo info{};
        ASSERT_EQ(reader->GetFormat(&info, 1), S_OK);
        EXPECT_EQ(info.format.nChannels, c.channels);
        EXPECT_EQ(info.length * c.channels, static_cast<int64_t>(reference.size()));
        const auto got = As<float>(ReadAll(reader.get(), 999));
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], reference[i], 1e-6) << i;
        float piece[12];
        int32_t bytes = sizeof piece;
        ASSERT_EQ(reader->ReadSamples(1000, piece, &bytes, 0), S_OK);
        EXPECT_NEAR(piece[0], reference[1000 * c.channels], 1e-6);
        bytes = sizeof piece;
        EXPECT_EQ(reader->ReadSamples(info.length, piece, &bytes, 0), E_FAIL);
    }
    CAIFFReader reader;

    // A rate of 0 or NaN is no AIFF file of ours: neither the header check nor the library take it.
    const std::string good = dir / "good.aif";
    RunTool({"sox", "-n", "-c", "1", "-r", "8000", "-b", "16", good, "trim", "0", "0.01"});
    EXPECT_EQ(reader.Probe(good.c_str()), S_OK);
    std::string bytes = ReadWholeFile(good);
    const size_t comm = bytes.find("COMM");
    ASSERT_NE(comm, std::string::npos);
    for (const std::string& rate : {std::string(10, '\0'), std::string("\x7F\xFF\xC0\0\0\0\0\0\0\0", 10)})
    {
        std::string bad = bytes;
        bad.replace(comm + 16, 10, rate);
        WriteWholeFile(dir / "bad.aif", bad);
        EXPECT_EQ(reader.Probe((dir / "bad.aif").c_str()), E_FAIL);
        HMMIO file = mmioOpenA(const_cast<char*>((dir / "bad.aif").c_str()), nullptr, MMIO_READ);
        ASSERT_TRUE(file);
        EXPECT_EQ(CheckAiffHeader(file, nullptr), 0);
        mmioClose(file, 0);
    }

    HMMIO file = mmioOpenA(const_cast<char*>(good.c_str()), nullptr, MMIO_READ);
    ASSERT_TRUE(file);
    CheckedFileFormat record{};
    EXPECT_EQ(CheckAiffHeader(file, &record), 43);
    EXPECT_EQ(record.sampleRate, 8000);
    EXPECT_EQ(record.channels, 1);
    EXPECT_EQ(record.length, 80);
    EXPECT_EQ(mmioSeek(file, 0, SEEK_CUR), static_cast<LONG>(bytes.find("SSND") + 16));
    mmioClose(file, 0);
}
} // namespace halmora::formats::test
