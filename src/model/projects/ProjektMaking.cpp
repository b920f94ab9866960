#include "model/projects/ProjektMaking.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace halmora::model
{
namespace
{
// Few projects are made at once (usually one): a short list under its own lock, taken last by
// every caller, so it adds no lock order.
std::mutex g_makingLock;
std::vector<const ProjektInfo*>& Making()
{
    static std::vector<const ProjektInfo*> making;
    return making;
}
} // namespace

void BeginProjektMaking(const ProjektInfo* projekt)
{
    if (!projekt)
        return;
    std::lock_guard<std::mutex> lock(g_makingLock);
    Making().push_back(projekt);
}

void EndProjektMaking(const ProjektInfo* projekt)
{
    if (!projekt)
        return;
    std::lock_guard<std::mutex> lock(g_makingLock);
    auto& making = Making();
    if (auto it = std::find(making.begin(), making.end(), projekt); it != making.end())
        making.erase(it);
}

bool IsProjektBeingMade(const ProjektInfo* projekt)
{
    if (!projekt)
        return false;
    std::lock_guard<std::mutex> lock(g_makingLock);
    const auto& making = Making();
    return std::find(making.begin(), making.end(), projekt) != making.end();
}
} // namespace halmora::model
