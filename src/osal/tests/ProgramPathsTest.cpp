#include "osal/OsalStartup.h"
#include "osal/PathUtils.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"
#include "osal/seams/ModelServices.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace
{
namespace fs = std::filesystem;
using namespace halmora::osal;

struct ProjektInfoTestFacts
{
    ProjectPathFacts facts;
};

class ProgramPathsTest : public ::testing::Test
{
protected:
    OsalTempFolder tmp;
    std::string prog = tmp.Mkdir("prog");
    std::string home = tmp.Mkdir("home");
    std::string config = home + ".config/halmora/";
    std::string data = home + ".local/share/halmora/";
    std::map<std::string, std::string> env{{"HOME", home.substr(0, home.size() - 1)}};

    void SetUp() override { Install(); }
    void TearDown() override
    {
        halmora::seams::Reset<halmora::seams::AppServices>();
        halmora::seams::Reset<halmora::seams::ModelServices>();
        halmora::seams::Reset<halmora::seams::CommandsServices>();
        ResetProgramPathEnvironment();
    }
    // Applies the environment and forgets every cached folder.
    void Install() { SetProgramPathEnvironment(CurrentEnvironment()); }
    ProgramPathEnvironment CurrentEnvironment()
    {
        ProgramPathEnvironment e;
        e.programFolder = prog;
        e.programFile = prog + "bin/Halmora_x64";
        e.getenv = [this](const std::string& name, std::string& value) {
            auto it = env.find(name);
            if (it == env.end()) return false;
            value = it->second;
            return true;
        };
        return e;
    }
    static std::string Path(unsigned id, ProjektInfo* project = nullptr, const char* folder = nullptr,
                            int32_t user = -1, int32_t remote = 0)
    {
        char b[MAX_PATH];
        std::memset(b, 'x', sizeof b);
        GetProgramPath(id, b, MAX_PATH, project, folder, user, remote);
        return b;
    }
};

TEST_F(ProgramPathsTest, FixedPathsWithoutInstallConfiguration)
{
    const struct
    {
        unsigned id;
        std::string expected;
    } rows[] = {
        {46, prog},
        {58, config + "FaultlineDll/crash.log"},
        {59, config + "Sync.log"},
        {66, prog + "pframe.bin"},
        {67, prog + "manual.pdf"},
        {69, data + "Audio/"},
        {73, prog + "Install.cfg"},
        {80, config + "fx-preset/"},
        {82, data + "Audio/Project Files/"},
        {83, data + "Audio/FTP/"},
        {86, config + "fx-preset/Metronom1.wav"},
        {89, config + "Halmora_x64.ini"},
        {122, prog + "Vazizor.hlp"},
        {124, config + "installation_halmora_0.ini"},
        {127, prog + "bitmaps/yqgui.4.0/"},
        {130, config + "Templates/Template.ZEZ"},
        {133, prog + "bin/Halmora_x64"},
        {141, config},
        {143, config + "Vellacords/"},
        {145, prog + "license_qt_lgpl.txt"},
        {146, prog + "bitmaps/SplashScreen.bmp"},
        {149, config + "fx-preset/VSTPresets/"},
        {153, prog + "_Version_specific/_Halmora/"},
        {30, ""},
        {50, ""},
        {157, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(Path(r.id), r.expected) << "path id " << r.id;
    EXPECT_EQ(Path(157, nullptr, "/explicit/"), "/explicit/");
    EXPECT_EQ(Path(30, nullptr, "/explicit/"), "/explicit/");
    EXPECT_EQ(Path(141, nullptr, "/explicit/"), "/explicit/");
    EXPECT_EQ(Path(17), data + "Audio/");
    EXPECT_TRUE(fs::is_directory(data + "Audio")) << "ids 17 and 18 create the Audio folder";
    EXPECT_EQ(GetUserDataPathString("Audio/FTP").str(), data + "Audio/FTP");
    EXPECT_STREQ(GetProgramPathStatic(59), (config + "Sync.log").c_str());

    char cut[8];
    GetProgramPath(133, cut, 8);
    EXPECT_EQ(std::string(cut), (prog + "bin/Halmora_x64").substr(0, 7));
}

TEST_F(ProgramPathsTest, ProgramFolderFiles)
{
    char out[MAX_PATH];
    YqOSAL::YqString text("stale");
    GetProgramFolderFile(out, "skins", "dark.ini");
    GetProgramFolderFileString(text, "skins", "dark.ini");
    EXPECT_EQ(std::string(out), prog + "skins/dark.ini");
    EXPECT_STREQ(text, out);
    GetProgramFolderFileString(text, "Install.cfg", nullptr);
    EXPECT_EQ(std::string(text.c_str()), prog + "Install.cfg");

    const std::string longName(MAX_PATH, 'n'); // a join that cannot fit is empty, never cut
    GetProgramFolderFile(out, "skins", longName.c_str());
    GetProgramFolderFileString(text, "skins", longName.c_str());
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ProgramPathsTest, CandidatesVariantsAndStoredCase)
{
    tmp.Write("prog/Install_halmora.cfg", "");
    tmp.Write("prog/readme_en_UK.pdf", "");
    tmp.Write("prog/BITMAPS/Surface.INI", "");
    tmp.Write("prog/BITMAPS/SplashScreen.png", "");
    tmp.Write("prog/Halmora_de.pdf", "");
    tmp.Write("prog/Install_halmora.cfg", "[Install]\nLanguage=de_DE\n");
    EXPECT_EQ(Path(73), prog + "Install_halmora.cfg");
    EXPECT_EQ(Path(144), prog + "readme_en_UK.pdf");
    EXPECT_EQ(Path(102), prog + "BITMAPS/Surface.INI");
    EXPECT_EQ(Path(146), prog + "BITMAPS/SplashScreen.png");
    EXPECT_EQ(Path(67), prog + "Halmora_de.pdf"); // the language part of the configured language
}

TEST_F(ProgramPathsTest, ConfiguredContentFolder)
{
    tmp.Mkdir("prog/content");
    tmp.Write("prog/Install.cfg", "[install]\nUserContentPath_Enable=1\nUserContentPath=./content\n");
    for (int pass = 0; pass < 2; ++pass)
    {
        char b[MAX_PATH];
        GetUserContentPath("x.ini", b, CONTENT_SETTINGS);
        EXPECT_EQ(std::string(b), prog + "content/x.ini");
        GetUserContentPath("x.ini", b, CONTENT_FXPRESETS);
        EXPECT_EQ(std::string(b), prog + "x.ini");
    }

    tmp.Write("prog/Install.cfg", "[install]\nUserContentPath_Enable=1\nUserContentPath=.\n");
    Install();
    EXPECT_EQ(GetUserContentPathString("a").str(), prog + "a");

    // A configured folder that does not exist: the per-user folder serves every kind.
    tmp.Write("prog/Install.cfg", "[install]\nUserContentPath_Enable=1\nUserContentPath=./missing\n");
    Install();
    char b[MAX_PATH];
    GetUserContentPath("a", b, CONTENT_FXPRESETS);
    EXPECT_EQ(std::string(b), config + "a");
}

TEST_F(ProgramPathsTest, ConfiguredDataFolder)
{
    tmp.Write("prog/Install.cfg", "[install]\nUserDataPath=%UNDEFINED_ROOT%/data\n");
    EXPECT_EQ(GetUserDataPathString("Audio/FTP").str(), data + "Audio/FTP");

    env["DATAROOT"] = tmp.Path() + "root";
    tmp.Write("prog/Install.cfg", "[install]\nUserDataPath=\"%DATAROOT%/data\"\n");
    Install();
    const std::string d = tmp.Path() + "root/data/";
    EXPECT_EQ(GetUserDataPathString("Audio/FTP").str(), d + "FTP");
    EXPECT_EQ(GetUserDataPathString("Audio").str(), d);
    EXPECT_EQ(Path(69), d);
    EXPECT_EQ(Path(82), d + "Project Files/");
    EXPECT_TRUE(fs::is_directory(d));
}

TEST_F(ProgramPathsTest, UserFoldersWithoutHomeServeOnlyWhenConfigured)
{
    EXPECT_EQ(UserFolderProblem(), "");
    env.clear();
    Install();
    EXPECT_EQ(UserFolderProblem(), "HOME is not set (nor XDG_CONFIG_HOME): the user folders cannot be found");

    // The install configuration names both folders: neither HOME nor XDG variables are needed.
    tmp.Mkdir("prog/content");
    tmp.Write("prog/Install.cfg", "[install]\nUserContentPath_Enable=1\nUserContentPath=./content\n"
                                  "UserDataPath=" + tmp.Path() + "data\n");
    Install();
    EXPECT_EQ(UserFolderProblem(), "");
    EXPECT_EQ(GetUserDataPathString("x").str(), tmp.Path() + "data/x");
}

TEST_F(ProgramPathsTest, UpdateFolderAndBlacklist)
{
    tmp.Mkdir("prog/content");
    tmp.Write("prog/Install.cfg", "[install]\nUserContentPath_Enable=-1\nUserContentPath=./content\n");
    tmp.Write("prog/_ProgramData_Update/presets/a.txt", "new");
    tmp.Write("prog/_ProgramData_Update/.hidden", "h");
    tmp.Mkdir("prog/_ProgramData_Update/empty");
    const std::string kept = tmp.Write("prog/content/presets/keep.txt", "mine");
    tmp.Write("prog/content/old1.txt", "1");
    tmp.Write("prog/content/old3.txt", "3");
    tmp.Write("prog/blacklist.cfg", "[ContentFiles]\nfiles=3\nfile001=old1.txt\nfile003=old3.txt\nfile004=presets/keep.txt\n");

    EXPECT_EQ(GetUserContentPathString(nullptr).str(), prog + "content/");
    EXPECT_EQ(OsalTempFolder::Read(prog + "content/presets/a.txt"), "new");
    EXPECT_TRUE(fs::is_directory(prog + "content/empty"));
    EXPECT_FALSE(fs::exists(prog + "content/.hidden"));
    EXPECT_FALSE(fs::exists(prog + "content/old1.txt"));
    EXPECT_FALSE(fs::exists(prog + "content/old3.txt"));
    EXPECT_TRUE(fs::exists(kept)); // beyond the count
    EXPECT_TRUE(fs::exists(home + ".local/share/Trash/files/old1.txt"));
    EXPECT_TRUE(fs::exists(home + ".local/share/Trash/info/old3.txt.trashinfo"));
}

TEST_F(ProgramPathsTest, WorkingFoldersFollowTheProject)
{
    halmora::seams::AppServices app{};
    app.folderSetting = [](const char* key) { return std::string("/settings/") + key + "/"; };
    halmora::seams::Install(app);
    halmora::seams::ModelServices model{};
    model.projectFacts = [](ProjektInfo* project, ProjectPathFacts& facts) {
        facts = reinterpret_cast<ProjektInfoTestFacts*>(project)->facts;
        return true;
    };
    halmora::seams::Install(model);
    halmora::seams::CommandsServices commands{};
    commands.checkWriteAccess = [](const char*) { return true; };
    commands.userFolderName = [](int32_t user, int32_t, std::string& name) {
        name = user == 2 ? "bob" : "../escape";
        return true;
    };
    halmora::seams::Install(commands);

    ProjektInfoTestFacts virt;
    virt.facts.kind = 2;
    std::strcpy(virt.facts.folder, "/projects/song/");
    virt.facts.keepOutputFolder = true;
    auto* v = reinterpret_cast<ProjektInfo*>(&virt);
    ProjektInfoTestFacts wave;
    wave.facts.kind = 1;
    std::strcpy(wave.facts.folder, "/projects/using/");
    auto* w = reinterpret_cast<ProjektInfo*>(&wave);

    const struct
    {
        unsigned id;
        ProjektInfo* project;
        std::string expected;
    } rows[] = {
        {0, nullptr, "/settings/HDDirectory/"},
        {5, nullptr, "/settings/ImportDirectory/"},
        {0, v, "/projects/song/"},
        {5, v, "/settings/ImportDirectory/"},
        {29, v, "/settings/OutputDirectoryName/"}, // flag bit 19 keeps the output folder
        {43, v, "/projects/song/"},
        {36, v, "/projects/song/"},
        {138, v, "/projects/song/"},
        {13, w, "/projects/using/"},
        {1, w, "/settings/ImportDirectory/"},
        {44, w, "/projects/using/"},
    };
    for (const auto& r : rows) EXPECT_EQ(Path(r.id, r.project), r.expected) << "path id " << r.id;

    std::strcpy(virt.facts.recordFolder, "/records/");
    EXPECT_EQ(Path(43, v), "/records/");
    EXPECT_EQ(Path(0, nullptr, "/given/"), "/given/");

    // A working folder on a CD-ROM becomes the user's Audio folder; the project folder
    // setting does not.
    ProgramPathEnvironment e = CurrentEnvironment();
    e.isOnCdRom = [](const std::string& folder) { return folder.rfind("/settings/", 0) == 0; };
    SetProgramPathEnvironment(e);
    EXPECT_EQ(Path(0), data + "Audio/");
    EXPECT_EQ(Path(36), "/settings/ZezDirectory/");
    EXPECT_EQ(Path(0, v), "/projects/song/");

    EXPECT_EQ(Path(139, nullptr, nullptr, 2, 0), config + "fx-preset/user_bob/Templates/");
    EXPECT_EQ(Path(139, nullptr, nullptr, 0, 0), config + "Templates/");
    EXPECT_EQ(Path(139, nullptr, nullptr, 3, 0), config + "Templates/"); // a name with a separator
}
} // namespace
