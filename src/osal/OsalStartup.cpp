#include "osal/OsalStartup.h"

#include "osal/LogSetup.h"
#include "osal/LogWriter.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramPathsInternal.h"

namespace halmora::osal
{
std::string StartPlatformLayer(const char* programFolder, std::string* problem)
{
    ProgramPathEnvironment env = paths::DefaultEnvironment();
    if (programFolder && *programFolder) env.programFolder = programFolder;
    SetProgramPathEnvironment(std::move(env));
    if (problem)
    {
        *problem = UserFolderProblem();
        if (!problem->empty()) return ProgramFolder();
    }
    yqlog4cplus::YqLog4CPlus::Initialize();
    // A new user has none of the program's folders yet; whatever reads or writes there later
    // (the decoded copies of compressed files, first of all) must find them.
    for (const std::string& failed : MakeProgramFolders())
        WriteLogFile(("Program folder not made: " + failed).c_str(), 0);
    return ProgramFolder();
}
} // namespace halmora::osal
