// The FLAC reader and writer against the reference command-line tools, and the marker and loop
// comments they carry.
#include "FormatsTestSupport.h"

#include "formats/CommentMarkers.h"
#include "formats/FlacExport.h"
#include "formats/FlacReader.h"
#include "formats/MarkerRecords.h"
#include "formats/ReaderDispatch.h"
#include "formats/WriterDispatch.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace halmora::formats::test
{
namespace
{
bool HaveFlacTools() { return HaveTools({"flac", "metaflac"}); }

// Random samples of `bits` in the low bits of 32-bit values, and the raw little-endian bytes
// the flac tool reads for them.
std::vector<int32_t> RandomSamples(int32_t bits, size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    const int64_t lo = -(int64_t{1} << (bits - 1)), hi = (int64_t{1} << (bits - 1)) - 1;
    std::uniform_int_distribution<int64_t> dist(lo, hi);
    std::vector<int32_t> v(count);
    for (auto& s : v)
        s = static_cast<int32_t>(dist(rng));
    v[0] = static_cast<int32_t>(hi);
    v[1] = static_cast<int32_t>(lo);
    return v;
}

std::string RawBytes(const std::vector<int32_t>& v, int32_t bits)
{
    const int32_t bytes = (bits + 7) / 8;
    std::string raw;
    for (int32_t s : v)
        for (int32_t b = 0; b < bytes; ++b)
            raw.push_back(static_cast<char>(static_cast<uint32_t>(s) >> (8 * b)));
    return raw;
}

// A FLAC file made by the flac tool from raw samples.
std::string EncodeWithTool(const SampleTempDir& dir, const std::string& name, const std::vector<int32_t>& v,
                           int32_t bits, int32_t channels, int32_t rate)
{
    const std::string raw = dir / (name + ".raw"), out = dir / (name + ".flac");
    WriteWholeFile(raw, RawBytes(v, bits));
    RunTool({"flac", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
             "--channels=" + std::to_string(channels), "--bps=" + std::to_string(bits),
             "--sample-rate=" + std::to_string(rate), "-o", out, raw});
    return out;
}

std::unique_ptr<AudioReader2> OpenFlac(const std::string& path)
{
    int32_t kind = -1;
    std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
    EXPECT_EQ(kind, kReaderFlac);
    if (!reader || InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr) != S_OK)
        return nullptr;
    return reader;
}
} // namespace

// Every depth arrives exactly: up to 16 bits as 16-bit PCM (shifted up), deeper as floats.
TEST(FlacReader, DecodesFilesOfTheToolSampleExactAtEveryDepth)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    SampleTempDir dir;
    struct Case
    {
        int32_t bits, channels;
    };
    for (const Case c : {Case{8, 1}, Case{16, 2}, Case{24, 1}, Case{32, 2}})
    {
        SCOPED_TRACE(c.bits);
        const auto samples = RandomSamples(c.bits, static_cast<size_t>(10000 * c.channels), 7 + c.bits);
        const std::string path = EncodeWithTool(dir, "d" + std::to_string(c.bits), samples, c.bits, c.channels, 44100);
        auto reader = OpenFlac(path);
        ASSERT_TRUE(reader);
        AudioFormatInfo info{};
        ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
        EXPECT_EQ(info.length, 10000);
        const auto* native = static_cast<const WAVEFORMATEX*>(info.attachedData);
        ASSERT_TRUE(native);
        EXPECT_EQ(native->wBitsPerSample, c.bits);
        const auto bytes = ReadAll(reader.get(), 1000);
        if (c.bits <= 16)
        {
            EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(info.format.wBitsPerSample, 16);
            const auto got = As<int16_t>(bytes);
            ASSERT_EQ(got.size(), samples.size());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], samples[i] * (1 << (16 - c.bits))) << i;
        }
        else
        {
            EXPECT_EQ(info.format.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
            EXPECT_EQ(info.format.wBitsPerSample, 32);
            const auto got = As<float>(bytes);
            ASSERT_EQ(got.size(), samples.size());
            const float scale = 1.0f / static_cast<float>(int64_t{1} << (c.bits - 1));
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], static_cast<float>(samples[i]) * scale) << i;
        }
    }
}

TEST(FlacReader, SeeksReadsPastTheEndAndDescribesItsFormat)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    SampleTempDir dir;
    const auto samples = RandomSamples(16, 5 * 20000, 3);
    const std::string path = EncodeWithTool(dir, "five", samples, 16, 5, 44100);
    auto reader = OpenFlac(path);
    ASSERT_TRUE(reader);
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
    EXPECT_STREQ(info.description, "44100 Hz, 5 Ch, 16 Bit");
    EXPECT_EQ(info.format.nBlockAlign, 10);

    // Backwards, forwards and into the middle of a frame: each read is the slice it names.
    for (int64_t frame : {15000, 123, 123 + 50, 19990, 0})
    {
        std::vector<int16_t> got(5 * 100);
        int32_t bytes = static_cast<int32_t>(got.size() * 2);
        ASSERT_EQ(reader->ReadSamples(frame, got.data(), &bytes, 0), S_OK);
        const int64_t frames = std::min<int64_t>(100, 20000 - frame);
        ASSERT_EQ(bytes, frames * 10) << frame;
        for (int64_t i = 0; i < frames * 5; ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], samples[static_cast<size_t>(frame * 5 + i)]) << frame;
    }
    std::vector<int16_t> buffer(50);
    int32_t bytes = 100;
    EXPECT_EQ(reader->ReadSamples(20000, buffer.data(), &bytes, 0), E_FAIL);

    CFlacReader other;
    EXPECT_EQ(other.Probe((dir / "five.raw").c_str()), E_FAIL);
    EXPECT_EQ(other.Probe(path.c_str()), S_OK);
}

// Frames of more than 65,536 samples of all channels are legal (65,535 a channel).
TEST(FlacReader, ReadsFramesLargerThanSixtyFiveThousandSamples)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    SampleTempDir dir;
    const auto samples = RandomSamples(16, 2 * 40000, 11);
    const std::string raw = dir / "big.raw", out = dir / "big.flac";
    WriteWholeFile(raw, RawBytes(samples, 16));
    RunTool({"flac", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=2", "--bps=16",
             "--sample-rate=48000", "--blocksize=32768", "--lax", "-o", out, raw});
    auto reader = OpenFlac(out);
    ASSERT_TRUE(reader);
    EXPECT_EQ(As<int16_t>(ReadAll(reader.get())), std::vector<int16_t>(samples.begin(), samples.end()));
}

// ---- the writer ---------------------------------------------------------------------------

namespace
{
bool WriteFile(VideoExport2* writer, const std::string& path, const WAVEFORMATEX& format, const void* data,
               int32_t frames)
{
    if (InitFormatWriter(writer, path.c_str(), &format, kExportFlac, false) != S_OK)
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    for (int32_t done = 0; done < frames;)
    {
        const int32_t n = std::min(3000, frames - done);
        int32_t consumed = 0;
        if (writer->WriteSamples(kWriterStreamAudio, done, bytes + static_cast<size_t>(done) * format.nBlockAlign, n,
                                 &consumed, nullptr)
                != S_OK
            || consumed != n * format.nBlockAlign)
            return false;
        done += n;
    }
    return writer->Close(nullptr) == S_OK;
}
} // namespace

TEST(FlacExport, WritesFilesTheToolsVerifyAndDecodeUnchanged)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    SampleTempDir dir;
    std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportFlac, 0));
    ASSERT_TRUE(writer);
    const auto values = RandomSamples(16, 2 * 30001, 5);
    const std::vector<int16_t> pcm(values.begin(), values.end());
    const std::string path = dir / "out.flac";
    writer->SetTag("TITLE", "first");
    writer->SetTag("title", "Grüße");
    writer->SetTag("ARTIST", "someone");
    ASSERT_TRUE(WriteFile(writer.get(), path, TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100), pcm.data(), 30001));

    RunTool({"flac", "-s", "-t", path});
    const std::string decoded = RunTool({"flac", "-s", "-d", "-c", "--force-raw-format", "--endian=little",
                                         "--sign=signed", path});
    EXPECT_EQ(As<int16_t>(decoded), pcm);
    const std::string tags = RunTool({"metaflac", "--export-tags-to=-", path});
    EXPECT_EQ(tags, "TITLE=Grüße\nARTIST=someone\n");
    const std::string info = RunTool({"metaflac", "--show-total-samples", "--show-sample-rate", "--show-bps", path});
    EXPECT_EQ(info, "30001\n44100\n16\n");
}

TEST(FlacExport, FloatAndPackedSourcesBecomeTheChosenDepth)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    SampleTempDir dir;
    std::vector<float> floats(2 * 4000);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = 0.5f * std::sin(static_cast<float>(i) * 0.01f);
    CFlacExport writer;
    const WAVEFORMATEX f32 = TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 48000);
    writer.SetFormat(&f32, 8); // flag 8: the format's depth, at most 24
    const std::string path = dir / "f.flac";
    ASSERT_TRUE(WriteFile(&writer, path, f32, floats.data(), 4000));
    EXPECT_EQ(RunTool({"metaflac", "--show-bps", path}), "24\n");
    auto reader = OpenFlac(path);
    ASSERT_TRUE(reader);
    const auto back = As<float>(ReadAll(reader.get()));
    ASSERT_EQ(back.size(), floats.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], floats[i], 2.5e-7) << i;

    // A packed 24-bit source into a 16-bit file: reduced, not refused or dropped.
    const WAVEFORMATEX f16 = TestWaveFormat(WAVE_FORMAT_PCM, 16, 1, 48000);
    writer.SetFormat(&f16, 8);
    std::string packed;
    for (int32_t i = 0; i < 1000; ++i)
    {
        const int32_t v = (i * 4099) % 8388607 - 4194303;
        packed.append({static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16)});
    }
    ASSERT_TRUE(WriteFile(&writer, dir / "p.flac", TestWaveFormat(WAVE_FORMAT_PCM, 24, 1, 48000), packed.data(), 1000));
    EXPECT_EQ(RunTool({"metaflac", "--show-bps", "--show-total-samples", dir / "p.flac"}), "16\n1000\n");
}

TEST(FlacExport, RefusesWhatItCannotWriteAndKeepsItsSettings)
{
    CFlacExport writer;
    SampleTempDir dir;
    const WAVEFORMATEX odd = TestWaveFormat(WAVE_FORMAT_PCM, 8, 1, 44100);
    EXPECT_EQ(writer.Open((dir / "x.flac").c_str(), 0, 0, &odd, 0), E_FAIL);
    EXPECT_EQ(writer.Open((dir / "x.flac").c_str(), 0, 0, nullptr, 0), E_FAIL);
    const WAVEFORMATEX f16 = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100);
    EXPECT_EQ(writer.Open("/nonexistent-folder/x.flac", 0, 0, &f16, 0), E_FAIL);
    int16_t s[4] = {};
    int32_t consumed = 7;
    EXPECT_EQ(writer.WriteSamples(kWriterStreamAudio, 0, s, 2, &consumed, nullptr), E_FAIL);
    EXPECT_EQ(consumed, 0);

    const int32_t blob[6] = {7, 1, 24, 96000, 3, 0x20000};
    ASSERT_EQ(writer.SetSettingsBlob(blob, sizeof blob), S_OK);
    const WAVEFORMATEX other = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 22050);
    writer.SetFormat(&other, 1);
    const void* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(writer.GetSettingsBlob(&data, &size), S_OK);
    ASSERT_EQ(size, 24);
    EXPECT_EQ(std::memcmp(data, blob, sizeof blob), 0);

    ExportFormatDescription d{};
    d.requestFlags = 2;
    writer.GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "FLAC  24 Bit  Mono ");
    EXPECT_EQ(d.bitrate, 1441);
    EXPECT_EQ(d.requestFlags, 0u);
}

// ---- marker and loop comments ---------------------------------------------------------------

class FlacComments : public ModelFixture
{
protected:
    // A small FLAC file with these comments.
    std::string FileWith(const std::vector<std::string>& comments)
    {
        const std::string path = EncodeWithTool(dir_, "c" + std::to_string(++files_), RandomSamples(16, 200, 1), 16,
                                                1, 44100);
        std::vector<std::string> argv{"metaflac"};
        for (const auto& c : comments)
            argv.push_back("--set-tag=" + c);
        argv.push_back(path);
        RunTool(argv);
        return path;
    }
    std::vector<std::pair<int64_t, std::string>> Markers(ProjektInfo* p, std::vector<bool>* beats = nullptr)
    {
        std::vector<std::pair<int64_t, std::string>> out;
        for (ListNode* n = GetHead(&p->pi_Markers[0]); n; n = GetSucc(n))
        {
            auto* m = static_cast<MarkerListEntry*>(n);
            out.emplace_back(m->mle_Position, m->mle_Name ? m->mle_Name : "");
            if (beats)
                beats->push_back((m->mle_Flags & kBeatMarkerFlag) != 0);
        }
        return out;
    }
    SampleTempDir dir_;
    int files_ = 0;
};

TEST_F(FlacComments, MarkerCommentsOfBothVersionsBecomeMarkers)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    ProjektInfo* p = MakeProjekt(1);
    ASSERT_EQ(ImportCommentMarkers(p, FileWith({"_MarkerListVersion=2", "Marker1=44100 Verse 1", "Marker2=88200 Beat",
                                                "Marker3=oops"}).c_str()),
              1);
    std::vector<bool> beats;
    EXPECT_EQ(Markers(p, &beats), (std::vector<std::pair<int64_t, std::string>>{{44100, "Verse 1"}, {88200, "Beat"}}));
    EXPECT_EQ(beats, (std::vector<bool>{false, true}));

    ProjektInfo* q = MakeProjekt(1);
    ASSERT_EQ(ImportCommentMarkers(q, FileWith({"Marker1=1000 Beat", "marker2=5", "Marker3=-4"}).c_str()), 1);
    beats.clear();
    EXPECT_EQ(Markers(q, &beats), (std::vector<std::pair<int64_t, std::string>>{{1000, ""}}));
    EXPECT_EQ(beats, std::vector<bool>{true});

    ProjektInfo* r = MakeProjekt(1);
    EXPECT_EQ(ImportCommentMarkers(r, FileWith({"_markerlistversion=2", "Marker7=12 a b"}).c_str()), 1);
    EXPECT_EQ(Markers(r), (std::vector<std::pair<int64_t, std::string>>{{12, "a b"}}));
    EXPECT_EQ(ImportCommentMarkers(r, (dir_ / "missing.flac").c_str()), 0);
}

TEST_F(FlacComments, LoopCommentsFillTheLoopRecordOfTheProject)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    ProjektInfo* p = MakeProjekt(1);
    p->pi_Tempo = 99;
    EXPECT_EQ(ImportCommentMarkers(p, FileWith({"_YQKELVO_BPMInt=120", "_YQKELVO_BPMFrc=0"}).c_str()), 0);
    EXPECT_DOUBLE_EQ(p->pi_Tempo, 120.0);

    uint8_t record[kLoopDataBytes] = {};
    const std::string forty(40, 'h');
    EXPECT_EQ(ParseLoopComment(record, "_YQKELVO_Harmony", forty.c_str()), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 34)), std::string(29, 'h'));
    EXPECT_EQ(ParseLoopComment(record, "_YQKELVO_IconNumber", "513"), 1);
    EXPECT_EQ(record[32] | record[33] << 8, 513);
    EXPECT_EQ(ParseLoopComment(record, "_yqkelvo_bpmint", "5"), 0);
    EXPECT_EQ(ParseLoopComment(record, "_YQKELVO_BPMInt", "fast"), 0);
}

// The export's marker comments come back as the same markers.
TEST_F(FlacComments, ExportedMarkersReadBack)
{
    if (!HaveFlacTools())
        GTEST_SKIP() << "flac not installed";
    ProjektInfo* p = MakeProjekt(1);
    AddImportedMarker(p, 100, "Intro");
    AddImportedMarker(p, 5000, "Beat");
    AddImportedMarker(p, 9000, "late");
    p->pi_RangeInfo.ri_Left = 50;
    p->pi_RangeInfo.ri_Right = 6000;
    CFlacExport writer;
    EXPECT_EQ(WriteMarkersAsTags(p, &writer, true), 2);
    const std::vector<int16_t> pcm(200);
    const std::string path = dir_ / "m.flac";
    ASSERT_TRUE(WriteFile(&writer, path, TestWaveFormat(WAVE_FORMAT_PCM, 16, 1, 44100), pcm.data(), 100));
    EXPECT_EQ(RunTool({"metaflac", "--export-tags-to=-", path}),
              "_MarkerListVersion=2\n_MarkerCount=2\nMarker1=50 Intro\nMarker2=4950 Beat\n");
    ProjektInfo* q = MakeProjekt(1);
    ASSERT_EQ(ImportCommentMarkers(q, path.c_str()), 1);
    EXPECT_EQ(Markers(q), (std::vector<std::pair<int64_t, std::string>>{{50, "Intro"}, {4950, "Beat"}}));
}
} // namespace halmora::formats::test
