#include "projectio/ProjectLookup.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektLists.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kLookupWaveClipName = "Clip";

// The file title of a project name (no folder, no extension) equals `title`.
bool LookupTitleIs(const char* name, const char* title)
{
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    return length == std::strlen(title) && std::strncmp(base, title, length) == 0;
}

bool LookupNameIs(const ProjektInfo* p, const char* name)
{
    return std::strcmp(p->pi_Name, name) == 0 || LookupTitleIs(p->pi_Name, name);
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
        return LookupNameIs(projekt, kLookupWaveClipName);
    for (int32_t kind : {0, 4, 8, 16, 32})
        if (LookupNameIs(projekt, VirtualClipName(kind)))
            return true;
    return false;
}

ProjektInfo* FindClipProjekt(int32_t kind, int32_t clipKind)
{
    if (!g_ProjectStore)
        return nullptr;
    const CountedList& list = kind == PI_KIND_WAVE ? g_ProjectStore->sb_Projekts : g_ProjectStore->sb_PLProjekts;
    const char* name = kind == PI_KIND_WAVE ? kLookupWaveClipName : VirtualClipName(clipKind);
    for (ListNode* n = GetHead(&list.cl_List); n; n = GetSucc(n))
    {
        auto* p = static_cast<ProjektInfo*>(n);
        if (LookupNameIs(p, name))
            return p;
    }
    return nullptr;
}

ProjektInfo* CreateClipProjekt(ProjektInfo* source, int64_t length, int32_t trackCount, int32_t clipKind)
{
    if (!source || source->pi_Kind != PI_KIND_WAVE)
        return nullptr;
    if (ProjektInfo* old = FindClipProjekt(PI_KIND_WAVE, clipKind))
    {
        CloseProjektAndDeleteTemp(old);
        if (FindClipProjekt(PI_KIND_WAVE, clipKind) == old && IsProjekt(old))
        {
            MessageBoxText("Old clip can't be closed!", 0);
            return nullptr;
        }
    }
    auto* first = static_cast<SampleInfo*>(GetHead(&source->pi_Tracks));
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", GetTempFolder());
    if (!first || !folder[0])
        return nullptr;
    DWORD flags = first->si_Flags & 0x3FFF;
    const bool disk = (flags & SI_FILE) != 0;
    // Always a file of its own, never one opened in place.
    flags = (flags & ~SI_KIND_MASK) | (disk ? (SI_KIND_NEW_FILE | SI_WAVE_FILE) : SI_KIND_MEMORY);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s%s", kLookupWaveClipName, disk ? ".HDP" : ".rap");
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Length = length;
    request.np_Tracks = trackCount > 0 ? trackCount : source->pi_Mode;
    request.np_Bits = first->si_Bits;
    request.np_SampleFlags = flags;
    request.np_SampleRate = source->pi_SampleRate;
    request.np_Tempo = source->pi_Tempo;
    request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    ProjektInfo* clip = CreateProjekt(&request);
    if (!clip)
        return nullptr;
    clip->pi_Displays = 1;
    clip->pi_ActivePane = 0;
    clip->pi_DrawMode = source->pi_DrawMode;
    clip->pi_SampleRate = source->pi_SampleRate;
    // A clip is never saved as a project of the user's: its files go when it closes.
    clip->pi_DrawLock |= PI_DL_UNDO_STEP;
    clip->pi_RangeInfo = RangeInfo{};
    clip->pi_RangeInfo.ri_StartChannel = -1;
    return clip;
}

bool IsSampleUsedInProjekt(ProjektInfo* zez, ProjektInfo* wave)
{
    if (!zez || !wave)
        return false;
    for (ListNode* t = GetHead(&zez->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            const SampleInfo* source = static_cast<PlayListEntry*>(o)->ple_SI;
            if (source && source->si_Projekt == wave)
                return true;
        }
    return false;
}

bool IsProjektUsedInAnyZez(ProjektInfo* wave)
{
    if (!g_ProjectStore)
        return false;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
        if (IsSampleUsedInProjekt(static_cast<ProjektInfo*>(n), wave))
            return true;
    return false;
}

void RefreshZezsUsingSample(ProjektInfo* wave, int32_t countChange)
{
    if (!g_ProjectStore || !wave || wave->pi_Kind != PI_KIND_WAVE)
        return;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
    {
        auto* zez = static_cast<ProjektInfo*>(n);
        if (!IsSampleUsedInProjekt(zez, wave))
            continue;
        halmora::seams::Arranger().redrawTracks(zez, nullptr);
        if (countChange)
            ++zez->pi_Changes;
    }
}

void CloseProjektAndDeleteTemp(ProjektInfo* projekt)
{
    if (!projekt || !IsProjekt(projekt))
        return;
    // The model deletes a wave project's files only where the project made them: a project opened
    // over the user's own files (PI_P_FOREIGN_FILES) keeps them.
    if (projekt->pi_Kind == PI_KIND_WAVE && !(projekt->pi_PathFlags & PI_P_FOREIGN_FILES))
        projekt->pi_DrawLock |= PI_DL_UNDO_STEP;
    CloseProjekt(projekt, projekt->pi_Kind == PI_KIND_WAVE ? 0 : 1);
}
