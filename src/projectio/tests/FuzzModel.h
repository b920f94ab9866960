// The data model as start-up leaves it, for the fuzz targets of the project files: the store and
// its pools, projectio's services, quiet messages, every question answered as a silent run does,
// and flushes that do nothing (disk time the fuzzer cannot see).
#pragma once

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/StorePools.h"
#include "platform/files/DurableSync.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/ProjectFileServicesInstall.h"

#include <string>

namespace fuzzmodel
{
inline void Quiet(const char*) {}
inline void QuietLog(const char*, int32_t) {}
inline int NoSync(int, const char*) { return 0; }

// Sets the model up once; the folder the target's files go to ("" when none could be made).
inline std::string SetUp(const char* folderName)
{
    halmora::model::ModelHooks hooks{};
    hooks.messageBox = Quiet;
    hooks.writeLog = QuietLog;
    halmora::seams::Install(hooks);
    static auto* store = new ProjectStore{};
    halmora::model::InitStorePools(&store->sb_Pools);
    halmora::model::SetStorePools(&store->sb_Pools);
    InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
    InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
    InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
    store->sb_PageLimit = 8;
    g_ProjectStore = store;
    InstallProjectFileServices();
    halmora::seams::Install(ProvidedProjectioServices());
    static halmora::model::SilentPromptBackend silent;
    halmora::model::InstallPromptBackend(&silent);
    halmora::model::SetPromptMainThread();
    halmora::files::InstallDurableSyncLayer({NoSync, NoSync});
    return halmora::testing::FuzzFolder(folderName);
}

// Every project the store holds goes.
inline void DropAll()
{
    for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        while (ListNode* n = GetHead(&list->cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
}
} // namespace fuzzmodel
