#include "osal/OsalStartup.h"

#include "osal/LogSetup.h"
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
    return ProgramFolder();
}
} // namespace halmora::osal
