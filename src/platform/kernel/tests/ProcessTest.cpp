#include "platform/kernel/LastError.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const char* const kChild = KERNEL_TEST_CHILD_PATH;

TEST(Process, CommandLinesSplitByTheRunTimeRules)
{
    using Args = std::vector<std::string>;
    struct Case
    {
        const char* line;
        Args args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog \t a  ", {"prog", "a"}},
        {"\"C:\\Program Files\\x.exe\" \"two words\"", {"C:\\Program Files\\x.exe", "two words"}},
        {"prog a\\\\b \\\"q\\\" c\\\\\\\"d", {"prog", "a\\\\b", "\"q\"", "c\\\"d"}},
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog $(rm -rf /) ; `x` | y", {"prog", "$(rm", "-rf", "/)", ";", "`x`", "|", "y"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(halmora::kernel::SplitCommandLine(c.line), c.args) << c.line;
}

struct ChildRun
{
    ChildRun() { std::filesystem::create_directories(folder); }
    ~ChildRun() { std::filesystem::remove_all(folder); }
    std::string Output() const
    {
        std::ifstream in(folder / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halmora-kernel-child-" + std::to_string(getpid()));
};

TEST(Process, RunsAnArgumentVectorWithoutAShellAndReportsTheExitCode)
{
    ChildRun run;
    std::string line = std::string("\"") + kChild + "\" \"" + (run.folder / "out.txt").string() +
                       "\" 7 \"two words\" $HOME;echo *";
    char env[] = "HALMORA_KERNEL_CHILD=set\0";
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, env,
                               run.folder.c_str(), &si, &pi));
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(run.Output(), run.folder.string() + "\n[two words]\n[$HOME;echo]\n[*]\nenv=set\n");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Process, TerminateEndsAChildWithTheGivenCode)
{
    ChildRun run;
    std::string line = std::string("child \"") + (run.folder / "out.txt").string() + "\" wait";
    STARTUPINFOA si{};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(kChild, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 3));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 4)) << "already ended";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Process, RefusesProgramsItWouldHaveToSearchFor)
{
    ChildRun run;
    const std::string plain = (run.folder / "plain.txt").string();
    std::ofstream(plain) << "not a program";
    const std::string folderName = std::filesystem::path(kChild).parent_path().string();
    struct Case
    {
        const char* application;
        std::string line;
        const char* folder;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {nullptr, "kernel_test_child x 0", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {nullptr, "ls", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {"sh", "sh -c true", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {nullptr, "", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {nullptr, "/no/such/program", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {plain.c_str(), "x", nullptr, 0, ERROR_ACCESS_DENIED},
        {kChild, "x", "/no/such/folder", 0, ERROR_DIRECTORY},
        {kChild, "x", nullptr, CREATE_SUSPENDED, ERROR_NOT_SUPPORTED},
    };
    // Even from the child's own folder, with it on PATH, a bare name is not found.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folderName);
    for (Case& c : cases)
    {
        STARTUPINFOA si{};
        PROCESS_INFORMATION pi{};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(c.application, c.line.data(), nullptr, nullptr, FALSE, c.flags, nullptr, c.folder,
                                    &si, &pi))
            << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
    }
    std::filesystem::current_path(previous);
}
TEST(Process, WinExecStartsWithoutAShellAndAnswersTheOriginalCodes)
{
    ChildRun run;
    const std::string out = (run.folder / "out.txt").string();
    std::string line = std::string("\"") + kChild + "\" \"" + out + "\" 0 \"a b\" ;ls";
    EXPECT_GT(WinExec(line.c_str(), 5), 31u);
    ASSERT_TRUE(std::filesystem::exists(out) || [&] {
        for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i)
            usleep(5000);
        return std::filesystem::exists(out);
    }());
    for (int i = 0; i < 2000 && run.Output().find("env=") == std::string::npos; ++i)
        usleep(5000);
    EXPECT_NE(run.Output().find("[a b]\n[;ls]\n"), std::string::npos) << run.Output();

    EXPECT_EQ(WinExec("/no/such/program x", 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("ls -l", 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND)) << "never searched along PATH";
    EXPECT_EQ(WinExec(nullptr, 5), 0u);
}
} // namespace
