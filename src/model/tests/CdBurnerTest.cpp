#include "model/neighbours/CdBurner.h"

#include "ModelTempFolder.h"
#include "StoreFixture.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SiExtension.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"

#include "formats/AudioReader.h"
#include "osal/ProgramPaths.h"
#include "formats/WriterDispatch.h"
#include "model/store/seams/FormatsServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace halmora::model::test
{
namespace
{
// What the burner tests install and record.
struct BurnerTestState
{
    std::string folder;
    int saves = 0;
    bool runningBurnerTakes = false;
    std::vector<std::string> offered;
    std::vector<std::string> exported;
    bool exportFails = false;
    std::string exportTarget;
};
BurnerTestState* g_burnerTest = nullptr;

bool BurnerTestSave(ProjektInfo* projekt)
{
    ++g_burnerTest->saves;
    std::ofstream(std::string(projekt->pi_Folder) + projekt->pi_Name) << "saved";
    return true;
}
bool BurnerTestRunning(const std::vector<std::string>& files)
{
    g_burnerTest->offered = files;
    return g_burnerTest->runningBurnerTakes;
}
bool BurnerTestExport(ProjektInfo*, const char* target, int32_t, int32_t, bool, std::vector<std::string>& files)
{
    g_burnerTest->exportTarget = target;
    files = g_burnerTest->exported;
    return !g_burnerTest->exportFails;
}
// A reader that is only there: the source's format word is its file record's.
class BurnerTestReader : public AudioReader2
{
protected:
    HRESULT DoProbe(const char*) override { return E_FAIL; }
    HRESULT DoOpen(const char*, const ReaderOpenOptions*, uint32_t, WorkSimpleCallback*) override { return E_FAIL; }
    HRESULT DoClose() override { return S_OK; }
    HRESULT DoGetFormat(AudioFormatInfo*, uint32_t) override { return E_FAIL; }
    HRESULT DoReadSamples(int64_t, void*, int32_t*, int32_t) override { return E_FAIL; }
};

std::vector<std::string> BurnerReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CdBurnerTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        state_.folder = folder_.File("");
        state_.folder.pop_back();
        g_burnerTest = &state_;

        // The program folder (the built-in burner, the install configuration) and the data
        // folder (the audio folder) lie in the test's folder; so does the temporary folder.
        osal::ProgramPathEnvironment env;
        env.programFolder = state_.folder + "/program/";
        env.programFile = env.programFolder + "halmora";
        const std::string home = state_.folder + "/home";
        env.getenv = [home](const std::string& name, std::string& value) {
            if (name != "HOME")
                return false;
            value = home;
            return true;
        };
        osal::SetProgramPathEnvironment(env);
        std::filesystem::create_directories(env.programFolder);
        if (const char* tmp = std::getenv("TMPDIR"))
            oldTmpDir_ = tmp;
        ::setenv("TMPDIR", state_.folder.c_str(), 1);

        record_ = state_.folder + "/started.txt";
        burner_ = MakeBurner("burner");
        SetConfiguredBurner(burner_);
        builtIn_ = env.programFolder + "Yqcdr/Yqcdr.exe";

        halmora::seams::ProjectioServices projectio{};
        projectio.saveProjektCommand = BurnerTestSave;
        halmora::seams::Install(projectio);
        halmora::seams::RecordingServices recording{};
        recording.offerFilesToBurner = BurnerTestRunning;
        halmora::seams::Install(recording);
        halmora::seams::FormatsServices formats{};
        formats.writePlaylistAndTags = BurnerTestExport;
        halmora::seams::Install(formats);
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
    }
    void TearDown() override
    {
        for (auto& projekt : projekts_)
            for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
                FreeTrackObjects(&static_cast<SampleInfo*>(t)->si_Objects, &static_cast<SampleInfo*>(t)->si_ObjectCount, 0);
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        if (oldTmpDir_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmpDir_.c_str(), 1);
        osal::ResetProgramPathEnvironment();
        g_burnerTest = nullptr;
        StoreFixture::TearDown();
    }

    // A stand-in burner: it writes the program it ran as and each argument, a line each, to
    // the record file (renamed into place, so a reader never sees half of it).
    std::string MakeBurner(const std::string& name) const
    {
        const std::string path = folder_.Write(name, "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                                                     "done; } > '" + record_ + ".part'\nmv '" + record_ + ".part' '" + record_ + "'\n");
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }
    // "BurnerPath" of the install configuration.
    void SetConfiguredBurner(const std::string& path) const
    {
        std::ofstream(state_.folder + "/program/Install.cfg") << "[install]\nBurnerPath=" << path << "\n";
    }
    // The program and the arguments the burner was started with; empty when it did not run.
    std::vector<std::string> Started() const
    {
        for (int i = 0; i < 500 && !std::filesystem::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return BurnerReadLines(record_);
    }
    std::string AudioFolder() const
    {
        char audio[MAX_PATH] = {};
        GetProgramPath(69, audio, MAX_PATH);
        return audio;
    }

    // A virtual project with a file of its own that plays a RAM wave project with a file.
    ProjektInfo* MakeBackupProject()
    {
        ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
        std::snprintf(wave->pi_Folder, MAX_PATH, "%s/", state_.folder.c_str());
        std::strcpy(wave->pi_Name, "take.wav");
        wave->pi_SampleFlags = 0x1;
        SampleInfo* channel = AddTrack(wave);
        folder_.Write("take.wav", "RIFF");

        ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
        std::snprintf(zez->pi_Folder, MAX_PATH, "%s/", state_.folder.c_str());
        std::strcpy(zez->pi_Name, "song.zez");
        SampleInfo* track = AddTrack(zez, 10, SI_MEM_RAM | SI_LENGTH_ONLY);
        PlayListEntry* object = CreatePlayListEntry("test", __LINE__, PLE_KIND_OBJECT);
        object->ple_SI = channel;
        AddTailLocked(&track->si_Objects, object, &track->si_ObjectCount, -2);
        return zez;
    }

    static PromptAnswer Answer(int32_t result)
    {
        PromptAnswer answer;
        answer.result = result;
        return answer;
    }

    ModelTempFolder folder_;
    BurnerTestState state_;
    std::string oldTmpDir_;
    std::string record_;
    std::string burner_;  // the configured burner
    std::string builtIn_; // path id 70
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previousPrompts_ = nullptr;
};

TEST_F(CdBurnerTest, BurnerAloneWithLabel)
{
    HandOffToCdBurner(nullptr, "My Disc", 0, 0);
    EXPECT_EQ(Started(), (std::vector<std::string>{burner_, "My Disc"}));
}

TEST_F(CdBurnerTest, BuiltInBurnerComesBeforeTheConfiguredOne)
{
    std::filesystem::create_directories(state_.folder + "/program/Yqcdr");
    ASSERT_EQ(MakeBurner("program/Yqcdr/Yqcdr.exe"), builtIn_);
    HandOffToCdBurner(nullptr, nullptr, 0, 0);
    EXPECT_EQ(Started(), (std::vector<std::string>{builtIn_}));
}

TEST_F(CdBurnerTest, BackupListsEveryFileInTheExchangeFile)
{
    ProjektInfo* zez = MakeBackupProject();
    zez->pi_Changes = 3;
    folder_.Write("song.ASC", "");
    HandOffToCdBurner(zez, nullptr, 0, 0);

    // The unsaved project was saved before its file was listed.
    EXPECT_EQ(state_.saves, 1);
    const std::string exchange = state_.folder + "/YQCDRExchange.txt";
    EXPECT_EQ(Started(), (std::vector<std::string>{burner_, "/burnzez", "/backup", "/loadfilesfrom=" + exchange,
                                                   "/deletetextfile", "Backup"}));
    EXPECT_EQ(BurnerReadLines(exchange), (std::vector<std::string>{state_.folder + "/song.zez", state_.folder + "/take.wav",
                                                             state_.folder + "/song.ASC"}));
}

TEST_F(CdBurnerTest, WithoutExchangeFileTheFilesGoOnTheCommandLine)
{
    ProjektInfo* zez = MakeBackupProject();
    folder_.Write("song.zez", "");
    ::setenv("TMPDIR", (state_.folder + "/no such folder").c_str(), 1);
    HandOffToCdBurner(zez, "", 0, 0);
    EXPECT_EQ(state_.saves, 0);
    EXPECT_FALSE(std::filesystem::exists(state_.folder + "/YQCDRExchange.txt"));
    EXPECT_EQ(Started(), (std::vector<std::string>{burner_, "/burnzez", "/backup",
                                                   "," + state_.folder + "/song.zez," + state_.folder + "/take.wav"}));
}

TEST_F(CdBurnerTest, BurnListTakesExistingFilesOnly)
{
    const std::string plain = folder_.Write("a b.wav", "");
    const std::string quoted = folder_.Write("x\" burnzez \".wav", "");
    std::string commandLine = "burner ";
    AddFileToBurnList(plain.c_str(), commandLine, nullptr);
    AddFileToBurnList(quoted.c_str(), commandLine, nullptr); // would break out of its quotes
    AddFileToBurnList((state_.folder + "/missing.wav").c_str(), commandLine, nullptr);
    AddFileToBurnList(state_.folder.c_str(), commandLine, nullptr); // a folder
    AddFileToBurnList(nullptr, commandLine, nullptr);
    EXPECT_EQ(commandLine, "burner ,\"" + plain + "\"");

    const std::string list = state_.folder + "/list.txt";
    FILE* exchange = std::fopen(list.c_str(), "w");
    ASSERT_NE(exchange, nullptr);
    AddFileToBurnList(plain.c_str(), commandLine, exchange);
    AddFileToBurnList(quoted.c_str(), commandLine, exchange);
    std::fclose(exchange);
    EXPECT_EQ(BurnerReadLines(list), (std::vector<std::string>{plain, quoted}));
    EXPECT_EQ(commandLine, "burner ,\"" + plain + "\"");
}

TEST_F(CdBurnerTest, TheProgramGetsItsArgumentsWithoutAShell)
{
    // A label that tries to close its quote and add a switch of its own, and shell syntax.
    HandOffToCdBurner(nullptr, "Disc\" /deletetextfile $(touch pwned)", 0, 0);
    EXPECT_EQ(Started(), (std::vector<std::string>{burner_, "Disc /deletetextfile $(touch pwned)"}));
    EXPECT_FALSE(std::filesystem::exists(state_.folder + "/pwned"));
}

TEST_F(CdBurnerTest, MissingBurnerSaysSo)
{
    SetConfiguredBurner(state_.folder + "/not there");
    script_.Expect(PromptKind::MessageBox, "Could not run external program", Answer(1));
    HandOffToCdBurner(nullptr, nullptr, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(CdBurnerTest, AudioDiscUsesTheProjectNameAndPutsTheTargetFirst)
{
    ProjektInfo* zez = MakeBackupProject();
    state_.exported = {folder_.Write("01.mp3", "x"), folder_.Write("02.mp3", "x")};
    std::filesystem::create_directories(AudioFolder() + "MP3 CD/song.mp3");
    HandOffToCdBurner(zez, "", kExportMp3, 1);
    EXPECT_EQ(state_.exportTarget, AudioFolder() + "MP3 CD/song.mp3");
    const std::string exchange = state_.folder + "/YQCDRExchange.txt";
    EXPECT_EQ(Started(), (std::vector<std::string>{burner_, "/loadfilesfrom=" + exchange, "/deletetextfile", "CD"}));
    // The target folder is offered first; a folder is not a file of the exchange list.
    ASSERT_EQ(state_.offered.size(), 3u);
    EXPECT_EQ(state_.offered[0], state_.exportTarget);
    EXPECT_EQ(BurnerReadLines(exchange), (std::vector<std::string>{state_.exported[0], state_.exported[1]}));
}

TEST_F(CdBurnerTest, AudioDiscEndsWithoutStartingTheBurner)
{
    ProjektInfo* zez = MakeBackupProject();
    state_.exported = {folder_.Write("01.mp3", "x")};
    // A start would fail on the missing burner and say so: the prompt script allows no message.
    SetConfiguredBurner(state_.folder + "/not there");
    state_.runningBurnerTakes = true;
    HandOffToCdBurner(zez, "Mix", kExportMp3, 1);
    EXPECT_EQ(state_.offered.size(), 1u) << "a running burner took the files";

    state_.runningBurnerTakes = false;
    state_.exportFails = true;
    state_.offered.clear();
    HandOffToCdBurner(zez, "Mix", kExportMp3, 1);
    EXPECT_TRUE(state_.offered.empty()) << "the export failed";

    state_.exportFails = false;
    // An MP3 source on the only track with objects.
    auto* track = static_cast<SampleInfo*>(GetHead(&zez->pi_Tracks));
    SampleInfo* source = static_cast<PlayListEntry*>(GetHead(&track->si_Objects))->ple_SI;
    BurnerTestReader reader;
    auto file = std::make_unique<SiExtension>();
    file->ext_Reader = &reader;
    file->ext_ReaderType = 1;
    source->si_Extension = file.get();
    script_.Expect(PromptKind::ThreeButton, "recompression", Answer(2));
    HandOffToCdBurner(zez, "Mix", kExportMp3, 1);
    source->si_Extension = nullptr;
    EXPECT_TRUE(state_.offered.empty()) << "cancelled";
}
} // namespace
} // namespace halmora::model::test
