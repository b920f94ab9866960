// Small helpers the benchmarks that compare against command-line tools share.
#pragma once

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halmora::bench
{
// A file in the temporary folder, unique to this process and benchmark.
inline std::string TempPath(const char* benchmark, const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/halmora-" + benchmark + "-bench-" + std::to_string(getpid()) +
           "-" + name;
}

// Runs a tool found on PATH and waits for it; true when it ran and exited with 0.
inline bool RunTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace halmora::bench
