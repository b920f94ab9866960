// Where the profile and the registry keep their files.
//
//   per-user folder   $XDG_CONFIG_HOME/halmora, or ~/.config/halmora when XDG_CONFIG_HOME is
//                     unset or not absolute (the XDG base directory rule)
//   machine registry  $HALMORA_MACHINE_REGISTRY_DIR, else <resource folder>/registry
//
// The environment is read on every call, so a test (or a child process) that points
// XDG_CONFIG_HOME elsewhere is followed at once.
#pragma once

#include <string>

namespace halmora::profile
{
// The program's per-user configuration folder (no trailing slash). Not created here.
std::string UserConfigFolder();

// The folder of the machine-wide registry store (no trailing slash).
std::string MachineRegistryFolder();

// Creates `folder` and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);
} // namespace halmora::profile
