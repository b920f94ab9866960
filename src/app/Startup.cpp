#include "app/Startup.h"

#include "osal/OsalStartup.h"
#include "osal/ProgramPaths.h"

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
} // namespace

int RunStartup(const CommandLineInfo& info, FILE* out, FILE* err)
{
    if (!info.errors.empty())
    {
        for (const auto& e : info.errors) std::fprintf(err, "Halmora: %s\n", e.c_str());
        return kExitUsage;
    }
    std::fprintf(out, "Halmora %s\n", HALMORA_VERSION);

    // The platform layer: program folder, user folders and logging.
    const std::string programFolder = halmora::osal::StartPlatformLayer(nullptr);
    char crashLog[MAX_PATH] = {};
    GetProgramPath(58, crashLog, MAX_PATH);
    std::fprintf(out, "Program folder: %s\nCrash log: %s\n", programFolder.c_str(), crashLog);

    // The subsystems above the platform layer cannot run yet; say so rather than pretend.
    std::fprintf(err, "Halmora: %s is not built yet.\n", Describe(info.action));
    for (const auto& f : info.files)
        std::fprintf(err, "Halmora: %s was not opened: opening files is not built yet.\n", f.c_str());
    std::fprintf(err, "Halmora: scripts/list-pending.sh lists what is still missing.\n");
    return kExitNotBuilt;
}
} // namespace halmora::app
