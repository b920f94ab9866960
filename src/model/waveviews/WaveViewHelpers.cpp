#include "model/waveviews/WaveView.h"

#include "model/base/ExecListOps.h"
#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjectFileNames.h"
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
