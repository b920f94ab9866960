// The user's source files through the program's own path (start-up's engine wiring, the loader,
// the production render with its workers, the source read-ahead and the overview builder, the
// deletion of every project): a file the program only reads stays byte for byte what it was,
// with its modification time; a changed one is written once, each chunk once; projects are
// deleted while the overview builder works in them.
#include "app/EngineWiring.h"

#include "ProgramDataTest.h"
#include "ZezProjectFixture.h"

#include "devices/OverviewBuilder.h"
#include "formats/RiffMetadata.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleRecords.h"
#include "model/store/WaveHeader.h"
#include "platform/testing/ToolRunner.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectPlayback.h"
#include "playback/RenderWorkers.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace sourcefilestest
{
using namespace halmora;
namespace fs = std::filesystem;

constexpr LONG kSourceRate = 48000;
constexpr int32_t kSourceBlock = 1024;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FileState
{
    std::string bytes;
    timespec modified{};
    mode_t mode = 0;
};

FileState StateOf(const fs::path& path)
{
    FileState s;
    s.bytes = Bytes(path);
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0)
    {
        s.modified = st.st_mtim;
        s.mode = st.st_mode & 07777;
    }
    return s;
}

void ExpectUnchanged(const fs::path& path, const FileState& before)
{
    const FileState after = StateOf(path);
    EXPECT_EQ(after.bytes.size(), before.bytes.size()) << path;
    EXPECT_TRUE(after.bytes == before.bytes) << path << " was changed";
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << path;
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << path;
    EXPECT_EQ(after.mode, before.mode) << path;
}

size_t Count(const std::string& haystack, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

bool Sox(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"sox"};
    command.insert(command.end(), args.begin(), args.end());
    return halmora::testing::RunTool(command).has_value();
}

// Every wave project as a user's close of it leaves it: the chunks behind the audio wanted.
void CloseAllAsUser()
{
    if (g_ProjectStore)
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
            static_cast<ProjektInfo*>(n)->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    zeztest::DeleteAllProjects();
}

class SourceFiles : public apptest::ProgramDataTest
{
protected:
    void SetUp() override
    {
        apptest::ProgramDataTest::SetUp();
        if (!halmora::testing::ToolExists("sox"))
            GTEST_SKIP() << "sox missing";
        app::InstallEngineServices();
        previousFormat_ = GetEngineSampleFormat();
        SetEngineSampleFormat(kEngineFloat);
    }
    void TearDown() override
    {
        zeztest::DeleteAllProjects();
        StopOverviewThread();
        SetEngineSampleFormat(previousFormat_);
        apptest::ProgramDataTest::TearDown();
    }

    // `count` stereo 16-bit files of `seconds`, each its own pair of tones.
    std::vector<fs::path> WriteSources(int32_t count, double seconds)
    {
        std::vector<fs::path> paths;
        for (int32_t i = 0; i < count; ++i)
        {
            const fs::path p = dir_ / ("s" + std::to_string(i + 1) + ".wav");
            const int hz = 100 + 37 * (i + 1);
            if (!Sox({"-n", "-r", std::to_string(kSourceRate), "-b", "16", "-c", "2", p.string(), "synth",
                      std::to_string(seconds), "sine", std::to_string(hz), "sine", std::to_string(hz + 3), "vol", "0.3"}))
            {
                ADD_FAILURE() << "sox could not write " << p;
                return {};
            }
            paths.push_back(p);
        }
        return paths;
    }

    // The project of the whole job over the sources, saved to its file; nothing stays open.
    // `edit` sees each source's wave project before the save.
    std::string SaveJob(const std::vector<fs::path>& sources, int64_t frames,
                        const std::function<void(size_t, ProjektInfo*)>& edit = {})
    {
        const std::string path = (dir_ / "job.ZEZ").string();
        ProjektInfo* project = NewZezProjektWithTracks(frames, kSourceRate, static_cast<LONG>(sources.size()), 0, path.c_str());
        if (!project)
            return {};
        ListNode* n = GetHead(&project->pi_Tracks);
        for (size_t i = 0; i < sources.size() && n; ++i, n = GetSucc(n))
        {
            std::string why;
            ProjektInfo* wave = OpenWaveFileAsProjekt(sources[i].c_str(), &why);
            auto* track = static_cast<SampleInfo*>(n);
            PlayListEntry* o = wave ? AddZezObject(track, 0, frames, 0, ("s" + std::to_string(i + 1)).c_str()) : nullptr;
            if (!o)
            {
                ADD_FAILURE() << sources[i] << ": " << why;
                return {};
            }
            SetZezObjectSource(o, static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks)));
            if (edit)
                edit(i, wave);
            o->ple_Gain = 16384 + static_cast<LONG>(i * 977) % 32768;
        }
        const bool saved = SaveZezFile(project, path.c_str(), 0) == 1;
        CloseAllAsUser();
        return saved ? path : std::string();
    }

    // Loads the job and renders `blocks` blocks of it with `workers` render workers.
    void LoadAndRender(const std::string& job, int32_t workers, int32_t blocks)
    {
        ZezLoadResult result{};
        ProjektInfo* project = LoadZez(job.c_str(), 0, &result);
        ASSERT_NE(project, nullptr) << result.failure;
        PlaybackProject playback;
        PlaybackSetupSettings settings;
        settings.maxFrames = kSourceBlock;
        ASSERT_EQ(PreparePlaybackProject(project, settings, playback), 1);
        StartPlayMultiCpuThreads(workers, 1, true);
        UnitOpenSettings unitSettings;
        unitSettings.block.studioBuffer = kSourceBlock;
        unitSettings.playMode = 0x8;
        ASSERT_EQ(OpenBounceOutputUnits(&playback.Engine(), project, 0, 0, unitSettings), 1);
        AudioOutUnit* unit = GetAudioOutUnit(0);
        float peak = 0;
        for (int32_t b = 0; b < blocks; ++b)
        {
            ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1) << "block " << b;
            const float* w = unit->aou_WorkBuffer.get();
            for (int32_t i = 0; i < 2 * kSourceBlock; ++i)
                peak = std::max(peak, std::abs(w[i]));
        }
        CloseBounceOutputUnits(&playback.Engine());
        StartPlayMultiCpuThreads(0);
        EXPECT_GT(peak, 0.01f) << "the render read the sources";
    }

    int32_t previousFormat_ = 0;
};

// 64 sources of more than 1 MiB each: linked into a project that is saved and closed, then
// loaded, partly rendered with two workers while the source read-ahead and the overview builder
// read them, and closed (as a user closes, chunks behind the audio wanted), 20 times over; every
// source stays what it was before the first save.
TEST_F(SourceFiles, SixtyFourSourcesStayIdenticalThroughTwentyRoundsOfLoadRenderAndClose)
{
    const std::vector<fs::path> sources = WriteSources(64, 6.0);
    ASSERT_EQ(sources.size(), 64u);
    std::vector<FileState> before;
    for (const fs::path& p : sources)
        before.push_back(StateOf(p));
    const std::string job = SaveJob(sources, 6 * kSourceRate);
    ASSERT_FALSE(job.empty());
    for (int32_t round = 0; round < 20 && !HasFatalFailure(); ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        LoadAndRender(job, 2, 24);
        CloseAllAsUser();
    }
    for (size_t i = 0; i < sources.size(); ++i)
        ExpectUnchanged(sources[i], before[i]);
}

// Files that are only opened and closed (as a user closes them) are never written: a plain
// file, one with chunks of another program behind the audio, one cut short inside its data.
TEST_F(SourceFiles, OpeningAndClosingNeverWritesAFile)
{
    const fs::path plain = dir_ / "plain.wav", commented = dir_ / "commented.wav", cut = dir_ / "cut.wav";
    ASSERT_TRUE(Sox({"-n", "-r", "48000", "-b", "16", "-c", "2", plain.string(), "synth", "4.6", "sine", "440"}));
    ASSERT_TRUE(Sox({"-n", "--comment", "from another program", "-r", "44100", "-b", "16", "-c", "1", commented.string(),
                     "synth", "1", "sine", "330"}));
    fs::copy_file(plain, cut);
    fs::resize_file(cut, fs::file_size(cut) - 10001); // the header still claims the whole data
    for (const fs::path& p : {plain, commented, cut})
    {
        SCOPED_TRACE(p.filename().string());
        const FileState before = StateOf(p);
        for (int32_t round = 0; round < 2; ++round)
        {
            std::string why;
            ProjektInfo* wave = OpenWaveFileAsProjekt(p.c_str(), &why);
            ASSERT_NE(wave, nullptr) << why;
            CloseAllAsUser();
            ExpectUnchanged(p, before);
        }
    }
}

// A changed file is written once, each chunk once: a new tempo in the musical record goes into
// the file at the close; opening and closing it again changes nothing.
TEST_F(SourceFiles, AChangedFileIsWrittenOnceWithEachChunkOnce)
{
    const fs::path p = dir_ / "tempo.wav";
    ASSERT_TRUE(Sox({"-n", "-r", "48000", "-b", "16", "-c", "2", p.string(), "synth", "1", "sine", "440"}));
    const std::string original = Bytes(p);
    std::string why;
    ProjektInfo* wave = OpenWaveFileAsProjekt(p.c_str(), &why);
    ASSERT_NE(wave, nullptr) << why;
    ASSERT_TRUE(SetMusicalTempo(wave->pi_MusicalRecord, 128.0, false));
    ++wave->pi_Changes; // as the edit counts it
    CloseAllAsUser();
    const FileState written = StateOf(p);
    EXPECT_EQ(Count(written.bytes, "kelv"), 1u);
    EXPECT_TRUE(written.bytes.substr(44, 192000) == original.substr(44, 192000)) << "the audio stays";
    auto probe = halmora::testing::RunTool({"soxi", "-s", p.string()});
    ASSERT_TRUE(probe);
    EXPECT_EQ(*probe, "48000\n");
    for (int32_t round = 0; round < 2; ++round)
    {
        wave = OpenWaveFileAsProjekt(p.c_str(), &why);
        ASSERT_NE(wave, nullptr) << why;
        CloseAllAsUser();
        ExpectUnchanged(p, written);
    }
}

// A source the user changed while it is linked into a project (a new tempo in its musical
// record) gets its chunks once, at the close; the untouched one beside it stays as it was, and
// loading, rendering and closing the project again leaves both as they are.
TEST_F(SourceFiles, ALinkedSourceTheUserChangedIsWrittenOnceAndItsNeighbourNever)
{
    const std::vector<fs::path> sources = WriteSources(2, 2.0);
    ASSERT_EQ(sources.size(), 2u);
    const FileState untouched = StateOf(sources[1]);
    const std::string original = Bytes(sources[0]);
    const std::string job = SaveJob(sources, 2 * kSourceRate, [](size_t i, ProjektInfo* wave) {
        if (i != 0)
            return;
        ASSERT_TRUE(SetMusicalTempo(wave->pi_MusicalRecord, 128.0, false));
        ++wave->pi_Changes; // as the edit counts it
    });
    ASSERT_FALSE(job.empty());
    const FileState written = StateOf(sources[0]);
    EXPECT_EQ(Count(written.bytes, "kelv"), 1u);
    EXPECT_GT(written.bytes.size(), original.size());
    EXPECT_TRUE(written.bytes.substr(0, 4) == "RIFF" && written.bytes.substr(44, original.size() - 44) == original.substr(44))
        << "the audio stays";
    auto probe = halmora::testing::RunTool({"soxi", "-s", sources[0].string()});
    ASSERT_TRUE(probe);
    EXPECT_EQ(*probe, "96000\n");
    ExpectUnchanged(sources[1], untouched);
    for (int32_t round = 0; round < 2 && !HasFatalFailure(); ++round)
    {
        LoadAndRender(job, 2, 8);
        CloseAllAsUser();
        ExpectUnchanged(sources[0], written);
        ExpectUnchanged(sources[1], untouched);
    }
}

// A broadcast wave of another program, plain and RF64, its description changed by the user: the
// broadcast chunk before the audio is rewritten where it stands; when the new one does not fit
// there (a coding history added), the old one becomes "JUNK" and the new one goes behind the
// audio. The file holds one broadcast chunk, the outside tools read the new description and the
// same audio, and opening and closing it again changes nothing.
TEST_F(SourceFiles, ABroadcastChunkBeforeTheAudioIsRewrittenWhereItStands)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "mediainfo"})
        if (!halmora::testing::ToolExists(tool))
            GTEST_SKIP() << tool << " missing";
    const std::string history = "A=PCM,F=48000,W=16,M=stereo,T=edited here\r\n";
    struct Case
    {
        bool rf64;
        bool longer; // a coding history the file's chunk has no room for
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.rf64 ? "rf64" : "riff") + (c.longer ? "-longer" : "") + ".wav";
        SCOPED_TRACE(name);
        const fs::path p = dir_ / name;
        ASSERT_TRUE(halmora::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1:r=48000",
                                               "-ac", "2", "-c:a", "pcm_s16le", "-write_bext", "1", "-rf64",
                                               c.rf64 ? "always" : "never", "-metadata", "description=from another program",
                                               "-metadata", "originator=another", p.string()}));
        const std::vector<std::string> decode = {"ffmpeg", "-v", "error", "-i", p.string(), "-f", "s16le", "-"};
        const auto audio = halmora::testing::RunTool(decode);
        ASSERT_TRUE(audio && audio->size() == 192000u);
        const std::string original = Bytes(p);
        const size_t bextAt = original.find("bext"), dataAt = original.find("data");
        ASSERT_LT(bextAt, dataAt);

        std::string why;
        ProjektInfo* wave = OpenWaveFileAsProjekt(p.c_str(), &why);
        ASSERT_NE(wave, nullptr) << why;
        auto* track = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
        ASSERT_TRUE(track && track->si_Extension);
        ASSERT_EQ(c.rf64, (track->si_Flags & SI_PLAIN_HANDLE) != 0);
        ASSERT_TRUE(track->si_ProcFlags & SIP_BROADCAST) << "the loader read the broadcast chunk";
        SiExtension* ext = track->si_Extension;
        EXPECT_STREQ(ext->ext_Broadcast.Description, "from another program");
        std::snprintf(ext->ext_Broadcast.Description, sizeof ext->ext_Broadcast.Description, "described here");
        if (c.longer)
        {
            MyGlobalFreeMemPtr(ext->ext_CodingHistory, static_cast<int32_t>(ext->ext_CodingHistorySize), 9);
            ext->ext_CodingHistory = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(history.size() + 1), 9));
            ASSERT_NE(ext->ext_CodingHistory, nullptr);
            std::memcpy(ext->ext_CodingHistory, history.c_str(), history.size() + 1);
            ext->ext_CodingHistorySize = static_cast<DWORD>(history.size() + 1);
        }
        ++wave->pi_Changes; // as the broadcast page counts it
        CloseAllAsUser();

        const FileState written = StateOf(p);
        EXPECT_EQ(Count(written.bytes, "bext"), 1u) << "one broadcast chunk";
        // The header keeps its layout (a file of this size is written as RIFF: "ds64" becomes "JUNK").
        EXPECT_EQ(written.bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(written.bytes.substr(bextAt, 8), (c.longer ? "JUNK" : "bext") + original.substr(bextAt + 4, 4));
        uint32_t size = 0;
        std::memcpy(&size, original.data() + bextAt + 4, 4);
        const size_t behind = bextAt + 8 + size;
        EXPECT_TRUE(written.bytes.substr(behind, dataAt + 4 - behind) == original.substr(behind, dataAt + 4 - behind));
        if (c.longer)
            EXPECT_GT(written.bytes.find("bext"), dataAt) << "the new one behind the audio";
        else
            EXPECT_EQ(written.bytes.find("described here"), bextAt + 8);
        EXPECT_EQ(halmora::testing::RunTool(decode), audio) << "the audio stays";
        const auto tags = halmora::testing::RunTool({"mediainfo", "--Inform=General;%Description%|%Producer%|%Format_Profile%", p.string()});
        EXPECT_EQ(tags.value_or("mediainfo failed"), "described here|another|\n");
        const auto probe = halmora::testing::RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=comment,encoded_by:stream=duration_ts",
                                                      "-of", "default=nw=1", p.string()});
        EXPECT_EQ(probe.value_or("ffprobe failed"), "duration_ts=48000\nTAG:comment=described here\nTAG:encoded_by=another\n");
        if (c.longer)
        {
            const auto text = halmora::testing::RunTool({"mediainfo", "--Inform=General;%Encoded_Library_Settings%", p.string()});
            EXPECT_NE(text.value_or("").find("T=edited here"), std::string::npos) << text.value_or("mediainfo failed");
        }

        for (int32_t round = 0; round < 2 && !HasFatalFailure(); ++round)
        {
            wave = OpenWaveFileAsProjekt(p.c_str(), &why);
            ASSERT_NE(wave, nullptr) << why;
            track = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
            EXPECT_STREQ(track->si_Extension->ext_Broadcast.Description, "described here");
            CloseAllAsUser();
            ExpectUnchanged(p, written);
        }
    }
}

// The child of the exit test below, in a process of its own: loads the project named in
// HALMORA_EXIT_TEST_JOB, asks for the overview of every track, waits HALMORA_EXIT_TEST_WAIT_MS
// and leaves through exit() as the program's main does by returning, with the overview builder
// working or done but not stopped by anyone (no tear-down runs).
TEST_F(SourceFiles, DISABLED_ChildLoadsAProjectAndExits)
{
    const char* job = std::getenv("HALMORA_EXIT_TEST_JOB");
    if (!job)
        GTEST_SKIP() << "run by AProcessThatLoadedAProjectExitsWithZero";
    ZezLoadResult result{};
    ProjektInfo* project = LoadZez(job, 0, &result);
    ASSERT_NE(project, nullptr) << result.failure;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
        for (ListNode* t = GetHead(&static_cast<ProjektInfo*>(n)->pi_Tracks); t; t = GetSucc(t))
            RequestOverviewRebuild(static_cast<ProjektInfo*>(n), static_cast<SampleInfo*>(t), 0, 0);
    if (const char* wait = std::getenv("HALMORA_EXIT_TEST_WAIT_MS"))
        ::usleep(static_cast<useconds_t>(std::atoi(wait)) * 1000);
    // The tear-down does not run: the child's own folder (its settings) goes here. The sources
    // the builder may still read are the parent's.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    std::fflush(nullptr);
    std::exit(0);
}

// A process that loaded a project exits with 0: this test program started again (exec, not a
// bare fork: the child has all its threads) runs only the child test above, at different
// moments of the overview builder's work.
TEST_F(SourceFiles, AProcessThatLoadedAProjectExitsWithZero)
{
    const std::vector<fs::path> sources = WriteSources(4, 2.0);
    ASSERT_EQ(sources.size(), 4u);
    const std::string job = SaveJob(sources, 2 * kSourceRate);
    ASSERT_FALSE(job.empty());
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=SourceFiles.DISABLED_ChildLoadsAProjectAndExits",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env = {"HALMORA_EXIT_TEST_JOB=" + job};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HALMORA_EXIT_TEST_", 18) != 0)
            env.emplace_back(*e);
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (std::string& s : strings)
            p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    env.emplace_back();
    // At once (the builder at work), while it works, and once it has ended by itself (idle
    // for a second).
    for (const int32_t waitMs : {0, 30, 2500})
    {
        SCOPED_TRACE("exit after " + std::to_string(waitMs) + " ms");
        env.back() = "HALMORA_EXIT_TEST_WAIT_MS=" + std::to_string(waitMs);
        std::vector<char*> argv = pointers(args), envp = pointers(env);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status))
            EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Deleting projects while the overview builder works in them: it leaves each before anything of
// it is freed (the sanitizers see any use of a freed record).
TEST_F(SourceFiles, DeletingProjectsWhileTheOverviewBuilderWorksInThem)
{
    const std::vector<fs::path> sources = WriteSources(8, 4.0);
    ASSERT_EQ(sources.size(), 8u);
    const std::string job = SaveJob(sources, 4 * kSourceRate);
    ASSERT_FALSE(job.empty());
    for (int32_t round = 0; round < 10; ++round)
    {
        ZezLoadResult result{};
        ASSERT_NE(LoadZez(job.c_str(), 0, &result), nullptr) << result.failure;
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
            for (ListNode* t = GetHead(&static_cast<ProjektInfo*>(n)->pi_Tracks); t; t = GetSucc(t))
                RequestOverviewRebuild(static_cast<ProjektInfo*>(n), static_cast<SampleInfo*>(t), 0, 0);
        ::usleep(static_cast<useconds_t>(round * 3000));
        zeztest::DeleteAllProjects();
    }
}
} // namespace sourcefilestest
