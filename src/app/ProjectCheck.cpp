#include "app/ProjectCheck.h"

#include "model/base/ModelHooks.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "platform/kernel/Time.h"

#include <cstdio>

namespace halmora::app
{
namespace
{
DWORD g_lastProjectCheck = 0;
bool g_projectChecked = false;
} // namespace

std::vector<std::string> CheckProjectConsistency(const ProjektInfo* pi)
{
    std::vector<std::string> reports;
    if (g_ProjectStore)
    {
        if (g_ProjectStore->sb_Projekts.cl_Count < 0)
            reports.emplace_back("sb_Projekts<0");
        if (g_ProjectStore->sb_PLProjekts.cl_Count < 0)
            reports.emplace_back("sb_PLProjekts<0");
    }
    if (!pi)
        return reports;
    std::vector<std::string> conditions;
    if (pi->pi_Mode <= 0)
        conditions.emplace_back("pi_Mode<=0");
    if (pi->pi_Mode > 999)
        conditions.emplace_back("pi_Mode>999");
    if (pi->pi_RangeInfo.ri_Left < 0)
        conditions.emplace_back("pi_RangeInfo.ri_Left<0");
    if (pi->pi_RangeInfo.ri_StartChannel > pi->pi_RangeInfo.ri_EndChannel)
        conditions.emplace_back("pi_RangeInfo.ri_StartChannel>pi_RangeInfo.ri_EndChannel");
    if (pi->pi_RangeInfo.ri_StartChannel < -1)
        conditions.emplace_back("pi_RangeInfo.ri_StartChannel<-1");
    if (pi->pi_RangeInfo.ri_EndChannel > pi->pi_Mode - 1)
        conditions.emplace_back("pi_RangeInfo.ri_EndChannel>pi_Mode-1");
    if (pi->pi_Displays < 1)
        conditions.emplace_back("pi_Displays<1");
    if (pi->pi_Displays > 3)
        conditions.emplace_back("pi_Displays>3");
    const LONG panes = pi->pi_Displays < 0 ? 0 : pi->pi_Displays > PANE_COUNT ? PANE_COUNT : pi->pi_Displays;
    for (LONG pane = 0; pane < panes; ++pane)
        if (pi->pi_VisibleStartChannels[pane] > pi->pi_VisibleEndChannels[pane])
            conditions.emplace_back("pi_VisibleStartChannels>pi_VisibleEndChannels");
    for (const std::string& condition : conditions)
    {
        char line[MAX_PATH + 128];
        std::snprintf(line, sizeof line, "PIError in %s\n%s", pi->pi_Name, condition.c_str());
        reports.emplace_back(line);
    }
    return reports;
}

bool ShowProjectStructureCheck(const ProjektInfo* projekt, DWORD flags)
{
    const DWORD now = GetTickCount();
    if (!(flags & kProjectCheckForce) && g_projectChecked && now - g_lastProjectCheck < 1000)
        return false;
    g_projectChecked = true;
    g_lastProjectCheck = now;
    const std::vector<std::string> reports = CheckProjectConsistency(projekt);
    for (const std::string& report : reports)
        model::Hooks().writeLog(report.c_str(), 0);
    return !reports.empty();
}
} // namespace halmora::app
