// Any bytes behind the legacy type words ("ZEZ3" and "PLAY"): both older readers refuse or
// read them without a crash, a hang or an allocation beyond what the file can hold.
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "platform/files/Mmio.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/LegacyProject.h"
#include "projectio/ProjectFileServicesInstall.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
void LegacyFuzzQuiet(const char*, int32_t) {}
void LegacyFuzzBox(const char*) {}

bool LegacyFuzzSetUp()
{
    InstallProjectFileServices();
    halmora::seams::Install(ProvidedProjectioServices());
    halmora::model::ModelHooks hooks{};
    hooks.writeLog = LegacyFuzzQuiet;
    hooks.messageBox = LegacyFuzzBox;
    halmora::seams::Install(hooks);
    static halmora::model::SilentPromptBackend silent;
    halmora::model::InstallPromptBackend(&silent);
    return !halmora::testing::FuzzFolder("legacy-fuzz").empty();
}

void LegacyFuzzOne(const char* type, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes = {'Q', 'O', 'L', 'F'};
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data, data + size);
    const std::string path = halmora::testing::FuzzFolder("legacy-fuzz") + "/in.zez";
    if (!halmora::testing::FuzzWriteFile(path, bytes.data(), bytes.size()))
        return;
    char name[512];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
    if (!file)
        return;
    mmioSeek(file, 8, SEEK_SET);
    ProjektInfo* p = type[0] == 'P' ? LoadLegacyPlayList(file, name, 0) : LoadLegacyZez(file, name, 0);
    mmioClose(file, 0);
    if (p)
    {
        if (p->pi_Mode > kLegacyMaxTracks + 1)
            __builtin_trap();
        DeleteProjekt(p);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = LegacyFuzzSetUp();
    if (!ready || size == 0)
        return 0;
    // The first byte picks the reader, so one corpus serves both.
    LegacyFuzzOne(data[0] & 1 ? "PLAY" : "ZEZ3", data + 1, size - 1);
    return 0;
}
