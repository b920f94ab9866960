// The Ogg Vorbis writer and reader against the vorbis tools, and markers carried in comments.
#include "FormatsTestSupport.h"

#include "formats/CommentMarkers.h"
#include "formats/MarkerRecords.h"
#include "formats/OggVorbis.h"
#include "formats/VorbisCommentEditor.h"
#include "formats/ReaderDispatch.h"
#include "formats/WriterDispatch.h"
#include "model/records/MarkerListEntry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halmora::formats::test
{
namespace
{
bool HaveVorbisTools() { return HaveTools({"oggenc", "oggdec", "ogginfo", "vorbiscomment"}); }

std::vector<int16_t> Tone(int32_t frames, int32_t channels)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(12000 * std::sin(0.01 * i * (c + 1)));
    return v;
}
} // namespace

TEST(OggVorbis, VbrQualityOfBitrates)
{
    EXPECT_EQ(OggVbrQuality(46000), 0.0f);
    EXPECT_EQ(OggVbrQuality(500000), 1.0f);
    EXPECT_FLOAT_EQ(OggVbrQuality(128000), std::sqrt(82.0f / 454.0f));
    EXPECT_EQ(OggVbrQuality(32000), 0.0f); // no root of a negative number
}

TEST(OggVorbis, WrittenFilesPassTheToolsWithTheirCommentsAndLength)
{
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools not installed";
    SampleTempDir dir;
    struct Case
    {
        const char* name;
        bool vbr;
        int32_t kbits, channels, sourceChannels;
        bool floatSource;
    };
    for (const Case c : {Case{"vbr", true, 128, 2, 2, false}, Case{"cbr-mono", false, 96, 1, 2, true},
                         Case{"low", true, 32, 2, 1, false}})
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportOgg, 0));
        ASSERT_TRUE(writer);
        BYTE blob[COGGExport::kSettingsBytes] = {};
        blob[0] = c.vbr;
        const int32_t values[4] = {c.channels, c.kbits * 1000, -1, -1};
        std::memcpy(blob + 4, values, sizeof values);
        ASSERT_EQ(writer->SetSettingsBlob(blob, sizeof blob), S_OK);
        writer->SetTag("TITLE", "one");
        writer->SetTag("title", "Grüße");
        writer->SetTag("Marker1", "4410 Verse");
        const auto pcm = Tone(2500 * 9 + 7, c.sourceChannels);
        std::vector<float> floats(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            floats[i] = pcm[i] / 32768.0f;
        const WAVEFORMATEX input = c.floatSource ? TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, static_cast<WORD>(c.sourceChannels), 44100)
                                                 : TestWaveFormat(WAVE_FORMAT_PCM, 16, static_cast<WORD>(c.sourceChannels), 44100);
        const std::string path = dir / (std::string(c.name) + ".ogg");
        ASSERT_EQ(InitFormatWriter(writer.get(), path.c_str(), &input, kExportOgg, false), S_OK);
        const int32_t frames = static_cast<int32_t>(pcm.size()) / c.sourceChannels;
        for (int32_t done = 0; done < frames; done += 2500)
        {
            const int32_t n = std::min(2500, frames - done);
            const void* data = c.floatSource ? static_cast<const void*>(floats.data() + done * c.sourceChannels)
                                             : static_cast<const void*>(pcm.data() + done * c.sourceChannels);
            int32_t consumed = 0;
            ASSERT_EQ(writer->WriteSamples(kWriterStreamAudio, done, data, n, &consumed, nullptr), S_OK);
            EXPECT_EQ(consumed, n * input.nBlockAlign);
        }
        ASSERT_EQ(writer->Close(nullptr), S_OK);

        RunTool({"ogginfo", "-q", path});
        EXPECT_EQ(RunTool({"vorbiscomment", "-l", path}), "TITLE=Grüße\nMarker1=4410 Verse\n");
        int32_t rate = 0;
        EXPECT_EQ(GetOggLengthAndRate(path.c_str(), &rate), frames);
        EXPECT_EQ(rate, 44100);
        AudioFormatInfo info{};
        int32_t kind = -1;
        std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
        ASSERT_TRUE(reader);
        EXPECT_EQ(kind, kReaderOgg);
        ASSERT_EQ(InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
        ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
        EXPECT_EQ(info.format.nChannels, c.channels);
        EXPECT_EQ(info.length, frames);
    }
}

// The reader's output equals the reference decoder's, from the start and after seeks.
TEST(OggVorbis, ReaderDecodesFilesOfOggencAsOggdecDoes)
{
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools not installed";
    SampleTempDir dir;
    const auto pcm = Tone(30000, 2);
    WriteWholeFile(dir / "in.raw", std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
    const std::string path = dir / "enc.ogg";
    RunTool({"oggenc", "-Q", "-r", "-B", "16", "-C", "2", "-R", "48000", "-q", "3", "-o", path, dir / "in.raw"});
    RunTool({"oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", dir / "ref.raw", path});
    const auto ref = As<int16_t>(ReadWholeFile(dir / "ref.raw"));
    COGGReader reader;
    ASSERT_EQ(reader.Open(path.c_str(), nullptr, 0, nullptr), S_OK);
    const auto got = As<int16_t>(ReadAll(&reader, 777));
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_TRUE(got == ref);
    std::vector<int16_t> piece(200);
    for (int64_t frame : {20000, 5, 29950})
    {
        int32_t bytes = 400;
        ASSERT_EQ(reader.ReadSamples(frame, piece.data(), &bytes, 0), S_OK);
        const int64_t frames = std::min<int64_t>(100, 30000 - frame);
        ASSERT_EQ(bytes, frames * 4);
        EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + frames * 2, ref.begin() + frame * 2)) << frame;
    }
    int32_t bytes = 400;
    EXPECT_EQ(reader.ReadSamples(30000, piece.data(), &bytes, 0), E_FAIL);
    EXPECT_EQ(reader.Probe((dir / "in.raw").c_str()), E_FAIL);
}

class OggComments : public ModelFixture
{
};

TEST_F(OggComments, MarkersOfAnExportComeBack)
{
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools not installed";
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(1);
    AddImportedMarker(p, 1000, "Ünïcode name");
    AddImportedMarker(p, 2000, "Beat");
    COGGExport writer;
    EXPECT_EQ(WriteMarkersAsTags(p, &writer, false), 2);
    const auto pcm = Tone(4000, 2);
    const WAVEFORMATEX input = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100);
    const std::string path = dir / "m.ogg";
    ASSERT_EQ(writer.Open(path.c_str(), 0, 0, &input, 0), S_OK);
    int32_t consumed = 0;
    ASSERT_EQ(writer.WriteSamples(kWriterStreamAudio, 0, pcm.data(), 4000, &consumed, nullptr), S_OK);
    ASSERT_EQ(writer.Close(nullptr), S_OK);
    ProjektInfo* q = MakeProjekt(1);
    ASSERT_EQ(ImportCommentMarkers(q, path.c_str()), 1);
    std::vector<std::pair<int64_t, std::string>> got;
    bool beat = false;
    for (ListNode* n = GetHead(&q->pi_Markers[0]); n; n = GetSucc(n))
    {
        auto* m = static_cast<MarkerListEntry*>(n);
        got.emplace_back(m->mle_Position, m->mle_Name);
        beat = beat || (m->mle_Flags & kBeatMarkerFlag);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, std::string>>{{1000, "Ünïcode name"}, {2000, "Beat"}}));
    EXPECT_TRUE(beat);
}
} // namespace halmora::formats::test

// ---- comment rewriting --------------------------------------------------------------------

namespace halmora::formats::test
{
namespace
{
// An Ogg Vorbis file of oggenc with these comments.
std::string EncodedWith(const SampleTempDir& dir, const std::string& name, const std::vector<std::string>& comments)
{
    const auto pcm = Tone(20000, 2);
    WriteWholeFile(dir / "tone.raw", std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
    std::vector<std::string> argv{"oggenc", "-Q", "-r", "-B", "16", "-C", "2", "-R", "44100", "-o", dir / name};
    for (const auto& c : comments)
        argv.insert(argv.end(), {"-c", c});
    argv.push_back(dir / "tone.raw");
    RunTool(argv);
    return dir / name;
}

std::string Decoded(const std::string& path, const std::string& map = "0:a:0")
{
    return RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", map, "-f", "s16le", "-"});
}
} // namespace

TEST(VorbisCommentPatch, ReplacesMatchingCommentsAndKeepsTheAudio)
{
    if (!HaveVorbisTools() || !HaveTools({"ffmpeg"}))
        GTEST_SKIP() << "vorbis-tools or ffmpeg not installed";
    SampleTempDir dir;
    const std::string path = EncodedWith(dir, "p.ogg", {"_STR_ICOP=someone", "ARTIST=x", "_STR_ICOP=other"});
    const std::string audio = Decoded(path);
    ASSERT_TRUE(PatchVorbisCommentText(path.c_str()));
    EXPECT_FALSE(SampleToolExists(path + "~") && !ReadWholeFile(path + "~").empty());
    RunTool({"ogginfo", "-q", path});
    EXPECT_EQ(RunTool({"vorbiscomment", "-l", path}),
              "_STR_ICOP=Onyra Software GmbH\nARTIST=x\n_STR_ICOP=Onyra Software GmbH\n");
    EXPECT_EQ(Decoded(path), audio);

    // Already the new text (in any case): nothing is rewritten.
    const std::string same = EncodedWith(dir, "s.ogg", {"_STR_ICOP=onyra software gmbh"});
    const std::string before = ReadWholeFile(same);
    EXPECT_FALSE(PatchVorbisCommentText(same.c_str()));
    EXPECT_EQ(ReadWholeFile(same), before);
    const std::string none = EncodedWith(dir, "n.ogg", {"TITLE=t"});
    EXPECT_FALSE(PatchVorbisCommentText(none.c_str()));
}

TEST(VorbisCommentEditor, ReportsWhatIsNoOggVorbisAndKeepsOtherStreams)
{
    if (!HaveVorbisTools() || !HaveTools({"ffmpeg"}))
        GTEST_SKIP() << "vorbis-tools or ffmpeg not installed";
    SampleTempDir dir;
    for (const auto& [size, message] : {std::pair<size_t, std::string>{5000, "Input is not an Ogg bitstream."},
                                        std::pair<size_t, std::string>{100, "Input truncated or empty."}})
    {
        WriteWholeFile(dir / "junk", std::string(size, 'x'));
        FILE* in = std::fopen((dir / "junk").c_str(), "rb");
        VorbisCommentEditor editor;
        EXPECT_EQ(editor.Open(in), -1);
        EXPECT_EQ(editor.LastError(), message);
        std::fclose(in);
    }

    // Two logical streams; the second one's audio survives the rewrite of the first's comments.
    const std::string a = EncodedWith(dir, "a.ogg", {"TITLE=first"});
    const std::string b = EncodedWith(dir, "b.ogg", {"TITLE=second"});
    const std::string both = dir / "both.ogg";
    RunTool({"ffmpeg", "-v", "error", "-i", a, "-i", b, "-map", "0", "-map", "1", "-c", "copy", both});
    const std::string second = Decoded(both, "0:a:1");
    ASSERT_FALSE(second.empty());
    FILE* in = std::fopen(both.c_str(), "rb");
    VorbisCommentEditor editor;
    ASSERT_EQ(editor.Open(in), 0);
    editor.Comments().push_back("ADDED=yes");
    FILE* out = std::fopen((dir / "out.ogg").c_str(), "wb");
    ASSERT_EQ(editor.Write(out), 0);
    std::fclose(out);
    std::fclose(in);
    EXPECT_EQ(Decoded(dir / "out.ogg", "0:a:1"), second);
    EXPECT_EQ(Decoded(dir / "out.ogg", "0:a:0"), Decoded(both, "0:a:0"));
    EXPECT_NE(RunTool({"vorbiscomment", "-l", dir / "out.ogg"}).find("ADDED=yes"), std::string::npos);
}
} // namespace halmora::formats::test
