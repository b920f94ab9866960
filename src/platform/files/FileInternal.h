// Helpers shared by the file stand-ins of this folder; not for other folders.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <ctime>

namespace halmora::files
{
// Sets the last error that matches an errno value.
void SetLastErrorFromErrno(int err);

struct ResolvedPath
{
    std::string path;        // the path to use
    bool exists = false;     // `path` names an existing entry
    bool parentExists = false;
};
// Exact first; else each missing component is looked up ignoring case within its folder.
// When only the last component is missing, `path` is the found folder plus the name as given.
ResolvedPath ResolvePath(std::string_view path);

// Case-insensitive comparison of UTF-8 names (ASCII, Latin, Greek and Cyrillic letters).
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);
// Matches a name against a pattern with `*` and `?`, ignoring case.
bool MatchFilePattern(std::string_view pattern, std::string_view name);
// A key that sorts names ignoring case.
std::u32string FoldedName(std::string_view name);

FILETIME FileTimeFromTimespec(const timespec& t);
timespec TimespecFromFileTime(const FILETIME& ft);

// The attribute bits of an entry; `name` decides the hidden bit.
DWORD AttributesFromStat(const struct stat& st, std::string_view name, bool isLink);

// True when no handle of this process keeps the file open without FILE_SHARE_DELETE, so
// that it may be deleted or renamed.
bool OpenHandlesAllowDelete(dev_t dev, ino_t ino);

// base + "/" + name, without doubling a slash; an empty base gives the name.
std::string JoinPathPart(const std::string& base, std::string_view name);

// The last component of a path.
std::string_view LastPathComponent(std::string_view path);
} // namespace halmora::files
