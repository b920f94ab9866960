// Loading files as wave projects: every sample-format code, headerless and as a wave, as RAM and
// as hard-disk projects, with the values of the table's conversions; the project flags, the
// "_import" copy, the RAM size question; the router's cases; load presets.
#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "osal/seams/AppServices.h"
#include "model/store/VPointer.h"
#include "formats/ReaderDispatch.h"
#include "osal/ProgramPaths.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ImportRouter.h"
#include "projectio/LoadOptions.h"
#include "projectio/MixerFiles.h"
#include "projectio/WaveProjektPlacement.h"
#include "model/seams/MidiServices.h"
#include "projectio/WaveProjectFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezFileLocate.h"
#include "projectio/ZezProjektRecords.h"
#include "model/seams/ArrangerServices.h"
#include "platform/files/Mmio.h"
#include "projectio/ProjectLookup.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/seams/ImportDialogServices.h"
#include "projectio/seams/ImportersServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace zeztest;

namespace
{
halmora::seams::RawFormatAnswer g_rawAnswer;
void TestRawAnswer(const char*, halmora::seams::RawFormatAnswer* answer) { *answer = g_rawAnswer; }
std::vector<std::string> g_messages;
void LoadBox(const char* text) { g_messages.emplace_back(text); }
void LoadLog(const char*, int32_t) {}

class WaveFileLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = LoadBox;
        hooks.writeLog = LoadLog;
        oldHooks_ = halmora::seams::Install(hooks);
        halmora::seams::ImportDialogServices dialogs{};
        dialogs.askRawFormat = TestRawAnswer;
        oldDialogs_ = halmora::seams::Install(dialogs);
        script_ = std::make_unique<halmora::model::ScriptedPromptBackend>(
            [](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
        oldPrompts_ = halmora::model::InstallPromptBackend(script_.get());
        halmora::model::SetPromptMainThread();
        g_ProjectStore->sb_PageLimit = 8;
        g_messages.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(script_->Remaining(), 0u);
        DeleteAllProjects();
        FreePagePool();
        g_ProjectStore->sb_PageLimit = 0;
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(oldDialogs_);
        halmora::seams::Install(oldHooks_);
    }
    void ExpectSaveAs(const std::string& path)
    {
        halmora::model::PromptAnswer a;
        a.result = 1;
        a.path = path;
        script_->Expect(halmora::model::PromptKind::FileDialog, "", a);
    }

    halmora::model::ModelHooks oldHooks_{};
    halmora::seams::ImportDialogServices oldDialogs_{};
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    std::unique_ptr<halmora::model::ScriptedPromptBackend> script_;
    TempDir dir_;
};

halmora::model::PromptAnswer Ok()
{
    halmora::model::PromptAnswer a;
    a.result = 1;
    return a;
}

SampleInfo* LoadedTrack(ProjektInfo* p) { return static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)); }

// The values of a track as stored (8-bit signed, 16-bit integers, floats).
std::vector<float> TrackValues(ProjektInfo* p)
{
    SampleInfo* track = LoadedTrack(p);
    std::vector<float> out;
    VPointer* vp = CreateSamplePointer(track, 0, VP_READ, __FILE__, __LINE__, 1);
    for (int64_t i = 0; vp && i < track->si_Length; ++i)
        out.push_back(ReadSampleRaw(vp));
    if (vp)
        FreeVPointer(vp, __FILE__, __LINE__);
    return out;
}

int32_t S24(const uint8_t* b) { return static_cast<int32_t>(static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) << 8) >> 8; }

// The table's conversion, written independently of the loader.
std::vector<float> Expected(int32_t code, const Bytes& raw)
{
    std::vector<float> v;
    const uint8_t* p = raw.data();
    const size_t n = raw.size();
    switch (code)
    {
    case 10: case 11: for (size_t i = 0; i + 1 < n; i += 2) v.push_back(static_cast<int16_t>(p[i] | (p[i + 1] << 8))); break;
    case 14: case 15: for (size_t i = 0; i + 1 < n; i += 2) v.push_back(static_cast<int16_t>(p[i + 1] | (p[i] << 8))); break;
    case 12: case 13: for (size_t i = 0; i < n; ++i) v.push_back(static_cast<int8_t>(p[i])); break;
    case 16: case 17: for (size_t i = 0; i < n; ++i) v.push_back(static_cast<float>(p[i]) - 128.0f); break;
    case 18: case 19: for (size_t i = 0; i + 3 < n; i += 4) { float f; std::memcpy(&f, p + i, 4); v.push_back(f); } break;
    case 27: case 28: for (size_t i = 0; i + 2 < n; i += 3) v.push_back(static_cast<float>(S24(p + i)) / 8388608.0f); break;
    case 29: case 30: for (size_t i = 0; i + 2 < n; i += 3) v.push_back(static_cast<float>(S24(p + i)) / 8388608.0f * 16.0f); break;
    case 55: case 56:
        for (size_t i = 0; i + 2 < n; i += 3)
        {
            const uint8_t le[3] = {p[i + 2], p[i + 1], p[i]};
            v.push_back(static_cast<float>(S24(le)) / 8388608.0f);
        }
        break;
    case 53: case 54:
        for (size_t i = 0; i + 3 < n; i += 4)
        {
            int32_t x;
            std::memcpy(&x, p + i, 4);
            v.push_back(static_cast<float>(x) / 2147483648.0f);
        }
        break;
    default: break;
    }
    return v;
}

struct Format
{
    int32_t index;       // raw-format answer index
    const char* soxType; // sox's raw options
    std::vector<std::string> sox;
    int32_t bits;        // project bits
};

const std::vector<Format>& Formats()
{
    static const std::vector<Format> f = {
        {0, "s16le", {"-e", "signed", "-b", "16", "-L"}, 16},
        {1, "s16be", {"-e", "signed", "-b", "16", "-B"}, 16},
        {2, "u8", {"-e", "unsigned", "-b", "8"}, 8},
        {3, "s8", {"-e", "signed", "-b", "8"}, 8},
        {4, "f32", {"-e", "floating-point", "-b", "32", "-L"}, 32},
        {5, "s24le", {"-e", "signed", "-b", "24", "-L"}, 32},
        {6, "s24be", {"-e", "signed", "-b", "24", "-B"}, 32},
        {7, "s32le", {"-e", "signed", "-b", "32", "-L"}, 32},
    };
    return f;
}

// A short signal of both polarities from sox, written in the format.
bool SoxRaw(const Format& f, int32_t channels, const std::string& path)
{
    std::vector<std::string> argv = {"sox", "-n", "-r", "8000", "-c", std::to_string(channels), "-t", "raw"};
    argv.insert(argv.end(), f.sox.begin(), f.sox.end());
    argv.insert(argv.end(), {path, "synth", "0.05", "sine", "300", "sine", "470", "vol", "0.9"});
    return halmora::testing::RunTool(argv).has_value();
}

TEST_F(WaveFileLoad, EveryCodeHeaderlessAsRamAndDiskGivesTheTableConversion)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    for (const Format& f : Formats())
        for (int32_t channels : {1, 2})
            for (bool ram : {true, false})
            {
                const std::string name = std::string(f.soxType) + (channels == 2 ? "_st" : "_mo") + (ram ? "_r" : "_d");
                SCOPED_TRACE(name);
                const std::string raw = dir_ / (name + ".pcm");
                ASSERT_TRUE(SoxRaw(f, channels, raw));
                // 20 header bytes in front of the data.
                Bytes bytes(20, 0x55);
                const Bytes data = ReadFile(raw);
                bytes.insert(bytes.end(), data.begin(), data.end());
                const std::string path = dir_ / (name + ".raw");
                WriteFile(path, bytes);
                g_rawAnswer = {};
                g_rawAnswer.word = f.index | (channels == 2 ? 0x8000 : 0) | (ram ? 0x4000 : 0);
                g_rawAnswer.sampleRate = 48000;
                g_rawAnswer.headerBytes = 20;
                const std::string target = dir_ / (name + "_copy.wav");
                if (!ram)
                    ExpectSaveAs(target);
                ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0,
                                                   LFP_TYPE_CHECK | (ram ? LFP_RAM | LFP_NO_SIZE_QUESTION : LFP_ASK_TARGET));
                ASSERT_NE(p, nullptr);
                const int32_t code = SampleFormatCodeOfRawAnswer(g_rawAnswer.word);
                EXPECT_EQ(GetImportFileInfo().ifi_Type, code);
                EXPECT_EQ(p->pi_SampleRate, 48000);
                EXPECT_EQ(p->pi_SampleFlags & 0xFF, (ram ? 0x1u : 0x22u) | (channels == 2 ? 0xA0u : 0u));
                EXPECT_EQ(LoadedTrack(p)->si_Bits, f.bits);
                EXPECT_EQ(p->pi_Length, static_cast<int64_t>(data.size()) / FrameBytesOfCode(code));
                EXPECT_EQ(TrackValues(p), Expected(code, data));
                if (!ram)
                {
                    // The copy is a wave file other tools read, with the project's values.
                    WriteAllPagesForProjekt(p);
                    auto info = halmora::testing::RunTool({"sox", "--i", "-c", target});
                    ASSERT_TRUE(info.has_value());
                    EXPECT_EQ(std::stoi(*info), channels);
                    // sox gives back the project's values: integers as they are, floats as floats.
                    const bool floats = f.bits == 32;
                    auto back = halmora::testing::RunTool({"sox", target, "-t", floats ? "f32" : f.bits == 8 ? "s8" : "s16", "-"});
                    ASSERT_TRUE(back.has_value());
                    const Bytes decoded(back->begin(), back->end());
                    // (sox carries samples as 32-bit integers: floats come back within its step.)
                    const std::vector<float> soxValues = Expected(floats ? 18 : f.bits == 8 ? 12 : 10, decoded);
                    const std::vector<float> ours = Expected(code, data);
                    ASSERT_EQ(soxValues.size(), ours.size());
                    for (size_t i = 0; i < ours.size(); ++i)
                        ASSERT_NEAR(soxValues[i], ours[i], floats ? 1.0 / 8388608.0 : 0.0) << i;
                }
                DeleteAllProjects();
            }
}

TEST_F(WaveFileLoad, WavesOfEverySoxFormatLoadAsRamAndDisk)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    struct Case { Format format; int32_t monoCode; };
    const std::vector<Case> cases = {{Formats()[0], 11}, {Formats()[2], 17}, {Formats()[4], 19},
                                     {Formats()[5], 28}, {Formats()[7], 54}};
    for (const Case& c : cases)
        for (int32_t channels : {1, 2})
            for (bool ram : {true, false})
            {
                const std::string name = std::string(c.format.soxType) + (channels == 2 ? "_st" : "_mo") + (ram ? "_r" : "_d");
                SCOPED_TRACE(name);
                const std::string raw = dir_ / (name + ".pcm");
                ASSERT_TRUE(SoxRaw(c.format, channels, raw));
                std::vector<std::string> argv = {"sox", "-r", "44100", "-c", std::to_string(channels), "-t", "raw"};
                argv.insert(argv.end(), c.format.sox.begin(), c.format.sox.end());
                argv.insert(argv.end(), {raw, "-t", "wavpcm", dir_ / (name + ".wav")});
                ASSERT_TRUE(halmora::testing::RunTool(argv).has_value());
                const std::string path = dir_ / (name + ".wav");
                if (!ram)
                    ExpectSaveAs(dir_ / (name + "_copy.wav"));
                ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0,
                                                   LFP_TYPE_CHECK | (ram ? LFP_RAM | LFP_NO_SIZE_QUESTION : LFP_ASK_TARGET));
                ASSERT_NE(p, nullptr);
                const int32_t code = channels == 2 ? c.monoCode - 1 : c.monoCode;
                EXPECT_EQ(GetImportFileInfo().ifi_Type, code);
                EXPECT_EQ(p->pi_SampleRate, 44100);
                EXPECT_EQ(TrackValues(p), Expected(code, ReadFile(raw)));
                // A mono file's channel is named as one ("M:  1"), a stereo one with the language prefix.
                EXPECT_STREQ(LoadedTrack(p)->si_Name, channels == 2 ? "T:  1" : "M:  1");
                DeleteAllProjects();
            }
}

TEST_F(WaveFileLoad, AiffAndFlacAreConvertedThroughTheirReaders)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    struct Case { const char* name; int32_t bits; int32_t channels; };
    for (const Case& c : {Case{"tone.aif", 16, 2}, Case{"tone.flac", 24, 1}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ / c.name;
        ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "44100", "-b", std::to_string(c.bits), "-c",
                                               std::to_string(c.channels), path, "synth", "0.05", "sine", "440", "vol", "0.8"})
                        .has_value());
        ExpectSaveAs(dir_ / (std::string(c.name) + ".wav"));
        ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_ASK_TARGET);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pi_SampleFlags & 0xFF, 0x22u | (c.channels == 2 ? 0xA0u : 0u));
        EXPECT_EQ(LoadedTrack(p)->si_Bits, c.bits <= 16 ? 16 : 32);
        EXPECT_STREQ(LoadedTrack(p)->si_Name, c.channels == 2 ? "T:  1" : "M:  1");
        EXPECT_EQ(p->pi_Length, 2205);
        const bool floats = c.bits > 16;
        auto decoded = halmora::testing::RunTool({"sox", path, "-t", floats ? "f32" : "s16", "-"});
        ASSERT_TRUE(decoded.has_value());
        const std::vector<float> expected = Expected(floats ? 18 : 10, Bytes(decoded->begin(), decoded->end()));
        const std::vector<float> ours = TrackValues(p);
        ASSERT_EQ(ours.size(), expected.size());
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(ours[i], expected[i], floats ? 1.0 / 8388608.0 : 0.0) << i;
        DeleteAllProjects();
    }
}

TEST_F(WaveFileLoad, ABroadcastTimeReferenceGivesATakeRange)
{
    Bytes fmt;
    Put16(fmt, 1); Put16(fmt, 1); Put32(fmt, 48000); Put32(fmt, 96000); Put16(fmt, 2); Put16(fmt, 16);
    Bytes bext(602, 0);
    bext[338] = 0x80; // time reference 48,000 samples (0xBB80)
    bext[339] = 0xBB;
    const std::string path = dir_ / "take.wav";
    WriteFile(path, Form("RIFF", "WAVE", Cat({Chunk("bext", bext), Chunk("fmt ", fmt), Chunk("data", Bytes(2000, 3))})));
    ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION);
    ASSERT_NE(p, nullptr);
    auto* take = static_cast<MarkerListEntry*>(GetHead(&p->pi_RangeList));
    ASSERT_NE(take, nullptr);
    EXPECT_STREQ(take->mle_Name, "Take1");
    EXPECT_EQ(take->mle_TakeReference, 48000);
    EXPECT_NE(take->mle_RangeKind & MLE_RANGE_TAKE, 0u);
}

TEST_F(WaveFileLoad, TwentyBitInThreeBytesIsScaledBySixteen)
{
    // sox writes no 20-bit waves: a packed wave with 20 valid bits, made here.
    Bytes data;
    for (int32_t v : {0, 1, -1, 0x7FFFF, -0x80000, 12345})
        data.insert(data.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
    Bytes fmt;
    Put16(fmt, 1); Put16(fmt, 1); Put32(fmt, 44100); Put32(fmt, 44100 * 3); Put16(fmt, 3); Put16(fmt, 20);
    const std::string path = dir_ / "twenty.wav";
    WriteFile(path, Form("RIFF", "WAVE", Cat({Chunk("fmt ", fmt), Chunk("data", data)})));
    ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetImportFileInfo().ifi_Type, 30);
    EXPECT_EQ(TrackValues(p), Expected(30, data));
}

// A legacy sample file: "QOLF", "TAVH", the seven header words, then its ranges (62-byte records:
// start, end, first and last track, name), an empty skipped list and its markers (50-byte records:
// position, flags, name).
struct LegacyRange
{
    int32_t start, end;
    std::string name;
};
struct LegacyMarker
{
    int32_t position;
    uint32_t flags;
    std::string name;
};
Bytes LegacyFile(const std::vector<LegacyRange>& ranges, const std::vector<LegacyMarker>& markers)
{
    Bytes b = {'Q', 'O', 'L', 'F', 'T', 'A', 'V', 'H'};
    for (uint32_t word : {32u, 1u, 16u, 2u, 80u, 8000u, 0x40u})
        Put32(b, word);
    Put32(b, static_cast<uint32_t>(ranges.size()));
    for (const LegacyRange& r : ranges)
    {
        Put32(b, static_cast<uint32_t>(r.start));
        Put32(b, static_cast<uint32_t>(r.end));
        Put32(b, 0);
        PutText(b, r.name, 50);
    }
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(markers.size()));
    for (const LegacyMarker& m : markers)
    {
        Put32(b, static_cast<uint32_t>(m.position));
        Put32(b, m.flags);
        PutText(b, m.name, 42);
    }
    return b;
}

TEST_F(WaveFileLoad, ASourceUsedInPlaceSurvivesItsProjectAndALegacyRenameNeverReplaces)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string path = dir_ / "own.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", path, "synth", "0.01", "sine", "300"}).has_value());
    ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_IN_PLACE);
    ASSERT_NE(p, nullptr);
    CloseProjektAndDeleteTemp(p);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the user's file is never deleted with its project";

    // "Open" of a legacy file whose "O" name exists asks; Cancel keeps both files as they were.
    const std::string legacy = dir_ / "old.smp";
    const std::string renamed = dir_ / "old.smO";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", dir_ / "old.wav", "synth", "0.01", "sine", "300"}).has_value());
    WriteFile(legacy, LegacyFile({}, {}));
    WriteFile(renamed, Bytes{'k', 'e', 'e', 'p'});
    halmora::model::PromptAnswer open;
    open.result = 1;
    script_->Expect(halmora::model::PromptKind::ThreeButton, "older Version", open);
    halmora::model::PromptAnswer cancel;
    cancel.result = 0;
    script_->Expect(halmora::model::PromptKind::TwoButton, "already exists", cancel);
    EXPECT_EQ(OpenWaveFileAsProjekt(nullptr, nullptr, 0, OWF_KIND_LEGACY, legacy.c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(ReadFile(renamed), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(std::filesystem::exists(legacy));

    // Information only: write access is tested without touching the file.
    const Bytes before = ReadFile(path);
    WaveLoadInfo info;
    EXPECT_EQ(OpenWaveFileAsProjekt(nullptr, nullptr, 0, OWF_KIND_IN_PLACE, path.c_str(), &info, 0), nullptr);
    EXPECT_TRUE(info.li_Writable);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(WaveFileLoad, AnAbortedCopyLeavesNeitherProjectNorCopyAndKeepsTheSource)
{
    const std::string path = dir_ / "long.raw";
    WriteFile(path, Bytes(400000, 7));
    g_rawAnswer = {};
    g_rawAnswer.word = 0; // 16-bit mono, hard disk
    g_rawAnswer.sampleRate = 44100;
    // The abort button is pressed during the first block.
    halmora::seams::AppServices app = halmora::seams::App();
    const halmora::seams::AppServices old = app;
    app.setStatusProgress = [](int64_t, bool) { GetSampleCancelState().continueFlag.store(0); };
    halmora::seams::Install(app);
    const std::string target = dir_ / "long_copy.wav";
    ExpectSaveAs(target);
    EXPECT_EQ(LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_ASK_TARGET), nullptr);
    halmora::seams::Install(old);
    EXPECT_EQ(GetSampleCancelState().continueFlag.load(), 1) << "the next load may go on";
    EXPECT_EQ(GetHead(&g_ProjectStore->sb_Projekts.cl_List), nullptr);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(WaveFileLoad, RamSizeQuestionAtSixMillionBytesNotAtFive)
{
    g_rawAnswer = {};
    g_rawAnswer.word = 3 | 0x4000; // 8-bit signed mono, RAM
    g_rawAnswer.sampleRate = 44100;
    for (int64_t size : {6000000, 5000000})
    {
        SCOPED_TRACE(size);
        const std::string path = dir_ / "big.raw";
        WriteFile(path, Bytes(static_cast<size_t>(size), 1));
        if (size == 6000000)
        {
            halmora::model::PromptAnswer no;
            no.result = IDNO_RESULT;
            script_->Expect(halmora::model::PromptKind::MessageBox, "RAM project size", no);
        }
        ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM);
        EXPECT_EQ(p == nullptr, size == 6000000);
        DeleteAllProjects();
    }
}

TEST_F(WaveFileLoad, CopyIntoItsOwnFolderGetsImportTitleAndCodesOutsideTheTableAreRefused)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    // The copy goes to the import folder, or beside its source when none is configured.
    char configured[MAX_PATH];
    GetProgramPath(19, configured, MAX_PATH);
    const std::string folder = configured[0] ? std::string(configured) : dir_ / "";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/halmora_loadtest.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", path, "synth", "0.01", "sine", "300"}).has_value());
    ProjektInfo* p = LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, LFP_TYPE_CHECK);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_Name, "halmora_loadtest_import.HDP");
    EXPECT_TRUE(std::filesystem::exists(folder + "/halmora_loadtest_import.wav"));
    EXPECT_TRUE(std::filesystem::exists(path)) << "the source stays";
    DeleteAllProjects();
    std::filesystem::remove(folder + "/halmora_loadtest_import.wav");
    std::filesystem::remove(folder + "/halmora_loadtest_import.HDP");
    std::filesystem::remove(path);

    // A raw header beyond the file's end is refused before anything is allocated.
    const std::string small = dir_ / "small.raw";
    WriteFile(small, Bytes(100, 0));
    g_rawAnswer = {};
    g_rawAnswer.word = 0x4000;
    g_rawAnswer.headerBytes = 101;
    script_->Expect(halmora::model::PromptKind::MessageBox, "Wrong file format!", Ok());
    EXPECT_EQ(LoadFileAsProjekt(nullptr, small.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM), nullptr);
}

// A hidden wave-project file of the given tracks, rate, bits, storage flags and sample file.
Bytes HiddenFile(int32_t tracks, int32_t rate, uint32_t storage, int32_t bits, const std::string& sampleFile)
{
    Bytes shdp;
    Put64(shdp, 100);
    Put32(shdp, static_cast<uint32_t>(tracks));
    Put32(shdp, static_cast<uint32_t>(bits == 32 ? 24 : bits));
    Put32(shdp, 2);
    Put32(shdp, 0);
    Put32(shdp, static_cast<uint32_t>(rate));
    Put32(shdp, storage);
    Put32(shdp, static_cast<uint32_t>(bits));
    Put32(shdp, 0);
    PutText(shdp, sampleFile, 260);
    shdp.resize(820, 0);
    Put32(shdp, 4);
    return Form("RIFF", "QOLF", Chunk("SHDP", shdp));
}

TEST_F(WaveFileLoad, RouterCases)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    // A 24-bit wave asked for as a project-type file: 626 and no project.
    const std::string wave24 = dir_ / "deep.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "24", "-t", "wavpcm", wave24, "synth", "0.01", "sine", "300"}).has_value());
    script_->Expect(halmora::model::PromptKind::MessageBox, "20/24  bit integer", Ok());
    EXPECT_EQ(ImportFileIntoZez(wave24.c_str(), 0, IMPORT_MODE_PROJECT_FILE, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0), nullptr);

    // "TakeL.wav" with the stereo option opens the hidden project of "TakeSt" beside it.
    const std::string left = dir_ / "TakeL.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", left, "synth", "0.01", "sine", "300"}).has_value());
    const std::string stereoChannel = dir_ / "TakeSt.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", "-c", "2", stereoChannel, "synth", "0.01", "sine", "300"}).has_value());
    WriteFile(dir_ / "TakeSt.HDP", HiddenFile(1, 8000, 0x22, 16, stereoChannel));
    ProjektInfo* st = ImportFileIntoZez(left.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0,
                                        IMPORT_LOAD_LR_STEREO, 0);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(LoadedTrack(st)->si_Channels, 2) << "the St project, not the left file";
    DeleteAllProjects();

    // A stale hidden file (its source was an mp3): the ".H0" goes and the wave is opened anew.
    const std::string song = dir_ / "Song.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", song, "synth", "0.01", "sine", "300"}).has_value());
    WriteFile(dir_ / "Song.HDP", HiddenFile(1, 8000, 0x22, 16, dir_ / "Song.mp3"));
    WriteFile(dir_ / "Song.H0", Bytes(16, 0));
    ProjektInfo* rebuilt = ImportFileIntoZez(song.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Song.H0"));
    DeleteAllProjects();

    // A hidden file whose channel file has another rate: the repair question; Cancel opens nothing.
    const std::string other = dir_ / "Other.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", other, "synth", "0.01", "sine", "300"}).has_value());
    WriteFile(dir_ / "Other.HDP", HiddenFile(1, 48000, 0x22, 16, other));
    halmora::model::PromptAnswer cancel;
    cancel.result = 2;
    script_->Expect(halmora::model::PromptKind::ThreeButton, "is damaged", cancel);
    EXPECT_EQ(ImportFileIntoZez(other.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0), nullptr);
    halmora::model::PromptAnswer ignore;
    ignore.result = 5;
    script_->Expect(halmora::model::PromptKind::ThreeButton, "is damaged", ignore);
    EXPECT_NE(ImportFileIntoZez(other.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0), nullptr);
}

TEST_F(WaveFileLoad, RepairWritesAWaveHeaderOverAChannelFileWithoutOne)
{
    // A channel file of 16-bit stereo values whose header is gone: "Repair" asks the format
    // (the dialog's answer: the stored values) and writes a header sox reads.
    Bytes values(44 + 4000);
    for (size_t i = 44; i < values.size(); ++i)
        values[i] = static_cast<uint8_t>(i * 7);
    const std::string channel = dir_ / "Broken.wav";
    WriteFile(channel, values);
    WriteFile(dir_ / "Broken.HDP", HiddenFile(1, 22050, 0xA2, 16, channel));
    halmora::seams::ImportDialogServices dialogs = halmora::seams::ImportDialogs();
    dialogs.runWaveFormatDialog = [](const char*, int32_t) -> int32_t { return 1; };
    halmora::seams::Install(dialogs);
    halmora::model::PromptAnswer repair;
    repair.result = 1;
    script_->Expect(halmora::model::PromptKind::ThreeButton, "is damaged", repair);
    ProjektInfo* p = OpenHiddenWaveProjekt(nullptr, (dir_ / "Broken.HDP").c_str(), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_SampleRate, 22050);
    EXPECT_EQ(p->pi_Length, 1000);
    if (halmora::testing::ToolExists("sox"))
    {
        auto rate = halmora::testing::RunTool({"sox", "--i", "-r", channel});
        ASSERT_TRUE(rate.has_value());
        EXPECT_EQ(std::stoi(*rate), 22050);
    }
}

TEST_F(WaveFileLoad, HiddenHeaderReadingTakesTheNameOnlyFromAFullChunk)
{
    const Bytes full = HiddenFile(2, 96000, 0x200000A2, 24, "/x/a.wav");
    HiddenWaveHeader h;
    ASSERT_TRUE(ReadHiddenWaveHeader(full.data(), full.size(), &h));
    EXPECT_EQ(h.hh_Tracks, 2);
    EXPECT_EQ(h.hh_SampleRate, 96000);
    EXPECT_EQ(h.hh_StorageFlags, 0x200000A2u);
    EXPECT_EQ(h.hh_Bits, 24);
    EXPECT_STREQ(h.hh_SampleFile, "/x/a.wav");
    Bytes shorter = Form("RIFF", "QOLF", Chunk("SHDP", Bytes(full.begin() + 20, full.begin() + 20 + 400)));
    ASSERT_TRUE(ReadHiddenWaveHeader(shorter.data(), shorter.size(), &h));
    EXPECT_STREQ(h.hh_SampleFile, "");
    EXPECT_FALSE(ReadHiddenWaveHeader(full.data(), 10, &h));
}

TEST_F(WaveFileLoad, LoadPresetsMatchAndApply)
{
    const std::string one = dir_ / "a.load";
    const std::string two = dir_ / "b.load";
    LoadPreset alphabetical;
    alphabetical.sortMode = 1;
    LoadPreset sync;
    sync.sortMode = 2;
    ASSERT_TRUE(WriteLoadPreset(one.c_str(), alphabetical));
    ASSERT_TRUE(WriteLoadPreset(two.c_str(), sync));
    LoadOptionWords words;
    ApplyLoadPreset(sync, &words);
    EXPECT_EQ(words.word1 & (LOADOPT1_ALPHABETICAL | LOADOPT1_SYNC_POSITIONS), LOADOPT1_SYNC_POSITIONS);
    const std::vector<std::string> presets = {one, two};
    EXPECT_EQ(SelectLoadPreset(presets, nullptr, words), 1) << "the preset with SortMode 2";
    EXPECT_EQ(SelectLoadPreset(presets, one.c_str(), words), 0) << "a named preset wins";
    words.word1 |= LOADOPT1_GROUP;
    EXPECT_EQ(SelectLoadPreset(presets, nullptr, words), -1);

    // A preset without "LoadMultichannelFolder" switches folder tracks on.
    const std::string bare = dir_ / "bare.load";
    WriteFile(bare, Bytes{'[', 'L', 'o', 'a', 'd', ']', '\n', 'G', 'r', 'o', 'u', 'p', '=', '1', '\n'});
    LoadPreset read;
    ASSERT_TRUE(ReadLoadPreset(bare.c_str(), &read));
    EXPECT_EQ(read.loadMultichannelFolder, 1);
    EXPECT_EQ(read.group, 1);
    words.word4 |= LOADOPT4_NO_FOLDER_TRACK;
    ApplyLoadPreset(read, &words);
    EXPECT_EQ(words.word4 & LOADOPT4_NO_FOLDER_TRACK, 0u);

    // Saving forces the extension; the single-file dialog leaves order, grouping and tracks alone.
    const std::string saved = SaveLoadPreset((dir_ / "mine.txt").c_str(), words);
    EXPECT_EQ(saved, dir_ / "mine.load");
    LoadPreset back;
    ASSERT_TRUE(ReadLoadPreset(saved.c_str(), &back));
    EXPECT_EQ(back, LoadPresetFromWords(words));
    LoadOptionWords current;
    LoadOptionWords choices;
    choices.word1 = LOADOPT1_GROUP | LOADOPT1_LR_AS_STEREO;
    TakeLoadOptionChoices(choices, false, true, &current);
    EXPECT_EQ(current.word1, LOADOPT1_LR_AS_STEREO);
    EXPECT_NE(current.word3 & LOADOPT3_DONT_SHOW, 0u);

    // Switched off by "Don't show this window again", the dialog is not shown and loading goes on.
    GetLoadOptionWords().word3 |= LOADOPT3_DONT_SHOW;
    EXPECT_EQ(ShowFileLoadOptions(1), 1);
    GetLoadOptionWords().word3 &= ~LOADOPT3_DONT_SHOW;

    // Raw mode offers 32 bits as 24.
    WaveFormatValues values;
    values.bits = 32;
    values.rawMode = true;
    EXPECT_EQ(WaveFormatDialogBits(values), 24);
}
} // namespace

namespace
{
// Every value of every track, as stored.
std::vector<std::vector<float>> AllTrackValues(ProjektInfo* p)
{
    std::vector<std::vector<float>> out;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        out.emplace_back();
        VPointer* vp = CreateSamplePointer(track, 0, VP_READ, __FILE__, __LINE__, 1);
        for (int64_t i = 0; vp && i < track->si_Length; ++i)
            out.back().push_back(ReadSampleRaw(vp));
        if (vp)
            FreeVPointer(vp, __FILE__, __LINE__);
    }
    return out;
}

bool WriteWaveProjectFile(ProjektInfo* p, const std::string& path, bool ram)
{
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE);
    if (!file)
        return false;
    const int ok = ram ? WriteRapFile(p, path.c_str(), file) : WriteHdpFile(p, path.c_str(), file, 1);
    return mmioClose(file, 0) == MMSYSERR_NOERROR && ok == 1;
}

std::vector<std::string> EntryTexts(const ListHeader* list)
{
    std::vector<std::string> out;
    for (ListNode* n = GetHead(list); n; n = GetSucc(n))
    {
        const auto* e = static_cast<const MarkerListEntry*>(n);
        out.push_back(std::to_string(e->mle_Position) + "-" + std::to_string(e->mle_End) + " " + e->mle_Name + " f"
                      + std::to_string(e->mle_Flags) + " k" + std::to_string(e->mle_RangeKind | e->mle_TempoFlags));
    }
    return out;
}

// Two files byte for byte, but for the time of the save in the settings record; a difference is
// named by its offset and the chunk around it.
void ExpectSameBytes(Bytes a, Bytes b)
{
    ASSERT_EQ(a.size(), b.size());
    for (Bytes* file : {&a, &b})
        for (const Found& f : TopLevel(*file))
            if (f.id == "PROI" && f.size >= 488)
                std::fill_n(file->begin() + static_cast<ptrdiff_t>(f.data + 484), 4, 0);
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    if (at.first == a.end())
        return;
    const size_t offset = static_cast<size_t>(at.first - a.begin());
    std::string chunk = "?";
    for (const Found& f : TopLevel(b))
        if (offset >= f.data && offset < f.data + f.size)
            chunk = f.id + " +" + std::to_string(offset - f.data);
    ADD_FAILURE() << "first difference at " << offset << " (" << chunk << "): " << int(*at.first) << " vs " << int(*at.second);
}

size_t OpenProjects()
{
    size_t n = 0;
    for (ListNode* p = GetHead(&g_ProjectStore->sb_Projekts.cl_List); p; p = GetSucc(p))
        ++n;
    return n;
}
} // namespace

TEST_F(WaveFileLoad, RamWaveProjectFilesComeBackWithEveryValueAndRecord)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    for (int32_t index : {0, 3, 4}) // 16-bit, 8-bit signed, float
        for (int32_t channels : {1, 2})
        {
            const Format& f = Formats()[static_cast<size_t>(index)];
            SCOPED_TRACE(std::string(f.soxType) + " x" + std::to_string(channels));
            const std::string raw = dir_ / "source.raw";
            ASSERT_TRUE(SoxRaw(f, channels, raw));
            g_rawAnswer = {};
            g_rawAnswer.word = index | 0x4000 | (channels == 2 ? 0x8000 : 0);
            g_rawAnswer.sampleRate = 8000;
            ProjektInfo* original = LoadFileAsProjekt(nullptr, raw.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION);
            ASSERT_NE(original, nullptr);
            AddZezMarker(original, 0, 100, "Cue");
            AddZezMarker(original, 1, 220, "Second list");
            AddZezRange(original, 10, 300, "Take7");
            const std::vector<std::vector<float>> values = AllTrackValues(original);
            const LONG tracks = original->pi_Mode;
            const std::string first = dir_ / "first.rap";
            ASSERT_TRUE(WriteWaveProjectFile(original, first, true));
            DeleteAllProjects();

            ProjektInfo* loaded = ImportFileIntoZez(first.c_str(), 0, IMPORT_MODE_PROJECT_FILE, 1, nullptr, nullptr,
                                                    nullptr, 0, 0, 0, 0);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->pi_Kind, PI_KIND_WAVE);
            EXPECT_EQ(loaded->pi_Mode, tracks);
            EXPECT_EQ(loaded->pi_SampleRate, 8000);
            EXPECT_EQ(LoadedTrack(loaded)->si_Bits, f.bits);
            EXPECT_STREQ(loaded->pi_Name, "first.rap");
            EXPECT_EQ(AllTrackValues(loaded), values);
            EXPECT_EQ(EntryTexts(&loaded->pi_Markers[0]), std::vector<std::string>{"100-0 Cue f0 k0"});
            EXPECT_EQ(loaded->pi_MarkerCount[1], 1);
            EXPECT_EQ(loaded->pi_RangeCount, 1);
            // Saved again it is the same file: every field the file holds came back.
            const std::string second = dir_ / "second.rap";
            ASSERT_TRUE(WriteWaveProjectFile(loaded, second, true));
            ExpectSameBytes(ReadFile(second), ReadFile(first));
            DeleteAllProjects();
            EXPECT_TRUE(std::filesystem::exists(first)) << "closing the project keeps its file";
        }
}

TEST_F(WaveFileLoad, ARamWaveProjectFileWhoseHeaderPromisesMoreAudioThanItHoldsIsRefused)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string raw = dir_ / "source.raw";
    ASSERT_TRUE(SoxRaw(Formats()[0], 1, raw));
    g_rawAnswer = {};
    g_rawAnswer.word = 0x4000;
    g_rawAnswer.sampleRate = 8000;
    ProjektInfo* original = LoadFileAsProjekt(nullptr, raw.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION);
    ASSERT_NE(original, nullptr);
    const std::string path = dir_ / "short.rap";
    ASSERT_TRUE(WriteWaveProjectFile(original, path, true));
    DeleteAllProjects();
    Bytes bytes = ReadFile(path);
    const std::vector<Found> top = TopLevel(bytes);
    ASSERT_EQ(top[0].id, "SRAP");
    for (const auto& [at, value] : std::vector<std::pair<size_t, uint32_t>>{{0, 4000000}, {8, 2}, {32, 24}})
    {
        SCOPED_TRACE(at);
        Bytes changed = bytes;
        for (int i = 0; i < 4; ++i)
            changed[top[0].data + at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        WriteFile(path, changed);
        EXPECT_EQ(ImportFileIntoZez(path.c_str(), 0, IMPORT_MODE_PROJECT_FILE, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0),
                  nullptr);
        EXPECT_EQ(OpenProjects(), 0u);
    }
}

TEST_F(WaveFileLoad, AHiddenWaveProjectFileGivesBackItsMarkersAndRanges)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string wave = dir_ / "Mix.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", "-c", "2", wave, "synth", "0.2", "sine", "300"}).has_value());
    ProjektInfo* original = LoadFileAsProjekt(nullptr, wave.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_IN_PLACE);
    ASSERT_NE(original, nullptr);
    AddZezMarker(original, 0, 100, "Verse");
    AddZezMarker(original, 0, 700, "Bridge");
    AddZezRange(original, 50, 400, "Chorus");
    const std::string hidden = dir_ / "Mix.HDP";
    ASSERT_TRUE(WriteWaveProjectFile(original, hidden, false));
    const auto markers = EntryTexts(&original->pi_Markers[0]);
    const auto ranges = EntryTexts(&original->pi_RangeList);
    // While the project is open with changes not saved, opening the wave gives it as it stands.
    AddZezMarker(original, 0, 900, "Unsaved");
    EXPECT_EQ(ImportFileIntoZez(wave.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0), original);
    EXPECT_EQ(original->pi_MarkerCount[0], 3);
    DeleteAllProjects();
    ASSERT_TRUE(std::filesystem::exists(wave));

    // Opening the wave finds its project file beside it, and the project is what was saved.
    ProjektInfo* loaded = ImportFileIntoZez(wave.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(EntryTexts(&loaded->pi_Markers[0]), markers);
    EXPECT_EQ(EntryTexts(&loaded->pi_RangeList), ranges);
    const std::string again = dir_ / "Again.HDP";
    ASSERT_TRUE(WriteWaveProjectFile(loaded, again, false));
    ExpectSameBytes(ReadFile(again), ReadFile(hidden));
    DeleteAllProjects();

    // A multitrack project whose file list names the wave finds the same project.
    ProjektInfo* zez = NewZezProjekt(8000, 8000);
    ASSERT_NE(zez, nullptr);
    ZezFileEntry entry{};
    entry.zf_Kind = ZEZ_FILE_WAVE_DISK;
    std::snprintf(entry.zf_Name, sizeof entry.zf_Name, "%s", "Mix.wav");
    std::snprintf(entry.zf_Folder, sizeof entry.zf_Folder, "%s", std::filesystem::path(wave).parent_path().c_str());
    std::snprintf(entry.zf_Path, sizeof entry.zf_Path, "%s", wave.c_str());
    BeginZezFileLocate(nullptr);
    int32_t asked = 0;
    uint64_t options = 0;
    ProjektInfo* source = nullptr;
    ASSERT_EQ(LoadZezFileEntry(zez, &entry, nullptr, 1, &asked, &options, 0, &source), 1);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(EntryTexts(&source->pi_Markers[0]), markers);
    EXPECT_EQ(EntryTexts(&source->pi_RangeList), ranges);
    EXPECT_EQ(asked, 0);
}

TEST_F(WaveFileLoad, ALegacySampleFileOpensItsWaveWithTheLegacyRangesAndMarkers)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string wave = dir_ / "Old.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-b", "16", wave, "synth", "0.1", "sine", "300"}).has_value());
    const std::string legacy = dir_ / "Old.HDP";
    const Bytes content = LegacyFile({{0, 400, "Take3"}, {10, 20, "Intro"}}, {{30, 0x4, "Hit"}});
    WriteFile(legacy, content);
    const Bytes waveBytes = ReadFile(wave);
    auto open = [&](int32_t answer) {
        halmora::model::PromptAnswer a;
        a.result = answer;
        script_->Expect(halmora::model::PromptKind::ThreeButton, "older Version", a);
        return ImportFileIntoZez(legacy.c_str(), 0, IMPORT_MODE_WAVE, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    };

    // "Open read only": the wave's project, read-only, with the legacy ranges and markers.
    ProjektInfo* p = open(5);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->pi_Flags & PI_F_READ_ONLY, 0u);
    EXPECT_EQ(p->pi_Length, 800);
    EXPECT_EQ(EntryTexts(&p->pi_RangeList),
              (std::vector<std::string>{"0-400 Take3 f0 k" + std::to_string(MLE_RANGE_TAKE), "10-20 Intro f0 k0"}));
    EXPECT_EQ(EntryTexts(&p->pi_Markers[0]), std::vector<std::string>{"30-0 Hit f4 k0"});
    DeleteAllProjects();

    // "&Cancel": nothing opens, and both files stay as they were.
    EXPECT_EQ(open(2), nullptr);
    EXPECT_EQ(OpenProjects(), 0u);
    EXPECT_EQ(ReadFile(legacy), content);
    EXPECT_EQ(ReadFile(wave), waveBytes);

    // "Open": the legacy file keeps its contents under the name ending in "O"; the project is
    // the wave's and may be written.
    p = open(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Flags & PI_F_READ_ONLY, 0u);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_EQ(ReadFile(dir_ / "Old.HDO"), content);
    EXPECT_EQ(ReadFile(wave), waveBytes);
}

TEST_F(WaveFileLoad, AnObjectsFileLandsOnTheCurrentTrackAtTheSnappedDropPositionOrTheRangeStart)
{
    ProjektInfo* source = NewZezProjekt(480000, 48000);
    SampleInfo* from = AddZezTrack(source, "A");
    PlayListEntry* original = AddZezObject(from, 1000, 5000, 0, "Loop");
    original->ple_Flags |= PLE_F_SELECTED;
    original->ple_GroupNumber = 3;
    const std::string path = dir_ / "Drop.OBJ";
    {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(WriteObjectsFile(source, path.c_str(), file, nullptr), 1);
        mmioClose(file, 0);
    }
    DeleteProjekt(source);

    struct Restore
    {
        ~Restore() { SetDropPosition(-1); }
    } restore;

    struct Case
    {
        int64_t drop;
        uint32_t flags;
        int64_t occupiedUntil; // an object of the current track from 0, 0 for none
        int64_t start;
    };
    for (const Case& c : {Case{12345, IMPORT_INSERT_DROP_POSITION | IMPORT_INSERT_SNAP, 0, 12000},
                          Case{12345, IMPORT_INSERT_DROP_POSITION, 0, 12345},
                          Case{-1, IMPORT_INSERT_DROP_POSITION, 0, 2000}, Case{-1, IMPORT_INSERT_SNAP, 0, 2000},
                          Case{-1, IMPORT_INSERT_SNAP, 60300, 60000}, Case{-1, 0, 60300, 2000},
                          Case{478000, IMPORT_INSERT_DROP_POSITION, 0, 478000}})
    {
        SCOPED_TRACE(std::to_string(c.drop) + "/" + std::to_string(c.flags) + "/" + std::to_string(c.occupiedUntil));
        ProjektInfo* zez = NewZezProjekt(480000, 48000);
        AddZezTrack(zez, "T0");
        SampleInfo* current = AddZezTrack(zez, "T1");
        zez->pi_CurrentTrack = 1;
        // Snapping to frames of 24 per second: 2000 samples at 48 kHz.
        zez->pi_TimeUnit = 12;
        zez->pi_SnapMode = 8;
        if (c.occupiedUntil)
            AddZezObject(current, 0, c.occupiedUntil, 0, "Before");
        zez->pi_RangeInfo.ri_Left = 2000;
        zez->pi_RangeInfo.ri_Right = 9000;
        SetDropPosition(c.drop);
        EXPECT_EQ(ImportFileIntoZez(path.c_str(), 0, IMPORT_MODE_PROJECT_FILE, 1, nullptr, zez, nullptr, 1, c.flags, 0, 0), zez);
        ASSERT_EQ(current->si_ObjectCount, c.occupiedUntil ? 2 : 1);
        const PlayListEntry* arrived = nullptr;
        for (ListNode* n = GetHead(&current->si_Objects); n; n = GetSucc(n))
            if (std::strcmp(static_cast<PlayListEntry*>(n)->ple_Name, "Loop") == 0)
                arrived = static_cast<PlayListEntry*>(n);
        ASSERT_NE(arrived, nullptr);
        EXPECT_EQ(arrived->ple_StartZeit, c.start);
        EXPECT_EQ(arrived->ple_EndZeit - arrived->ple_StartZeit, 4000);
        EXPECT_EQ(arrived->ple_Flags & PLE_F_SELECTED, 0u);
        EXPECT_EQ(arrived->ple_GroupNumber, 0);
        if (c.occupiedUntil && (c.flags & IMPORT_INSERT_SNAP))
            EXPECT_EQ(zez->pi_Cursor, 60300) << "the cursor follows to the content end";
        // An object past the end lengthens the project by it and one second.
        EXPECT_EQ(zez->pi_Length, c.start + 4000 > 480000 ? c.start + 4000 + 48000 : 480000);
        EXPECT_NE(GetHead(&zez->pi_Undo[0]), nullptr) << "one undo step for the load";
        DeleteProjekt(zez);
    }
}

TEST_F(WaveFileLoad, CompressedWavesAreDecodedIntoANewWaveByTheFormatReaders)
{
    if (!halmora::testing::ToolExists("sox") || !halmora::testing::ToolExists("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg missing";
    struct Case
    {
        const char* encoding;
        int channels;
    };
    for (const Case& c : {Case{"a-law", 1}, Case{"u-law", 2}, Case{"ms-adpcm", 1}, Case{"ms-adpcm", 2}, Case{"ima-adpcm", 2},
                          Case{"gsm-full-rate", 1}})
    {
        SCOPED_TRACE(std::string(c.encoding) + " x" + std::to_string(c.channels));
        const std::string wave = dir_ / "packed.wav";
        ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "8000", "-c", std::to_string(c.channels), "-e", c.encoding,
                                               wave, "synth", "0.3", "sine", "300", "sine", "470", "vol", "0.8"})
                        .has_value());
        // ffmpeg's decoding of the same file, as 16-bit values (sox rounds ADPCM differently and
        // decodes a last block whole past the file's "fact" count).
        const std::string decoded = dir_ / "decoded.raw";
        ASSERT_TRUE(halmora::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-i", wave, "-f", "s16le", decoded}).has_value());
        const Bytes raw = ReadFile(decoded);
        ProjektInfo* p = LoadFileAsProjekt(nullptr, wave.c_str(), 0, 0, LFP_TYPE_CHECK);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pi_SampleRate, 8000);
        EXPECT_EQ(LoadedTrack(p)->si_Bits, 16);
        // A new file beside the source, which stays as it was; sox reads it.
        const std::string copy = dir_ / "packed_import.wav";
        ASSERT_TRUE(std::filesystem::exists(copy));
        auto info = halmora::testing::RunTool({"sox", "--i", "-e", copy});
        ASSERT_TRUE(info.has_value());
        EXPECT_NE(info->find("Signed Integer PCM"), std::string::npos) << *info;
        std::vector<float> values;
        for (const std::vector<float>& track : AllTrackValues(p))
            values.insert(values.end(), track.begin(), track.end());
        // The decoders fill a last ADPCM block whole; the file holds as many frames as its "fact"
        // chunk says, which ffprobe reports.
        auto frames = halmora::testing::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                 "stream=duration_ts", "-of", "csv=p=0", wave});
        ASSERT_TRUE(frames.has_value());
        std::vector<float> expected = Expected(c.channels == 2 ? 10 : 11, raw);
        ASSERT_GE(expected.size(), static_cast<size_t>(std::stoll(*frames) * c.channels));
        expected.resize(static_cast<size_t>(std::stoll(*frames) * c.channels));
        ASSERT_EQ(values.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < values.size(); ++i)
            differ += std::fabs(values[i] - expected[i]) > 1.0f;
        EXPECT_EQ(differ, 0u) << "of " << values.size();
        DeleteAllProjects();
        std::filesystem::remove(copy);

        // A chosen target that exists is replaced only when the user says so.
        if (c.channels == 1 && std::string(c.encoding) == "a-law")
        {
            const std::string kept = dir_ / "kept.wav";
            WriteFile(kept, Bytes{'k', 'e', 'e', 'p'});
            halmora::model::PromptAnswer cancel;
            cancel.result = 0;
            script_->Expect(halmora::model::PromptKind::TwoButton, "already exists", cancel);
            EXPECT_EQ(DecodeFileWithFormatReader(nullptr, wave.c_str(), 0, kept.c_str()), nullptr);
            EXPECT_EQ(ReadFile(kept), (Bytes{'k', 'e', 'e', 'p'}));
            EXPECT_EQ(DecodeFileWithFormatReader(nullptr, wave.c_str(), 0, wave.c_str()), nullptr) << "never over its source";
        }

        // Opened for a project, the router hands a wave of compressed values to the same decoder.
        ProjektInfo* routed = ImportFileIntoZez(wave.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0);
        ASSERT_NE(routed, nullptr);
        EXPECT_EQ(AllTrackValues(routed).front().size(), values.size() / static_cast<size_t>(routed->pi_Mode));
        DeleteAllProjects();
        std::filesystem::remove(copy);
    }
}

TEST_F(WaveFileLoad, AMidiFileOfSeveralMovesTheRangePastTheProjectTheImporterKeepsPending)
{
    const std::string midi = dir_ / "Song.mid";
    Bytes smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    WriteFile(midi, smf);
    ProjektInfo* zez = NewZezProjekt(480000, 48000);
    AddZezTrack(zez, "T0");
    zez->pi_RangeInfo.ri_Left = 1000;
    zez->pi_RangeInfo.ri_Right = 2000;
    static ProjektInfo* pending = nullptr;
    pending = NewZezProjekt(48000, 48000, PI_KIND_WAVE);
    pending->pi_SampleFlags |= 0x8; // follows the tempo
    pending->pi_Tempo = 90.0;
    static ProjektInfo* target = nullptr;
    target = zez;

    const halmora::seams::ImportersServices oldImporters = halmora::seams::Importers();
    halmora::seams::ImportersServices importers = oldImporters;
    importers.importMidiFile = [](ProjektInfo* into, const char*) -> ProjektInfo* { return into == target ? into : nullptr; };
    halmora::seams::Install(importers);
    const halmora::seams::MidiServices oldMidi = halmora::seams::Midi();
    halmora::seams::MidiServices midiTable = oldMidi;
    midiTable.pendingImportProject = []() -> ProjektInfo* { return pending; };
    halmora::seams::Install(midiTable);
    SetMultiFileImportZez(zez);
    SetRunningMusicalPosition(2.0);

    EXPECT_EQ(ImportFileIntoZez(midi.c_str(), 0, IMPORT_MODE_AUDIO, 1, nullptr, zez, nullptr, 0, 0, 0, 0), zez);
    EXPECT_EQ(zez->pi_RangeInfo.ri_Left, 49000);
    EXPECT_EQ(zez->pi_RangeInfo.ri_Right, 50000);
    EXPECT_DOUBLE_EQ(GetRunningMusicalPosition(), 2.0 + 1.5) << "one second at 90 beats a minute";
    EXPECT_EQ(GetHead(&zez->pi_Undo[0]), nullptr) << "several files: the caller records the step";

    SetMultiFileImportZez(nullptr);
    SetRunningMusicalPosition(0.0);
    halmora::seams::Install(oldMidi);
    halmora::seams::Install(oldImporters);
    DeleteProjekt(pending);
    DeleteProjekt(zez);
}

// A compressed file is decoded into the program's audio folder, which a new user does not have
// yet: the folder is made. One that cannot be made is reported with its reason, and the file is
// not called a wrong format.
TEST_F(WaveFileLoad, TheDecodedCopysFolderIsMadeOrItsFailureNamed)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string flac = dir_ / "tone.flac";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", flac, "synth", "0.05",
                                           "sine", "440"})
                    .has_value());
    static std::string g_audioFolder;
    const auto old = halmora::seams::ReplaceSlot(&halmora::seams::AppServices::folderSetting,
                                                 +[](const char*) { return g_audioFolder; });
    struct Restore
    {
        decltype(old) slot;
        ~Restore() { halmora::seams::ReplaceSlot(&halmora::seams::AppServices::folderSetting, slot); }
    } restore{old};

    g_audioFolder = dir_ / "new user/Audio/";
    ProjektInfo* p = LoadFileAsProjekt(nullptr, flac.c_str(), 0, 0, LFP_TYPE_CHECK);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "new user/Audio/tone.wav"));
    DeleteAllProjects();

    WriteFile(dir_ / "blocked", Bytes{'x'});
    g_audioFolder = dir_ / "blocked/Audio/";
    script_->Expect(halmora::model::PromptKind::MessageBox, "could not be created:\n" + (dir_ / "blocked") + " is a file", {});
    EXPECT_EQ(LoadFileAsProjekt(nullptr, flac.c_str(), 0, 0, LFP_TYPE_CHECK), nullptr);
    EXPECT_EQ(script_->Remaining(), 0u);
}
