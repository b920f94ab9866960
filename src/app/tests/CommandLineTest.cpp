#include "app/CommandLine.h"
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using halmora::app::CommandLineInfo;
using halmora::app::ParseCommandLine;
using A = CommandLineInfo::Action;

namespace
{
TEST(CommandLine, ActionsAndOptions)
{
    struct Case
    {
        std::vector<std::string> args;
        A action;
    };
    const Case cases[] = {
        {{}, A::Run},
        {{"-register"}, A::Register},
        {{"/INSTALL"}, A::Register},
        {{"/unregister"}, A::Unregister},
        {{"-RebuildVellacordDB"}, A::RebuildDatabase},
        {{"-batch", "job.bte"}, A::Batch},
        {{"-watch", "/srv/in"}, A::Watch},
        {{"-relocate", "/old", "/new", "-zezfile", "a.zez"}, A::Relocate},
        {{"/TESTHOST_DSP:\"/opt/m.so\""}, A::TestHostDsp},
        {{"/ONYRA_PATCHER"}, A::Patcher},
    };
    for (const Case& c : cases)
    {
        const CommandLineInfo info = ParseCommandLine(c.args);
        EXPECT_EQ(info.action, c.action) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_TRUE(info.errors.empty()) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(CommandLine, ValuesAndFiles)
{
    const CommandLineInfo info = ParseCommandLine(
        {"/VERSIONID=7", "-lang", "de", "/TESTRUN", "3", "/L", "/REGION:100,2000", "/ZOOM:5,9", "/DRAWWAVE",
         "/DSP_FOLDER:\"/opt/dsp dlls\"", "-Embedding", "/home/u/Song.zez", "take.wav", "/root.zez"});
    EXPECT_TRUE(info.errors.empty());
    EXPECT_EQ(info.versionId, 7);
    EXPECT_EQ(info.language, "de");
    EXPECT_EQ(info.testRunMode, 3);
    EXPECT_TRUE(info.noLogonCheck);
    ASSERT_TRUE(info.region.has_value());
    EXPECT_EQ(info.region->first, 100);
    EXPECT_EQ(info.region->second, 2000);
    ASSERT_TRUE(info.zoom.has_value());
    EXPECT_EQ(info.zoom->second, 9);
    EXPECT_TRUE(info.drawWave);
    EXPECT_EQ(info.dspFolder, "/opt/dsp dlls");
    EXPECT_TRUE(info.automationStart);
    EXPECT_EQ(info.files, (std::vector<std::string>{"/home/u/Song.zez", "take.wav", "/root.zez"}));

    const CommandLineInfo batch = ParseCommandLine({"-batch", "job.bte", "out.wav"});
    EXPECT_EQ(batch.batchJob, "job.bte");
    EXPECT_EQ(batch.batchOutput, "out.wav");

    const CommandLineInfo reloc =
        ParseCommandLine({"-relocate", "/old", "/new", "-scan", "/projects", "-zezfile", "x.zez"});
    EXPECT_EQ(reloc.relocateOld, "/old");
    EXPECT_EQ(reloc.relocateNew, "/new");
    EXPECT_EQ(reloc.scanFolders, (std::vector<std::string>{"/projects"}));
    EXPECT_EQ(reloc.zezFiles, (std::vector<std::string>{"x.zez"}));
}

TEST(CommandLine, ErrorsAreReportedNotGuessed)
{
    const std::vector<std::vector<std::string>> bad = {
        {"-lang"}, {"/VERSIONID=x"}, {"/TESTRUN", "fast"}, {"/REGION:12"}, {"-relocate", "/old"},
        {"-relocate", "/old", "/new"}, {"-bogus"},
    };
    for (const auto& args : bad) EXPECT_FALSE(ParseCommandLine(args).errors.empty()) << args[0];
}

TEST(Startup, SaysWhatIsNotBuiltAndFails)
{
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outLen = 0;
    size_t errLen = 0;
    FILE* out = open_memstream(&outText, &outLen);
    FILE* err = open_memstream(&errText, &errLen);
    const int code = halmora::app::RunStartup(ParseCommandLine({"Song.zez"}), out, err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(code, halmora::app::kExitNotBuilt);
    EXPECT_NE(std::string(errText).find("Song.zez was not opened"), std::string::npos);
    std::free(outText);
    std::free(errText);

    FILE* sink = std::fopen("/dev/null", "w");
    EXPECT_EQ(halmora::app::RunStartup(ParseCommandLine({"-bogus"}), sink, sink), halmora::app::kExitUsage);
    std::fclose(sink);
}
} // namespace

namespace
{
// The smallest project file the relocation accepts: RIFF "QOLF" with a 448-byte header
// whose project path starts at offset 76.
void WriteTinyProject(const std::string& path, const std::string& storedPath)
{
    std::string header(448, '\0');
    header.replace(76, storedPath.size(), storedPath);
    std::string body = "QOLF";
    body += "SZEZ";
    const uint32_t size = static_cast<uint32_t>(header.size());
    body.append(reinterpret_cast<const char*>(&size), 4);
    body += header;
    const uint32_t riffSize = static_cast<uint32_t>(body.size());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("RIFF", 1, 4, f);
    std::fwrite(&riffSize, 4, 1, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

TEST(Startup, RelocatesProjectFilesFromTheCommandLine)
{
    char folderTemplate[] = "/tmp/halmora-relocate-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string project = folder + "/Song.ZEZ";
    WriteTinyProject(project, "/media/old/Song.ZEZ");

    char* outText = nullptr;
    size_t outLen = 0;
    FILE* out = open_memstream(&outText, &outLen);
    FILE* err = std::tmpfile();
    const int code = halmora::app::RunStartup(
        ParseCommandLine({"-relocate", "/media/old", "/mnt/new", "-zezfile", project}), out, err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(code, halmora::app::kExitOk);
    EXPECT_NE(std::string(outText).find("relocate complete - close [y]"), std::string::npos);
    std::free(outText);

    char stored[32] = {};
    std::FILE* f = std::fopen(project.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 20 + 76, SEEK_SET);
    ASSERT_EQ(std::fread(stored, 1, sizeof stored - 1, f), sizeof stored - 1);
    std::fclose(f);
    EXPECT_STREQ(stored, "/mnt/new/Song.ZEZ");

    FILE* sink = std::fopen("/dev/null", "w");
    EXPECT_EQ(halmora::app::RunStartup(
                  ParseCommandLine({"-relocate", "/a", "/b", "-zezfile", folder + "/missing.ZEZ"}), sink, sink),
              halmora::app::kExitFailed);
    std::fclose(sink);
    std::remove(project.c_str());
    rmdir(folder.c_str());
}
} // namespace
