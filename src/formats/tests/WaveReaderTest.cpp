#include "FormatsTestSupport.h"

#include "formats/ReaderDispatch.h"
#include "model/store/RiffAccess.h"
#include "platform/files/FileApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

using namespace halmora::formats::test;

namespace
{
// The values of raw little-endian samples, converted here apart from the reader.
std::vector<float> RawToFloats(const std::string& raw, int32_t bytes, bool isFloat)
{
    std::vector<float> v(raw.size() / static_cast<size_t>(bytes));
    for (size_t i = 0; i < v.size(); ++i)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + i * static_cast<size_t>(bytes);
        if (isFloat && bytes == 4)
            std::memcpy(&v[i], p, 4);
        else if (isFloat)
        {
            double d;
            std::memcpy(&d, p, 8);
            v[i] = static_cast<float>(d);
        }
        else
        {
            int64_t x = 0;
            for (int32_t b = 0; b < bytes; ++b)
                x |= static_cast<int64_t>(p[b]) << (8 * b);
            x = (x << (64 - 8 * bytes)) >> (64 - 8 * bytes); // sign
            v[i] = static_cast<float>(static_cast<double>(x) / std::ldexp(1.0, 8 * bytes - 1));
        }
    }
    return v;
}

std::vector<float> Column(const std::vector<float>& interleaved, int32_t channels, int32_t first, int32_t count)
{
    std::vector<float> out;
    for (size_t f = 0; f + channels <= interleaved.size(); f += static_cast<size_t>(channels))
        for (int32_t c = 0; c < count; ++c)
            out.push_back(interleaved[f + static_cast<size_t>(first + c)]);
    return out;
}

std::unique_ptr<CACMReader> OpenReader(const std::string& path, const ReaderOpenOptions* options = nullptr,
                                       bool own = false)
{
    auto r = std::make_unique<CACMReader>(own);
    EXPECT_EQ(r->Open(path.c_str(), options, 0, nullptr), S_OK) << path;
    return r;
}

struct PairMode
{
    PairMode() { CACMReader::SetPairOpenMode(true); }
    ~PairMode() { CACMReader::SetPairOpenMode(false); }
};
} // namespace

// Files of every bit depth and channel count, made by sox and ffmpeg: the reader's floats are
// the file's values converted by hand; more than two channels give one channel at a time.
TEST(WaveReader, PcmAndFloatFilesOfOutsideToolsReadAsTheirValues)
{
    if (!HaveTools({"sox", "ffmpeg"}))
        GTEST_SKIP() << "sox or ffmpeg missing";
    SampleTempDir dir;
    struct Case
    {
        const char* name;
        std::vector<std::string> make; // "OUT" is the file
        int32_t bytes;
        bool isFloat;
        int32_t channels;
    } cases[] = {
        {"sox 16 mono", {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", "OUT", "synth", "0.05", "sine", "440"}, 2, false, 1},
        {"sox 24 stereo", {"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", "OUT", "synth", "0.05", "sine", "300", "sine", "500"}, 3, false, 2},
        {"sox 32 int 3ch", {"sox", "-n", "-r", "48000", "-c", "3", "-b", "32", "-e", "signed-integer", "OUT", "synth", "0.02", "sine", "300"}, 4, false, 3},
        {"sox float stereo", {"sox", "-n", "-r", "96000", "-c", "2", "-b", "32", "-e", "floating-point", "OUT", "synth", "0.02", "sine", "1000"}, 4, true, 2},
        {"sox double mono", {"sox", "-n", "-r", "48000", "-c", "1", "-b", "64", "-e", "floating-point", "OUT", "synth", "0.02", "sine", "1000"}, 8, true, 1},
        {"ffmpeg 24 six", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=220:d=0.03:r=48000", "-ac", "6", "-c:a", "pcm_s24le", "-y", "OUT"}, 3, false, 6},
        {"ffmpeg 16 eight", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=220:d=0.03:r=48000", "-ac", "8", "-c:a", "pcm_s16le", "-y", "OUT"}, 2, false, 8},
        {"ffmpeg float stereo", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=330:d=0.03:r=44100", "-ac", "2", "-c:a", "pcm_f32le", "-y", "OUT"}, 4, true, 2},
    };
    // Every file first, then the data chunks' bytes as they are (a stream copy) of all of them
    // from one ffmpeg run: starting the tool costs more than its work here.
    const size_t count = std::size(cases);
    std::vector<std::string> copy = {"ffmpeg", "-v", "error", "-y"};
    for (size_t i = 0; i < count; ++i)
    {
        std::vector<std::string> make = cases[i].make;
        std::replace(make.begin(), make.end(), std::string("OUT"), dir / ("in" + std::to_string(i) + ".wav"));
        RunTool(make);
        copy.insert(copy.end(), {"-i", dir / ("in" + std::to_string(i) + ".wav")});
    }
    for (size_t i = 0; i < count; ++i)
        copy.insert(copy.end(), {"-map", std::to_string(i) + ":a", "-c", "copy", "-f",
                                 std::string(cases[i].isFloat ? "f" : "s") + std::to_string(8 * cases[i].bytes) + "le",
                                 dir / ("in" + std::to_string(i) + ".raw")});
    RunTool(copy);
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = dir / ("in" + std::to_string(i) + ".wav");
        // The data chunk's bytes converted here.
        const auto expected = RawToFloats(ReadWholeFile(dir / ("in" + std::to_string(i) + ".raw")), c.bytes, c.isFloat);
        ASSERT_FALSE(expected.empty());
        if (c.channels <= 2)
        {
            auto reader = OpenReader(path);
            AudioFormatInfo info{};
            ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
            EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
            EXPECT_EQ(info.format.nChannels, c.channels);
            EXPECT_EQ(info.flags & AFI_FLAG_DIRECT_PCM, AFI_FLAG_DIRECT_PCM);
            EXPECT_EQ(As<float>(ReadAll(reader.get(), 333)), expected);
            continue;
        }
        // The last channel alone, and the pair of the first two.
        ReaderOpenOptions last{kReaderOptionChannel, c.channels - 1, nullptr};
        auto reader = OpenReader(path, &last);
        EXPECT_EQ(As<float>(ReadAll(reader.get(), 333)), Column(expected, c.channels, c.channels - 1, 1));
        ReaderOpenOptions pair{kReaderOptionChannel, kReaderChannelPairBase + 1, nullptr};
        reader = OpenReader(path, &pair);
        EXPECT_EQ(As<float>(ReadAll(reader.get())), Column(expected, c.channels, 1, 2));
        // A pair that would need a channel past the last is refused, not read past the frame.
        ReaderOpenOptions past{kReaderOptionChannel, kReaderChannelPairBase + c.channels - 1, nullptr};
        CACMReader refused(false);
        EXPECT_EQ(refused.Open(path.c_str(), &past, 0, nullptr), E_INVALIDARG);
    }
}

TEST(WaveReader, EightBitFilesDecodeToSixteenBitThroughTheConverter)
{
    if (!HaveTools({"sox"}))
        GTEST_SKIP() << "sox missing";
    SampleTempDir dir;
    const std::string path = dir / "u8.wav";
    RunTool({"sox", "-n", "-r", "22050", "-c", "1", "-b", "8", "-e", "unsigned-integer", path, "synth", "0.02", "sine", "440"});
    const std::string raw = RunTool({"sox", path, "-t", "raw", "-"});
    auto reader = OpenReader(path);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(info.format.wBitsPerSample, 16);
    EXPECT_EQ(info.flags & AFI_FLAG_DIRECT_PCM, 0u);
    const auto got = As<int16_t>(ReadAll(reader.get()));
    ASSERT_EQ(got.size(), raw.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (static_cast<unsigned char>(raw[i]) - 128) * 256) << i;
}

// Compressed wave files made by ffmpeg decode to what ffmpeg itself decodes; a read that
// continues where the last one ended gives the same samples as one read.
TEST(WaveReader, CompressedFilesDecodeAsFfmpegDecodesThem)
{
    if (!HaveTools({"ffmpeg"}))
        GTEST_SKIP() << "ffmpeg missing";
    SampleTempDir dir;
    struct Case
    {
        const char* codec;
        const char* rate;
        const char* channels;
        WORD tag;
    } cases[] = {{"adpcm_ima_wav", "44100", "2", 0x11}, {"adpcm_ms", "22050", "1", 0x02}, {"pcm_mulaw", "8000", "2", 0x07},
                 {"pcm_alaw", "8000", "1", 0x06},     {"gsm_ms", "8000", "1", 0x31},     {"libmp3lame", "44100", "2", 0x55}};
    // All files from one ffmpeg run, and ffmpeg's decoding of all of them from a second one:
    // starting the tool costs more than its work here.
    const size_t count = std::size(cases);
    std::vector<std::string> make = {"ffmpeg", "-v", "error", "-y"};
    std::vector<std::string> decode = {"ffmpeg", "-v", "error", "-y"};
    for (const Case& c : cases)
        make.insert(make.end(), {"-f", "lavfi", "-i", std::string("sine=f=440:d=0.5:r=") + c.rate});
    for (size_t i = 0; i < count; ++i)
    {
        const std::string path = dir / ("c" + std::to_string(i) + ".wav");
        make.insert(make.end(), {"-map", std::to_string(i) + ":a", "-ac", cases[i].channels, "-c:a", cases[i].codec, path});
        decode.insert(decode.end(), {"-i", path});
    }
    for (size_t i = 0; i < count; ++i)
        decode.insert(decode.end(), {"-map", std::to_string(i) + ":a", "-f", "s16le", dir / ("c" + std::to_string(i) + ".raw")});
    RunTool(make);
    RunTool(decode);
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.codec);
        const std::string path = dir / ("c" + std::to_string(i) + ".wav");
        const auto expected = As<int16_t>(ReadWholeFile(dir / ("c" + std::to_string(i) + ".raw")));
        CACMReader probe(false);
        ASSERT_EQ(probe.Probe(path.c_str()), S_OK);
        auto reader = OpenReader(path);
        AudioFormatInfo info{};
        ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
        EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(static_cast<const WAVEFORMATEX*>(info.attachedData)->wFormatTag, c.tag);
        const auto got = As<int16_t>(ReadAll(reader.get(), 1000));
        ASSERT_FALSE(got.empty());
        const size_t n = std::min(got.size(), expected.size());
        EXPECT_GE(n, expected.size() * 95 / 100);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n), expected.begin()));

        // Ten frames, then the next: the cache continues where the decoder stood.
        const int32_t align = info.format.nBlockAlign;
        std::vector<BYTE> ten(10 * static_cast<size_t>(align)), next(static_cast<size_t>(align));
        int32_t bytes = static_cast<int32_t>(ten.size());
        ASSERT_EQ(reader->ReadSamples(2000, ten.data(), &bytes, 0), S_OK);
        bytes = align;
        ASSERT_EQ(reader->ReadSamples(2010, next.data(), &bytes, 0), S_OK);
        std::vector<BYTE> eleven(11 * static_cast<size_t>(align));
        auto fresh = OpenReader(path);
        bytes = static_cast<int32_t>(eleven.size());
        ASSERT_EQ(fresh->ReadSamples(2000, eleven.data(), &bytes, 0), S_OK);
        ten.insert(ten.end(), next.begin(), next.end());
        EXPECT_EQ(ten, eleven);
    }
}

TEST(WaveReader, MpegAudioInsideWaveNeedsTheOwnDecoders)
{
    if (!HaveTools({"ffmpeg"}))
        GTEST_SKIP() << "ffmpeg missing";
    SampleTempDir dir;
    const std::string path = dir / "mp2.wav";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=0.2:r=48000", "-c:a", "mp2", "-y", path});
    CACMReader plain(false), own(true);
    EXPECT_NE(plain.Probe(path.c_str()), S_OK);
    EXPECT_EQ(own.Probe(path.c_str()), S_OK);
    int32_t kind = -1;
    std::unique_ptr<AudioReader2> made(CreateAudioReader(path.c_str(), &kind, false, false));
    ASSERT_NE(made, nullptr); // not the wave reader: the MPEG reader
    EXPECT_EQ(kind, kReaderMpeg);
    ASSERT_EQ(InitAudioReader(made.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
    AudioFormatInfo info{};
    ASSERT_EQ(made->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.format.nSamplesPerSec, 48000u);
    EXPECT_GE(info.length, 9600);
}

TEST(WaveReader, MonoFilesOfAPairOpenAsOneStereoTrack)
{
    if (!HaveTools({"sox"}))
        GTEST_SKIP() << "sox missing";
    SampleTempDir dir;
    RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", dir / "VoxL.wav", "synth", "0.01", "sine", "300"});
    RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", dir / "VoxR.wav", "synth", "0.01", "sine", "700"});
    RunTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", dir / "DrumsL.wav", "synth", "0.01", "sine", "300"});
    RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", dir / "DrumsR.wav", "synth", "0.01", "sine", "300"});
    const auto left = RawToFloats(RunTool({"sox", dir / "VoxL.wav", "-t", "raw", "-"}), 2, false);
    const auto right = RawToFloats(RunTool({"sox", dir / "VoxR.wav", "-t", "raw", "-"}), 2, false);
    PairMode pairs;
    auto reader = OpenReader(dir / "VoxL.wav");
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.format.nChannels, 2);
    EXPECT_EQ(info.flags & (AFI_FLAG_STEREO_PAIR | AFI_FLAG_DIRECT_PCM), AFI_FLAG_STEREO_PAIR);
    std::vector<float> expected;
    for (size_t i = 0; i < left.size(); ++i)
    {
        expected.push_back(left[i]);
        expected.push_back(right[i]);
    }
    EXPECT_EQ(As<float>(ReadAll(reader.get(), 100)), expected);
    auto other = OpenReader(dir / "DrumsL.wav"); // another rate: stays mono
    ASSERT_EQ(other->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.format.nChannels, 1);
}

// A recording written in parts: the data continues in take.W01 behind a first file of
// 0x7FFEFFF0 data bytes (sparse here); reads cross the boundary seamlessly.
TEST(WaveReader, ContinuationFilesReadSeamlesslyAcrossTheirBoundary)
{
    SampleTempDir dir;
    auto header = [](uint32_t dataBytes) {
        std::string h = "RIFF";
        const uint32_t riff = 36 + dataBytes;
        h.append(reinterpret_cast<const char*>(&riff), 4);
        h += "WAVEfmt ";
        const uint32_t fmtSize = 16;
        h.append(reinterpret_cast<const char*>(&fmtSize), 4);
        const uint16_t fields[] = {1, 2};
        h.append(reinterpret_cast<const char*>(fields), 4);
        const uint32_t rate = 48000, bytes = 48000 * 4;
        h.append(reinterpret_cast<const char*>(&rate), 4);
        h.append(reinterpret_cast<const char*>(&bytes), 4);
        const uint16_t align[] = {4, 16};
        h.append(reinterpret_cast<const char*>(align), 4);
        h += "data";
        h.append(reinterpret_cast<const char*>(&dataBytes), 4);
        return h;
    };
    const uint32_t part = static_cast<uint32_t>(CACMReader::kPartSize);
    const std::string main = dir / "take.wav";
    WriteWholeFile(main, header(part));
    const int16_t tail[] = {1, 2, 3, 4};   // the last two frames of the first file
    const int16_t head[] = {5, 6, 7, 8, 9, 10}; // the three frames of take.W01
    {
        HANDLE h = CreateFileA(main.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_TRUE(WriteAt64(h, 44 + part - 8, tail, 8));
        CloseHandle(h);
    }
    WriteWholeFile(dir / "take.W01", header(12) + std::string(reinterpret_cast<const char*>(head), 12));
    auto reader = OpenReader(main);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.length, part / 4 + 3);
    std::vector<float> got(10);
    int32_t bytes = 40;
    ASSERT_EQ(reader->ReadSamples(part / 4 - 2, got.data(), &bytes, 0), S_OK);
    EXPECT_EQ(bytes, 40);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(got[static_cast<size_t>(i)], tail[i] / 32768.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(got[static_cast<size_t>(4 + i)], head[i] / 32768.0f);
}

// Values the file states that would divide by zero or read past a frame are refused.
TEST(WaveReader, HeadersThatLieAreRefused)
{
    SampleTempDir dir;
    auto file = [](uint16_t channels, uint16_t align, uint16_t bits, uint16_t tag, uint32_t dataBytes) {
        std::string h = "RIFF";
        const uint32_t riff = 36 + dataBytes;
        h.append(reinterpret_cast<const char*>(&riff), 4);
        h += "WAVEfmt ";
        const uint32_t fmtSize = 16, rate = 8000, avg = 8000u * align;
        h.append(reinterpret_cast<const char*>(&fmtSize), 4);
        h.append(reinterpret_cast<const char*>(&tag), 2);
        h.append(reinterpret_cast<const char*>(&channels), 2);
        h.append(reinterpret_cast<const char*>(&rate), 4);
        h.append(reinterpret_cast<const char*>(&avg), 4);
        h.append(reinterpret_cast<const char*>(&align), 2);
        h.append(reinterpret_cast<const char*>(&bits), 2);
        h += "data";
        h.append(reinterpret_cast<const char*>(&dataBytes), 4);
        return h + std::string(16, '\x01');
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {{"block align 0", file(2, 0, 16, 1, 16)},
                 {"block align not the frame", file(2, 2, 16, 1, 16)},
                 {"no channels", file(0, 4, 16, 1, 16)},
                 {"codec block align 0", file(1, 0, 4, 0x11, 16)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "bad.wav";
        WriteWholeFile(path, c.bytes);
        CACMReader reader(true);
        EXPECT_NE(reader.Probe(path.c_str()), S_OK);
        EXPECT_EQ(reader.Open(path.c_str(), nullptr, 0, nullptr), E_FAIL);
        AudioFormatInfo info{};
        EXPECT_EQ(reader.GetFormat(&info, 0), E_FAIL);
    }
    // A data size past the file's end is what the file holds.
    const std::string path = dir / "short.wav";
    WriteWholeFile(path, file(1, 2, 16, 1, 1000));
    auto reader = OpenReader(path);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.length, 8);
}

TEST(WaveReader, AviAudioStreamsAreRead)
{
    if (!HaveTools({"ffmpeg"}))
        GTEST_SKIP() << "ffmpeg missing";
    SampleTempDir dir;
    const std::string path = dir / "clip.avi";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=0.3:r=44100", "-ac", "2", "-c:a", "pcm_s16le", "-y", path});
    const auto expected = As<int16_t>(RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-"}));
    EXPECT_EQ(HasAviAudioStream(path.c_str()), 1);
    auto reader = OpenReader(path);
    AudioFileTypeInfo type{};
    type.size = sizeof type;
    ASSERT_EQ(reader->GetFileTypeInfo(&type), S_OK);
    EXPECT_STREQ(type.typeName, "Audio && Video  (AVI)");
    EXPECT_EQ(As<int16_t>(ReadAll(reader.get(), 777)), expected);
}

TEST(WaveReader, FileTypeInfoCopiesNoMoreThanAsked)
{
    if (!HaveTools({"sox"}))
        GTEST_SKIP() << "sox missing";
    SampleTempDir dir;
    const std::string path = dir / "t.wav";
    RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "24", path, "synth", "0.01", "sine", "440"});
    auto reader = OpenReader(path);
    AudioFileTypeInfo info;
    std::memset(&info, 0x5A, sizeof info);
    info.size = 100;
    ASSERT_EQ(reader->GetFileTypeInfo(&info), S_OK);
    EXPECT_STREQ(info.typeName, "Microsoft Wave");
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&info)[100], 0x5A);
    info.size = 0;
    EXPECT_EQ(reader->GetFileTypeInfo(&info), E_INVALIDARG);
    EXPECT_EQ(reader->Reserved12(), E_NOTIMPL);
    int32_t index = 0;
    EXPECT_EQ(reader->FindFrameIndex(0, &index), E_NOTIMPL);
    int32_t offset = 0;
    EXPECT_EQ(reader->GetDataOffset(&offset), S_OK);
    EXPECT_GT(offset, 0);
}

// Writing back: floats into a 24-bit file, read again; the raw bytes of a 16-bit file.
TEST(WaveReader, WriteBackConvertsToTheFilesFormat)
{
    if (!HaveTools({"sox"}))
        GTEST_SKIP() << "sox missing";
    SampleTempDir dir;
    const std::string path = dir / "w.wav";
    RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path, "trim", "0", "100s"});
    auto reader = OpenReader(path);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    ASSERT_EQ(info.flags & AFI_FLAG_WRITABLE, AFI_FLAG_WRITABLE);
    const std::vector<float> values = {0.5f, -0.25f, 0.125f, -1.0f};
    int32_t bytes = 0;
    ASSERT_EQ(reader->WriteBack(10, values.data(), 2, &bytes, 0, 0), S_OK);
    EXPECT_EQ(bytes, 16);
    std::vector<float> back(4);
    bytes = 16;
    ASSERT_EQ(reader->ReadSamples(10, back.data(), &bytes, 0), S_OK);
    EXPECT_EQ(back, values);
    reader->Close();
    const auto raw = RawToFloats(RunTool({"sox", path, "-t", "raw", "-"}), 3, false);
    EXPECT_EQ(std::vector<float>(raw.begin() + 20, raw.begin() + 24), values);
}
