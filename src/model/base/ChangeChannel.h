// The change channel: how views learn that the data they show has changed. The owner of the
// data posts a change (its kind and a small payload record); views subscribe to the kinds they
// show and are called on the main thread when the channel delivers. Nothing below the views
// calls a view: a change with no subscriber simply goes nowhere.
//
// Delivery is deferred and coalesced: changes of one kind for one project that wait together
// become one (fields that differ widen to "any": a null subject, -1 for a detail, ranges unite,
// masks join, a position keeps the latest). They are delivered in the order of their first
// post, when the main thread calls DeliverChanges (the main frame's timer does).
//
// Level data is not carried: meters read their feeds on the user-interface timer.
//
// Threads: PostChange from any thread. The delivery thread (the thread that started the
// process, or the one SetChangeDeliveryThread names) queues directly; every other thread writes
// into a bounded ring without locking or allocating (a full ring drops the change and counts
// it). Subscribe, Unsubscribe and DeliverChanges on the delivery thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora::model
{
enum class ChangeKind : uint8_t
{
    Project,   // a project's state, kind, name, length or views; ProjectChange
    Track,     // a track's properties or contents; TrackChange
    Object,    // objects in a range of a project; ObjectChange
    Marker,    // a marker; MarkerChange
    Position,  // the edit cursor, the play position or a time display; PositionChange
    Transport, // the transport started, stopped or changed state; TransportChange
    Selection, // the marked range; SelectionChange
    Mixer,     // a mixer channel (null track: the whole mixer); MixerChange
    Global,    // program-wide (no project); GlobalChange
    kCount
};

// The payload records. A detail is the notification type the change came from (the values
// stored files and messages carry); -1 after coalescing different ones.
struct ProjectChange
{
    ProjektInfo* second;
    int32_t detail;
    int32_t source; // the sender, so that a view can skip its own; 0 unknown
};
struct TrackChange
{
    SampleInfo* track; // null: several or all tracks
    int32_t detail;
    int32_t source;
};
struct ObjectChange
{
    PlayListEntry* object; // null: several or unknown objects
    int64_t start;         // the affected range in samples; -1 -1 the whole project
    int64_t end;
    int32_t detail; // bits 0-15 the notification type, bit 16 the crossfade editor's flag
};
struct MarkerChange
{
    MarkerListEntry* marker; // null: several or all markers
    int64_t position;        // -1: removed or several
    int32_t detail;
};
// The displays of a position change besides the time displays and transport fields.
constexpr int32_t kEditCursorDisplay = -2;
constexpr int32_t kPlayPositionDisplay = -3;

struct PositionChange
{
    int64_t position;
    int32_t display; // the time display or transport field (17 also clears 22); -1 several
    uint32_t flags;
};
struct TransportChange
{
    int32_t detail; // 7 stopped; other notification types of the transport
};
struct SelectionChange
{
    int32_t flag;
};
struct MixerChange
{
    SampleInfo* track; // null: the whole mixer
    uint32_t mask;     // the channel's parts to refresh (0: everything)
    int32_t lane;      // -1: all
};
struct GlobalChange
{
    int32_t detail;
    int32_t source;
};

struct Change
{
    ChangeKind kind;
    ProjektInfo* project; // null for Global and for changes of no one project
    union
    {
        ProjectChange projectChange;
        TrackChange track;
        ObjectChange object;
        MarkerChange marker;
        PositionChange position;
        TransportChange transport;
        SelectionChange selection;
        MixerChange mixer;
        GlobalChange global;
    };

    static Change OfProject(ProjektInfo* project, ProjektInfo* second, int32_t detail, int32_t source);
    static Change OfTrack(ProjektInfo* project, SampleInfo* track, int32_t detail, int32_t source);
    static Change OfObject(ProjektInfo* project, PlayListEntry* object, int64_t start, int64_t end, int32_t detail);
    static Change OfMarker(ProjektInfo* project, MarkerListEntry* marker, int64_t position, int32_t detail);
    static Change OfPosition(ProjektInfo* project, int64_t position, int32_t display, uint32_t flags);
    static Change OfTransport(ProjektInfo* project, int32_t detail);
    static Change OfSelection(ProjektInfo* project, int32_t flag);
    static Change OfMixer(ProjektInfo* project, SampleInfo* track, uint32_t mask, int32_t lane);
    static Change OfGlobal(int32_t detail, int32_t source);
};

// A set of kinds, one bit each.
using ChangeKinds = uint32_t;
constexpr ChangeKinds KindBit(ChangeKind kind) { return 1u << static_cast<uint32_t>(kind); }
constexpr ChangeKinds kAllChangeKinds = (1u << static_cast<uint32_t>(ChangeKind::kCount)) - 1;

using ChangeHandler = std::function<void(const Change&)>;
using SubscriptionId = uint64_t;

// Any thread; never blocks, and allocates nothing off the delivery thread.
void PostChange(const Change& change);
// 0 for an empty handler or off the delivery thread.
SubscriptionId Subscribe(ChangeKinds kinds, ChangeHandler handler);
// Also during a delivery: the handler is not called again.
void Unsubscribe(SubscriptionId id);
// Delivers what waits (the ring's changes first taken in); returns the changes delivered.
// Changes posted by a handler wait for the next call.
int32_t DeliverChanges();
// Makes the calling thread the delivery thread (start-up, and tests that drive the channel
// from another thread). Changes queued for the former thread are delivered by the next call.
void SetChangeDeliveryThread();
// Changes dropped because the ring was full, since the process started.
int64_t GetChangeDropCount();

// A subscription that ends with its owner (views hold one per kind set).
class ChangeSubscription
{
public:
    ChangeSubscription() = default;
    ChangeSubscription(ChangeKinds kinds, ChangeHandler handler) : id_(Subscribe(kinds, std::move(handler))) {}
    ~ChangeSubscription() { Unsubscribe(id_); }
    ChangeSubscription(const ChangeSubscription&) = delete;
    ChangeSubscription& operator=(const ChangeSubscription&) = delete;
    SubscriptionId Id() const { return id_; }

private:
    SubscriptionId id_ = 0;
};
} // namespace halmora::model
