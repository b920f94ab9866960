#include "osal/LogSetup.h"
#include "osal/OsalStartup.h"
#include "osal/ProgramPaths.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/loggingmacros.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

const char* const kLogSetupRolling = "log4cplus.rootLogger=TRACE, R\n"
                                     "log4cplus.appender.R=yqlog4cplus::YQRollingFileAppender\n"
                                     "log4cplus.appender.R.File=dorvix.log\n"
                                     "log4cplus.appender.R.MaxFileSize=200KB\n"
                                     "log4cplus.appender.R.MaxBackupIndex=2\n"
                                     "log4cplus.appender.R.layout=log4cplus::PatternLayout\n"
                                     "log4cplus.appender.R.layout.ConversionPattern=%c %m%n\n";

class LogSetupTest : public ::testing::Test
{
protected:
    OsalTempFolder tmp;
    std::string prog = tmp.Mkdir("prog");
    std::string logFolder = tmp.Path() + "config/halmora/FaultlineDll/";

    void SetUp() override
    {
        OsalUseProgramFolder(prog, prog + "Halmora_x64", tmp.Path() + "config");
    }
    void TearDown() override
    {
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
        halmora::osal::ResetProgramPathEnvironment();
    }
};

TEST_F(LogSetupTest, CandidateOrder)
{
    tmp.Write("prog/log4cplus.cfg", "log4cplus.rootLogger=OFF\n");
    tmp.Write("prog/Halmora_x64.log.cfg", "log4cplus.rootLogger=OFF\n");
    tmp.Mkdir("prog/Halmora_x64.log.cfg.personal"); // a folder is skipped
    yqlog4cplus::YqLog4CPlus::Initialize();
    EXPECT_EQ(yqlog4cplus::YqLog4CPlus::ConfigurationFile(), prog + "Halmora_x64.log.cfg");
    fs::remove(prog + "Halmora_x64.log.cfg");
    yqlog4cplus::YqLog4CPlus::Initialize();
    EXPECT_EQ(yqlog4cplus::YqLog4CPlus::ConfigurationFile(), prog + "log4cplus.cfg");
}

TEST_F(LogSetupTest, ProgramStartUpTakesTheProgramFolderForPathsAndLogging)
{
    tmp.Write("prog/log4cplus.cfg", "log4cplus.rootLogger=OFF\n");
    const std::string folder = prog.substr(0, prog.size() - 1); // given without its "/"
    EXPECT_EQ(halmora::osal::StartPlatformLayer(folder.c_str()), prog);
    EXPECT_EQ(yqlog4cplus::YqLog4CPlus::ConfigurationFile(), prog + "log4cplus.cfg");
    char path[MAX_PATH];
    GetProgramPath(46, path, MAX_PATH);
    EXPECT_EQ(std::string(path), prog);
    EXPECT_EQ(fs::path(halmora::osal::ProgramFile()).filename(), "osal_tests"); // the running program

    EXPECT_NE(halmora::osal::StartPlatformLayer(nullptr), prog); // back to the resource folder
    halmora::osal::ResetProgramPathEnvironment();
}

TEST_F(LogSetupTest, WithoutConfigurationNothingIsLogged)
{
    yqlog4cplus::YqLog4CPlus::Initialize();
    EXPECT_TRUE(yqlog4cplus::YqLog4CPlus::IsInitialized());
    EXPECT_EQ(yqlog4cplus::YqLog4CPlus::ConfigurationFile(), "");
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    EXPECT_EQ(root.getLogLevel(), log4cplus::OFF_LOG_LEVEL);
    EXPECT_TRUE(root.getAppender("STDOUT"));
    EXPECT_FALSE(yqlog4cplus::GetLogger("dorvix.app.init").isEnabledFor(log4cplus::FATAL_LOG_LEVEL));
}

TEST_F(LogSetupTest, OwnRollingAppenderWritesToTheLogFolderAndRolls)
{
    tmp.Write("prog/log4cplus.cfg", kLogSetupRolling);
    yqlog4cplus::YqLog4CPlus::Initialize();
    const log4cplus::Logger logger = yqlog4cplus::GetLogger("dorvix.io.my_open");
    auto appender = log4cplus::Logger::getRoot().getAppender("R");
    ASSERT_TRUE(appender);
    EXPECT_NE(dynamic_cast<yqlog4cplus::YQRollingFileAppender*>(appender.get()), nullptr);

    LOG4CPLUS_INFO(logger, "opened");
    const std::string file = logFolder + "dorvix.log";
    const std::string text = OsalTempFolder::Read(file);
    EXPECT_NE(text.find("yqlog4cplus log4cplus: Logging configured using " + prog + "log4cplus.cfg"), std::string::npos);
    EXPECT_NE(text.find("dorvix.io.my_open opened\n"), std::string::npos);

    const std::string line(1000, 'z');
    for (int i = 0; i < 300; ++i) LOG4CPLUS_INFO(logger, line);
    EXPECT_TRUE(fs::exists(file + ".1")) << "the file rolled over at its maximum size";
    EXPECT_LE(fs::file_size(file), 200u * 1024u);
}
} // namespace
