#include "model/records/PoolRecords.h"

#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/StorePools.h"
#include "osal/PathUtils.h"

#include <cstring>

namespace halmora::model
{
namespace
{
constexpr int32_t kMarkerMemType = 1;

PoolDescriptor* GrowStorePool(int32_t index)
{
    StorePools* pools = GetStorePools();
    return pools ? CreateRecordPoolBlock(StorePoolAt(pools, index), *StorePoolSpecAt(index)) : nullptr;
}

void* TakeStoreRecord(int32_t index)
{
    StorePools* pools = GetStorePools();
    return pools ? TakePoolRecord(StorePoolAt(pools, index), *StorePoolSpecAt(index)) : nullptr;
}

void ReturnStoreRecord(int32_t index, void* record)
{
    if (StorePools* pools = GetStorePools())
        ReturnPoolRecord(StorePoolAt(pools, index), *StorePoolSpecAt(index), record);
    else if (!record)
        ReportInternalFailure(StorePoolSpecAt(index)->nullReturnText, StorePoolSpecAt(index)->sourceFile, __LINE__, 0);
}

bool HasLongName(const MarkerListEntry* entry) { return entry->mle_Name && entry->mle_Name != entry->mle_NameBuffer; }

void FreeLongMarkerName(MarkerListEntry* entry)
{
    if (HasLongName(entry))
        MyGlobalFreeMemPtr(entry->mle_Name, LONG_NAME_SIZE, kMarkerMemType);
    entry->mle_Name = entry->mle_NameBuffer;
}

bool IsMarkerListNumber(int32_t list) { return list == 0 || list == 1; }
} // namespace

const RecordPoolSpec& PlayListEntryPoolSpec() { return *StorePoolSpecAt(kStorePoolObjects); }
} // namespace halmora::model

using halmora::model::kStorePoolBlocks;
using halmora::model::kStorePoolMarkers;
using halmora::model::kStorePoolObjects;
using halmora::model::kStorePoolSavedObjects;

// ---- sample blocks ---------------------------------------------------------------------------
PoolDescriptor* CreateBEPool() { return halmora::model::GrowStorePool(kStorePoolBlocks); }

BlockEntry* CreateBlockEntry() { return static_cast<BlockEntry*>(halmora::model::TakeStoreRecord(kStorePoolBlocks)); }

void FreeBlockEntry(BlockEntry* entry) { halmora::model::ReturnStoreRecord(kStorePoolBlocks, entry); }

void FreeBlockList(ListHeader* list)
{
    if (!list)
        return;
    while (ListNode* node = RemHeadLocked(list, nullptr, 0))
        FreeBlockEntry(static_cast<BlockEntry*>(node));
}

// ---- objects ---------------------------------------------------------------------------------
PoolDescriptor* CreatePLPool() { return halmora::model::GrowStorePool(kStorePoolObjects); }

// ---- saved objects ---------------------------------------------------------------------------
PoolDescriptor* CreateUPLPool() { return halmora::model::GrowStorePool(kStorePoolSavedObjects); }

UndoPlayListEntry* CreateUndoPlayListEntry()
{
    auto* entry = static_cast<UndoPlayListEntry*>(halmora::model::TakeStoreRecord(kStorePoolSavedObjects));
    if (entry)
        std::memset(static_cast<void*>(entry), 0, sizeof *entry);
    return entry;
}

void FreeUndoPlayListEntry(UndoPlayListEntry* entry) { halmora::model::ReturnStoreRecord(kStorePoolSavedObjects, entry); }

// ---- markers ----------------------------------------------------------------------------------
PoolDescriptor* CreateMLPool() { return halmora::model::GrowStorePool(kStorePoolMarkers); }

MarkerListEntry* CreateMarkerListEntry()
{
    auto* entry = static_cast<MarkerListEntry*>(halmora::model::TakeStoreRecord(kStorePoolMarkers));
    if (entry)
    {
        std::memset(static_cast<void*>(entry), 0, sizeof *entry);
        entry->mle_Name = entry->mle_NameBuffer;
        entry->mle_Kind = MLE_KIND_MARKER;
    }
    return entry;
}

void FreeMarkerListEntry(MarkerListEntry* entry)
{
    using namespace halmora::model;
    if (!entry)
    {
        ReportInternalFailure("No MarkerListEntry in FreeMarkerListEntry", "Intern_mle", __LINE__, 0);
        return;
    }
    if (!GetStorePools())
        return;
    // The extension belongs to the marker code, which chooses its size; the allocator knows it.
    if (entry->mle_Extension)
        MyGlobalFreeMemPtr(entry->mle_Extension, static_cast<int32_t>(MyGetMemSize(entry->mle_Extension)),
                           kMarkerMemType);
    entry->mle_Extension = nullptr;
    if (entry->mle_FilePath)
        MyGlobalFreeMemPtr(entry->mle_FilePath, PROJEKT_PATH_SIZE, kMarkerMemType);
    entry->mle_FilePath = nullptr;
    if (entry->mle_TakeText)
        MyGlobalFreeMemPtr(entry->mle_TakeText, MLE_TAKE_TEXT_SIZE, kMarkerMemType);
    entry->mle_TakeText = nullptr;
    SetMarkerName(entry, "");
    ReturnStoreRecord(kStorePoolMarkers, entry);
}

void FreeMarkerList(ListHeader* list, LONG* count)
{
    if (list)
        while (ListNode* node = RemHeadLocked(list, nullptr, 0))
            FreeMarkerListEntry(static_cast<MarkerListEntry*>(node));
    if (count)
        *count = 0;
}

void SetMarkerName(MarkerListEntry* entry, const char* text)
{
    using namespace halmora::model;
    if (!entry || !text)
        return;
    if (std::strlen(text) < static_cast<size_t>(INLINE_NAME_SIZE))
    {
        FreeLongMarkerName(entry);
        SafeStrCopy(entry->mle_NameBuffer, text, INLINE_NAME_SIZE);
        return;
    }
    if (!HasLongName(entry))
    {
        auto* buffer = static_cast<char*>(MyGlobalAllocMemPtr(LONG_NAME_SIZE, kMarkerMemType));
        entry->mle_Name = buffer ? buffer : entry->mle_NameBuffer;
    }
    if (HasLongName(entry))
        SafeStrCopy(entry->mle_Name, text, LONG_NAME_SIZE);
    SafeStrCopy(entry->mle_NameBuffer, text, INLINE_NAME_SIZE);
}

MarkerListEntry* GetFirstMarker(ProjektInfo* projekt, int32_t list)
{
    if (!projekt || !halmora::model::IsMarkerListNumber(list))
        return nullptr;
    return static_cast<MarkerListEntry*>(GetHead(&projekt->pi_Markers[list]));
}

MarkerListEntry* GetLastMarker(ProjektInfo* projekt, int32_t list)
{
    if (!projekt || !halmora::model::IsMarkerListNumber(list))
        return nullptr;
    return static_cast<MarkerListEntry*>(GetTail(&projekt->pi_Markers[list]));
}

LONG GetMarkerCount(ProjektInfo* projekt, int32_t list)
{
    LONG* field = GetMarkerCountField(projekt, list);
    return field ? *field : 0;
}

LONG* GetMarkerCountField(ProjektInfo* projekt, int32_t list)
{
    if (!projekt || !halmora::model::IsMarkerListNumber(list))
        return nullptr;
    return &projekt->pi_MarkerCount[list];
}
