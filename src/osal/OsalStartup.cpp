#include "osal/OsalStartup.h"

#include "osal/LogSetup.h"
#include "osal/ProgramPathsInternal.h"

namespace halmora::osal
{
std::string StartPlatformLayer(const char* programFolder)
{
    ProgramPathEnvironment env = paths::DefaultEnvironment();
    if (programFolder && *programFolder) env.programFolder = programFolder;
    SetProgramPathEnvironment(std::move(env));
    yqlog4cplus::YqLog4CPlus::Initialize();
    return ProgramFolder();
}
} // namespace halmora::osal
