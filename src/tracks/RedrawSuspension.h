// Suspending the redraws of one project while a group of its tracks is changed track by track:
// the first guard suspends the project and owns the suspension, guards made inside it nest. While
// a project is suspended its view's redraw requests and painting do nothing (the view asks
// IsProjectRedrawSuspended); the grouped operation redraws once at its end.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::tracks
{
class RedrawSuspensionGuard
{
public:
    explicit RedrawSuspensionGuard(ProjektInfo* projekt);
    ~RedrawSuspensionGuard();
    RedrawSuspensionGuard(const RedrawSuspensionGuard&) = delete;
    RedrawSuspensionGuard& operator=(const RedrawSuspensionGuard&) = delete;

private:
    ProjektInfo* m_projekt = nullptr;
    bool m_owner = false;
};

bool IsProjectRedrawSuspended(const ProjektInfo* projekt);
// The suspended project (null: none) and the nesting count.
const ProjektInfo* SuspendedRedrawProject();
int32_t RedrawSuspensionDepth();
} // namespace halmora::tracks
