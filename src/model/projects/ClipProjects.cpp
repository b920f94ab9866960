#include "model/projects/ClipProjects.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <initializer_list>

namespace
{
// The file title of a project name (no folder, no extension) equals `title`.
bool ClipTitleIs(const char* name, const char* title)
{
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    return length == std::strlen(title) && std::strncmp(base, title, length) == 0;
}

bool ClipNameIs(const ProjektInfo* p, const char* name)
{
    return std::strcmp(p->pi_Name, name) == 0 || ClipTitleIs(p->pi_Name, name);
}
} // namespace

const char* VirtualClipName(int32_t clipKind)
{
    switch (clipKind)
    {
    case 4: return "VirtClipPL";
    case 8: return "VirtClipDD";
    case 16: return "VirtClipPlay";
    case 32: return "VirtClipTracks";
    default: return "VirtClip";
    }
}

bool IsClipProjekt(const ProjektInfo* projekt)
{
    if (!projekt)
        return false;
    if (projekt->pi_Kind == PI_KIND_WAVE)
        return ClipNameIs(projekt, kWaveClipName);
    for (int32_t kind : {0, 4, 8, 16, 32})
        if (ClipNameIs(projekt, VirtualClipName(kind)))
            return true;
    return false;
}

ProjektInfo* FindClipProjekt(int32_t kind, int32_t clipKind)
{
    if (!g_ProjectStore)
        return nullptr;
    const CountedList& list = kind == PI_KIND_WAVE ? g_ProjectStore->sb_Projekts : g_ProjectStore->sb_PLProjekts;
    const char* name = kind == PI_KIND_WAVE ? kWaveClipName : VirtualClipName(clipKind);
    for (ListNode* n = GetHead(&list.cl_List); n; n = GetSucc(n))
    {
        auto* p = static_cast<ProjektInfo*>(n);
        if (ClipNameIs(p, name))
            return p;
    }
    return nullptr;
}
