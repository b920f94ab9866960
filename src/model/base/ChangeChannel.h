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
    View,      // parts of a project's windows to draw again; ViewChange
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
// The parts of the mixer a mixer change names (bits; they join when changes coalesce).
constexpr uint32_t kMixerStrips = 1u << 0;         // channel strips: mask and lane say which parts
constexpr uint32_t kMixerMasterControls = 1u << 1; // the master controls
constexpr uint32_t kMixerMasterSection = 1u << 2;  // the master section and its snapshot buttons
constexpr uint32_t kMixerOutputs = 1u << 3;        // the output controls after changed output ports
constexpr uint32_t kMixerRouting = 1u << 4;        // a track's routing display
constexpr uint32_t kMixerState = 1u << 5;          // everything: every control again from the data (a rebuild,
                                                   // a restored project state)
constexpr uint32_t kMixerLayout = 1u << 6;         // the strips laid out again (the tracks or their layout changed)
constexpr uint32_t kMixerViewControls = 1u << 7;   // the views' controls back to their state without automation

struct MixerChange
{
    SampleInfo* track; // null: the whole mixer
    uint32_t mask;     // the channel's parts to refresh (0: everything)
    int32_t lane;      // -1: all
    uint32_t sections; // kMixerStrips...
};
struct GlobalChange
{
    int32_t detail;
    int32_t source;
};
// The parts of a project's windows a view change names (bits; they join when changes coalesce).
constexpr uint32_t kViewWindow = 1u << 0; // the arranger window (areas, force); null project: every project's
constexpr uint32_t kViewArrangement = 1u << 1;   // the whole arrangement
constexpr uint32_t kViewTracks = 1u << 2;        // a track (null: every track)
constexpr uint32_t kViewTrackCurves = 1u << 3;   // a track's curves
constexpr uint32_t kViewMasterCurves = 1u << 4;  // the master's curves
constexpr uint32_t kViewMasterEffects = 1u << 5; // the master effect chain's display
constexpr uint32_t kViewTimeRulers = 1u << 6;
constexpr uint32_t kViewTrackHead = 1u << 7;    // a track head's switches (solo, mute, record, lock)
constexpr uint32_t kViewInputLabel = 1u << 8;   // a track head's record input and channel mode
constexpr uint32_t kViewRoutingLabel = 1u << 9; // a track head's routing label (record input and arm state)
constexpr uint32_t kViewRangeViews = 1u << 10;  // the range views after a new project length
constexpr uint32_t kViewTitle = 1u << 11;       // the window's caption; null project: the main frame's title
constexpr uint32_t kViewDockingFrames = 1u << 12; // the docking frames (after a refused close)
constexpr uint32_t kViewCommandState = 1u << 13;  // a command's toolbar state

struct ViewChange
{
    SampleInfo* track; // null: none or several
    uint32_t parts;    // kViewWindow...
    int32_t areas;     // kViewWindow: 0 the window, 1 the whole client, 5 the track area...; -1 several
    int32_t force;     // kViewWindow: non-zero draws even what the window holds for current
    int32_t command;   // kViewCommandState: the command; -1 several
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
        ViewChange view;
    };

    static Change OfProject(ProjektInfo* project, ProjektInfo* second, int32_t detail, int32_t source);
    static Change OfTrack(ProjektInfo* project, SampleInfo* track, int32_t detail, int32_t source);
    static Change OfObject(ProjektInfo* project, PlayListEntry* object, int64_t start, int64_t end, int32_t detail);
    static Change OfMarker(ProjektInfo* project, MarkerListEntry* marker, int64_t position, int32_t detail);
    static Change OfPosition(ProjektInfo* project, int64_t position, int32_t display, uint32_t flags);
    static Change OfTransport(ProjektInfo* project, int32_t detail);
    static Change OfSelection(ProjektInfo* project, int32_t flag);
    static Change OfMixer(ProjektInfo* project, SampleInfo* track, uint32_t mask, int32_t lane,
                          uint32_t sections = kMixerStrips);
    static Change OfGlobal(int32_t detail, int32_t source);
    // A window part; for kViewWindow areas and force, for kViewCommandState the command.
    static Change OfView(ProjektInfo* project, uint32_t parts, SampleInfo* track = nullptr, int32_t areas = 0,
                         int32_t force = 0, int32_t command = -1);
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
