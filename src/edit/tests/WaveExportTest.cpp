// Exporting wave projects as wave files and headerless dumps: what sox and ffprobe read back from
// every code, the float-to-integer export, and the targets that are refused or left untouched.
#include "WaveEditTestSupport.h"

#include "model/store/RiffAccess.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ProjectSave.h"
#include "projectio/WaveExport.h"

#include <cstring>
#include <filesystem>

namespace edittest
{
namespace
{
namespace fs = std::filesystem;
using halmora::testing::RunTool;
using halmora::testing::ToolExists;
using halmora::model::test::FileSizeOf;
using halmora::model::test::ReadWholeFile;
using halmora::model::test::WriteWholeFile;

class WaveExportTest : public WaveEditFixture
{
protected:
    std::string Path(const char* name) const { return dir_ / name; }

    // The stored values of a project as interleaved frames.
    static std::vector<float> Interleaved(ProjektInfo* p)
    {
        const ModelProject m = Snapshot(p);
        if (m.tracks.size() == 1)
            return m.tracks[0].values;
        std::vector<float> out;
        for (size_t i = 0; i < m.tracks[0].values.size(); ++i)
            for (const auto& t : m.tracks)
                out.push_back(t.values[i]);
        return out;
    }

    static bool Tools() { return ToolExists("sox") && ToolExists("ffprobe"); }

    // sox's reading of a file as the integers of the given width (signed, little-endian).
    static std::vector<int32_t> SoxValues(const std::vector<std::string>& input, int32_t bits)
    {
        std::vector<std::string> argv{"sox"};
        argv.insert(argv.end(), input.begin(), input.end());
        for (const char* a : {"-t", "raw", "-e", "signed-integer", "-L", "-b"})
            argv.emplace_back(a);
        argv.push_back(std::to_string(bits));
        argv.emplace_back("-");
        const auto raw = RunTool(argv);
        std::vector<int32_t> values;
        if (!raw)
            return values;
        const size_t bytes = static_cast<size_t>(bits / 8);
        for (size_t i = 0; i + bytes <= raw->size(); i += bytes)
        {
            uint32_t u = 0;
            for (size_t b = 0; b < bytes; ++b)
                u |= static_cast<uint32_t>(static_cast<uint8_t>((*raw)[i + b])) << (8 * b);
            const int32_t shift = 32 - bits;
            values.push_back(static_cast<int32_t>(u << shift) >> shift);
        }
        return values;
    }

    static std::string SoxInfo(const std::string& path, const char* what)
    {
        return RunTool({"sox", "--i", what, path}).value_or("?");
    }
};

struct WaveCase
{
    WaveShape shape;
    int32_t bits;     // what the file declares
    int32_t channels;
};

TEST_F(WaveExportTest, EveryProjectFormatComesBackFromSoxAndFfprobe)
{
    if (!Tools())
        GTEST_SKIP() << "sox or ffprobe missing";
    const WaveCase cases[] = {
        {{"ram8", 8, 1, false, false}, 8, 1},      {{"disk8st", 8, 1, true, true}, 8, 2},
        {{"ram16", 16, 1, false, false}, 16, 1},   {{"two16", 16, 2, false, true}, 16, 2},
        {{"disk16st", 16, 1, true, true}, 16, 2},  {{"float", 32, 1, false, false}, 32, 1},
        {{"floatst", 32, 1, true, true}, 32, 2},
    };
    uint32_t seed = 1;
    for (const WaveCase& c : cases)
    {
        SCOPED_TRACE(c.shape.name);
        ProjektInfo* p = MakeWave(c.shape, 70001, c.shape.name);
        ASSERT_NE(p, nullptr);
        FillPattern(p, seed++);
        const std::string target = Path((std::string(c.shape.name) + "_out.wav").c_str());
        ASSERT_EQ(ExportWaveProjektAsWave(p, target.c_str(), nullptr), 1);
        EXPECT_EQ(SoxInfo(target, "-c"), std::to_string(c.channels) + "\n");
        EXPECT_EQ(SoxInfo(target, "-r"), "48000\n");
        EXPECT_EQ(SoxInfo(target, "-b"), std::to_string(c.bits) + "\n");
        EXPECT_EQ(SoxInfo(target, "-s"), std::to_string(70001) + "\n");
        const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=channels,sample_rate,codec_name",
                                    "-of", "csv=p=0", target});
        ASSERT_TRUE(probe.has_value());
        const char* codec = c.bits == 8 ? "pcm_u8" : c.bits == 16 ? "pcm_s16le" : "pcm_f32le";
        EXPECT_EQ(*probe, std::string(codec) + ",48000," + std::to_string(c.channels) + "\n");

        // The values: integers exactly; floats through sox's 32-bit reading of them.
        const std::vector<float> want = Interleaved(p);
        const int32_t readBits = c.bits == 32 ? 32 : c.bits;
        const std::vector<int32_t> got = SoxValues({target}, readBits);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
        {
            if (c.bits == 32)
                ASSERT_NEAR(static_cast<double>(got[i]) / 2147483648.0, want[i], 1.0 / 8388608.0) << i;
            else
                ASSERT_EQ(got[i], static_cast<int32_t>(want[i])) << i;
        }
        EXPECT_FALSE(fs::exists(target + ".part"));
    }
}

TEST_F(WaveExportTest, DumpsInEveryByteFormat)
{
    if (!Tools())
        GTEST_SKIP() << "sox or ffprobe missing";
    struct DumpCase
    {
        WaveShape shape;
        int32_t answer; // the format question: 1 first form, 5 second
        const char* encoding;
        const char* order;
    };
    const DumpCase cases[] = {
        {{"u8", 8, 1, false, false}, 1, "unsigned-integer", "-L"},
        {{"s8st", 8, 1, true, false}, 5, "signed-integer", "-L"},
        {{"le16st", 16, 2, false, false}, 1, "signed-integer", "-L"},
        {{"be16st", 16, 1, true, false}, 5, "signed-integer", "-B"},
        {{"be16", 16, 1, false, true}, 5, "signed-integer", "-B"},
    };
    uint32_t seed = 7;
    for (const DumpCase& c : cases)
    {
        SCOPED_TRACE(c.shape.name);
        ProjektInfo* p = MakeWave(c.shape, 5000, c.shape.name);
        ASSERT_NE(p, nullptr);
        FillPattern(p, seed++);
        script_.Expect(PromptKind::ThreeButton, "Dump format", {c.answer, false, ""});
        const std::string target = Path((std::string(c.shape.name) + ".DMP").c_str());
        ASSERT_EQ(ExportWaveProjektAsDump(p, target.c_str()), 1);
        const int32_t channels = (c.shape.stereo || c.shape.tracks == 2) ? 2 : 1;
        const int32_t bits = c.shape.bits;
        EXPECT_EQ(FileSizeOf(target), int64_t{5000} * channels * bits / 8);
        const std::vector<int32_t> got = SoxValues(
            {"-t", "raw", "-r", "48000", "-c", std::to_string(channels), "-e", c.encoding, "-b", std::to_string(bits), c.order,
             target},
            bits);
        const std::vector<float> want = Interleaved(p);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i], static_cast<int32_t>(want[i])) << i;
    }
    // A float project has no dump form.
    ProjektInfo* f = MakeWave({"f", 32, 1, false, false}, 100, "FloatDump");
    script_.Expect(PromptKind::MessageBox, "Export only allowed with 8 or 16-bit projects", {});
    EXPECT_EQ(ExportWaveProjektAsDump(f, Path("f.DMP").c_str()), 0);
    EXPECT_FALSE(fs::exists(Path("f.DMP")));
}

// The chunk of the float-to-integer export that names its source.
std::string ChunkBody(const std::string& file, const char* id)
{
    const std::string bytes = ReadWholeFile(file);
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, id) == 0)
            return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST_F(WaveExportTest, FloatAsIntegerPeaksAtFullScaleAndCarriesItsChunk)
{
    if (!Tools())
        GTEST_SKIP() << "sox or ffprobe missing";
    for (const WaveShape shape : {WaveShape{"mono", 32, 1, false, false}, WaveShape{"stereo", 32, 1, true, true}})
    {
        SCOPED_TRACE(shape.name);
        ProjektInfo* p = MakeWave(shape, 3000, shape.name);
        ASSERT_NE(p, nullptr);
        SampleInfo* track = Tracks(p)[0];
        std::vector<float> values(static_cast<size_t>(track->si_Length));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 1.5f * std::sin(static_cast<float>(i) * 0.01f);
        values[1234] = -1.5f;
        WriteTrack(track, values);
        const int32_t channels = shape.stereo ? 2 : 1;

        const std::string target = Path((std::string(shape.name) + "24.wav").c_str());
        script_.Expect(PromptKind::FileDialog, "", {1, false, target});
        ASSERT_EQ(ExportFloatProjektAsInteger(p, 24, nullptr), 1);
        EXPECT_EQ(SoxInfo(target, "-b"), "24\n");
        EXPECT_EQ(SoxInfo(target, "-c"), std::to_string(channels) + "\n");
        EXPECT_EQ(SoxInfo(target, "-s"), "3000\n");
        const std::vector<int32_t> got = SoxValues({target}, 24);
        ASSERT_EQ(got.size(), values.size());
        int32_t peak = 0;
        for (int32_t v : got)
            peak = std::max(peak, std::abs(v));
        EXPECT_GE(peak, 8388607);
        EXPECT_LE(peak, 8388608);

        // ffprobe walks past the source chunk; its count is the data's bytes.
        const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,bits_per_sample",
                                    "-of", "csv=p=0", target});
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(*probe, "pcm_s24le,24\n");
        const std::string afra = ChunkBody(target, "Afra");
        ASSERT_EQ(afra.size(), 12u);
        uint32_t words[3];
        std::memcpy(words, afra.data(), 12);
        EXPECT_EQ(words[0], 0x00060005u);
        EXPECT_EQ(words[1], 3000u * 3u * static_cast<uint32_t>(channels));
        EXPECT_EQ(words[2], 0u);
    }
    // 16 bits: the peak at full scale too, with the dither of the engine around it.
    ProjektInfo* p = MakeWave({"m16", 32, 1, false, false}, 2000, "Sixteen");
    std::vector<float> values(2000, 0.25f);
    values[10] = 2.0f;
    WriteTrack(Tracks(p)[0], values);
    script_.Expect(PromptKind::FileDialog, "", {1, false, Path("Sixteen16.wav")});
    ASSERT_EQ(ExportFloatProjektAsInteger(p, 16, nullptr), 1);
    const std::vector<int32_t> got = SoxValues({Path("Sixteen16.wav")}, 16);
    ASSERT_EQ(got.size(), 2000u);
    EXPECT_GE(got[10], 32766);
    EXPECT_NEAR(got[0], 4096, 2);
}

TEST_F(WaveExportTest, PackedTwentyFourBitsOfAFloatProject)
{
    if (!Tools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ProjektInfo* p = MakeWave({"st", 32, 1, true, false}, 1000, "Packed");
    std::vector<float> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(static_cast<int32_t>(i * 4099) % 16777216 - 8388608) / 8388608.0f;
    WriteTrack(Tracks(p)[0], values);
    ASSERT_EQ(WriteWaveProjektWave(Path("packed.wav").c_str(), p, 1), 1);
    EXPECT_EQ(SoxInfo(Path("packed.wav"), "-b"), "24\n");
    const std::vector<int32_t> got = SoxValues({Path("packed.wav")}, 24);
    ASSERT_EQ(got.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(got[i], std::clamp(static_cast<int32_t>(std::lrint(values[i] * 8388608.0f)), -8388608, 8388607)) << i;
}

TEST_F(WaveExportTest, LargeDataBecomesRf64)
{
    if (!Tools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ProjektInfo* p = MakeWave({"big", 16, 1, true, false}, 20000, "Big");
    FillPattern(p, 3);
    SetRf64SizeLimitOverride(4096);
    const int32_t ok = ExportWaveProjektAsWave(p, Path("big.wav").c_str(), nullptr);
    SetRf64SizeLimitOverride(0);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(IsRf64File(Path("big.wav").c_str()), 1);
    const auto probe =
        RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=channels,duration_ts", "-of", "csv=p=0", Path("big.wav")});
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(*probe, "2,20000\n");
    const std::vector<float> want = Interleaved(p);
    const auto raw = RunTool({"ffmpeg", "-v", "error", "-i", Path("big.wav"), "-f", "s16le", "-"});
    ASSERT_TRUE(raw.has_value());
    ASSERT_EQ(raw->size(), want.size() * 2);
    for (size_t i = 0; i < want.size(); ++i)
    {
        int16_t v;
        std::memcpy(&v, raw->data() + 2 * i, 2);
        ASSERT_EQ(v, static_cast<int16_t>(want[i])) << i;
    }
}

TEST_F(WaveExportTest, SavingAWaveProjectKeptAsAPlainWaveFileWritesIt)
{
    if (!Tools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ProjektInfo* p = MakeWave({"ram", 16, 2, false, false}, 4000, "Plain");
    ASSERT_NE(p, nullptr);
    FillPattern(p, 11);
    std::snprintf(p->pi_Name, sizeof p->pi_Name, "%s", "Plain.wav");
    p->pi_Flags |= 0x100;
    p->pi_Changes = 3;
    ASSERT_EQ(SaveProjekt(p, 0, 0, 0, 0), 1);
    EXPECT_EQ(p->pi_Changes, 0);
    const std::vector<int32_t> got = SoxValues({Path("Plain.wav")}, 16);
    const std::vector<float> want = Interleaved(p);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], static_cast<int32_t>(want[i])) << i;
}

TEST_F(WaveExportTest, RefusedTargetsAndAbortsLeaveFilesAlone)
{
    ProjektInfo* other = MakeWave({"disk", 16, 1, false, true}, 500, "Other");
    ProjektInfo* p = MakeWave({"ram", 16, 1, false, false}, 80000, "Source");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(p, nullptr);
    FillPattern(p, 5);
    const std::string otherFile = Tracks(other)[0]->si_Extension->ext_FileName;
    const std::string otherBytes = ReadWholeFile(otherFile);

    // Another open project's file is no target, named or chosen.
    script_.Expect(PromptKind::MessageBox, "Can't export a wave file", {});
    EXPECT_EQ(ExportWaveProjektAsWave(p, otherFile.c_str(), nullptr), 0);
    script_.Expect(PromptKind::FileDialog, "", {1, false, otherFile});
    script_.Expect(PromptKind::MessageBox, "Can't export a wave file", {});
    script_.Expect(PromptKind::FileDialog, "", {0, false, ""});
    EXPECT_EQ(ExportWaveProjektAsWave(p, nullptr, nullptr), 1); // the dialog's cancel
    EXPECT_EQ(ReadWholeFile(otherFile), otherBytes);

    // An existing file: "Cancel" keeps it; an abort during the write keeps it too and answers 0.
    const std::string kept = Path("kept.wav");
    WriteWholeFile(kept, "old contents");
    script_.Expect(PromptKind::FileDialog, "", {1, false, kept});
    script_.Expect(PromptKind::TwoButton, "already exists", {0, false, ""});
    EXPECT_EQ(ExportWaveProjektAsWave(p, nullptr, nullptr), 0);
    GetSampleCancelState().continueFlag = 0;
    EXPECT_EQ(ExportWaveProjektAsWave(p, kept.c_str(), nullptr), 0);
    GetSampleCancelState().continueFlag = 1;
    EXPECT_EQ(ReadWholeFile(kept), "old contents");
    EXPECT_FALSE(fs::exists(kept + ".part"));

    // "Overwrite" replaces it.
    script_.Expect(PromptKind::FileDialog, "", {1, false, kept});
    script_.Expect(PromptKind::TwoButton, "already exists", {1, false, ""});
    EXPECT_EQ(ExportWaveProjektAsWave(p, nullptr, nullptr), 1);
    EXPECT_EQ(ReadWholeFile(kept).compare(0, 4, "RIFF"), 0);

    // Width and channel refusals.
    ProjektInfo* three = MakeWave({"three", 16, 3, false, false}, 100, "Three");
    script_.Expect(PromptKind::MessageBox, "Export only allowed with Mono or Stereo projects", {});
    EXPECT_EQ(ExportWaveProjektAsWave(three, Path("three.wav").c_str(), nullptr), 0);
    script_.Expect(PromptKind::MessageBox, "Export only allowed with 8 or 16-bit projects", {});
    EXPECT_EQ(ExportFloatProjektAsInteger(p, 24, nullptr), 0);
}
} // namespace
} // namespace edittest
