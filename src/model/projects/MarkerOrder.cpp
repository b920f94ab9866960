#include "model/projects/MarkerOrder.h"

#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"

void InsertMarkerSorted(ProjektInfo* projekt, MarkerListEntry* marker, int32_t list)
{
    if (!projekt || !marker || list < 0 || list > 1)
        return;
    ListNode* after = nullptr;
    for (ListNode* n = GetHead(&projekt->pi_Markers[list]); n; n = GetSucc(n))
    {
        if (static_cast<MarkerListEntry*>(n)->mle_Position > marker->mle_Position)
            break;
        after = n;
    }
    InsertNodeAfterLocked(&projekt->pi_Markers[list], marker, after, &projekt->pi_MarkerCount[list], 0);
}
