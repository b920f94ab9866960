#include "osal/LogWriter.h"
#include "osal/ProgramPaths.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kLogWriterRule(70, '-');

class LogWriterTest : public ::testing::Test
{
protected:
    OsalTempFolder tmp;
    std::string config = tmp.Path() + "config/halmora/";
    std::string logFolder = config + "FaultlineDll/";

    void SetUp() override
    {
        const std::string prog = tmp.Mkdir("prog");
        OsalUseProgramFolder(prog, prog + "Halmora_x64", tmp.Path() + "config");
    }
    void TearDown() override { halmora::osal::ResetProgramPathEnvironment(); }

    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        for (size_t crlf; (crlf = text.find("\r\n", at)) != std::string::npos; at = crlf + 2)
            out.push_back(text.substr(at, crlf - at));
        EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
        return out;
    }
};

TEST_F(LogWriterTest, HeaderLinesAndDeletion)
{
    WriteLogFile("first line", 1);
    WriteLogFile("second line");
    const std::string crash = logFolder + "Crash.log";
    const auto lines = Lines(OsalTempFolder::Read(crash));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], kLogWriterRule);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Halmora \(0\.1\.0\.0 64 Bit\)  \d\d\.\d\d\.\d{4}  \d\d:\d\d:\d\d)")))
        << lines[3];
    EXPECT_EQ(lines[4], kLogWriterRule);
    EXPECT_EQ(lines[5], "first line");
    EXPECT_EQ(lines[6], "second line");

    WriteLogFile("delete_log_file");
    EXPECT_FALSE(fs::exists(crash));
    WriteLogFile("again");
    EXPECT_EQ(OsalTempFolder::Read(crash), "again\r\n");

    WriteLogFile("named", 0, "record", (tmp.Path() + "elsewhere/x.wav").c_str());
    EXPECT_FALSE(fs::exists(tmp.Path() + "elsewhere/record.log")) << "a missing reference folder is not created for it";
    tmp.Mkdir("elsewhere");
    WriteLogFile("named", 0, "record", (tmp.Path() + "elsewhere/x.wav").c_str());
    EXPECT_EQ(OsalTempFolder::Read(tmp.Path() + "elsewhere/record.log"), "named\r\n");
    WriteLogFile(nullptr);
    EXPECT_EQ(halmora::osal::LogVersionText("2, 5,0 , 17"), "2.5.0.17 64 Bit");
}

TEST_F(LogWriterTest, TraceLinesBufferLimitAndFlush)
{
    const std::string sync = config + "Sync.log";
    FlushTraceToFile();
    fs::remove(sync);
    FlushTraceToFile();
    EXPECT_FALSE(fs::exists(sync)) << "nothing traced, nothing written";

    std::vector<unsigned char> bytes(600, 0xab);
    TraceToMemory("with bytes", bytes.data(), static_cast<int32_t>(bytes.size()));
    TraceToMemory(std::string(2000, 't').c_str());
    TraceToMemory("short", "\x01\x02", 2);
    FlushTraceToFile();
    auto lines = Lines(OsalTempFolder::Read(sync));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], kLogWriterRule);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Halmora   \d\d\.\d\d\.\d{4}  \d\d:\d\d)"))) << lines[3];
    EXPECT_EQ(lines[4], kLogWriterRule);
    EXPECT_EQ(lines[5].size(), 1021u);
    EXPECT_TRUE(std::regex_match(lines[5].substr(0, 34), std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\]  with bytes - ab ab)")))
        << lines[5].substr(0, 34);
    EXPECT_EQ(lines[6].size(), 1021u);
    EXPECT_EQ(lines[7].substr(14), "  short - 01 02");

    // Fill the buffer: lines that would pass its limit are dropped until the next flush.
    fs::remove(sync);
    const std::string text(100, 'x');
    for (int i = 0; i < 3000; ++i) TraceToMemory(text.c_str());
    FlushTraceToFile();
    const auto full = OsalTempFolder::Read(sync);
    EXPECT_LT(full.size(), 0x3ffffu);
    EXPECT_GT(full.size(), 0x3ffffu - 200);
    TraceToMemory("after");
    fs::remove(sync);
    FlushTraceToFile();
    lines = Lines(OsalTempFolder::Read(sync));
    ASSERT_EQ(lines.size(), 1u) << "no second run header";
    EXPECT_EQ(lines[0].substr(14), "  after");
}

TEST_F(LogWriterTest, HandledExceptionsSummary)
{
    std::vector<HandledExceptionEntry> list;
    WriteHandledExceptionsSummary(list);
    EXPECT_FALSE(fs::exists(logFolder + "Crash.log"));
    list.push_back({"Disk full", 3});
    list.push_back({std::string(300, 'y'), 0});
    WriteHandledExceptionsSummary(list);
    EXPECT_TRUE(list.empty());
    const auto lines = Lines(OsalTempFolder::Read(logFolder + "Crash.log"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "Handled Exceptions:");
    EXPECT_EQ(lines[6], "  Disk full  3x");
    EXPECT_EQ(lines[7].size(), 255u); // cut, and a missing count counts as 1 (cut away here)
}
} // namespace
