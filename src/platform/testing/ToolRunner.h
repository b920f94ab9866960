// Runs an outside tool (sox, ffprobe...) with a fixed argument list, no shell, and returns what it
// printed; for tests that check our files with the tools other people use.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halmora::testing
{
// True when `name` is an executable in PATH.
bool ToolExists(const std::string& name);
// The standard output of the tool (with withErrors, its error output too, so warnings can be
// checked), or nothing when it could not run or ended with an error.
std::optional<std::string> RunTool(const std::vector<std::string>& argv, bool withErrors = false);
} // namespace halmora::testing
