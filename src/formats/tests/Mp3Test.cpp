// The MP3 reader and writers over the codec library of the module folder, against lame,
// mpg123 and ffprobe.
#include "FormatsTestSupport.h"
#include "model/base/ProgramState.h"

#include "formats/Mp3Codec.h"
#include "formats/Mp3Export.h"
#include "formats/Mp3Reader.h"
#include "formats/ReaderDispatch.h"
#include "formats/WriterDispatch.h"
#include "model/base/Prompts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace halmora::formats::test
{
namespace
{
using namespace halmora::model;
bool HaveMp3Tools() { return HaveTools({"lame", "mpg123", "ffprobe", "ffmpeg"}); }

// A sweep that differs from frame to frame, so that a shifted read shows.
std::vector<int16_t> Sweep(int32_t frames, int32_t channels, int32_t rate)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (int32_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double v = 0.5 * std::sin(2 * M_PI * (200.0 + 800.0 * t) * t);
        for (int32_t c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lrint(v * (c ? -20000 : 20000)));
    }
    return pcm;
}

std::string RawOf(const std::vector<int16_t>& pcm)
{
    return std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
}

// lame's MP3 of the samples.
std::string LameFile(SampleTempDir& dir, const std::string& name, const std::vector<int16_t>& pcm, int32_t channels,
                     int32_t rate, std::vector<std::string> options)
{
    const std::string raw = dir / (name + ".raw");
    WriteWholeFile(raw, RawOf(pcm));
    std::vector<std::string> argv{"lame", "--quiet", "-r", "--signed", "--little-endian", "--bitwidth", "16", "-s",
                                  std::to_string(rate / 1000.0), "-m", channels == 1 ? "m" : "j"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(raw);
    argv.push_back(dir / name);
    RunTool(argv);
    return dir / name;
}

// mpg123's 16-bit decoding of a file.
std::vector<int16_t> Mpg123Decode(const std::string& path)
{
    return As<int16_t>(RunTool({"mpg123", "-q", "-s", path}));
}

void ExpectClose(const std::vector<int16_t>& got, const std::vector<int16_t>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(got[i] - want[i]), 1) << "sample " << i;
}

std::unique_ptr<AudioReader2> OpenMp3(const std::string& path)
{
    int32_t kind = -1;
    // The own decoder (forced), as the dispatch's second attempt gives it.
    std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, true, false));
    EXPECT_TRUE(reader);
    EXPECT_EQ(kind, kReaderMp3);
    if (reader && InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr) != S_OK)
        reader.reset();
    return reader;
}

std::map<std::string, std::string> Probe(const std::string& path)
{
    std::map<std::string, std::string> fields;
    const std::string out = RunTool({"ffprobe", "-v", "error", "-show_entries",
                                     "stream=codec_name,sample_rate,channels,duration_ts,duration", "-of",
                                     "default=nw=1", path});
    size_t at = 0;
    while (at < out.size())
    {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return fields;
}

// Writes the samples through the dispatch's MP3 writer and closes it.
std::string WriteMp3(const std::string& path, const WAVEFORMATEX& format, const void* data, int32_t frames,
                     const void* settings = nullptr, int32_t settingsSize = 0)
{
    std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportMp3, 0));
    EXPECT_TRUE(writer);
    if (settings)
        EXPECT_EQ(writer->SetSettingsBlob(settings, settingsSize), S_OK);
    EXPECT_EQ(InitFormatWriter(writer.get(), path.c_str(), &format, kExportMp3, false), S_OK);
    // Blocks of uneven sizes, as a bounce gives them.
    const int32_t bytesPerFrame = format.nBlockAlign;
    for (int32_t at = 0, piece = 1000; at < frames; at += piece, piece = piece * 7 % 3001 + 17)
    {
        const int32_t n = std::min(piece, frames - at);
        int32_t consumed = 0;
        EXPECT_EQ(writer->WriteSamples(kWriterStreamAudio, at, static_cast<const BYTE*>(data) + at * bytesPerFrame, n,
                                       &consumed, nullptr),
                  S_OK);
        EXPECT_EQ(consumed, n * bytesPerFrame);
    }
    EXPECT_EQ(writer->Close(nullptr), S_OK);
    return path;
}
} // namespace

TEST(Mp3Reader, DecodesLameFilesAsMpg123Does)
{
    if (!HaveMp3Tools())
        GTEST_SKIP() << "lame, mpg123, ffprobe or ffmpeg missing";
    ASSERT_TRUE(TheMp3sCodec().DecoderComplete()) << TheMp3sCodec().path;
    SampleTempDir dir;
    struct Case
    {
        const char* name;
        int32_t channels;
        int32_t rate;
        std::vector<std::string> options;
        const char* description;
    };
    const std::vector<Case> cases = {
        {"cbr.mp3", 2, 44100, {"-b", "128"}, "44100 Hz, Stereo, 128 kBit/s"},
        {"mono.mp3", 1, 22050, {"-b", "64"}, "22050 Hz, Mono, 64 kBit/s"},
        {"vbr.mp3", 2, 48000, {"-V", "4"}, nullptr},
        {"notag.mp3", 2, 32000, {"-b", "96", "-t"}, "32000 Hz, Stereo, 96 kBit/s"}, // no length frame
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto pcm = Sweep(c.rate * 3 / 2, c.channels, c.rate);
        const std::string path = LameFile(dir, c.name, pcm, c.channels, c.rate, c.options);
        const auto reference = Mpg123Decode(path);
        auto reader = OpenMp3(path);
        ASSERT_TRUE(reader);
        AudioFormatInfo info{};
        ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
        // Without a length frame the length is an estimate, and says so.
        const bool counted = std::string(c.name) != "notag.mp3";
        EXPECT_EQ(info.validMask, counted ? 0xBBu : 0xBBu & ~AFI_LENGTH_EXACT);
        EXPECT_EQ(info.codecId, 1u);
        EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(info.format.nChannels, c.channels);
        EXPECT_EQ(info.format.nSamplesPerSec, static_cast<DWORD>(c.rate));
        if (c.description)
            EXPECT_STREQ(info.description, c.description);
        if (counted)
            EXPECT_EQ(info.length * c.channels, static_cast<int64_t>(reference.size()));
        ExpectClose(As<int16_t>(ReadAll(reader.get(), 1000)), reference);
        // Back at the start after reading elsewhere: the same samples again.
        std::vector<int16_t> piece(4096);
        int32_t bytes = 2048 * 2;
        ASSERT_EQ(reader->ReadSamples(c.rate, piece.data(), &bytes, 0), S_OK);
        bytes = static_cast<int32_t>(piece.size() * 2);
        ASSERT_EQ(reader->ReadSamples(0, piece.data(), &bytes, 0), S_OK);
        ASSERT_EQ(bytes, static_cast<int32_t>(piece.size() * 2));
        ExpectClose(piece, std::vector<int16_t>(reference.begin(), reference.begin() + 4096));
    }
}

// A read anywhere delivers the samples at that position, whatever was read before.
TEST(Mp3Reader, SeeksAreSampleExact)
{
    if (!HaveMp3Tools())
        GTEST_SKIP() << "lame, mpg123, ffprobe or ffmpeg missing";
    SampleTempDir dir;
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"cbr.mp3", {"-b", "64"}}, {"vbr.mp3", {"-V", "2"}}})
    {
        SCOPED_TRACE(name);
        const auto pcm = Sweep(22050 * 3, 1, 22050);
        const std::string path = LameFile(dir, name, pcm, 1, 22050, options);
        const auto reference = Mpg123Decode(path);
        auto reader = OpenMp3(path);
        ASSERT_TRUE(reader);
        for (const int64_t position : {int64_t{10000}, int64_t{500}, int64_t{60000}, int64_t{1151}, int64_t{0}})
        {
            SCOPED_TRACE(position);
            std::vector<int16_t> got(2000);
            int32_t bytes = static_cast<int32_t>(got.size() * 2);
            ASSERT_EQ(reader->ReadSamples(position, got.data(), &bytes, 0), S_OK);
            ASSERT_EQ(bytes, 4000);
            ExpectClose(got, std::vector<int16_t>(reference.begin() + position, reference.begin() + position + 2000));
        }
    }
}

TEST(Mp3Reader, SkipsTheId3TagAndSurvivesBrokenFiles)
{
    if (!HaveMp3Tools())
        GTEST_SKIP() << "lame, mpg123, ffprobe or ffmpeg missing";
    SampleTempDir dir;
    const auto pcm = Sweep(22050, 2, 44100);
    const std::string plain = LameFile(dir, "plain.mp3", pcm, 2, 44100, {"-b", "160"});
    const std::string audio = ReadWholeFile(plain);
    // A tag of 1000 bytes (size in 7-bit bytes), all padding: the audio starts at 1010.
    std::string tag = std::string("ID3\x03\x00\x00", 6) + std::string("\x00\x00\x07\x68", 4) + std::string(1000, '\0');
    EXPECT_EQ(SkipId3v2Tag(reinterpret_cast<const uint8_t*>(tag.data()), 10), 1009);
    const std::string tagged = dir / "tagged.mp3";
    WriteWholeFile(tagged, tag + audio);
    auto a = OpenMp3(plain);
    auto b = OpenMp3(tagged);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(ReadAll(a.get()), ReadAll(b.get()));

    // Cut short, cut in the middle of a frame, and garbage: no crash, no endless loop.
    const std::string cut = dir / "cut.mp3";
    WriteWholeFile(cut, audio.substr(0, audio.size() / 2 + 77));
    auto c = OpenMp3(cut);
    ASSERT_TRUE(c);
    EXPECT_GT(ReadAll(c.get()).size(), 0u);
    const std::string junk = dir / "junk.mp3";
    std::string noise(20000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteWholeFile(junk, noise);
    CFHMP3Reader reader;
    if (reader.Open(junk.c_str(), nullptr, 0, nullptr) == S_OK)
        ReadAll(&reader);
    const std::string empty = dir / "empty.mp3";
    WriteWholeFile(empty, "");
    EXPECT_NE(reader.Probe(empty.c_str()), S_OK);
}

TEST(Mp3Export, FilesPlayWithTheInputsLengthInOtherTools)
{
    if (!HaveMp3Tools())
        GTEST_SKIP() << "lame, mpg123, ffprobe or ffmpeg missing";
    ASSERT_TRUE(TheMp3sCodec().EncoderComplete()) << TheMp3sCodec().path;
    SampleTempDir dir;
    SetMp3ChosenChannels(0);
    // 16-bit stereo at 192 kbit/s (the default) and float mono with variable bit rate.
    const auto pcm = Sweep(44100, 2, 44100);
    const auto format16 = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100);
    const std::string cbr = WriteMp3(dir / "cbr.mp3", format16, pcm.data(), 44100);
    auto probe = Probe(cbr);
    EXPECT_EQ(probe["codec_name"], "mp3");
    EXPECT_EQ(probe["sample_rate"], "44100");
    EXPECT_EQ(probe["channels"], "2");
    // ffmpeg, like mpg123, trims the encoder's delay and padding that the file's first frame names.
    EXPECT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", cbr, "-f", "s16le", "-"}).size(), pcm.size() * 2);
    auto decoded = Mpg123Decode(cbr);
    ASSERT_EQ(decoded.size(), pcm.size()); // gapless: encoder delay and padding are in the file
    double error = 0, signal = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
        error += std::pow(decoded[i] - pcm[i], 2), signal += std::pow(pcm[i], 2);
    EXPECT_GT(10 * std::log10(signal / error), 20.0);

    std::vector<float> mono(48000);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<float>(0.3 * std::sin(i * 0.05));
    BYTE blob[CMP3sExport::kBlobBytes] = {};
    blob[24] = 1; // variable bit rate, quality 4 (80 %)
    const int32_t quality = 4, kbits = 128;
    std::memcpy(blob + 28, &quality, 4);
    std::memcpy(blob + 8, &kbits, 4);
    const std::string vbr =
        WriteMp3(dir / "vbr.mp3", TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 1, 48000), mono.data(), 48000, blob, 32);
    probe = Probe(vbr);
    EXPECT_EQ(probe["channels"], "1");
    EXPECT_EQ(probe["sample_rate"], "48000");
    EXPECT_EQ(Mpg123Decode(vbr).size(), mono.size());
    // Our reader reads our files back at their length.
    auto reader = OpenMp3(cbr);
    ASSERT_TRUE(reader);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.length, 44100);
}

TEST(Mp3Export, SettingsDescriptionsAndRefusals)
{
    SetMp3ChosenChannels(0);
    std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportMp3, 0));
    ASSERT_TRUE(writer);
    ExportFormatDescription d{};
    EXPECT_EQ(writer->SetBitrate(256), S_OK);
    auto mono = TestWaveFormat(WAVE_FORMAT_PCM, 16, 1, 44100);
    writer->SetFormat(&mono, 0);
    WAVEFORMATEX out{};
    ASSERT_EQ(writer->GetFormatDescription(&d, &out), S_OK);
    EXPECT_STREQ(d.description, "MP3 256 kBit/s Mono");
    EXPECT_EQ(d.validMask, 0x61u);
    EXPECT_EQ(out.nChannels, 1);
    // A quiet set-up with a preset: 1..399 is a bit rate, 400 and above keeps the old one.
    int32_t preset[8] = {400};
    writer->ShowSetupDialog(reinterpret_cast<WAVEFORMATEX*>(preset), 1, 0);
    preset[0] = 96;
    writer->ShowSetupDialog(reinterpret_cast<WAVEFORMATEX*>(preset), 1, 0);
    const void* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(writer->GetSettingsBlob(&data, &size), S_OK);
    ASSERT_EQ(size, 32);
    int32_t kbits = 0;
    std::memcpy(&kbits, static_cast<const BYTE*>(data) + 8, 4);
    EXPECT_EQ(kbits, 96);
    // Once the dialog's choice was mono, SetFormat no longer changes any MP3 writer.
    SetMp3ChosenChannels(1);
    auto stereo = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100);
    writer->SetFormat(&stereo, 0);
    ExportBounceFormat bounce{};
    EXPECT_EQ(writer->GetBounceFormat(&bounce), S_OK);
    EXPECT_EQ(bounce.channelMode, 3);
    std::unique_ptr<VideoExport2> other(CreateVideoExport(kExportMp3, 0));
    other->SetFormat(&stereo, 0);
    other->GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "MP3 192 kBit/s Mono");
    SetMp3ChosenChannels(0);

    SampleTempDir dir;
    const std::string path = dir / "x.mp3";
    auto bits24 = TestWaveFormat(WAVE_FORMAT_PCM, 24, 2, 44100);
    EXPECT_EQ(writer->Open(path.c_str(), 0, 0, &bits24, 0), E_FAIL);
    EXPECT_EQ(writer->Open(path.c_str(), 0, 0, nullptr, 0), E_FAIL);

    // MP3 Surround: anything but 6 channels is refused with the message, and 6 channels have
    // no encoder here.
    std::unique_ptr<VideoExport2> surround(CreateVideoExport(kExportMp3Surround, 0));
    ASSERT_TRUE(surround);
    std::vector<std::string> unexpected;
    ScriptedPromptBackend prompts([&](const std::string& s) { unexpected.push_back(s); });
    PromptAnswer ok;
    ok.result = 1;
    prompts.Expect(PromptKind::MessageBox, "MP3 Surround supports 6 channels only !", ok);
    PromptBackend* previous = InstallPromptBackend(&prompts);
    EXPECT_EQ(surround->Open(path.c_str(), 0, 0, &stereo, 0), E_FAIL);
    auto six = TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 6, 48000);
    EXPECT_EQ(surround->Open(path.c_str(), 0, 0, &six, 0), E_FAIL);
    InstallPromptBackend(previous);
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(prompts.Remaining(), 0u);
    surround->GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "MP3 Surround 192 kBit/s");
}

TEST(Mp3Export, BitrateListEntries)
{
    struct Case
    {
        bool surround, preview, fast, mono;
        size_t count;
        std::string first, last;
    };
    const std::vector<Case> cases = {
        {false, false, false, false, 18, "  16  kBit/s    8000 Hz", "320  kBit/s    44.1/48 kHz"},
        {false, false, false, true, 18, "  16  kBit/s    11025 Hz", "320  kBit/s    44100 Hz"},
        {false, false, true, false, 18, "  16  kBit/s", "320  kBit/s"},
        {false, true, false, false, 11, "  48  kBit/s    22050 Hz", "320  kBit/s    44.1/48 kHz"},
        {true, false, false, false, 6, "128  kBit/s", "320  kBit/s"},
    };
    for (const Case& c : cases)
    {
        const auto entries = Mp3BitrateListEntries(c.surround, c.preview, c.fast, c.mono);
        ASSERT_EQ(entries.size(), c.count);
        EXPECT_EQ(entries.front().first, c.first);
        EXPECT_EQ(entries.back().first, c.last);
        EXPECT_EQ(entries.back().second, 320000);
    }
    const auto stereo = Mp3BitrateListEntries(false, false, false, false);
    EXPECT_EQ(stereo[10].first, "  96  kBit/s    32000 Hz");
    EXPECT_EQ(stereo[11].first, "112  kBit/s    44100 Hz");
}

TEST(Mp3Surround, OffByDefaultAndOrdinaryFilesAreNotSurround)
{
    if (!HaveMp3Tools())
        GTEST_SKIP() << "lame, mpg123, ffprobe or ffmpeg missing";
    SampleTempDir dir;
    const std::string path = LameFile(dir, "song.mp3", Sweep(4410, 2, 44100), 2, 44100, {"-b", "128"});
    EXPECT_EQ(IsMp3SurroundFile(path.c_str(), nullptr, nullptr, nullptr), 0);
    model::SetFeatureSwitchesForTesting(+[](int32_t feature) { return feature == 88; });
    const std::string hmp = dir / "song.HMP";
    EXPECT_EQ(IsMp3SurroundFile(hmp.c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ProbeMp3SurroundFile(path.c_str(), nullptr, nullptr, nullptr), 0);
    model::SetFeatureSwitchesForTesting(nullptr);
}
} // namespace halmora::formats::test
