// The MP3 reader through the companion process and the companion's media probes, against lame,
// mpg123 and ffmpeg.
#include "FormatsTestSupport.h"

#include "formats/Id3v2Tags.h"
#include "formats/Mp3CompanionReader.h"
#include "formats/Quillon32.h"
#include "formats/ReaderDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace halmora::formats::test
{
namespace
{
bool HaveTools3() { return HaveTools({"sox", "lame", "mpg123", "ffmpeg", "ffprobe"}); }

std::string Sine(SampleTempDir& dir, const std::string& name, int32_t channels, int32_t rate, double seconds)
{
    const std::string path = dir / name;
    RunTool({"sox", "-D", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path, "synth",
             std::to_string(seconds), "sine", "200-3000", "sine", "450-90"});
    return path;
}

std::string Lame(SampleTempDir& dir, const std::string& wav, const std::string& name, std::vector<std::string> options)
{
    std::vector<std::string> argv{"lame", "--quiet"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(wav);
    argv.push_back(dir / name);
    RunTool(argv);
    return dir / name;
}

// mpg123 without gapless trimming: every audio frame in full, as the companion's reader gives it.
std::vector<int16_t> Mpg123Frames(const std::string& path)
{
    return As<int16_t>(RunTool({"mpg123", "-q", "--no-gapless", "-s", path}));
}

void ExpectClose(const std::vector<int16_t>& got, const int16_t* want, size_t count)
{
    ASSERT_EQ(got.size(), count);
    for (size_t i = 0; i < count; ++i)
        ASSERT_LE(std::abs(got[i] - want[i]), 1) << "sample " << i;
}
} // namespace

TEST(Mp3CompanionReader, DecodesAsMpg123AndServesRepeatsFromTheCache)
{
    if (!HaveTools3())
        GTEST_SKIP() << "sox, lame, mpg123, ffmpeg or ffprobe missing";
    SampleTempDir dir;
    struct Case
    {
        const char* name;
        int32_t channels;
        int32_t rate;
        std::vector<std::string> options;
    };
    for (const Case& c : std::vector<Case>{{"cbr.mp3", 2, 44100, {"-b", "128"}},
                                           {"vbr.mp3", 2, 48000, {"-V", "2"}},
                                           {"mono.mp3", 1, 32000, {"-b", "96", "-m", "m"}}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = Lame(dir, Sine(dir, std::string(c.name) + ".wav", c.channels, c.rate, 3.1), c.name, c.options);
        const auto reference = Mpg123Frames(path);
        int32_t kind = -1;
        std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
        auto* companion = dynamic_cast<CMP3Reader*>(reader.get());
        ASSERT_TRUE(companion);
        EXPECT_EQ(kind, kReaderMp3);
        ASSERT_EQ(reader->Probe(path.c_str()), S_OK);
        AudioFormatInfo info{};
        ASSERT_EQ(reader->GetFormat(&info, 0), S_OK); // the scan's estimate before Open
        EXPECT_EQ(info.validMask, 0xB3u);
        EXPECT_NEAR(static_cast<double>(info.length), 3.1 * c.rate, 0.1 * c.rate);
        ASSERT_EQ(InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
        ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
        EXPECT_EQ(info.validMask, 0xFBu);
        EXPECT_EQ(info.codecId, 1u);
        EXPECT_EQ(info.format.nChannels, c.channels);
        EXPECT_EQ(info.format.nSamplesPerSec, static_cast<DWORD>(c.rate));
        EXPECT_EQ(info.length * c.channels, static_cast<int64_t>(reference.size()));
        EXPECT_EQ(info.attachedKind, AFI_DATA_FRAME_INDEX);
        EXPECT_EQ(info.attachedSize * 1152 / 4 * c.channels, reference.size() / (c.rate < 32000 ? 2 : 1));
        // The real bit rate from the own decoder (VBR: its average).
        EXPECT_GT(info.bitrate, 80);
        const auto all = As<int16_t>(ReadAll(reader.get(), 3000));
        ExpectClose(all, reference.data(), reference.size());

        // Reads anywhere, in any order; the same read again costs no request.
        for (const int64_t position : {int64_t{50000}, int64_t{700}, int64_t{0}, info.length - 3000})
        {
            SCOPED_TRACE(position);
            std::vector<int16_t> got(static_cast<size_t>(2000 * c.channels));
            int32_t bytes = static_cast<int32_t>(got.size() * 2);
            ASSERT_EQ(reader->ReadSamples(position, got.data(), &bytes, 0), S_OK);
            ASSERT_EQ(bytes, static_cast<int32_t>(got.size() * 2));
            ExpectClose(got, reference.data() + position * c.channels, got.size());
            const int32_t before = companion->requests();
            ASSERT_EQ(reader->ReadSamples(position, got.data(), &bytes, 0), S_OK);
            EXPECT_EQ(companion->requests(), before);
            ExpectClose(got, reference.data() + position * c.channels, got.size());
        }
        // Near the end the count shrinks to what is there; past it nothing is read.
        std::vector<int16_t> tail(static_cast<size_t>(4000 * c.channels), 7);
        int32_t bytes = static_cast<int32_t>(tail.size() * 2);
        ASSERT_EQ(reader->ReadSamples(info.length - 1000, tail.data(), &bytes, 0), S_OK);
        EXPECT_EQ(bytes, 1000 * 2 * c.channels);
        bytes = static_cast<int32_t>(tail.size() * 2);
        EXPECT_NE(reader->ReadSamples(info.length + 5000, tail.data(), &bytes, 0), S_OK);

        // Opened again with the frame table it handed out: no scan, the same samples.
        std::vector<uint8_t> table(static_cast<const uint8_t*>(info.attachedData),
                                   static_cast<const uint8_t*>(info.attachedData) + info.attachedSize);
        CMP3Reader again;
        const ReaderOpenOptions options{kReaderOptionFrameIndex, static_cast<int32_t>(table.size()), table.data()};
        ASSERT_EQ(again.Open(path.c_str(), &options, 0, nullptr), S_OK);
        EXPECT_EQ(again.requests(), 2); // decoder opening and the first read
        ExpectClose(As<int16_t>(ReadAll(&again, 5000)), reference.data(), reference.size());
    }
}

// Files the scan refuses go to the own decoder through the dispatch's second attempt.
TEST(Mp3CompanionReader, LowBitRatesAndLayerTwoGoToTheOwnDecoder)
{
    if (!HaveTools3())
        GTEST_SKIP() << "sox, lame, mpg123, ffmpeg or ffprobe missing";
    SampleTempDir dir;
    const std::string wav = Sine(dir, "in.wav", 2, 44100, 1.0);
    const std::string low = Lame(dir, wav, "low.mp3", {"-b", "64"});
    const std::string layer2 = dir / "layer2.mp3";
    RunTool({"ffmpeg", "-v", "error", "-i", wav, "-c:a", "mp2", "-b:a", "192k", "-f", "mp2", layer2});
    const std::string high = Lame(dir, wav, "high.mp3", {"-b", "192"});
    for (const auto& [path, accepted] : std::vector<std::pair<std::string, bool>>{{low, false}, {layer2, false}, {high, true}})
    {
        SCOPED_TRACE(path);
        int64_t length = 0;
        WAVEFORMATEX format{};
        int32_t bitrate = 0;
        EXPECT_EQ(ScanMpegFrameHeaders(path.c_str(), &length, &format, &bitrate), accepted);
        AudioReader2* reader = nullptr;
        int32_t kind = -1;
        ASSERT_TRUE(OpenAudioReaderForFile(path.c_str(), &reader, &kind, -1, nullptr));
        std::unique_ptr<AudioReader2> hold(reader);
        EXPECT_EQ(kind, kReaderMp3);
        EXPECT_EQ(dynamic_cast<CMP3Reader*>(reader) != nullptr, accepted);
    }
    // The length frame of an ID3v2 tag makes the estimate before Open.
    {
        ID3V2Tags tags(high.c_str());
        tags.SetLength(5000);
        ASSERT_EQ(tags.Write(), ID3V2Tags::kWritten);
        EXPECT_EQ(ReadId3v2Length(high.c_str()), 5000);
        EXPECT_EQ(ReadId3v2Length(low.c_str()), 0);
        CMP3Reader tagged;
        ASSERT_EQ(tagged.Probe(high.c_str()), S_OK);
        AudioFormatInfo info{};
        ASSERT_EQ(tagged.GetFormat(&info, 0), S_OK);
        EXPECT_EQ(info.length, 5 * 44100);
        ASSERT_EQ(tagged.Open(high.c_str(), nullptr, 0, nullptr), S_OK); // the audio behind the tag
        ASSERT_EQ(tagged.GetFormat(&info, 0), S_OK);
        EXPECT_NEAR(static_cast<double>(info.length), 44100.0, 2000.0);
    }
    // Bytes that are no MPEG stream, a missing file and an empty one: refused, no crash.
    const std::string empty = dir / "empty.mp3";
    WriteWholeFile(empty, "");
    CMP3Reader reader;
    EXPECT_NE(reader.Probe(empty.c_str()), S_OK);
    EXPECT_NE(reader.Open((dir / "missing.mp3").c_str(), nullptr, 0, nullptr), S_OK);
    const uint8_t junk[] = {0xFF, 0xFB, 0x90, 0x00, 0xFF, 0xFF, 0xF0, 0x00};
    EXPECT_TRUE(ScanMpegFrameHeaderBytes(junk, sizeof junk, 100000, nullptr, nullptr, nullptr));
    const std::string fake = dir / "fake.mp3";
    WriteWholeFile(fake, std::string(reinterpret_cast<const char*>(junk), sizeof junk) + std::string(5000, 'x'));
    EXPECT_EQ(reader.Probe(fake.c_str()), S_OK);
    EXPECT_NE(reader.Open(fake.c_str(), nullptr, 0, nullptr), S_OK); // the companion finds no frames
}

// A companion that answers nonsense makes the reader refuse, and the own decoder reads the file.
TEST(Mp3CompanionReader, FaultyAnswersAreRefused)
{
    if (!HaveTools3())
        GTEST_SKIP() << "sox, lame, mpg123, ffmpeg or ffprobe missing";
    SampleTempDir dir;
    const std::string path = Lame(dir, Sine(dir, "in.wav", 2, 44100, 1.0), "in.mp3", {"-b", "192"});
    struct Case
    {
        uint32_t request;
        int32_t offset; // into the area, header included
        uint32_t value;
    };
    static Case current{};
    for (const Case& c : std::vector<Case>{{58, 28 + 268 + 8, 0xFFFFFFF0u},   // an offset outside the file
                                           {58, 28 + 268 + 12, 0},            // offsets that fall back
                                           {58, 24, 0x7FFFFFFFu},            // more frames than any area holds
                                           {59, 28 + 4, 1153},               // bytes per frame off the block
                                           {59, 28 + 8 + 2, 7},              // seven channels
                                           {60, 24, 0}})                     // nothing decoded
    {
        SCOPED_TRACE(testing::Message() << c.request << " " << c.offset);
        current = c;
        Quillon32Client::SetAnswerHookForTests([](uint32_t request, uint8_t* area, int32_t size) {
            if (request == current.request && current.offset + 4 <= size)
                std::memcpy(area + current.offset, &current.value, 4);
        });
        CMP3Reader reader;
        EXPECT_NE(reader.Open(path.c_str(), nullptr, 0, nullptr), S_OK);
        AudioReader2* opened = nullptr;
        int32_t kind = -1;
        const bool ok = OpenAudioReaderForFile(path.c_str(), &opened, &kind, -1, nullptr);
        Quillon32Client::SetAnswerHookForTests(nullptr);
        ASSERT_TRUE(ok);
        std::unique_ptr<AudioReader2> hold(opened);
        EXPECT_EQ(dynamic_cast<CMP3Reader*>(opened), nullptr);
        EXPECT_FALSE(ReadAll(opened).empty());
    }
}

TEST(CompanionProbes, AdtsAudioAndMediaStreams)
{
    if (!HaveTools({"ffmpeg", "ffprobe", "sox"}))
        GTEST_SKIP() << "ffmpeg, ffprobe or sox missing";
    SampleTempDir dir;
    const std::string wav = Sine(dir, "in.wav", 2, 48000, 2.0);
    const std::string aac = dir / "raw.aac";
    RunTool({"ffmpeg", "-v", "error", "-i", wav, "-c:a", "aac", "-b:a", "128k", "-f", "adts", aac});
    uint8_t format[16] = {};
    int64_t length = 0;
    ASSERT_NE(ReadAdtsAudioInfo(aac.c_str(), format, &length), 0);
    EXPECT_EQ(format[0], 0xFF);
    EXPECT_EQ(format[2], 2);
    EXPECT_EQ(format[4] | format[5] << 8 | format[6] << 16, 48000);
    const std::string packets = RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0",
                                         "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", aac});
    EXPECT_EQ(length, std::stoll(packets) * 1024);
    EXPECT_EQ(ReadAdtsAudioInfo(wav.c_str(), format, &length), 0); // no AAC stream

    const std::string mpg = dir / "clip.mpg";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-i", wav,
             "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg", mpg});
    struct Case
    {
        std::string path;
        int32_t valid, video, audio;
    };
    const std::string junk = dir / "junk.mpg";
    WriteWholeFile(junk, std::string(3000, '\x17'));
    for (const Case& c : std::vector<Case>{{mpg, 1, 1, 1}, {wav, 1, 0, 1}, {junk, 0, 0, 0}, {dir / "missing.mpg", 0, 0, 0}})
    {
        SCOPED_TRACE(c.path);
        const MediaStreamInfo info = ProbeMediaStreams(c.path.c_str());
        EXPECT_EQ(info.valid, c.valid);
        EXPECT_EQ(info.videoStreams, c.video);
        EXPECT_EQ(info.audioStreams, c.audio);
        if (c.valid)
        {
            EXPECT_NEAR(static_cast<double>(info.duration90k), 2.0 * 90000, 0.1 * 90000);
            EXPECT_EQ(info.ticks90k, info.duration90k);
        }
    }
}
} // namespace halmora::formats::test
