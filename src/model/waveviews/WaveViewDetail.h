// Small helpers shared by the wave-view, conversion, join and delete routines (internal).
#pragma once

#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/waveviews/WaveView.h"

#include <cstdint>

struct PlayListEntry;

namespace halmora::model::waveview
{
// The undo label of a new wave view (string "New project").
constexpr int32_t kUndoLabelNewProject = 508;

// The program text of an id, or the fallback when the table has none.
const char* Text(UINT id, const char* fallback);
// A message box with the text of an id.
void Message(UINT id, const char* fallback);
// An integer setting of the profile by key.
int32_t Setting(const char* key, int32_t fallback);

// The track at a 0-based index, or null.
SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index);
SampleInfo* FirstTrack(ProjektInfo* projekt);
SampleInfo* LastTrack(ProjektInfo* projekt);
PlayListEntry* FirstObject(SampleInfo* track);
PlayListEntry* NextObject(PlayListEntry* object);
// The project is listed in sb_Projekts or sb_PLProjekts.
bool IsListedProjekt(const ProjektInfo* projekt);
bool IsListedZez(const ProjektInfo* projekt);
// The wave project a ZEZ links to, while it is still listed.
ProjektInfo* LinkedWave(ProjektInfo* zez);
// The file of the project's first channel (empty when it has none).
const char* FirstChannelFile(ProjektInfo* projekt);
// Calls f for every ZEZ of sb_PLProjekts (f may not unlink the ZEZ).
template <typename F>
void ForEachZez(F&& f)
{
    if (!g_ProjectStore)
        return;
    ListNode* node = g_ProjectStore->sb_PLProjekts.cl_List.lh_Head;
    while (node && node->ln_Succ)
    {
        ListNode* next = node->ln_Succ;
        f(static_cast<ProjektInfo*>(node));
        node = next;
    }
}
} // namespace halmora::model::waveview
