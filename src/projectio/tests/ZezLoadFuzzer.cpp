// Feeds arbitrary bytes to the project file reader: every outcome must be a project or a
// failure status, never a crash, a hang or a huge allocation.
#include "platform/files/Mmio.h"
#include "model/ProjektClose.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileUtils.h"
#include "projectio/WaveProjectFile.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRelocation.h"

#include "model/ExecListOps.h"
#include "model/ModelHooks.h"
#include "model/ProjectStore.h"
#include "model/StorePools.h"
#include "projectio/ProjectFileServicesInstall.h"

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
        // The data model as start-up leaves it: store, pools and projectio's releases.
        static auto* store = new ProjectStore{};
        halmora::model::InitStorePools(&store->sb_Pools);
        halmora::model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        g_ProjectStore = store;
        InstallProjectFileServices();
        return "/tmp/halmora-zez-fuzz-" + std::to_string(getpid()) + ".ZEZ";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ZezLoadResult result{};
    if (ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result))
    {
        // Whatever a file brought in must also be written out again without harm.
        static const std::string copy = path + ".copy.ZEZ";
        SaveZezFile(loaded, copy.c_str(), 0);
        DeleteProjekt(loaded);
    }
    WaveProjectFileContent content;
    if (ProjektInfo* wave = LoadWaveProjectFile(path.c_str(), &content))
        DeleteProjekt(wave);

    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
    if (file)
    {
        std::string first;
        std::vector<BYTE> record;
        ReadFirstObjectAndFile(file, &first, &record);
        ReadProjectFileHeader(nullptr, file, PFH_LENGTH, nullptr);
        mmioSeek(file, 0, SEEK_SET);
        CheckFile(file, path.c_str(), 1, 0, 0);
        if (file)
            mmioClose(file, 0);
    }
    // Relocation copies and renames files; one input in sixteen keeps the run fast.
    if (size > 0 && (data[0] & 0xF) == 0)
    {
        static std::FILE* sink = std::fopen("/dev/null", "w");
        RelocateZezFile(path.c_str(), {"/media/old", "/mnt/new"}, sink);
        ResetRelocationShortNames();
    }
    return 0;
}
