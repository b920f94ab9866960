// The data model's project store as a benchmark starts it: pools, the project and page lists
// and a page limit, made once per program.
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"

#include <cstdint>

namespace halmora::bench
{
inline ProjectStore* StartBenchStore(int32_t pageLimit = 0)
{
    static ProjectStore* store = [] {
        auto* s = new ProjectStore{};
        halmora::model::InitStorePools(&s->sb_Pools);
        halmora::model::SetStorePools(&s->sb_Pools);
        InitList(&s->sb_Projekts.cl_List, &s->sb_Projekts.cl_Count);
        InitList(&s->sb_PLProjekts.cl_List, &s->sb_PLProjekts.cl_Count);
        InitList(&s->sb_Pages.cl_List, &s->sb_Pages.cl_Count);
        g_ProjectStore = s;
        return s;
    }();
    if (pageLimit > 0)
        store->sb_PageLimit = pageLimit;
    return store;
}
} // namespace halmora::bench
