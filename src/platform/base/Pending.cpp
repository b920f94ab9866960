#include "platform/base/Pending.h"

#include <cstdio>
#include <mutex>

namespace halmora::pending
{
namespace
{
std::mutex& NamesLock()
{
    static std::mutex m;
    return m;
}
std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}
} // namespace

void Reached(const char* name, const char* file, int line)
{
    {
        std::lock_guard<std::mutex> lock(NamesLock());
        Names().emplace_back(name);
    }
    std::fprintf(stderr, "pending: %s is not built yet (%s:%d)\n", name, file, line);
}

std::vector<std::string> ReachedNames()
{
    std::lock_guard<std::mutex> lock(NamesLock());
    return Names();
}
} // namespace halmora::pending
