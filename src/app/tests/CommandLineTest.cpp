#include "StartupTestSupport.h"

#include <gtest/gtest.h>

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
        {"-relocate", "/old", "/new"}, {"-bogus"}, {"/frobnicate"}, {"/?"}, {"-zezfile", "a.ZEZ"},
        {"-scan", "/projects"}, {"-relocate", "", "/new", "-zezfile", "a.ZEZ"},
        {"-relocate", "/a", "/b", "-relocate", "/c", "/d", "-zezfile", "a.ZEZ"},
    };
    for (const auto& args : bad) EXPECT_FALSE(ParseCommandLine(args).errors.empty()) << args[0];
}

TEST(CommandLine, ArgumentsThatAreNeverFilesAreIgnoredAloud)
{
    // Arguments beginning with -E, -e or -L are not files; only -Embedding starts automation.
    const CommandLineInfo info = ParseCommandLine({"-extra", "/Lx", "-EMBEDDING"});
    EXPECT_TRUE(info.errors.empty());
    EXPECT_TRUE(info.files.empty());
    EXPECT_TRUE(info.automationStart);
    ASSERT_EQ(info.notices.size(), 2u);
    EXPECT_NE(info.notices[0].find("-extra is ignored"), std::string::npos);
    EXPECT_FALSE(ParseCommandLine({"-exit"}).automationStart);
}

TEST(Startup, SaysWhatIsNotBuiltAndFails)
{
    const apptest::Outcome run = apptest::RunStartupCaptured({"-batch", "job.bat", "-eek"});
    EXPECT_EQ(run.code, halmora::app::kExitNotBuilt);
    EXPECT_NE(run.err.find("batch processing (-batch) is not built yet"), std::string::npos);
    EXPECT_NE(run.err.find("-eek is ignored"), std::string::npos);
    const apptest::Outcome bogus = apptest::RunStartupCaptured({"-bogus"});
    EXPECT_EQ(bogus.code, halmora::app::kExitUsage);
    EXPECT_NE(bogus.err.find("-bogus: unknown option"), std::string::npos);
}

TEST(Startup, RelocatesProjectFilesFromTheCommandLine)
{
    apptest::TempFolder folder;
    const std::string project = folder / "Song.ZEZ";
    ASSERT_TRUE(apptest::WriteTinyProject(project, "/media/old/Song.ZEZ"));
    const apptest::Outcome run =
        apptest::RunStartupCaptured({"-relocate", "/media/old", "/mnt/new", "-zezfile", project});
    EXPECT_EQ(run.code, halmora::app::kExitOk);
    EXPECT_NE(run.out.find("relocate complete - close [y]"), std::string::npos);
    EXPECT_EQ(apptest::StoredProjectPath(project), "/mnt/new/Song.ZEZ");
}
} // namespace
