#include "model/base/UsageStatistics.h"

#include "model/base/SettingsTable.h"
#include "osal/ProgramPaths.h"

namespace halmora::model
{
void AddUsageCount(const char* section, const char* key)
{
    if (!section || !key || !*key)
        return;
    char path[MAX_PATH] = {};
    GetProgramPath(90, path, MAX_PATH);
    const int32_t count = ReadSettingsInt(path, section, key, 0);
    WriteSettingsInt(path, section, key, count + 1);
}

void RecordUsageEvent(const char* name)
{
    AddUsageCount("Usage", name);
}
} // namespace halmora::model
