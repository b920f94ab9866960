// Reads the needed-library list (DT_NEEDED) and the run paths of an ELF shared object
// without loading it, to tell a user which libraries a module misses.
#pragma once

#include <string>
#include <vector>

namespace halmora::effects
{
struct ElfDependencies
{
    std::vector<std::string> needed;
    std::vector<std::string> runPaths; // DT_RUNPATH, else DT_RPATH, split at ':'
};

// False when the file is not a readable 64-bit little-endian ELF object or its dynamic
// section is damaged. Every offset and size is checked against the file.
bool ReadElfDependencies(const std::string& path, ElfDependencies& out);

// The needed libraries of a module that cannot be found, comma-separated, following the
// dependencies that are found into their own needs (bounded depth, each library once).
std::string FindMissingDependencies(const std::string& modulePath);
} // namespace halmora::effects
