#include "model/tracks/TrackRouteTable.h"

#include "model/base/Memory.h"
#include "model/seams/SurroundServices.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kRouteTableMemType = 18;

int32_t RouteTableBytes(int32_t count)
{
    return static_cast<int32_t>(sizeof(TrackRouteTable)) + count * static_cast<int32_t>(sizeof(TrackRoute));
}

// A table of `count` free slots and no flags, or null.
TrackRouteTable* NewRouteTable(int32_t count)
{
    auto* table = static_cast<TrackRouteTable*>(MyGlobalAllocMemPtr(RouteTableBytes(count), kRouteTableMemType));
    if (!table)
        return nullptr;
    table->rt_Count = count;
    table->rt_Flags = 0;
    TrackRoute* entries = table->Entries();
    for (int32_t i = 0; i < count; ++i)
    {
        std::memset(&entries[i], 0, sizeof(TrackRoute));
        entries[i].tr_Target = kRouteFree;
    }
    return table;
}

char* CopyRouteName(const char* name)
{
    if (!name || !*name)
        return nullptr;
    const size_t length = std::strlen(name);
    if (length >= 0x7FFFFFF0u)
        return nullptr;
    auto* copy = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(length + 1), kRouteTableMemType));
    if (copy)
        std::memcpy(copy, name, length + 1);
    return copy;
}

void FreeRouteName(char*& name)
{
    if (name)
        MyGlobalFreeMemPtr(name, static_cast<int32_t>(std::strlen(name) + 1), kRouteTableMemType);
    name = nullptr;
}
} // namespace

void ReleaseTrackRoute(TrackRoute* entry)
{
    if (!entry)
        return;
    FreeRouteName(entry->tr_TargetName);
    if (entry->tr_SurroundPanner)
        halmora::seams::Surround().releasePanner(entry->tr_SurroundPanner);
    entry->tr_SurroundPanner = nullptr;
}

void ResetTrackRoute(TrackRoute* entry)
{
    if (!entry)
        return;
    ReleaseTrackRoute(entry);
    std::memset(entry, 0, sizeof(TrackRoute));
    entry->tr_Target = kRouteFree;
}

bool SetTrackRouteTargetName(TrackRoute* entry, const char* name)
{
    if (!entry)
        return false;
    char* copy = CopyRouteName(name);
    if (name && *name && !copy)
        return false;
    FreeRouteName(entry->tr_TargetName);
    entry->tr_TargetName = copy;
    return true;
}

void CopyTrackRoute(TrackRoute* destination, const TrackRoute* source, bool sharePanner)
{
    if (!destination || !source || destination == source)
        return;
    ReleaseTrackRoute(destination);
    destination->tr_Target = source->tr_Target;
    destination->tr_Flags = source->tr_Flags;
    destination->tr_Gain = source->tr_Gain;
    destination->tr_Pan = source->tr_Pan;
    destination->tr_PanEditor = source->tr_PanEditor;
    destination->tr_TargetId = source->tr_TargetId;
    destination->tr_TargetName = CopyRouteName(source->tr_TargetName);
    destination->tr_SurroundPanner = nullptr;
    if (sharePanner && source->tr_SurroundPanner)
    {
        halmora::seams::Surround().retainPanner(source->tr_SurroundPanner);
        destination->tr_SurroundPanner = source->tr_SurroundPanner;
    }
}

void FreeTrackRouteTable(TrackRouteTable** table)
{
    if (!table || !*table)
        return;
    TrackRouteTable* old = *table;
    TrackRoute* entries = old->Entries();
    for (int32_t i = 0; i < old->rt_Count; ++i)
        ReleaseTrackRoute(&entries[i]);
    MyGlobalFreeMemPtr(old, RouteTableBytes(old->rt_Count), kRouteTableMemType);
    *table = nullptr;
}

bool ResizeTrackRouteTable(TrackRouteTable** table, int32_t count)
{
    if (!table || count <= 0)
        return true;
    count = (std::max(count, 4) + 3) & ~3;
    TrackRouteTable* fresh = NewRouteTable(count);
    if (!fresh)
        return false;
    if (TrackRouteTable* old = *table)
    {
        const int32_t kept = std::min(old->rt_Count, count);
        for (int32_t i = 0; i < kept; ++i)
            CopyTrackRoute(&fresh->Entries()[i], &old->Entries()[i], true);
        fresh->rt_Flags = old->rt_Flags;
        FreeTrackRouteTable(table);
    }
    *table = fresh;
    return true;
}

void CopyTrackRouteTable(TrackRouteTable** destination, const TrackRouteTable* source)
{
    if (!destination)
        return;
    TrackRouteTable* old = *destination;
    *destination = nullptr;
    if (source)
    {
        if (TrackRouteTable* copy = NewRouteTable(source->rt_Count))
        {
            for (int32_t i = 0; i < source->rt_Count; ++i)
                CopyTrackRoute(&copy->Entries()[i], &source->Entries()[i], false);
            copy->rt_Flags = source->rt_Flags;
            *destination = copy;
        }
    }
    FreeTrackRouteTable(&old);
}

bool IsRouteOff(const TrackRoute* entry, uint32_t tableFlags)
{
    if (!entry)
        return true;
    if (entry->tr_Flags & ROUTE_OFF)
        return true;
    return (tableFlags & RT_BYPASS_SENDS) && !(entry->tr_Flags & (ROUTE_BUS | ROUTE_OUTPUT));
}

TrackRoute* FindTrackRouteSlot(TrackRouteTable** table, int32_t target, bool create, int32_t* slot, uint32_t kind,
                               int32_t creationFlags)
{
    if (slot)
        *slot = -1;
    if (!table)
        return nullptr;
    auto matches = [&](const TrackRoute& r) {
        if ((r.tr_Flags & ROUTE_KIND_MASK) != kind || r.tr_Target == kRouteFree)
            return false;
        return target == kRouteFree ? r.tr_Target != kRouteMainOutput : r.tr_Target == target;
    };
    if (TrackRouteTable* t = *table)
    {
        for (int32_t i = 0; i < t->rt_Count; ++i)
        {
            if (matches(t->Entries()[i]))
            {
                if (slot)
                    *slot = i;
                return &t->Entries()[i];
            }
        }
    }
    if (!create)
        return nullptr;
    auto takeFree = [&](TrackRouteTable* t) -> TrackRoute* {
        for (int32_t i = 0; i < t->rt_Count; ++i)
        {
            TrackRoute& r = t->Entries()[i];
            if (r.tr_Target != kRouteFree)
                continue;
            // A freed slot may still hold the last send's pan, target identity, name and
            // panner: the new route starts clean.
            ResetTrackRoute(&r);
            r.tr_Target = target;
            r.tr_Flags = creationFlags == -1 ? kind : static_cast<uint32_t>(creationFlags);
            r.tr_Gain = target <= kRouteSoloMonitor ? 1.0f : 0.0f;
            if (slot)
                *slot = i;
            return &r;
        }
        return nullptr;
    };
    if (*table)
    {
        if (TrackRoute* r = takeFree(*table))
            return r;
    }
    const int32_t grown = *table ? (*table)->rt_Count + 1 : 4;
    if (!ResizeTrackRouteTable(table, grown))
        return nullptr;
    return takeFree(*table);
}
