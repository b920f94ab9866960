// The start-up sequence of the main program.
#pragma once

#include "app/CommandLine.h"

#include <cstdio>

namespace halmora::app
{
// Exit codes of the main program.
enum ExitCode : int
{
    kExitOk = 0,
    kExitFailed = 1,       // the work was done but some of it failed (reported on stderr)
    kExitUsage = 64,       // the command line could not be understood
    kExitNotBuilt = 69,    // what was asked needs a part of the program that is not built yet
    kExitConfig = 78,      // the user's folders cannot be used (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME)
};

// Runs start-up for the parsed command line; reports on `out` and `err`. Returns the exit code.
int RunStartup(const CommandLineInfo& info, FILE* out, FILE* err);
} // namespace halmora::app
