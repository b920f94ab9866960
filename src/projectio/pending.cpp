// Functions of neighbours that projectio calls and whose owners are not built yet. Each moves
// to its owner when the owner is built.
#include "platform/base/Pending.h"
#include "projectio/LegacyProject.h"

// projectio's own converters of the legacy object records (the older object record and the
// 344-byte playlist record) are not written yet: the readers leave such objects out.
PlayListEntry* CreateLegacyObject(ProjektInfo*, SampleInfo*, const BYTE*, LONG, ProjektInfo*, bool* available)
{
    HALMORA_PENDING("CreateLegacyObject");
    *available = false;
    return nullptr;
}

PlayListEntry* CreatePlayListObject(SampleInfo*, const BYTE*, ProjektInfo*, bool* available)
{
    HALMORA_PENDING("CreatePlayListObject");
    *available = false;
    return nullptr;
}

