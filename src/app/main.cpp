// Halmora_x64: the main program. Start-up runs as far as the built subsystems allow and says
// plainly what it cannot do yet; it never reports work it has not done.
#include "app/CommandLine.h"
#include "app/Startup.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const halmora::app::CommandLineInfo info = halmora::app::ParseCommandLine(args);
    return halmora::app::RunStartup(info, stdout, stderr);
}
