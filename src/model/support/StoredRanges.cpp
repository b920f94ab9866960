#include "model/support/StoredRanges.h"

#include "model/program/Notifications.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/BounceServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The first range entry of the block list named exactly `name`.
MarkerListEntry* StoredRangeByName(ProjektInfo* projekt, const char* name)
{
    const ListNode* node = projekt->pi_BlockList.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i < projekt->pi_BlockCount; ++i, node = node->ln_Succ)
    {
        auto* entry = static_cast<MarkerListEntry*>(const_cast<ListNode*>(node));
        if (entry->mle_Kind == MLE_KIND_RANGE && entry->mle_Name && std::strcmp(entry->mle_Name, name) == 0)
            return entry;
    }
    return nullptr;
}

const SampleInfo* StoredRangeFirstTrack(const ProjektInfo* projekt)
{
    const ListNode* head = projekt->pi_Tracks.lh_Head;
    return projekt->pi_Mode > 0 && head && head->ln_Succ ? static_cast<const SampleInfo*>(head) : nullptr;
}
} // namespace

void SelectMarkerRange(ProjektInfo* projekt, int32_t n)
{
    if (!projekt)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "F%d", static_cast<int>(n));
    if (MarkerListEntry* entry = StoredRangeByName(projekt, name))
        ApplyMarkerAsRange(projekt, entry);
}

void ApplyMarkerAsRange(ProjektInfo* projekt, MarkerListEntry* marker)
{
    if (!projekt || !marker)
        return;
    RangeInfo range = projekt->pi_RangeInfo;
    if (!(marker->mle_Flags & kStoredRangeNoLength))
        range.ri_Right = std::min(range.ri_Left + (marker->mle_End - marker->mle_Position), projekt->pi_Length);
    if (projekt->pi_FixVertically == 0)
    {
        range.ri_StartChannel = marker->mle_FirstTrack;
        range.ri_EndChannel = marker->mle_LastTrack;
    }
    else if (const SampleInfo* first = StoredRangeFirstTrack(projekt))
    {
        range.ri_StartChannel = first->si_MaxValue;
        range.ri_EndChannel = first->si_MinValue;
    }
    // "Fix vertically" without a track: the channels stay as they are.
    halmora::seams::Arranger().updateRangeDisplay(projekt, &projekt->pi_RangeInfo, &range, 4);
    halmora::seams::Bounce().relocatePlayback(projekt, 0, 0x20000000);
    // Written only when it differs: readers of the slot see no needless store.
    if (g_ProjectStore && g_ProjectStore->sb_InsertSource != projekt)
        g_ProjectStore->sb_InsertSource = projekt;
    projekt->pi_InsertTemplate = nullptr;
    NotifyRangeChanged(projekt, 0);
}
