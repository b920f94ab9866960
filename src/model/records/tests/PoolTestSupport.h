// A fresh set of store pools for one test. The sets are kept for the whole test program and
// never destroyed (the leak sanitizer looks after the static destructors have run): pool
// blocks are never freed, and a set that stays reachable keeps them out of its report.
#pragma once

#include "model/records/StorePools.h"

#include <memory>
#include <vector>

namespace halmora::model::test
{
inline StorePools* FreshStorePools()
{
    static auto* keptStores = new std::vector<std::unique_ptr<StorePools>>;
    keptStores->push_back(std::make_unique<StorePools>());
    StorePools* pools = keptStores->back().get();
    InitStorePools(pools);
    SetStorePools(pools);
    return pools;
}
} // namespace halmora::model::test
