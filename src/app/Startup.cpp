#include "app/Startup.h"

#include "app/EngineWiring.h"
#include "app/Tav4App.h"
#include "osal/LogWriter.h"
#include "osal/OsalStartup.h"
#include "osal/ProgramPaths.h"
#include "projectio/ZezRelocation.h"

#include <unistd.h>

namespace halmora::app
{
namespace
{
const char* Describe(CommandLineInfo::Action action)
{
    using A = CommandLineInfo::Action;
    switch (action)
    {
    case A::Run: return "the main window";
    case A::Register: return "registration (-register/-install)";
    case A::Unregister: return "removing the registration (-unregister)";
    case A::RebuildDatabase: return "rebuilding the database (-RebuildVellacordDB)";
    case A::Batch: return "batch processing (-batch)";
    case A::Watch: return "watch folders (-watch)";
    case A::Relocate: return "relocating project paths (-relocate)";
    case A::TestHostDsp: return "the effect test host (/TESTHOST_DSP)";
    case A::Patcher: return "the patcher (/ONYRA_PATCHER)";
    }
    return "this action";
}

// Console relocation of the paths stored in project files: each named file, then every
// project file below each scanned folder.
int RunRelocation(const CommandLineInfo& info, FILE* out, FILE* err)
{
    int32_t failed = 0;
    for (const auto& file : info.zezFiles)
        failed += RunProjectRelocation(info.relocateOld.c_str(), info.relocateNew.c_str(), file.c_str(), nullptr, err).failed;
    for (const auto& folder : info.scanFolders)
        failed += RunProjectRelocation(info.relocateOld.c_str(), info.relocateNew.c_str(), nullptr, folder.c_str(), err).failed;
    std::fflush(err);
    if (failed > 0)
        std::fprintf(out, "%d file(s) or folder(s) were not relocated (see above)\n", static_cast<int>(failed));
    std::fprintf(out, "relocate complete - close [y]\n");
    std::fflush(out);
    // Only a person at a terminal is asked to close; a script is not held up.
    if (isatty(STDIN_FILENO))
    {
        int c = 0;
        while ((c = std::getchar()) != EOF && c != 'y' && c != 'Y')
        {
        }
    }
    return failed == 0 ? kExitOk : kExitFailed;
}
} // namespace

int RunStartup(const CommandLineInfo& info, FILE* out, FILE* err)
{
    if (!info.errors.empty())
    {
        for (const auto& e : info.errors) std::fprintf(err, "Halmora: %s\n", e.c_str());
        return kExitUsage;
    }
    for (const auto& n : info.notices) std::fprintf(err, "Halmora: %s\n", n.c_str());
    std::fprintf(out, "Halmora %s\n", HALMORA_VERSION);

    // The platform layer: program folder, user folders and logging. Without usable user
    // folders the settings and the crash log would land in the wrong place: refuse.
    std::string problem;
    const std::string programFolder = halmora::osal::StartPlatformLayer(nullptr, &problem);
    if (!problem.empty())
    {
        std::fprintf(err, "Halmora: %s\n", problem.c_str());
        return kExitConfig;
    }
    // The file the log writer appends to, not path id 58 (whose name differs in case).
    std::fprintf(out, "Program folder: %s\nCrash log: %s\n", programFolder.c_str(),
                 halmora::osal::LogFilePath().c_str());

    // The main window: the application object's start-up joins the engine's owners itself.
    if (info.action == CommandLineInfo::Action::Run)
    {
        std::fflush(out);
        return RunMainWindow(info);
    }

    // The engine libraries join the data model's seams before any project exists.
    InstallEngineServices();

    if (info.action == CommandLineInfo::Action::Relocate) return RunRelocation(info, out, err);

    // The subsystems these actions need cannot run yet; say so rather than pretend.
    std::fprintf(err, "Halmora: %s is not built yet.\n", Describe(info.action));
    std::fprintf(err, "Halmora: scripts/list-pending.sh lists what is still missing.\n");
    return kExitNotBuilt;
}
} // namespace halmora::app
