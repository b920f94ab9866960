// Shared between the program-path sources; not part of the library's interface.
#pragma once

#include "osal/ProgramPaths.h"

#include <string>

namespace halmora::osal::paths
{
// Process-wide state of the path lookup (main thread).
struct State
{
    ProgramPathEnvironment env;
    bool envSet = false;
    bool contentResolved = false;
    std::string contentFolder; // ends in "/"
    int32_t contentKinds = -1;
    bool dataResolved = false;
    std::string dataFolder; // ends in "/"
    bool dataConfigured = false;
    std::string synthFolder;  // id 99
    std::string moduleFolder; // id 140
};
State& GetState();
// The environment in force (the program's own until a test sets one).
const ProgramPathEnvironment& Env();
// The program's own environment: the resource folder, the running program's file (from the
// kernel's loader) and the process environment.
ProgramPathEnvironment DefaultEnvironment();

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// The path's stored form on disk: exact components first, else a case-insensitive match in
// the folder. Unchanged when the path does not exist.
std::string Normalise(const std::string& path);
// "." and ".." segments resolved, without touching the disk.
std::string Canonical(const std::string& path);
std::string WithSlash(std::string path);
bool GetEnv(const std::string& name, std::string& value);
// %NAME% expanded from the environment; unknown names stay as they are.
std::string ExpandEnvironment(const std::string& text);

// Keys of the install configuration file (path id 73), read with the private-profile functions.
std::string InstallConfigString(const char* section, const char* key, const char* def);
int32_t InstallConfigInt(const char* section, const char* key, int32_t def);
bool InstallConfigExists();

// Copies every file and folder of from into to (missing or older files; hidden files skipped).
void CopyUpdateFolder(const std::string& from, const std::string& to);
// Moves a file to the user's trash; false when that fails.
bool MoveToTrash(const std::string& path);
} // namespace halmora::osal::paths
