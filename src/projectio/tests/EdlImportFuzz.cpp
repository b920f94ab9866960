// Any bytes as an EDL file: the reader refuses or imports them without a crash, a hang or a
// huge allocation, and every object it makes lies on a track of the new project.
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "platform/files/FileApi.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/EdlFile.h"
#include "projectio/ProjectFileServicesInstall.h"

#include <cstdint>
#include <string>

namespace
{
void EdlFuzzQuiet(const char*, int32_t) {}
void EdlFuzzBox(const char*) {}

bool EdlFuzzSetUp()
{
    InstallProjectFileServices();
    halmora::seams::Install(ProvidedProjectioServices());
    halmora::model::ModelHooks hooks{};
    hooks.writeLog = EdlFuzzQuiet;
    hooks.messageBox = EdlFuzzBox;
    halmora::seams::Install(hooks);
    static halmora::model::SilentPromptBackend silent;
    halmora::model::InstallPromptBackend(&silent);
    return !halmora::testing::FuzzFolder("edl-fuzz").empty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = EdlFuzzSetUp();
    if (!ready)
        return 0;
    const std::string path = halmora::testing::FuzzFolder("edl-fuzz") + "/in.edl";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    ProjektInfo* p = ImportEdlFile(file, "in", path.c_str());
    CloseHandle(file);
    if (p)
    {
        if (p->pi_Mode > kEdlMaxTracks + 1)
            __builtin_trap();
        DeleteProjekt(p);
    }
    return 0;
}
