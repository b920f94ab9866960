// Feeds arbitrary bytes to the project file reader: every outcome must be a project or a
// failure status, never a crash, a hang or a huge allocation.
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include "model/ModelHooks.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
void FuzzQuiet(const char*) {}
void FuzzQuietLog(const char*, int32_t) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = FuzzQuiet;
        hooks.writeLog = FuzzQuietLog;
        halmora::model::InstallHooks(hooks);
        return "/tmp/halmora-zez-fuzz-" + std::to_string(getpid()) + ".ZEZ";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    FreeZezProjekt(p);
    return 0;
}
