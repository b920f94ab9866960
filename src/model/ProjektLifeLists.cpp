#include "model/ProjektLifeLists.h"

#include "model/FileNames.h"
#include "model/NewProjekt.h"
#include "model/ProjectStore.h"
#include "model/ProjektInfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace halmora::model::life
{
namespace
{
// Walks at most the list's count of entries and stops at a broken link, so a corrupt list ends
// the walk instead of looping.
template <typename Visit>
bool LifeWalk(const ListHeader& list, int32_t count, Visit visit)
{
    const ListNode* node = list.lh_Head;
    for (int32_t i = 0; i < count && node && node->ln_Succ; ++i, node = node->ln_Succ)
    {
        if (visit(static_cast<const ProjektInfo*>(node)))
            return true;
    }
    return false;
}

bool LifeInList(const CountedList& list, const ProjektInfo* projekt)
{
    return LifeWalk(list.cl_List, list.cl_Count, [projekt](const ProjektInfo* p) { return p == projekt; });
}

std::string LifeFolderWithSeparator(const char* folder)
{
    std::string text = folder ? folder : "";
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}
} // namespace

bool IsListedWaveProjekt(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore && LifeInList(g_ProjectStore->sb_Projekts, projekt);
}

bool IsPLProjekt(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore && LifeInList(g_ProjectStore->sb_PLProjekts, projekt);
}

bool IsProjekt(const ProjektInfo* projekt)
{
    if (!projekt || !g_ProjectStore)
        return false;
    if (IsListedWaveProjekt(projekt))
        return true;
    const CountedList& zezs = g_ProjectStore->sb_PLProjekts;
    return LifeWalk(zezs.cl_List, zezs.cl_Count, [projekt](const ProjektInfo* zez) {
        return LifeWalk(zez->pi_Children, zez->pi_ChildCount, [projekt](const ProjektInfo* p) { return p == projekt; });
    });
}

ProjektInfo* GetLinkedProjekt(const ProjektInfo* projekt)
{
    if (!projekt || !IsProjekt(projekt->pi_Linked))
        return nullptr;
    return projekt->pi_Linked;
}

ProjektInfo* FindProjektByLinked(const ProjektInfo* projekt)
{
    if (!IsProjekt(projekt))
        return nullptr;
    const ProjektInfo* found = nullptr;
    const CountedList& zezs = g_ProjectStore->sb_PLProjekts;
    LifeWalk(zezs.cl_List, zezs.cl_Count, [&](const ProjektInfo* zez) {
        if (zez->pi_Linked != projekt)
            return false;
        found = zez;
        return true;
    });
    return const_cast<ProjektInfo*>(found);
}

ProjektInfo* FindOpenWaveProjekt(const NewProjekt* request)
{
    if (!request || !request->np_Name || !g_ProjectStore)
        return nullptr;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", request->np_Name);
    const char* dot = std::strrchr(request->np_SourcePath, '.');
    static const struct
    {
        const char* source;
        const char* name;
    } kLifeSourceExtensions[] = {{".wav", ".HDP"}, {".mp3", ".mp3"}, {".ogg", ".ogg"},
                                 {".aif", ".aif"}, {".flac", ".flac"}, {".mus", ".MPG"}};
    for (const auto& e : kLifeSourceExtensions)
        if (dot && strcasecmp(dot, e.source) == 0)
            SetFileExtension(name, e.name, 1);
    // "clip.hdp" also stands for a project named "clip".
    std::string bare = name;
    const size_t nameDot = bare.rfind('.');
    const bool hdp = nameDot != std::string::npos && strcasecmp(bare.c_str() + nameDot, ".hdp") == 0;
    if (hdp)
        bare.resize(nameDot);
    const std::string folder = LifeFolderWithSeparator(request->np_ProjektDir);

    const ProjektInfo* found = nullptr;
    const CountedList& waves = g_ProjectStore->sb_Projekts;
    LifeWalk(waves.cl_List, waves.cl_Count, [&](const ProjektInfo* p) {
        const bool sameName = strcasecmp(p->pi_Name, name) == 0 || (hdp && strcasecmp(p->pi_Name, bare.c_str()) == 0);
        if (!sameName || strcasecmp(LifeFolderWithSeparator(p->pi_Folder).c_str(), folder.c_str()) != 0)
            return false;
        found = p;
        return true;
    });
    return const_cast<ProjektInfo*>(found);
}
} // namespace halmora::model::life
