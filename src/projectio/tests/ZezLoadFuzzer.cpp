// Feeds arbitrary bytes to the project file reader: every outcome must be a project or a
// failure status, never a crash, a hang or a huge allocation. Its files live in a folder of
// its own that is removed at exit. (The relocation has a target of its own.)
#include "model/projects/ProjektClose.h"
#include "platform/files/DurableSync.h"
#include "platform/files/Mmio.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileUtils.h"
#include "projectio/WaveProjectFile.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "projectio/ProjectFileServicesInstall.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
void FuzzQuiet(const char*) {}
void FuzzQuietLog(const char*, int32_t) {}
int FuzzNoSync(int, const char*) { return 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = FuzzQuiet;
        hooks.writeLog = FuzzQuietLog;
        halmora::seams::Install(hooks);
        // The data model as start-up leaves it: store, pools and projectio's releases.
        static auto* store = new ProjectStore{};
        halmora::model::InitStorePools(&store->sb_Pools);
        halmora::model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        g_ProjectStore = store;
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
        // Saving a copy flushes it to the disk: nothing the fuzzer can see, but disk time.
        halmora::files::InstallDurableSyncLayer({FuzzNoSync, FuzzNoSync});
        const std::string& folder = halmora::testing::FuzzFolder("zez-fuzz");
        return folder.empty() ? folder : folder + "/in.ZEZ";
    }();
    if (path.empty())
        return 0;
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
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
    return 0;
}
