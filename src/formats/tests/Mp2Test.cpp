// The MPEG Layer II writer through the companion's encoder, against ffprobe and ffmpeg.
#include "FormatsTestSupport.h"

#include "formats/Mp2Export.h"
#include "formats/WriterDispatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halmora::formats::test
{
namespace
{
std::vector<int16_t> Mp2Tone(int32_t frames, int32_t channels)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(12000 * std::sin(i * (0.02 + 0.01 * c)));
    return pcm;
}

std::string ProbeFields(const std::string& path, const char* fields)
{
    return RunTool({"ffprobe", "-v", "error", "-show_entries", fields, "-of", "default=nw=1", path});
}
} // namespace

TEST(Mp2Export, StreamsAndWaveFilesThatOtherToolsRead)
{
    if (!HaveTools({"ffprobe", "ffmpeg"}))
        GTEST_SKIP() << "ffprobe or ffmpeg missing";
    SampleTempDir dir;
    const auto pcm = Mp2Tone(48000 + 500, 2);
    for (const char* name : {"out.mp2", "out.WAV"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportMpeg, 0));
        ASSERT_TRUE(writer);
        const std::string path = dir / name;
        const auto format = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 48000);
        ASSERT_EQ(InitFormatWriter(writer.get(), path.c_str(), &format, kExportMpeg, false), S_OK);
        auto* mp2 = static_cast<CMP2Export*>(writer.get());
        EXPECT_EQ(mp2->total(), 1152); // the leading frame of silence
        int32_t consumed = 0;
        ASSERT_EQ(writer->WriteSamples(kWriterStreamAudio, 0, pcm.data(), 1000, &consumed, nullptr), S_OK);
        EXPECT_EQ(consumed, 4000);
        EXPECT_EQ(mp2->total(), 1152); // less than a frame waits
        ASSERT_EQ(writer->WriteSamples(kWriterStreamAudio, 1000, pcm.data() + 2000, 48500 - 1000, &consumed, nullptr), S_OK);
        ASSERT_EQ(writer->Close(nullptr), S_OK);
        // 1 + 42 whole frames + the padded last one.
        EXPECT_EQ(mp2->total(), 1152 * 44);
        EXPECT_EQ(ProbeFields(path, "stream=codec_name,sample_rate,channels,bit_rate"),
                  "codec_name=mp2\nsample_rate=48000\nchannels=2\nbit_rate=256000\n");
        const auto decoded = As<int16_t>(RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-"}));
        EXPECT_EQ(decoded.size(), static_cast<size_t>(mp2->total()) * 2);
        if (std::string(name) == "out.WAV")
        {
            const std::string file = ReadWholeFile(path);
            ASSERT_GE(file.size(), 80u);
            EXPECT_EQ(file.substr(0, 4), "RIFF");
            EXPECT_EQ(static_cast<uint8_t>(file[20]), 0x50);
            EXPECT_EQ(file.substr(60, 4), "fact");
            uint32_t fact = 0, riff = 0, data = 0;
            std::memcpy(&fact, file.data() + 68, 4);
            std::memcpy(&riff, file.data() + 4, 4);
            std::memcpy(&data, file.data() + 76, 4);
            EXPECT_EQ(fact, 1152u * 44);
            EXPECT_EQ(riff, file.size() - 8);
            EXPECT_EQ(data, file.size() - 80);
            EXPECT_EQ(ProbeFields(path, "stream=codec_tag"), "codec_tag=0x0050\n");
        }
    }
}

TEST(Mp2Export, SettingsAndRefusals)
{
    CMP2Export writer;
    SampleTempDir dir;
    const std::string path = dir / "x.mp2";
    ExportFormatDescription d{};
    writer.SetBitrate(256);
    writer.GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "MPEG 256 kBit/s Stereo");
    auto bits24 = TestWaveFormat(WAVE_FORMAT_PCM, 24, 2, 48000);
    EXPECT_EQ(writer.Open(path.c_str(), 0, 0, &bits24, 0), E_INVALIDARG);
    auto odd = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 11025);
    EXPECT_EQ(writer.Open(path.c_str(), 0, 0, &odd, 0), E_FAIL);
    // A mono export at 256 kbit/s is made at 192.
    auto mono = TestWaveFormat(WAVE_FORMAT_PCM, 16, 1, 44100);
    ASSERT_EQ(writer.Open(path.c_str(), 0, 0, &mono, 0), S_OK);
    EXPECT_EQ(writer.bitrate(), 192);
    EXPECT_EQ(writer.headerWord(), 10u | 0x10 | 0x40 | 0x80 | (3u << 10));
    EXPECT_EQ(writer.Close(nullptr), S_OK);
    writer.GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "MPEG 192 kBit/s Mono");
    const int32_t blob[3] = {128, 1, 1};
    EXPECT_EQ(writer.SetSettingsBlob(blob, 12), S_OK);
    writer.GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "MPEG 128 kBit/s  JS");

    const int16_t stereo[4] = {100, -32768, -200, 5};
    uint8_t peaks[5];
    ASSERT_EQ(Mp2PeakBytes(stereo, 2, 2, peaks), 5);
    EXPECT_EQ(std::vector<uint8_t>(peaks, peaks + 5), (std::vector<uint8_t>{0xFF, 0x7F, 0, 200, 0}));
    ASSERT_EQ(Mp2PeakBytes(stereo, 4, 1, peaks), 3);
    EXPECT_EQ(std::vector<uint8_t>(peaks, peaks + 3), (std::vector<uint8_t>{0xFF, 0x7F, 0}));
}
} // namespace halmora::formats::test
