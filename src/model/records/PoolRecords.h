// The pools of the store's records: sample blocks, objects, saved objects and markers, with
// the marker names and the marker lists of a project. Records come from the pools of
// StorePools.h (handed over at start-up); without them every take returns null.
//
// Threads: any thread; the pools run under list-access lock 0.
#pragma once

#include "model/base/RecordPool.h"
#include "model/records/ModelTypes.h"

#include <cstdint>

struct MarkerListEntry;
struct ProjektInfo;

// ---- sample blocks ---------------------------------------------------------------------------
PoolDescriptor* CreateBEPool();
// A block entry as the previous user left it (not cleared), or null.
BlockEntry* CreateBlockEntry();
void FreeBlockEntry(BlockEntry* entry);
// Gives every entry of a block list back to the pool; the list is left empty.
void FreeBlockList(ListHeader* list);

// ---- objects ---------------------------------------------------------------------------------
// Adds a block of 50 objects; taking and returning objects is done by the object code.
PoolDescriptor* CreatePLPool();

// ---- saved objects ---------------------------------------------------------------------------
PoolDescriptor* CreateUPLPool();
// A cleared saved object, or null.
UndoPlayListEntry* CreateUndoPlayListEntry();
void FreeUndoPlayListEntry(UndoPlayListEntry* entry);

// ---- markers ----------------------------------------------------------------------------------
PoolDescriptor* CreateMLPool();
// A cleared marker of kind 3 with its name pointing at its inline name, or null.
MarkerListEntry* CreateMarkerListEntry();
// Frees the marker's extension, path and long name and returns it to the pool; does nothing
// before the store exists.
void FreeMarkerListEntry(MarkerListEntry* entry);
// Returns all entries of a marker list and sets its count to 0.
void FreeMarkerList(ListHeader* list, LONG* count);
// Names of 29 bytes or less stay inline; longer ones go to a 256-byte buffer (cut to 255)
// and their first 29 bytes also stand inline. Without that buffer the name is cut to 29
// inline. Cuts keep whole characters. A null text changes nothing.
void SetMarkerName(MarkerListEntry* entry, const char* text);

// Marker list 0 or 1 of a project; null (or 0) for another list number or a null project.
MarkerListEntry* GetFirstMarker(ProjektInfo* projekt, int32_t list);
MarkerListEntry* GetLastMarker(ProjektInfo* projekt, int32_t list);
LONG GetMarkerCount(ProjektInfo* projekt, int32_t list);
LONG* GetMarkerCountField(ProjektInfo* projekt, int32_t list);

namespace halmora::model
{
// The object pool's description, for the object code that takes and returns objects.
const RecordPoolSpec& PlayListEntryPoolSpec();
} // namespace halmora::model
