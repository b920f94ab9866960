// The platform layer's start-up for a program: where its files are, and its logging.
#pragma once

#include <string>

namespace halmora::osal
{
// Main thread, at the start of main before other threads run. The program paths take
// programFolder as the program folder (null or empty: the default, the resource folder:
// HALMORA_RESOURCE_DIR, the build tree's resources/ or <prefix>/share/halmora); the running
// program's file comes from the kernel's loader and variables from the process environment;
// every cached folder is forgotten. Logging is then set up again from the property files of
// that folder (the static set-up before main used the default folder); its holder shuts it
// down at exit. Returns the program folder in use, ending in "/".
std::string StartPlatformLayer(const char* programFolder);
} // namespace halmora::osal
