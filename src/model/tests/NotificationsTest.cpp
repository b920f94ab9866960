#include "model/program/Notifications.h"

#include "StoreFixture.h"
#include "model/base/ChangeChannel.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/NotifySignals.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/TempoServices.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/RecordingServices.h"

#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
std::vector<std::string> g_notifyCalls;
void NotifyRecord(const std::string& call)
{
    g_notifyCalls.push_back(call);
}

// The probes stand in for the owners that follow a change; each records what it was told.
void InstallNotifyProbes()
{
    seams::ReplaceSlot(
        &seams::PlaybackServices::firstChannelFlags, +[](SampleInfo*) -> DWORD { return 1u << 17; });

    seams::ReplaceSlot(
        &seams::EffectsServices::effectChainTrack,
        +[](ProjektInfo*, SampleInfo*, int32_t) { NotifyRecord("chain"); });
    seams::RecordingServices recording = seams::Recording();
    recording.syncLocate = [](ProjektInfo*, int64_t pos, int32_t flag)
    { NotifyRecord("locate " + std::to_string(pos) + " " + std::to_string(flag)); };
    seams::Install(recording);
    seams::ReplaceSlot(
        &seams::DevicesServices::cacheMoveReadPosition,
        +[](ProjektInfo*, int64_t) { NotifyRecord("cache"); });
    seams::ReplaceSlot(
        &seams::TempoServices::takeSyncMarkers, +[](ProjektInfo*) { NotifyRecord("takesync"); });
}

// What the views would hear: each delivered change as one text.
std::string Describe(const Change& c)
{
    switch (c.kind)
    {
    case ChangeKind::Project:
        return "project " + std::to_string(c.projectChange.detail);
    case ChangeKind::Track:
        return "track " + std::to_string(c.track.detail);
    case ChangeKind::Object:
        return "object " + std::to_string(c.object.detail) + " " + std::to_string(c.object.start) + ".." +
               std::to_string(c.object.end);
    case ChangeKind::Marker:
        return "marker " + std::to_string(c.marker.detail) + " at " + std::to_string(c.marker.position);
    case ChangeKind::Position:
        return "position " + std::to_string(c.position.position) + " display " + std::to_string(c.position.display) +
               " flags " + std::to_string(c.position.flags);
    case ChangeKind::Transport:
        return "transport " + std::to_string(c.transport.detail);
    case ChangeKind::Selection:
        return "selection " + std::to_string(c.selection.flag);
    case ChangeKind::Mixer:
        return "mixer " + std::to_string(c.mixer.mask) + " lane " + std::to_string(c.mixer.lane) +
               (c.mixer.sections != kMixerStrips ? " sections " + std::to_string(c.mixer.sections) : "");
    case ChangeKind::Global:
        return "global " + std::to_string(c.global.detail);
    case ChangeKind::View:
        return "view " + std::to_string(c.view.parts) + " areas " + std::to_string(c.view.areas) + "," +
               std::to_string(c.view.force);
    case ChangeKind::kCount:
        break;
    }
    return "?";
}

class NotificationsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        g_notifyCalls.clear();
        InstallNotifyProbes();
        DeliverChanges(); // what earlier tests left
    }
    // StoreFixture's TearDown puts every table back to its stand-ins.

    // The changes delivered now, described.
    std::vector<std::string> Delivered()
    {
        std::vector<std::string> seen;
        ChangeSubscription all(kAllChangeKinds, [&](const Change& c) { seen.push_back(Describe(c)); });
        DeliverChanges();
        return seen;
    }
};

TEST_F(NotificationsTest, ProjectSignalOnlyForListedProjects)
{
    ProjektInfo* listed = MakeProjekt(PI_KIND_ZEZ);
    ProjektInfo unlisted{};
    std::vector<int32_t> seen;
    boost::signals2::scoped_connection c = ProjectChangedSignal().connect(
        [&](ProjektInfo*, ProjektInfo*, NotifyType t, NotifySource) { seen.push_back(NotifyNumber(t)); });

    NotifyProjectChanged(listed, nullptr, NotifyType::SnapMode, 0);
    EXPECT_TRUE(g_notifyCalls.empty());
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"project 56", "view 1 areas 1,1"}));
    // The views hear of a project no longer listed (they let go of it); its signal does not fire.
    NotifyProjectChanged(&unlisted, nullptr, NotifyType::Moved, 0);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"project 4"}));
    NotifyProjectChanged(&unlisted, nullptr, NotifyType::ViewPosition, 0); // 36 does not ask for the list
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"project 36"}));
    NotifyProjectChanged(listed, nullptr, NotifyType::Tracks, 0); // the mixer only: it rebuilds
    EXPECT_TRUE(g_notifyCalls.empty());
    EXPECT_EQ(seen, (std::vector<int32_t>{56, 36}));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"mixer 0 lane -1 sections " + std::to_string(kMixerState)}));
}

// A project's notification of type 2 reaches the disk cache in order, then the views (the
// video window and display among them) through the change channel; the effect hosts get their
// events through their own slots.
TEST_F(NotificationsTest, OpenedProjectAndEffectHostEventsReachTheirOwners)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_WAVE);
    seams::DevicesServices devices = seams::Devices();
    devices.cacheReinitProjectTracks = [](ProjektInfo*) { NotifyRecord("reinit"); };
    devices.waitForProjectDrawing = [](ProjektInfo*) { NotifyRecord("wait"); };
    seams::Install(devices);
    seams::EffectsServices effects{};
    effects.effectHostsPosition = [](int32_t event, ProjektInfo*, int64_t position)
    { NotifyRecord("fx " + std::to_string(event) + " at " + std::to_string(position)); };
    effects.effectHostsProject = [](int32_t event, ProjektInfo*)
    { NotifyRecord("fx " + std::to_string(event)); };
    effects.effectHostsGlobal = [](int32_t event) { NotifyRecord("fx global " + std::to_string(event)); };
    seams::Install(effects);

    NotifyProjectChanged(projekt, nullptr, NotifyType::Removed, 0);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"reinit", "wait"}));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"project 2"}));

    g_notifyCalls.clear();
    NotifyCursorMoved(projekt, 480, 1);
    NotifyRangeChanged(projekt, 1);
    EXPECT_EQ(NotifyEffectHosts(0), 0);
    EXPECT_EQ(NotifyEffectHosts(3), 3);
    EXPECT_EQ(g_notifyCalls,
              (std::vector<std::string>{"locate 480 1", "fx 5 at 480", "fx 7", "fx global 9"}));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 480 display -2 flags 1", "selection 1"}));
}

TEST_F(NotificationsTest, TrackTypesChooseStripMaskAndSignal)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    SampleInfo track{};
    int32_t fired = 0;
    boost::signals2::scoped_connection c =
        TrackChangedSignal().connect([&](ProjektInfo*, SampleInfo*, NotifyType, NotifySource) { ++fired; });
    struct Case
    {
        NotifyType type;
        std::vector<std::string> calls;
        int32_t fired;
        std::vector<std::string> changes;
    };
    const std::string all = std::to_string(~(1u << 19));
    const Case cases[] = {
        {NotifyType::Tracks, {}, 0, {"mixer " + all + " lane -1"}},
        {NotifyType::CurrentTrack, {}, 0, {"mixer " + all + " lane 7"}},
        {NotifyType::AutomationMode, {}, 0, {"mixer 131072 lane -1"}},
        {NotifyType::VisibleCurve, {}, 0, {"mixer 131104 lane -1"}},
        {NotifyType::MidiOutput, {}, 0, {"mixer 2 lane -1"}},
        {NotifyType::Routing, {"chain"}, 1, {"mixer 1038 lane -1", "track 30"}},
        // The strip's parts and the master controls wait together: the one mixer change widens.
        {NotifyType::Effects, {"chain"}, 1, {"view 1 areas 5,1", "mixer 0 lane -1 sections 3", "track 41"}},
        {NotifyType::ObjectColours, {"chain"}, 1, {"mixer 0 lane -1", "track 66"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(NotifyNumber(c.type));
        g_notifyCalls.clear();
        fired = 0;
        NotifyTrackChanged(projekt, &track, c.type, 0);
        EXPECT_EQ(g_notifyCalls, c.calls);
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(Delivered(), c.changes);
    }
}

TEST_F(NotificationsTest, ObjectNotificationSkipsType60AndPassesTheLowBits)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    projekt->pi_Flags |= PI_F_XFADE_EDITOR;
    std::vector<NotifyType> seen;
    boost::signals2::scoped_connection c = ObjectChangedSignal().connect(
        [&](ProjektInfo*, PlayListEntry*, NotifyType t)
        { seen.push_back(t); });
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::ObjectRemoved);
    EXPECT_TRUE(Delivered().empty());
    NotifyPlayListEntryChanged(projekt, nullptr, WithCrossfadeEditorFlag(NotifyType::Objects));
    EXPECT_EQ(seen, (std::vector<NotifyType>{NotifyType::Objects}));
    // The six time displays coalesce into one position change; the object change keeps the
    // crossfade editor's flag.
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position -1 display -1 flags 2",
                                                     "object " + std::to_string(0x10000 | 15) + " -1..-1"}));
    PlayListEntry object{};
    object.ple_StartZeit = 1000;
    object.ple_EndZeit = 5000;
    NotifyPlayListEntryChanged(projekt, &object, NotifyType::Objects);
    EXPECT_EQ(Delivered().back(), "object 15 1000..5000");
}

TEST_F(NotificationsTest, MarkerDisplaysFollowTheMarkersDisplayBits)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    NotifyMarkerChanged(projekt, nullptr, NotifyType::Contents);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 0 display 0 flags 34", "marker 1 at -1"}));

    MarkerListEntry marker{};
    marker.mle_Position = 4410;
    marker.mle_DisplayFlags = 0x8 | 0x2; // kinds 4 and 6
    g_notifyCalls.clear();
    NotifyMarkerChanged(projekt, &marker, NotifyType::Moved);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"takesync"}));
    // The two displays coalesce: the position stays, the display widens.
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 4410 display -1 flags 0", "marker 4 at 4410"}));
    g_notifyCalls.clear();
    NotifyMarkerChanged(projekt, &marker, NotifyType::Order); // dragging: no take synchronisation
    EXPECT_TRUE(g_notifyCalls.empty());
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 4410 display -1 flags 0", "marker 5 at 4410"}));
    marker.mle_DisplayFlags = 0x4; // kind 5 alone
    NotifyMarkerChanged(projekt, &marker, NotifyType::Order);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 4410 display 5 flags 0", "marker 5 at 4410"}));
}

// The declicker and the manager follow the edit cursor's position change; its flags tell them a
// quiet move (bit 0), which the disk cache does not follow either.
TEST_F(NotificationsTest, CursorMovesWithFlagBit0LeaveTheCacheAlone)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    NotifyCursorMoved(projekt, 96000, 0);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"cache", "locate 96000 0"}));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 96000 display -2 flags 0"}));
    g_notifyCalls.clear();
    NotifyCursorMoved(projekt, 96000, 1);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"locate 96000 1"}));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"position 96000 display -2 flags 1"}));
}

TEST_F(NotificationsTest, TransportIndicatorsAndFirstDocument)
{
    SetTransportIndicator(0, 5);
    SetTransportIndicator(1, -2);
    InvalidateTransportIndicator(NotifyType::TransportIndicator0);
    InvalidateTransportIndicator(NotifyType::TransportIndicator1);
    InvalidateTransportIndicator(static_cast<NotifyType>(74)); // no indicator
    EXPECT_EQ(GetTransportIndicator(0), -1);
    EXPECT_EQ(GetTransportIndicator(1), -2);

    EXPECT_EQ(GetFirstOpenDocument(), nullptr);
    MakeProjekt(PI_KIND_WAVE);
    EXPECT_EQ(GetFirstOpenDocument(), nullptr);
    ProjektInfo* first = MakeProjekt(PI_KIND_ZEZ);
    MakeProjekt(PI_KIND_ZEZ);
    EXPECT_EQ(GetFirstOpenDocument(), first);
}
} // namespace
} // namespace halmora::model::test
