// Where the program's data files (string tables, default ini files, skins) are found.
#pragma once

#include <string>

namespace halmora::res
{
// HALMORA_RESOURCE_DIR when set; else the source tree's resources/ folder in a build tree;
// else <prefix>/share/halmora beside the installed program. No trailing slash.
std::string ResourceDir();
} // namespace halmora::res
