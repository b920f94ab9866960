// The arranger's own parts that wait for the view's drag engines.
#include "arranger/DroppedFiles.h"
#include "arranger/ObjectDrag.h"

#include "platform/base/Pending.h"

int64_t MoveObjectsByTracks(ProjektInfo*, PlayListEntry*, int32_t)
{
    HALMORA_PENDING("MoveObjectsByTracks");
    return 0;
}

// Inserting a file into a multitrack project and sessions come with the arranger's file dialogs.
ProjektInfo* InsertFileIntoProject(ProjektInfo*, const char*, int32_t, uint64_t, int32_t)
{
    HALMORA_PENDING("InsertFileIntoProject");
    return nullptr;
}

ProjektInfo* LoadSessionFile(const char*)
{
    HALMORA_PENDING("LoadSessionFile");
    return nullptr;
}
