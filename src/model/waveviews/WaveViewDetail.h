// Small helpers shared by the wave-view, conversion, join and delete routines (internal).
#pragma once

#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/WaveViewLinks.h"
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

} // namespace halmora::model::waveview
