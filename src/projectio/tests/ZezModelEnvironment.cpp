// Every projectio test runs against a data model with its store and pools, as the program
// does after start-up, with projectio's releases installed in the model's seams.
#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "projectio/ProjectFileServicesInstall.h"

#include <gtest/gtest.h>

namespace
{
class ZezModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Kept for the whole run: pool blocks are never freed, as in the program.
        static auto* store = new ProjectStore{};
        halmora::model::InitStorePools(&store->sb_Pools);
        halmora::model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        g_ProjectStore = store;
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
    }
};

[[maybe_unused]] ::testing::Environment* const g_zezModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new ZezModelEnvironment);
} // namespace
