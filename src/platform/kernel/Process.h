// Child processes: CreateProcess without a shell, waits on process handles, exit codes.
//
// The command line is split into an argument vector by the original run-time rules (blanks
// separate; double quotes group; backslashes are literal except before a quote) and handed
// to the program directly, so no shell ever interprets it. The program is lpApplicationName
// or else the first argument, and must be an absolute path: nothing is searched for along
// PATH (ERROR_FILE_NOT_FOUND). A process handle is signalled when the process has ended.
// The process id doubles as the id of its main thread; hThread is a second handle to the
// process object (close both). A child killed by a signal reports 128 + the signal number.
// Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/Handles.h"

#include <string>
#include <vector>

struct STARTUPINFOA
{
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

constexpr DWORD DEBUG_PROCESS = 0x00000001u;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010u;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020u;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400u;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000u;
constexpr DWORD DETACHED_PROCESS = 0x00000008u;

// lpEnvironment: NULL inherits ours; else "NAME=value\0...\0\0" (UTF-16 with
// CREATE_UNICODE_ENVIRONMENT). lpCurrentDirectory: NULL keeps ours. The start-up record is
// accepted and not used (no consoles or windows to place). CREATE_SUSPENDED and
// DEBUG_PROCESS are refused (ERROR_NOT_SUPPORTED); other flags change nothing.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Kills the process; it reports uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD GetProcessId(HANDLE Process);

// Starts a program by its command line (split as above, never through a shell) and does not
// wait for it. Above 31 on success; otherwise the original's codes: 0 out of resources,
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_FORMAT (11). uCmdShow is accepted
// for the call's shape (the started program places its own windows).
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
constexpr UINT ERROR_BAD_FORMAT_WINEXEC = 11;

namespace halmora::kernel
{
// The argument vector of a command line by the rules above.
std::vector<std::string> SplitCommandLine(const char* commandLine);
} // namespace halmora::kernel
