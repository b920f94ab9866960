#include "tracks/RedrawSuspension.h"

namespace halmora::tracks
{
namespace
{
ProjektInfo* g_suspended = nullptr;
int32_t g_depth = 0;
} // namespace

RedrawSuspensionGuard::RedrawSuspensionGuard(ProjektInfo* projekt) : m_projekt(projekt)
{
    if (!g_suspended || g_depth <= 0)
    {
        g_suspended = projekt;
        g_depth = 1;
        m_owner = true;
    }
    else if (g_suspended == projekt)
        ++g_depth;
}

RedrawSuspensionGuard::~RedrawSuspensionGuard()
{
    if (m_owner)
    {
        g_depth = 0;
        g_suspended = nullptr;
    }
    else if (g_depth > 0 && g_suspended == m_projekt)
        --g_depth;
}

bool IsProjectRedrawSuspended(const ProjektInfo* projekt)
{
    return projekt && g_depth > 0 && g_suspended == projekt;
}

const ProjektInfo* SuspendedRedrawProject() { return g_depth > 0 ? g_suspended : nullptr; }

int32_t RedrawSuspensionDepth() { return g_depth; }
} // namespace halmora::tracks
