#include "formats/MarkerRecords.h"

#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"

#include <cstring>

namespace halmora::formats
{
namespace
{
MarkerListEntry* NewEntry(LONG kind, int64_t position, const char* name)
{
    MarkerListEntry* entry = CreateMarkerListEntry();
    if (!entry)
        return nullptr;
    entry->mle_Kind = kind;
    entry->mle_Position = position;
    entry->mle_SegmentEnd = -1;
    entry->mle_OriginalTime = -1;
    entry->mle_Number = -1;
    entry->mle_Flags2 |= MLE_F2_IMPORTED;
    SetMarkerName(entry, name ? name : "");
    return entry;
}

// Inserts behind the last entry at or before the position (entries of equal position keep
// the order they came in).
void InsertByPosition(ListHeader* list, LONG* count, MarkerListEntry* entry)
{
    ListNode* after = nullptr;
    for (ListNode* n = GetHead(list); n; n = GetSucc(n))
        if (static_cast<MarkerListEntry*>(n)->mle_Position <= entry->mle_Position)
            after = n;
    if (after)
        InsertNodeAfterLocked(list, entry, after, count, 0);
    else
        AddHeadLocked(list, entry, count, 0);
}
} // namespace

MarkerListEntry* AddImportedMarker(ProjektInfo* projekt, int64_t position, const char* name)
{
    MarkerListEntry* marker = projekt ? NewEntry(MLE_KIND_MARKER, position, name) : nullptr;
    if (marker)
        InsertByPosition(&projekt->pi_Markers[0], &projekt->pi_MarkerCount[0], marker);
    return marker;
}

MarkerListEntry* AddImportedRange(ProjektInfo* projekt, int64_t start, int64_t end, const char* name)
{
    MarkerListEntry* range = projekt ? NewEntry(MLE_KIND_RANGE, start, name) : nullptr;
    if (!range)
        return nullptr;
    range->mle_End = end;
    range->mle_FirstTrack = 0;
    range->mle_LastTrack = projekt->pi_Mode > 0 ? projekt->pi_Mode - 1 : 0;
    InsertByPosition(&projekt->pi_RangeList, &projekt->pi_RangeCount, range);
    return range;
}

void RemoveMarker(ProjektInfo* projekt, MarkerListEntry* marker)
{
    if (!projekt || !marker)
        return;
    const bool range = marker->mle_Kind == MLE_KIND_RANGE;
    RemoveLocked(marker, range ? &projekt->pi_RangeCount : &projekt->pi_MarkerCount[0], 0);
    FreeMarkerListEntry(marker);
}

bool MergeDuplicateMarker(ProjektInfo* projekt, MarkerListEntry* marker)
{
    if (!projekt || !marker)
        return false;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
    {
        auto* other = static_cast<MarkerListEntry*>(n);
        if (other != marker && other->mle_Position == marker->mle_Position && other->mle_Name && marker->mle_Name
            && std::strcmp(other->mle_Name, marker->mle_Name) == 0)
        {
            RemoveMarker(projekt, marker);
            return true;
        }
    }
    return false;
}
MarkerListEntry* AddTimestampRange(ProjektInfo* projekt, int64_t timeStamp)
{
    MarkerListEntry* range = projekt ? AddImportedRange(projekt, 0, projekt->pi_Length, "Take1") : nullptr;
    if (!range)
        return nullptr;
    range->mle_TakeReference = timeStamp;
    range->mle_TakeWord = 0;
    range->mle_TakeIndex = -1;
    range->mle_Flags = 0;
    range->mle_RangeKind = MLE_RANGE_TAKE;
    return range;
}

MarkerListEntry* FirstTimestampRange(ProjektInfo* projekt)
{
    if (!projekt)
        return nullptr;
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n; n = GetSucc(n))
        if (static_cast<MarkerListEntry*>(n)->mle_RangeKind & MLE_RANGE_TAKE)
            return static_cast<MarkerListEntry*>(n);
    return nullptr;
}
} // namespace halmora::formats
