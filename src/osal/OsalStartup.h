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
// down at exit. The program's own folders are made (MakeProgramFolders; those that cannot be
// are written to the log). Returns the program folder in use, ending in "/".
// problem (when given) receives why the per-user folders cannot be used (UserFolderProblem);
// logging is then left as the static set-up made it, and the caller should not go on.
std::string StartPlatformLayer(const char* programFolder, std::string* problem = nullptr);

// Empty when the per-user content and data folders are folders this user may write to (made
// when missing); else a sentence that says which folder cannot be used and why (HOME missing,
// XDG_CONFIG_HOME or XDG_DATA_HOME naming a file, no write access).
std::string UserFolderProblem();
} // namespace halmora::osal
