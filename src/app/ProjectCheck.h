// The consistency check of the project records: negative list counts of the store and, per
// project, fields outside their ranges, each reported on the program log. Runs after a project
// is opened; at most once a second unless forced.
// Thread: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

struct ProjektInfo;

namespace halmora::app
{
// The reports for the store and the project (null: the store only); empty when all is well.
std::vector<std::string> CheckProjectConsistency(const ProjektInfo* projekt);

constexpr DWORD kProjectCheckForce = 4;
// Writes the reports to the program log; false when the check was skipped (run under a
// second ago without kProjectCheckForce) or found nothing.
bool ShowProjectStructureCheck(const ProjektInfo* projekt, DWORD flags);
} // namespace halmora::app
