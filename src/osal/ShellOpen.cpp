#include "osal/ShellOpen.h"

#include "platform/kernel/Process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::atomic<halmora::osal::ShellPaintPumpFn> g_shellPaintPump{nullptr};

bool ShellIsProgram(const char* file)
{
    struct stat st{};
    return stat(file, &st) == 0 && S_ISREG(st.st_mode) && access(file, X_OK) == 0;
}

// The argument vector: the program itself, or the opener with the document.
std::vector<std::string> ShellArguments(const char* file, const char* parameters)
{
    std::vector<std::string> args;
    if (ShellIsProgram(file))
    {
        args.push_back(file);
        for (auto& a : halmora::osal::SplitCommandLine(parameters)) args.push_back(std::move(a));
    }
    else
    {
        args.push_back("xdg-open");
        args.push_back(file);
    }
    return args;
}

bool ShellSpawn(const std::vector<std::string>& args, pid_t* pid)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}
} // namespace

namespace halmora::osal
{
void SetShellPaintPump(ShellPaintPumpFn fn) { g_shellPaintPump.store(fn); }

std::vector<std::string> SplitCommandLine(const char* parameters)
{
    // One rule set for every command line: the kernel's, whose first word is a program name
    // with rules of its own, so a placeholder takes that place.
    if (!parameters) return {};
    const std::string line = std::string("x ") + parameters;
    std::vector<std::string> args = halmora::kernel::SplitCommandLine(line.c_str());
    if (!args.empty()) args.erase(args.begin());
    return args;
}
} // namespace halmora::osal

bool ShellExecuteOpen(const char* file, const char* parameters, int showCommand)
{
    (void)showCommand;
    if (!file || !*file) return false;
    pid_t pid = 0;
    if (!ShellSpawn(ShellArguments(file, parameters), &pid)) return false;
    // Nobody waits for this child; a small thread collects it so that no zombie stays.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

bool ShellExecuteOpenEx(const char* file, const char* parameters, DWORD* exitCode, HWND parent, int showCommand,
                        DWORD extraMask)
{
    (void)parent;
    (void)showCommand;
    (void)extraMask;
    if (!file || !*file) return false;
    pid_t pid = 0;
    if (!ShellSpawn(ShellArguments(file, parameters), &pid)) return false;
    int status = 0;
    for (;;)
    {
        if (const auto pump = g_shellPaintPump.load()) pump();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        pid_t r = 0;
        while ((r = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return false;
    }
    // A process ended by a signal reports 128 + the signal, as a shell would.
    const DWORD code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                         : 128u + static_cast<DWORD>(WTERMSIG(status));
    if (exitCode) *exitCode = code;
    return code == 0;
}
