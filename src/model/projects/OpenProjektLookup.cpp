#include "model/projects/OpenProjektLookup.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"

#include <string>
#include <strings.h>

ProjektInfo* FindProjektByName(const char* path)
{
    if (!g_ProjectStore || !path || !*path)
        return nullptr;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
    {
        auto* projekt = static_cast<ProjektInfo*>(n);
        if (strcasecmp(GetProjektFileName(projekt, 0, 0), path) == 0)
            return projekt;
    }
    return nullptr;
}

ProjektInfo* FindProjektForHost(const char* name, const char* folder, DWORD /*flags*/)
{
    if (!name || !*name)
        return nullptr;
    if (!folder || !*folder)
        return FindProjektByName(name);
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return FindProjektByName((path + name).c_str());
}
