// The local usage statistics: how often a function was used, counted in the statistics file
// (program path 90) and never sent anywhere. Main thread (the file is read and written).
#pragma once

namespace halmora::model
{
// Counts an event in section "Usage" of the statistics file under its name.
void RecordUsageEvent(const char* name);
// Counts a key of a section.
void AddUsageCount(const char* section, const char* key);
} // namespace halmora::model
