// The program-wide project store as start-up makes it (pools, project lists, page list), for the
// arranger's tests. Kept for the whole run: pool blocks are never freed.
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"

namespace arrtest
{
inline ProjectStore* MakeProjectStore()
{
    static ProjectStore* store = [] {
        auto* s = new ProjectStore{};
        halmora::model::InitStorePools(&s->sb_Pools);
        halmora::model::SetStorePools(&s->sb_Pools);
        InitList(&s->sb_Projekts.cl_List, &s->sb_Projekts.cl_Count);
        InitList(&s->sb_PLProjekts.cl_List, &s->sb_PLProjekts.cl_Count);
        InitList(&s->sb_Pages.cl_List, &s->sb_Pages.cl_Count);
        return s;
    }();
    g_ProjectStore = store;
    return store;
}
} // namespace arrtest
