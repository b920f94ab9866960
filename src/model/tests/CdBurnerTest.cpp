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
    std::string burner;     // "BurnerPath" of the install configuration
    std::string tempFolder; // where the exchange file goes
    std::vector<std::string> started; // program, then command line
    int saves = 0;
    bool startForReal = false;
    bool runningBurnerTakes = false;
    std::vector<std::string> offered;
    std::vector<std::string> exported;
    bool exportFails = false;
    std::string exportTarget;
    std::string builtIn;  // path id 70
    int configReads = 0;
};
BurnerTestState* g_burnerTest = nullptr;

void BurnerTestProgramPath(UINT id, char* buffer)
{
    const std::string path = id == CD_BURNER_PATH_ID ? g_burnerTest->builtIn : g_burnerTest->folder + "/Audio/";
    std::snprintf(buffer, MAX_PATH, "%s", path.c_str());
}
void BurnerTestConfig(const char* key, char* buffer, int32_t size)
{
    ++g_burnerTest->configReads;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", std::string(key) == "BurnerPath" ? g_burnerTest->burner.c_str() : "");
}
void BurnerTestTemp(char* buffer) { std::snprintf(buffer, MAX_PATH, "%s", g_burnerTest->tempFolder.c_str()); }
bool BurnerTestSave(ProjektInfo* projekt)
{
    ++g_burnerTest->saves;
    std::ofstream(std::string(projekt->pi_Folder) + projekt->pi_Name) << "saved";
    return true;
}
bool BurnerTestStart(const char* program, const char* commandLine)
{
    g_burnerTest->started = {program, commandLine};
    if (g_burnerTest->startForReal)
        return halmora::seams::Storage<BurnerServices>().Pending().startProgram(program, commandLine);
    return std::filesystem::exists(program);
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
        state_.tempFolder = state_.folder + "/";
        state_.burner = folder_.Write("burner", "#!/bin/sh\n");
        state_.builtIn = state_.folder + "/missing/yqcdr";
        g_burnerTest = &state_;
        BurnerServices services{};
        services.programPath = BurnerTestProgramPath;
        services.installConfigValue = BurnerTestConfig;
        services.tempFolder = BurnerTestTemp;
        services.startProgram = BurnerTestStart;
        previous_ = halmora::seams::Install(services);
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
        halmora::seams::Install(previous_);
        g_burnerTest = nullptr;
        StoreFixture::TearDown();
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
    BurnerServices previous_{};
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previousPrompts_ = nullptr;
};

TEST_F(CdBurnerTest, BurnerAloneWithLabel)
{
    HandOffToCdBurner(nullptr, "My Disc", 0, 0);
    ASSERT_EQ(state_.started.size(), 2u);
    EXPECT_EQ(state_.started[0], state_.burner);
    EXPECT_EQ(state_.started[1], "\"" + state_.burner + "\"  \"My Disc\"");
}

TEST_F(CdBurnerTest, BuiltInBurnerNeedsNoLookup)
{
    state_.builtIn = folder_.Write("yqcdr", "");
    HandOffToCdBurner(nullptr, nullptr, 0, 0);
    EXPECT_EQ(state_.configReads, 0);
    ASSERT_EQ(state_.started.size(), 2u);
    EXPECT_EQ(state_.started[0], state_.builtIn);
    EXPECT_EQ(state_.started[1], "\"" + state_.builtIn + "\" ");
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
    ASSERT_EQ(state_.started.size(), 2u);
    EXPECT_EQ(state_.started[1], "\"" + state_.burner + "\" /burnzez /backup /loadfilesfrom=\"" + exchange +
                                     "\" /deletetextfile \"Backup\"");
    EXPECT_EQ(BurnerReadLines(exchange), (std::vector<std::string>{state_.folder + "/song.zez", state_.folder + "/take.wav",
                                                             state_.folder + "/song.ASC"}));
}

TEST_F(CdBurnerTest, WithoutExchangeFileTheFilesGoOnTheCommandLine)
{
    ProjektInfo* zez = MakeBackupProject();
    folder_.Write("song.zez", "");
    state_.tempFolder = state_.folder + "/no such folder/";
    HandOffToCdBurner(zez, "", 0, 0);
    EXPECT_EQ(state_.saves, 0);
    ASSERT_EQ(state_.started.size(), 2u);
    EXPECT_EQ(state_.started[1], "\"" + state_.burner + "\" /burnzez /backup \",\"" + state_.folder +
                                     "/song.zez\",\"" + state_.folder + "/take.wav\"\"");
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

TEST_F(CdBurnerTest, TheRealProgramGetsItsArgumentsWithoutAShell)
{
    const std::string record = state_.folder + "/args.txt";
    state_.burner = folder_.Write("fake burner",
                                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                                      ".part'\nmv '" + record + ".part' '" + record + "'\n");
    ASSERT_EQ(chmod(state_.burner.c_str(), 0755), 0);
    state_.startForReal = true;
    // A label that tries to close its quote and add a switch of its own, and shell syntax.
    HandOffToCdBurner(nullptr, "Disc\" /deletetextfile $(touch pwned)", 0, 0);
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(BurnerReadLines(record), (std::vector<std::string>{"Disc /deletetextfile $(touch pwned)"}));
    EXPECT_FALSE(std::filesystem::exists(state_.folder + "/pwned"));
}

TEST_F(CdBurnerTest, MissingBurnerSaysSo)
{
    state_.burner = state_.folder + "/not there";
    script_.Expect(PromptKind::MessageBox, "Could not run external program", Answer(1));
    HandOffToCdBurner(nullptr, nullptr, 0, 0);
    ASSERT_EQ(state_.started.size(), 2u);
    EXPECT_EQ(state_.started[0], state_.folder + "/missing/yqcdr");
}

TEST_F(CdBurnerTest, AudioDiscUsesTheProjectNameAndPutsTheTargetFirst)
{
    ProjektInfo* zez = MakeBackupProject();
    state_.exported = {folder_.Write("01.mp3", "x"), folder_.Write("02.mp3", "x")};
    std::filesystem::create_directories(state_.folder + "/Audio/MP3 CD/song.mp3");
    HandOffToCdBurner(zez, "", kExportMp3, 1);
    EXPECT_EQ(state_.exportTarget, state_.folder + "/Audio/MP3 CD/song.mp3");
    const std::string exchange = state_.folder + "/YQCDRExchange.txt";
    ASSERT_EQ(state_.started.size(), 2u);
    EXPECT_EQ(state_.started[1], "\"" + state_.burner + "\" /loadfilesfrom=\"" + exchange + "\" /deletetextfile \"CD\"");
    // The target folder is offered first; a folder is not a file of the exchange list.
    ASSERT_EQ(state_.offered.size(), 3u);
    EXPECT_EQ(state_.offered[0], state_.exportTarget);
    EXPECT_EQ(BurnerReadLines(exchange), (std::vector<std::string>{state_.exported[0], state_.exported[1]}));
}

TEST_F(CdBurnerTest, AudioDiscEndsWithoutStartingTheBurner)
{
    ProjektInfo* zez = MakeBackupProject();
    state_.exported = {folder_.Write("01.mp3", "x")};
    state_.runningBurnerTakes = true;
    HandOffToCdBurner(zez, "Mix", kExportMp3, 1);
    EXPECT_TRUE(state_.started.empty()) << "a running burner took the files";

    state_.runningBurnerTakes = false;
    state_.exportFails = true;
    HandOffToCdBurner(zez, "Mix", kExportMp3, 1);
    EXPECT_TRUE(state_.started.empty()) << "the export failed";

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
    EXPECT_TRUE(state_.started.empty()) << "cancelled";
}
} // namespace
} // namespace halmora::model::test
