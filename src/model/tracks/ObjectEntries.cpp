#include "model/tracks/ObjectEntries.h"

#include "model/records/ModelTypes.h"
#include "model/records/PlayListEntry.h"

namespace halmora::model
{
PlayListEntry* ResolveEntry(PlayListEntry* entry)
{
    if (entry && entry->ple_Kind == PLE_KIND_PROXY)
        return reinterpret_cast<UndoPlayListEntry*>(entry)->uple_PLE;
    return entry;
}
} // namespace halmora::model
