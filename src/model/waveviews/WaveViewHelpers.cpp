#include "model/waveviews/WaveView.h"

#include "model/base/ExecListOps.h"
#include "model/projectfiles/ProjectFileNames.h"
#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveViewDetail.h"

#include "model/base/Prompts.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace halmora::model
{
namespace waveview
{
const char* Text(UINT id, const char* fallback)
{
    const char* text = GetProgramText(id, fallback);
    return text && *text ? text : fallback;
}

void Message(UINT id, const char* fallback) { MessageBoxText(Text(id, fallback), 0); }

int32_t Setting(const char* key, int32_t fallback) { return Seams().getSetting(key, fallback); }

SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    if (!projekt || index < 0)
        return nullptr;
    ListNode* node = projekt->pi_Tracks.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ; node = node->ln_Succ, ++i)
        if (i == index)
            return static_cast<SampleInfo*>(node);
    return nullptr;
}

SampleInfo* FirstTrack(ProjektInfo* projekt) { return TrackAt(projekt, 0); }

SampleInfo* LastTrack(ProjektInfo* projekt)
{
    if (!projekt)
        return nullptr;
    return static_cast<SampleInfo*>(GetTail(&projekt->pi_Tracks));
}

PlayListEntry* FirstObject(SampleInfo* track)
{
    return track ? static_cast<PlayListEntry*>(GetHead(&track->si_Objects)) : nullptr;
}

PlayListEntry* NextObject(PlayListEntry* object) { return static_cast<PlayListEntry*>(GetSucc(object)); }

namespace
{
bool WaveViewListHolds(const CountedList& list, const ProjektInfo* projekt)
{
    for (const ListNode* node = list.cl_List.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
        if (node == projekt)
            return true;
    return false;
}
} // namespace

bool IsListedProjekt(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore &&
           (WaveViewListHolds(g_ProjectStore->sb_Projekts, projekt) ||
            WaveViewListHolds(g_ProjectStore->sb_PLProjekts, projekt));
}

bool IsListedZez(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore && WaveViewListHolds(g_ProjectStore->sb_PLProjekts, projekt);
}

ProjektInfo* LinkedWave(ProjektInfo* zez)
{
    if (!zez || !zez->pi_Linked || !IsListedProjekt(zez->pi_Linked))
        return nullptr;
    return zez->pi_Linked;
}

const char* FirstChannelFile(ProjektInfo* projekt)
{
    SampleInfo* track = FirstTrack(projekt);
    return track && track->si_Extension ? track->si_Extension->ext_FileName : "";
}
} // namespace waveview
} // namespace halmora::model

// The open wave project by its name and folder: a lookup request that carries only these.
ProjektInfo* FindOpenWaveProjektByName(const char* name, const char* folder)
{
    if (!name)
        return nullptr;
    char nameBuffer[MAX_PATH] = {};
    char folderBuffer[MAX_PATH] = {};
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", name);
    std::snprintf(folderBuffer, sizeof folderBuffer, "%s", folder ? folder : "");
    NewProjekt request{};
    request.np_Name = nameBuffer;
    request.np_ProjektDir = folderBuffer;
    return FindOpenWaveProjekt(&request);
}

// The files take the names the project gives them under its own name.
int32_t RenameProjectTrackFilesAsNamed(ProjektInfo* wave)
{
    if (!wave)
        return 0;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", wave->pi_Name);
    return RenameProjectTrackFiles(wave, name);
}

int32_t RenameTrackFileAsNamed(ProjektInfo* toProjekt, SampleInfo* track, int32_t index, int32_t level)
{
    if (!toProjekt)
        return 0;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", toProjekt->pi_Name);
    return RenameTrackFileForProject(toProjekt, track, index, name, level);
}
