// Opening documents and starting programs. A file that is an executable program is started
// directly with the parameters as its arguments; any other file is handed to the desktop's
// opener (xdg-open). No command interpreter ever sees the parameters: they are split into
// arguments with the quoting rules of a command line ("a b" is one argument).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Starts and does not wait. False for an empty file or when nothing could be started.
bool ShellExecuteOpen(const char* file, const char* parameters, int showCommand);
// Starts, then waits for the end of the process while keeping the program's windows drawn
// (the paint pump installed with SetShellPaintPump runs every 200 ms at most). True when the
// exit code is 0; the code is stored in exitCode when given. Blocks its caller (main thread).
bool ShellExecuteOpenEx(const char* file, const char* parameters, DWORD* exitCode, HWND parent, int showCommand,
                        DWORD extraMask);

namespace halmora::osal
{
// Removes and dispatches pending paint messages; installed by the window layer.
using ShellPaintPumpFn = void (*)();
void SetShellPaintPump(ShellPaintPumpFn fn);
// The parameters split into arguments by the command-line rules of the kernel's processes:
// blanks separate, double quotes group, \" is a quote.
std::vector<std::string> SplitCommandLine(const char* parameters);
} // namespace halmora::osal
