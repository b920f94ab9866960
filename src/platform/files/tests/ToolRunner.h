// Runs an outside tool with a fixed argument list (no shell) and returns what it printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halmora::files::testing
{
// True when `name` is an executable in PATH.
bool ToolExists(const std::string& name);
// The standard output of the tool, or nothing when it could not run or ended with an error.
std::optional<std::string> RunTool(const std::vector<std::string>& argv);
} // namespace halmora::files::testing
