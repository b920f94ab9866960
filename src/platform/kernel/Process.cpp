#include "platform/kernel/Process.h"

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/KernelLog.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Threads.h"

#include "platform/base/Utf.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace
{
using halmora::kernel::ObjectKind;
using halmora::kernel::detail::DispatcherLock;

class ProcessObject final : public halmora::kernel::detail::Waitable
{
public:
    ObjectKind Kind() const override { return ObjectKind::Process; }
    bool IsSignaledFor(DWORD) const override { return exited; }
    bool Acquire(DWORD) override { return false; }

    pid_t pid = 0;
    // Guarded by the dispatcher lock.
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    bool terminated = false;
    DWORD terminateCode = 0;
};

// One waiting thread per child collects its end and signals the handle. The child is
// reaped only under the dispatcher lock, so TerminateProcess never meets a reused id.
void ReapChild(std::shared_ptr<ProcessObject> process)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR)
    {
    }
    std::lock_guard<std::mutex> guard(DispatcherLock());
    int status = 0;
    waitpid(process->pid, &status, 0);
    if (process->terminated)
        process->exitCode = process->terminateCode;
    else if (WIFEXITED(status))
        process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        process->exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));
    else
        process->exitCode = 1;
    process->exited = true;
    process->WakeWaiters();
}

// The original run-time's first argument: quotes group, backslashes are plain.
const char* SplitProgramName(const char* p, std::string& out)
{
    if (*p == '"')
    {
        for (++p; *p != '\0' && *p != '"'; ++p)
            out += *p;
        return *p == '"' ? p + 1 : p;
    }
    for (; *p != '\0' && *p != ' ' && *p != '\t'; ++p)
        out += *p;
    return p;
}

std::vector<std::string> EnvironmentOf(LPVOID block, bool unicode)
{
    std::vector<std::string> entries;
    if (unicode)
    {
        for (auto* p = static_cast<const char16_t*>(block); *p != u'\0';)
        {
            const size_t n = halmora::Utf16Length(p);
            entries.push_back(halmora::Utf16ToUtf8(std::u16string_view(p, n)));
            p += n + 1;
        }
    }
    else
    {
        for (auto* p = static_cast<const char*>(block); *p != '\0';)
        {
            entries.emplace_back(p);
            p += entries.back().size() + 1;
        }
    }
    return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

BOOL FailProcess(DWORD error)
{
    SetLastError(error);
    return FALSE;
}
} // namespace

namespace halmora::kernel
{
std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> args;
    if (commandLine == nullptr)
        return args;
    const char* p = commandLine;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\0')
        return args;
    args.emplace_back();
    p = SplitProgramName(p, args.back());
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        std::string arg;
        bool quoted = false;
        while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t')))
        {
            size_t backslashes = 0;
            while (*p == '\\')
            {
                ++backslashes;
                ++p;
            }
            if (*p == '"')
            {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                {
                    arg += '"';
                }
                else if (quoted && p[1] == '"')
                {
                    arg += '"'; // "" inside quotes is one literal quote
                    ++p;
                }
                else
                {
                    quoted = !quoted;
                }
                ++p;
            }
            else
            {
                arg.append(backslashes, '\\');
                if (*p != '\0' && (quoted || (*p != ' ' && *p != '\t')))
                    arg += *p++;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}
} // namespace halmora::kernel

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION lpProcessInformation)
{
    if (lpProcessInformation == nullptr)
        return FailProcess(ERROR_INVALID_PARAMETER);
    if (dwCreationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS))
    {
        HALMORA_KERNEL_UNSUPPORTED_ONCE("CreateProcess suspended or debugged");
        return FailProcess(ERROR_NOT_SUPPORTED);
    }
    std::vector<std::string> args = halmora::kernel::SplitCommandLine(lpCommandLine);
    std::string program = lpApplicationName ? lpApplicationName : (args.empty() ? std::string() : args.front());
    if (args.empty())
        args.push_back(program);
    if (program.empty() || program.front() != '/')
        return FailProcess(ERROR_FILE_NOT_FOUND);
    struct stat info{};
    if (stat(program.c_str(), &info) != 0)
        return FailProcess(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    if (!S_ISREG(info.st_mode) || access(program.c_str(), X_OK) != 0)
        return FailProcess(ERROR_ACCESS_DENIED);
    if (lpCurrentDirectory != nullptr)
    {
        struct stat folder{};
        if (stat(lpCurrentDirectory, &folder) != 0 || !S_ISDIR(folder.st_mode))
            return FailProcess(ERROR_DIRECTORY);
    }

    std::vector<char*> argv = PointersTo(args);
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (lpEnvironment != nullptr)
    {
        environment = EnvironmentOf(lpEnvironment, (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0);
        envp = PointersTo(environment);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (lpCurrentDirectory != nullptr)
        posix_spawn_file_actions_addchdir_np(&actions, lpCurrentDirectory);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                               lpEnvironment != nullptr ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return FailProcess(rc == ENOENT ? ERROR_FILE_NOT_FOUND : rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_ACCESS_DENIED);

    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    std::thread(ReapChild, process).detach();
    HANDLE hProcess = halmora::kernel::RegisterObject(process);
    HANDLE hThread = halmora::kernel::RegisterObject(process);
    if (!hProcess || !hThread)
    {
        // The child runs; without handles nobody can wait for it, but the reaper still collects it.
        CloseHandle(hProcess);
        CloseHandle(hThread);
        return FailProcess(ERROR_NOT_ENOUGH_MEMORY);
    }
    lpProcessInformation->hProcess = hProcess;
    lpProcessInformation->hThread = hThread;
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    if (lpExitCode == nullptr)
        return FailProcess(ERROR_INVALID_PARAMETER);
    if (hProcess == GetCurrentProcess())
    {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = halmora::kernel::LookupObjectAs<ProcessObject>(hProcess, ObjectKind::Process);
    if (!process)
        return FailProcess(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> guard(DispatcherLock());
    *lpExitCode = process->exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto process = halmora::kernel::LookupObjectAs<ProcessObject>(hProcess, ObjectKind::Process);
    if (!process)
        return FailProcess(ERROR_INVALID_HANDLE);
    {
        std::lock_guard<std::mutex> guard(DispatcherLock());
        if (process->exited)
            return FailProcess(ERROR_ACCESS_DENIED); // as the original answers for an ended process
        process->terminated = true;
        process->terminateCode = uExitCode;
        // Still unreaped, so the id cannot have been reused.
        kill(process->pid, SIGKILL);
    }
    return TRUE;
}

DWORD GetProcessId(HANDLE Process)
{
    if (Process == GetCurrentProcess())
        return static_cast<DWORD>(getpid());
    auto process = halmora::kernel::LookupObjectAs<ProcessObject>(Process, ObjectKind::Process);
    if (!process)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(process->pid);
}

UINT WinExec(LPCSTR lpCmdLine, UINT /*uCmdShow*/)
{
    if (!lpCmdLine)
        return 0;
    std::string line = lpCmdLine;
    PROCESS_INFORMATION pi{};
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    {
        switch (GetLastError())
        {
        case ERROR_FILE_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY: return ERROR_PATH_NOT_FOUND;
        case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT_WINEXEC;
        case ERROR_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
        default: return 0;
        }
    }
    // The process object keeps reaping the child after its handles are gone.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 33;
}
