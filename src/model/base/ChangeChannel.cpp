#include "model/base/ChangeChannel.h"

#include "model/base/BoundedRing.h"
#include "platform/kernel/Threads.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace halmora::model
{
namespace
{
// Coalescing keeps the waiting set small; the ring only has to hold what real-time and worker
// threads post between two timer ticks.
constexpr uint64_t kChangeRingEntries = 1024;

struct ChangeRing : RingIndices<Change>
{
    RingSlot<Change> slots[kChangeRingEntries];

    ChangeRing()
    {
        for (uint64_t i = 0; i < kChangeRingEntries; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }
};

// Made before main runs, so no real-time thread sees it half-built.
ChangeRing g_changeRing;
std::atomic<int64_t> g_changeDrops{0};
std::atomic<DWORD> g_deliveryThread{GetCurrentThreadId()};

struct Subscriber
{
    SubscriptionId id;
    ChangeKinds kinds;
    ChangeHandler handler;
};

// The delivery thread's own state.
std::vector<Change> g_waiting;
std::vector<Subscriber> g_subscribers;
SubscriptionId g_nextId = 1;

bool OnDeliveryThread() { return GetCurrentThreadId() == g_deliveryThread.load(std::memory_order_relaxed); }

template <typename T>
void Widen(T& into, const T& from, T any)
{
    if (into != from)
        into = any;
}

void Merge(Change& into, const Change& from)
{
    switch (into.kind)
    {
    case ChangeKind::Project:
        Widen<ProjektInfo*>(into.projectChange.second, from.projectChange.second, nullptr);
        Widen(into.projectChange.detail, from.projectChange.detail, -1);
        Widen(into.projectChange.source, from.projectChange.source, 0);
        break;
    case ChangeKind::Track:
        Widen<SampleInfo*>(into.track.track, from.track.track, nullptr);
        Widen(into.track.detail, from.track.detail, -1);
        Widen(into.track.source, from.track.source, 0);
        break;
    case ChangeKind::Object:
        Widen<PlayListEntry*>(into.object.object, from.object.object, nullptr);
        if (into.object.start < 0 || from.object.start < 0)
        {
            into.object.start = -1;
            into.object.end = -1;
        }
        else
        {
            into.object.start = std::min(into.object.start, from.object.start);
            into.object.end = std::max(into.object.end, from.object.end);
        }
        Widen(into.object.detail, from.object.detail, -1);
        break;
    case ChangeKind::Marker:
        Widen<MarkerListEntry*>(into.marker.marker, from.marker.marker, nullptr);
        Widen<int64_t>(into.marker.position, from.marker.position, -1);
        Widen(into.marker.detail, from.marker.detail, -1);
        break;
    case ChangeKind::Position:
        into.position.position = from.position.position;
        Widen(into.position.display, from.position.display, -1);
        into.position.flags |= from.position.flags;
        break;
    case ChangeKind::Transport:
        into.transport = from.transport; // the latest state is the one to show
        break;
    case ChangeKind::Selection:
        into.selection = from.selection;
        break;
    case ChangeKind::Mixer:
        Widen<SampleInfo*>(into.mixer.track, from.mixer.track, nullptr);
        into.mixer.mask = (into.mixer.mask == 0 || from.mixer.mask == 0) ? 0 : (into.mixer.mask | from.mixer.mask);
        Widen(into.mixer.lane, from.mixer.lane, -1);
        into.mixer.sections |= from.mixer.sections;
        break;
    case ChangeKind::Global:
        Widen(into.global.detail, from.global.detail, -1);
        Widen(into.global.source, from.global.source, 0);
        break;
    case ChangeKind::View:
        Widen<SampleInfo*>(into.view.track, from.view.track, nullptr);
        into.view.parts |= from.view.parts;
        Widen(into.view.areas, from.view.areas, -1);
        into.view.force |= from.view.force;
        Widen(into.view.command, from.view.command, -1);
        break;
    case ChangeKind::kCount:
        break;
    }
}

void Queue(const Change& change)
{
    for (Change& waiting : g_waiting)
    {
        if (waiting.kind == change.kind && waiting.project == change.project)
        {
            Merge(waiting, change);
            return;
        }
    }
    g_waiting.push_back(change);
}

Change Make(ChangeKind kind, ProjektInfo* project)
{
    Change change{};
    change.kind = kind;
    change.project = project;
    return change;
}
} // namespace

Change Change::OfProject(ProjektInfo* project, ProjektInfo* second, int32_t detail, int32_t source)
{
    Change change = Make(ChangeKind::Project, project);
    change.projectChange = {second, detail, source};
    return change;
}
Change Change::OfTrack(ProjektInfo* project, SampleInfo* track, int32_t detail, int32_t source)
{
    Change change = Make(ChangeKind::Track, project);
    change.track = {track, detail, source};
    return change;
}
Change Change::OfObject(ProjektInfo* project, PlayListEntry* object, int64_t start, int64_t end, int32_t detail)
{
    Change change = Make(ChangeKind::Object, project);
    change.object = {object, start, end, detail};
    return change;
}
Change Change::OfMarker(ProjektInfo* project, MarkerListEntry* marker, int64_t position, int32_t detail)
{
    Change change = Make(ChangeKind::Marker, project);
    change.marker = {marker, position, detail};
    return change;
}
Change Change::OfPosition(ProjektInfo* project, int64_t position, int32_t display, uint32_t flags)
{
    Change change = Make(ChangeKind::Position, project);
    change.position = {position, display, flags};
    return change;
}
Change Change::OfTransport(ProjektInfo* project, int32_t detail)
{
    Change change = Make(ChangeKind::Transport, project);
    change.transport = {detail};
    return change;
}
Change Change::OfSelection(ProjektInfo* project, int32_t flag)
{
    Change change = Make(ChangeKind::Selection, project);
    change.selection = {flag};
    return change;
}
Change Change::OfMixer(ProjektInfo* project, SampleInfo* track, uint32_t mask, int32_t lane,
                       uint32_t sections)
{
    Change change = Make(ChangeKind::Mixer, project);
    change.mixer = {track, mask, lane, sections};
    return change;
}
Change Change::OfGlobal(int32_t detail, int32_t source)
{
    Change change = Make(ChangeKind::Global, nullptr);
    change.global = {detail, source};
    return change;
}

Change Change::OfView(ProjektInfo* project, uint32_t parts, SampleInfo* track, int32_t areas, int32_t force,
                      int32_t command)
{
    Change change = Make(ChangeKind::View, project);
    change.view = {track, parts, areas, force, command};
    return change;
}

void PostChange(const Change& change)
{
    if (change.kind >= ChangeKind::kCount)
        return;
    if (OnDeliveryThread())
    {
        Queue(change);
        return;
    }
    if (!RingPush(g_changeRing, g_changeRing.slots, kChangeRingEntries, change))
        g_changeDrops.fetch_add(1, std::memory_order_relaxed);
}

SubscriptionId Subscribe(ChangeKinds kinds, ChangeHandler handler)
{
    if (!handler || !OnDeliveryThread())
        return 0;
    const SubscriptionId id = g_nextId++;
    g_subscribers.push_back({id, kinds & kAllChangeKinds, std::move(handler)});
    return id;
}

void Unsubscribe(SubscriptionId id)
{
    if (id == 0 || !OnDeliveryThread())
        return;
    for (auto it = g_subscribers.begin(); it != g_subscribers.end(); ++it)
    {
        if (it->id == id)
        {
            g_subscribers.erase(it);
            return;
        }
    }
}

int32_t DeliverChanges()
{
    if (!OnDeliveryThread())
        return 0;
    Change fromRing;
    for (uint64_t i = 0; i < kChangeRingEntries && RingPop(g_changeRing, g_changeRing.slots, kChangeRingEntries, fromRing); ++i)
        Queue(fromRing);
    if (g_waiting.empty())
        return 0;
    std::vector<Change> delivering;
    delivering.swap(g_waiting);
    for (const Change& change : delivering)
    {
        // By id, since a handler may subscribe or unsubscribe others (or itself).
        std::vector<SubscriptionId> ids;
        for (const Subscriber& subscriber : g_subscribers)
            if (subscriber.kinds & KindBit(change.kind))
                ids.push_back(subscriber.id);
        for (SubscriptionId id : ids)
        {
            for (const Subscriber& subscriber : g_subscribers)
            {
                if (subscriber.id != id)
                    continue;
                const ChangeHandler handler = subscriber.handler;
                handler(change);
                break;
            }
        }
    }
    return static_cast<int32_t>(delivering.size());
}

void SetChangeDeliveryThread() { g_deliveryThread.store(GetCurrentThreadId(), std::memory_order_relaxed); }

int64_t GetChangeDropCount() { return g_changeDrops.load(std::memory_order_relaxed); }
} // namespace halmora::model
