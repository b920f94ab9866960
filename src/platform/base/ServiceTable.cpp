#include "platform/base/ServiceTable.h"

#include <mutex>

namespace halmora::seams
{
namespace
{
std::mutex& TableRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<TableInfo>& TableRegistry()
{
    static std::vector<TableInfo> tables;
    return tables;
}
} // namespace

void RegisterTable(const TableInfo& info)
{
    std::lock_guard<std::mutex> lock(TableRegistryMutex());
    TableRegistry().push_back(info);
}

std::vector<TableInfo> RegisteredTables()
{
    std::lock_guard<std::mutex> lock(TableRegistryMutex());
    return TableRegistry();
}

void ResetAllTables()
{
    for (const TableInfo& table : RegisteredTables())
        table.reset();
}
} // namespace halmora::seams
