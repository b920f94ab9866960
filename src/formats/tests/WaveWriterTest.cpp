#include "FormatsTestSupport.h"

#include "formats/AcmCodecChoice.h"
#include "formats/AcmExport.h"
#include "formats/WriterDispatch.h"
#include "model/store/RiffAccess.h"
#include "platform/files/FileApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

using namespace halmora::formats::test;

namespace
{
WAVEFORMATEX Pcm(int channels, int rate, int bits, WORD tag = WAVE_FORMAT_PCM)
{
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

std::vector<int16_t> Ramp16(int frames, int channels)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(static_cast<int>((i * 7919) % 65536) - 32768);
    return v;
}

std::vector<int16_t> Sine16(int frames, int channels, int rate)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * i / rate));
    return v;
}

// Writes all samples in blocks of `block` frames.
HRESULT WriteAll(CACMExport& w, const void* samples, int frames, const WAVEFORMATEX& input, int block = 1000)
{
    const auto* bytes = static_cast<const BYTE*>(samples);
    for (int at = 0; at < frames; at += block)
    {
        const int n = std::min(block, frames - at);
        int32_t consumed = 0;
        const HRESULT r = w.WriteSamples(kWriterStreamAudio, at, bytes + static_cast<size_t>(at) * input.nBlockAlign, n,
                                         &consumed, nullptr);
        if (r != S_OK)
            return r;
        EXPECT_EQ(consumed, n * input.nBlockAlign);
    }
    return S_OK;
}

// One soxi answer for each of the files, in their order: one run for all (starting the tool
// costs more than its work here).
std::vector<std::string> SoxInfo(const std::vector<std::string>& paths, const char* what)
{
    std::vector<std::string> argv = {"soxi", what};
    argv.insert(argv.end(), paths.begin(), paths.end());
    std::vector<std::string> lines;
    std::string line;
    for (const char ch : RunTool(argv))
    {
        if (ch == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (ch != '\r')
            line += ch;
    }
    if (!line.empty())
        lines.push_back(line);
    lines.resize(paths.size());
    return lines;
}
} // namespace

// 16, 24, 32-bit and float files of one, two and six channels: outside tools read the header,
// and sox returns exactly the samples written.
TEST(WaveWriter, PcmAndFloatFilesReadBackExactlyByOutsideTools)
{
    if (!HaveTools({"sox", "soxi", "ffprobe"}))
        GTEST_SKIP() << "sox or ffprobe missing";
    SampleTempDir dir;
    struct Case
    {
        int bits;
        WORD tag;
        int channels;
        bool floatInput;
        const char* soxEncoding;
    } cases[] = {{16, WAVE_FORMAT_PCM, 1, false, "Signed Integer PCM"},    {24, WAVE_FORMAT_PCM, 2, false, "Signed Integer PCM"},
                 {32, WAVE_FORMAT_PCM, 6, false, "Signed Integer PCM"},    {24, WAVE_FORMAT_PCM, 2, true, "Signed Integer PCM"},
                 {32, WAVE_FORMAT_IEEE_FLOAT, 2, false, "Floating Point PCM"}, {32, WAVE_FORMAT_IEEE_FLOAT, 6, false, "Floating Point PCM"}};
    const int frames = 5000;
    const size_t count = std::size(cases);
    const auto describe = [](const Case& c) {
        return std::to_string(c.bits) + " bit, " + std::to_string(c.channels) + " ch, float input " + std::to_string(c.floatInput);
    };
    // The same 16-bit ramp as floats: what the writer gets with float input, and what sox must give back.
    const auto asFloats = [](const std::vector<int16_t>& samples16) {
        std::vector<float> floats(samples16.size());
        for (size_t k = 0; k < floats.size(); ++k)
            floats[k] = samples16[k] / 32768.0f;
        return floats;
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i)
        paths.push_back(dir / ("out" + std::to_string(i) + ".wav"));
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(describe(c));
        const std::string& path = paths[i];
        const auto samples16 = Ramp16(frames, c.channels);
        const std::vector<float> floats = asFloats(samples16);
        const WAVEFORMATEX input = c.floatInput ? Pcm(c.channels, 48000, 32, WAVE_FORMAT_IEEE_FLOAT) : Pcm(c.channels, 48000, 16);
        const WAVEFORMATEX target = Pcm(c.channels, 48000, c.bits, c.tag);
        CACMExport writer;
        ASSERT_EQ(writer.ShowSetupDialog(&target, 0, 0), S_OK);
        ASSERT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, false), S_OK);
        ASSERT_EQ(WriteAll(writer, c.floatInput ? static_cast<const void*>(floats.data()) : samples16.data(), frames, input, 777),
                  S_OK);
        ASSERT_EQ(writer.Close(nullptr), S_OK);
    }
    // What sox says of the headers, asked of all files at once.
    const auto channels = SoxInfo(paths, "-c");
    const auto bits = SoxInfo(paths, "-b");
    const auto lengths = SoxInfo(paths, "-s");
    const auto encodings = SoxInfo(paths, "-e");
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(describe(c));
        const std::string& path = paths[i];
        const std::vector<float> floats = asFloats(Ramp16(frames, c.channels));
        EXPECT_EQ(channels[i], std::to_string(c.channels));
        EXPECT_EQ(bits[i], std::to_string(c.bits));
        EXPECT_EQ(lengths[i], std::to_string(frames));
        EXPECT_EQ(encodings[i], c.soxEncoding);
        const std::string probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=channels,sample_rate,duration_ts",
                                           "-of", "default=nw=1", path});
        EXPECT_EQ(probe, "sample_rate=48000\nchannels=" + std::to_string(c.channels) + "\nduration_ts=" + std::to_string(frames) + "\n");
        // sox's own 32-bit float view of the samples: every 16-bit value comes back as it was.
        const auto back = As<float>(RunTool({"sox", path, "-t", "f32", "-"}));
        ASSERT_EQ(back.size(), floats.size());
        EXPECT_EQ(back, floats);
    }
}

TEST(WaveWriter, CompressedFilesAreDecodedByFfmpeg)
{
    if (!HaveTools({"ffprobe", "ffmpeg"}))
        GTEST_SKIP() << "ffmpeg missing";
    SampleTempDir dir;
    struct Case
    {
        WORD tag;
        int rate, channels;
        const char* codec;
    } cases[] = {{0x11, 44100, 2, "adpcm_ima_wav"}, {WAVE_FORMAT_MULAW, 8000, 1, "pcm_mulaw"}, {WAVE_FORMAT_GSM610, 8000, 1, "gsm_ms"},
                 {0x55, 44100, 2, "mp3"},           {0x02, 22050, 1, "adpcm_ms"}};
    const size_t count = std::size(cases);
    // ffmpeg's decoding of every file from one run (starting the tool costs more than its work).
    std::vector<std::string> decode = {"ffmpeg", "-v", "error", "-y"};
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.codec);
        const std::string path = dir / ("c" + std::to_string(i) + ".wav");
        const WAVEFORMATEX input = Pcm(c.channels, c.rate, 16);
        std::vector<BYTE> target(256);
        auto* t = reinterpret_cast<WAVEFORMATEX*>(target.data());
        t->wFormatTag = c.tag;
        ASSERT_EQ(acmFormatSuggest(nullptr, &input, t, 256, ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_NOERROR);
        CACMExport writer;
        ASSERT_EQ(writer.ShowSetupDialog(t, 0, 0), S_OK);
        const int frames = c.rate; // one second
        const auto sine = Sine16(frames, c.channels, c.rate);
        ASSERT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, false), S_OK);
        ASSERT_EQ(WriteAll(writer, sine.data(), frames, input), S_OK);
        ASSERT_EQ(writer.Close(nullptr), S_OK);
        EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "default=nw=1:nk=1", path}),
                  std::string(c.codec) + "\n");
        decode.insert(decode.end(), {"-i", path});
    }
    for (size_t i = 0; i < count; ++i)
        decode.insert(decode.end(), {"-map", std::to_string(i) + ":a", "-f", "s16le", dir / ("c" + std::to_string(i) + ".raw")});
    RunTool(decode);
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.codec);
        const int frames = c.rate; // one second
        const auto sine = Sine16(frames, c.channels, c.rate);
        const auto decoded = As<int16_t>(ReadWholeFile(dir / ("c" + std::to_string(i) + ".raw")));
        // Within a block or an encoder's delay of the length written, and the same loudness.
        EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(sine.size()), 2500.0 * c.channels);
        double a = 0, b = 0;
        for (size_t k = 0; k < std::min(decoded.size(), sine.size()); ++k)
        {
            a += double(sine[k]) * sine[k];
            b += double(decoded[k]) * decoded[k];
        }
        EXPECT_NEAR(std::sqrt(b / a), 1.0, 0.1);
    }
}

// The RF64 limit lowered for the test: a small export ends as RF64 with its ds64 sizes.
TEST(WaveWriter, ExportPastTheLimitBecomesRf64)
{
    if (!HaveTools({"ffprobe"}))
        GTEST_SKIP() << "ffprobe missing";
    SampleTempDir dir;
    SetRf64SizeLimitOverride(1000);
    const std::string path = dir / "rf.wav";
    const WAVEFORMATEX input = Pcm(2, 48000, 16);
    const WAVEFORMATEX target = Pcm(2, 48000, 24);
    CACMExport writer;
    ASSERT_EQ(writer.ShowSetupDialog(&target, 0, 0), S_OK);
    ASSERT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, false), S_OK);
    const auto samples = Ramp16(1000, 2);
    ASSERT_EQ(WriteAll(writer, samples.data(), 1000, input), S_OK);
    ASSERT_EQ(writer.Close(nullptr), S_OK);
    SetRf64SizeLimitOverride(0);
    const std::string head = ReadWholeFile(path).substr(0, 80);
    EXPECT_EQ(head.substr(0, 4), "RF64");
    EXPECT_EQ(head.substr(12, 4), "ds64");
    EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "default=nw=1", path}),
              "duration_ts=1000\n");
}

// The real limit on a sparse file above 4 GiB: written at the end of the data by position.
TEST(WaveWriter, SparseExportAboveFourGibIsRf64ForOutsideTools)
{
    if (!HaveTools({"ffprobe", "mediainfo"}))
        GTEST_SKIP() << "ffprobe or mediainfo missing";
    SampleTempDir dir;
    const std::string path = dir / "huge.wav";
    const WAVEFORMATEX input = Pcm(2, 48000, 16);
    const WAVEFORMATEX target = Pcm(2, 48000, 24);
    CACMExport writer;
    ASSERT_EQ(writer.ShowSetupDialog(&target, 0, 0), S_OK);
    ASSERT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, false), S_OK);
    const int64_t frames = 800000000; // 4.8 GB of 24-bit stereo
    const auto last = Ramp16(100, 2);
    int32_t consumed = 0;
    ASSERT_EQ(writer.WriteSamples(kWriterStreamAudio, frames - 100, last.data(), 100, &consumed, nullptr), S_OK);
    ASSERT_EQ(writer.Close(nullptr), S_OK);
    char form[4] = {};
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_TRUE(ReadAt64(h, 0, form, 4));
        CloseHandle(h);
    }
    EXPECT_EQ(std::string(form, 4), "RF64");
    EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "default=nw=1", path}),
              "duration_ts=" + std::to_string(frames) + "\n");
    EXPECT_EQ(RunTool({"mediainfo", "--Inform=General;%Format%|%Format_Profile%", path}), "Wave|RF64\n");
}

// Buffered through the multimedia layer, data past 0x7FFEFFF0 bytes continues in ".W01"; the
// reader reads it back across the boundary.
TEST(WaveWriter, BufferedExportSplitsIntoContinuationFiles)
{
    SampleTempDir dir;
    const std::string path = dir / "take.wav";
    const WAVEFORMATEX input = Pcm(2, 48000, 16);
    const WAVEFORMATEX target = Pcm(2, 48000, 32);
    CACMExport writer;
    ASSERT_EQ(writer.ShowSetupDialog(&target, 0, 0), S_OK);
    ASSERT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, true), S_OK);
    const int64_t boundary = CACMExport::kPartBytes / 8; // frames of the first file
    const auto block = Ramp16(10, 2);
    int32_t consumed = 0;
    ASSERT_EQ(writer.WriteSamples(kWriterStreamAudio, boundary - 5, block.data(), 10, &consumed, nullptr), S_OK);
    ASSERT_EQ(writer.Close(nullptr), S_OK);
    ASSERT_TRUE(halmora::model::test::FileSizeOf(dir / "take.W01") > 0);
    CACMReader reader(false);
    ASSERT_EQ(reader.Open(path.c_str(), nullptr, 0, nullptr), S_OK);
    AudioFormatInfo info{};
    ASSERT_EQ(reader.GetFormat(&info, 0), S_OK);
    EXPECT_EQ(info.length, boundary + 5);
    std::vector<float> got(20);
    int32_t bytes = 80;
    ASSERT_EQ(reader.ReadSamples(boundary - 5, got.data(), &bytes, 0), S_OK);
    ASSERT_EQ(bytes, 80);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(got[i], block[i] / 32768.0f) << i;
}

TEST(WaveWriter, SetupDialogModelAndSettingsBlob)
{
    CACMExport writer;
    const WAVEFORMATEX input = Pcm(2, 44100, 16);
    ASSERT_EQ(writer.SetFormat(&input, 0), S_OK);
    ASSERT_EQ(writer.ShowSetupDialog(nullptr, 1, 0), S_OK); // quiet: nothing asked
    // "No compression" with the PCM formats offered.
    {
        ASSERT_EQ(writer.ShowSetupDialog(&input, 0, CACMExport::kOptionPcmFormats), S_OK);
        CACMCodecChoice choice(&writer);
        choice.SelectCodec(0);
        ASSERT_TRUE(choice.RateControlsShown());
        ASSERT_EQ(choice.Formats().size(), 10u);
        EXPECT_EQ(choice.Formats()[3].name, "44100 Hz;  16 Bit;  Stereo");
        EXPECT_EQ(choice.FormatSelection(), 3);
        EXPECT_TRUE(choice.SetSampleRate(48000));
        EXPECT_EQ(choice.Formats()[3].name, "48000 Hz;  16 Bit;  Stereo");
        EXPECT_FALSE(choice.SetSampleRate(50));
        EXPECT_FALSE(choice.SetSampleRate(1000000));
        EXPECT_EQ(choice.SampleRate(), 48000);
        choice.SelectFormat(8); // 32-bit float mono
        EXPECT_EQ(choice.Ok(), 1);
        EXPECT_EQ(writer.TargetFormat()->wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        EXPECT_EQ(writer.TargetFormat()->nChannels, 1);
        EXPECT_EQ(writer.TargetFormat()->nSamplesPerSec, 48000u);
    }
    // A codec: its formats the input converts to; OK takes driver and format.
    {
        CACMCodecChoice choice(&writer);
        int32_t ima = -1;
        for (size_t i = 0; i < choice.Codecs().size(); ++i)
            if (choice.Codecs()[i].tag == 0x11)
                ima = static_cast<int32_t>(i);
        ASSERT_GE(ima, 0);
        choice.SelectCodec(ima);
        ASSERT_FALSE(choice.Formats().empty());
        EXPECT_FALSE(choice.DriverText().empty());
        EXPECT_EQ(choice.Ok(), 0);
        EXPECT_EQ(writer.TargetFormat()->wFormatTag, 0x11);
        EXPECT_NE(writer.CodecDriver(), nullptr);
    }
    ExportFormatDescription description{};
    WAVEFORMATEX output{};
    ASSERT_EQ(writer.GetFormatDescription(&description, &output), S_OK);
    EXPECT_EQ(description.validMask, EFD_DESCRIPTION_VALID | EFD_BITRATE_VALID);
    EXPECT_EQ(output.wFormatTag, 0x11);
    // The blob carries the target and the driver to another writer.
    const void* blob = nullptr;
    int32_t size = 0;
    ASSERT_EQ(writer.GetSettingsBlob(&blob, &size), S_OK);
    ASSERT_EQ(size, CACMExport::kSettingsBytes);
    CACMExport other;
    EXPECT_EQ(other.SetSettingsBlob(nullptr, 0), E_POINTER);
    ASSERT_EQ(other.SetSettingsBlob(blob, size), S_OK);
    EXPECT_EQ(other.TargetFormat()->wFormatTag, 0x11);
    EXPECT_EQ(other.CodecDriver(), writer.CodecDriver());
    EXPECT_EQ(other.Reserved8(), S_OK);
    // Without its window the dialog is cancelled.
    EXPECT_EQ(other.ShowSetupDialog(nullptr, 0, 0), E_FAIL);
}

TEST(WaveWriter, UnsupportedInputIsRefusedAndTheFileRemoved)
{
    SampleTempDir dir;
    const std::string path = dir / "x.wav";
    const WAVEFORMATEX input = Pcm(2, 48000, 24);
    CACMExport direct;
    const WAVEFORMATEX target24 = Pcm(2, 48000, 24);
    ASSERT_EQ(direct.ShowSetupDialog(&target24, 0, 0), S_OK);
    EXPECT_EQ(InitFormatWriter(&direct, path.c_str(), &input, kExportWave, false), E_INVALIDARG);
    EXPECT_EQ(halmora::model::test::FileSizeOf(path), -1);
    CACMExport converted;
    const WAVEFORMATEX target16 = Pcm(2, 48000, 16);
    ASSERT_EQ(converted.ShowSetupDialog(&target16, 0, 0), S_OK);
    EXPECT_EQ(InitFormatWriter(&converted, path.c_str(), &input, kExportWave, false), E_FAIL);
    EXPECT_EQ(halmora::model::test::FileSizeOf(path), -1);
    int32_t consumed = 0;
    const int16_t samples[4] = {};
    EXPECT_EQ(converted.WriteSamples(kWriterStreamAudio, 0, samples, 1, &consumed, nullptr), E_FAIL);
}
