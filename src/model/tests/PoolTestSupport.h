// A fresh set of store pools for one test. The sets are kept for the whole test program:
// pool blocks are never freed, and a set that stays reachable keeps them out of the leak
// sanitizer's report.
#pragma once

#include "model/StorePools.h"

#include <memory>
#include <vector>

namespace halmora::model::test
{
inline StorePools* FreshStorePools()
{
    static std::vector<std::unique_ptr<StorePools>> keptStores;
    keptStores.push_back(std::make_unique<StorePools>());
    StorePools* pools = keptStores.back().get();
    InitStorePools(pools);
    SetStorePools(pools);
    return pools;
}
} // namespace halmora::model::test
