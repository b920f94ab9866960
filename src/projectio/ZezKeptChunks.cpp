#include "projectio/ZezKeptChunks.h"

#include <memory>

namespace
{
std::map<const ProjektInfo*, std::unique_ptr<ZezKeptState>>& ZkcTable()
{
    static std::map<const ProjektInfo*, std::unique_ptr<ZezKeptState>> table;
    return table;
}
} // namespace

ZezKeptState& ZezKeptChunksFor(const ProjektInfo* projekt)
{
    auto& slot = ZkcTable()[projekt];
    if (!slot)
        slot = std::make_unique<ZezKeptState>();
    return *slot;
}

ZezKeptState* FindZezKeptChunks(const ProjektInfo* projekt)
{
    auto it = ZkcTable().find(projekt);
    return it == ZkcTable().end() ? nullptr : it->second.get();
}

void ReleaseZezKeptChunks(const ProjektInfo* projekt)
{
    ZkcTable().erase(projekt);
}

void ForgetZezKeptRecord(const ProjektInfo* projekt, const void* trackOrObject)
{
    ZezKeptState* state = FindZezKeptChunks(projekt);
    if (!state)
        return;
    state->records.erase(trackOrObject);
    state->objectFiles.erase(trackOrObject);
    state->savedFileNumbers.erase(trackOrObject);
    state->channels.erase(trackOrObject);
}
