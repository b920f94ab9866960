// What the range edits call of neighbours not built yet: the time entry, the decoded copy and the wave
// options dialog. Each moves to its owner when the owner is built.
#include "edit/ObjectEditing.h"

#include "platform/base/Pending.h"

namespace halmora::edit
{
int64_t AskInsertSilenceLength(ProjektInfo*, int64_t)
{
    HALMORA_PENDING("CUniTimeInput");
    return -1;
}

ProjektInfo* DecodeWaveProjektCopy(ProjektInfo*, ProjektInfo*, const char*)
{
    HALMORA_PENDING("DecodeWaveProjektCopy");
    return nullptr;
}

int32_t AskChangeWaveOptions(const char*, const char*, bool)
{
    HALMORA_PENDING("CChangeWaveOptions");
    return -1;
}

void RefreshDiskCacheForProjekt(ProjektInfo*) { HALMORA_PENDING("RefreshDiskCacheForProjekt"); }
} // namespace halmora::edit
