// The MPEG Layer II writer through the companion's encoder, against ffprobe and ffmpeg.
#include "FormatsTestSupport.h"

#include "formats/Mp2Export.h"
#include "formats/MpegReader.h"
#include "formats/ReaderDispatch.h"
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

namespace halmora::formats::test
{
// MPEG audio of ffmpeg through the companion's decoder: mpg123's samples, a frame table of
// every frame, exact reads anywhere.
TEST(MpegReader, ReadsMp2FilesAsMpg123Does)
{
    if (!HaveTools({"ffmpeg", "mpg123"}))
        GTEST_SKIP() << "ffmpeg or mpg123 missing";
    SampleTempDir dir;
    const std::string path = dir / "in.mp2";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1.3:r=48000", "-ac", "2", "-c:a", "mp2",
             "-b:a", "192k", path});
    const auto reference = As<int16_t>(RunTool({"mpg123", "-q", "-s", path}));
    int32_t kind = -1;
    std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
    ASSERT_TRUE(reader);
    EXPECT_EQ(kind, kReaderMpeg);
    ASSERT_EQ(InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_STREQ(info.description, "MP2 48000 Hz, Stereo, 192 kBit/s");
    EXPECT_EQ(info.codecId, 8u);
    EXPECT_EQ(info.length * 2, static_cast<int64_t>(reference.size()));
    auto* mpeg = static_cast<CMPEGReader*>(reader.get());
    const int32_t frames = static_cast<int32_t>((info.length + 1151) / 1152);
    EXPECT_EQ(mpeg->frameCount(), frames);
    ASSERT_EQ(info.attachedSize, static_cast<uint32_t>(frames * 4));
    EXPECT_EQ(As<int16_t>(ReadAll(reader.get(), 1000)), reference);
    for (const int64_t position : {int64_t{30000}, int64_t{1152}, int64_t{7}})
    {
        std::vector<int16_t> piece(2000);
        int32_t bytes = 4000;
        ASSERT_EQ(reader->ReadSamples(position, piece.data(), &bytes, 0), S_OK);
        EXPECT_EQ(piece, std::vector<int16_t>(reference.begin() + position * 2, reference.begin() + position * 2 + 2000));
    }
    int32_t index = -1;
    const auto* table = static_cast<const uint32_t*>(info.attachedData);
    EXPECT_EQ(reader->FindFrameIndex(table[3] - table[0] + 1, &index), S_OK);
    EXPECT_EQ(index, 3);
    // The table handed back to a later open is used as it is.
    std::vector<uint32_t> kept(table, table + frames);
    ReaderOpenOptions options{kReaderOptionFrameIndex, frames * 4, kept.data()};
    CMPEGReader again;
    ASSERT_EQ(again.Open(path.c_str(), &options, 0, nullptr), S_OK);
    EXPECT_EQ(again.frameTable(), kept);
    int16_t tail[8];
    int32_t bytes = sizeof tail;
    EXPECT_EQ(again.ReadSamples(info.length + 10, tail, &bytes, 0), E_FAIL);

    const std::string junk = dir / "junk.mp2";
    WriteWholeFile(junk, std::string(5000, 'x'));
    EXPECT_EQ(again.Probe(junk.c_str()), S_FALSE);
}
} // namespace halmora::formats::test
