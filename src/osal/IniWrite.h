// Writing single keys of an INI file, for the platform layer's own small settings files.
// Reading goes through MemIniInterface. Main thread.
#pragma once

#include <string>

namespace halmora::osal
{
// Sets key in section (both compared without case), creating the section and the file when
// missing; other lines stay as they are. False when the file cannot be written.
bool WriteIniValue(const std::string& path, const char* section, const char* key, const std::string& value);
} // namespace halmora::osal
