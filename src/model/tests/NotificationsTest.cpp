#include "model/program/Notifications.h"

#include "StoreFixture.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/NotifySignals.h"
#include "model/records/MarkerListEntry.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/ManagerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/TempoServices.h"
#include "model/seams/VideoServices.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/FormatsServices.h"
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
    seams::MixerServices mixer{};
    mixer.rebuildMixer = [](ProjektInfo*) { NotifyRecord("rebuildMixer"); };
    mixer.updateMixerChannel = [](ProjektInfo*, SampleInfo*, DWORD mask, int32_t lane)
    { NotifyRecord("strip " + std::to_string(mask) + " lane " + std::to_string(lane)); };
    mixer.updateMixerMasterControls = [](ProjektInfo*) { NotifyRecord("master"); };
    seams::Install(mixer);
    seams::ReplaceSlot(
        &seams::PlaybackServices::firstChannelFlags, +[](SampleInfo*) -> DWORD { return 1u << 17; });

    seams::ManagerServices manager{};
    manager.notifyProjectKind = [](ProjektInfo*, int32_t t) { NotifyRecord("manager " + std::to_string(t)); };
    seams::Install(manager);
    seams::ReplaceSlot(
        &seams::ArrangerServices::redrawProjectView,
        +[](ProjektInfo*, int32_t a, int32_t b)
        { NotifyRecord("arranger " + std::to_string(a) + "," + std::to_string(b)); });
    seams::ReplaceSlot(
        &seams::EffectsServices::effectChainTrack,
        +[](ProjektInfo*, SampleInfo*, int32_t) { NotifyRecord("chain"); });
    seams::ReplaceSlot(
        &seams::ObjectEditorServices::refreshCrossfadeEditor,
        +[](ProjektInfo*, int32_t f) { NotifyRecord("xfade " + std::to_string(f)); });

    seams::RecordingServices recording = seams::Recording();
    recording.updateTimeDisplays = [](ProjektInfo*, int64_t pos, int32_t kind, DWORD flags) {
        NotifyRecord("time " + std::to_string(pos) + " " + std::to_string(kind) + " " +
                     std::to_string(flags));
    };
    recording.syncLocate = [](ProjektInfo*, int64_t pos, int32_t flag)
    { NotifyRecord("locate " + std::to_string(pos) + " " + std::to_string(flag)); };
    seams::Install(recording);
    seams::ReplaceSlot(
        &seams::DevicesServices::cacheMoveReadPosition,
        +[](ProjektInfo*, int64_t) { NotifyRecord("cache"); });
    seams::ReplaceSlot(
        &seams::OfflineFxServices::updateDeclicker, +[](ProjektInfo*) { NotifyRecord("declicker"); });
    seams::ReplaceSlot(
        &seams::TempoServices::takeSyncMarkers, +[](ProjektInfo*) { NotifyRecord("takesync"); });
}

class NotificationsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        g_notifyCalls.clear();
        InstallNotifyProbes();
    }
    // StoreFixture's TearDown puts every table back to its stand-ins.
};

TEST_F(NotificationsTest, ProjectSignalOnlyForListedProjects)
{
    ProjektInfo* listed = MakeProjekt(PI_KIND_ZEZ);
    ProjektInfo unlisted{};
    std::vector<int32_t> seen;
    boost::signals2::scoped_connection c = ProjectChangedSignal().connect(
        [&](ProjektInfo*, ProjektInfo*, NotifyType t, NotifySource) { seen.push_back(t); });

    NotifyProjectChanged(listed, nullptr, 56, 0);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"manager 56", "arranger 1,1"}));
    NotifyProjectChanged(&unlisted, nullptr, 4, 0);
    NotifyProjectChanged(&unlisted, nullptr, 36, 0); // 36 does not ask for the list
    g_notifyCalls.clear();
    NotifyProjectChanged(listed, nullptr, 37, 0); // the mixer only
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"rebuildMixer"}));
    EXPECT_EQ(seen, (std::vector<int32_t>{56, 36}));
}

// A project's notification of type 2 reaches the disk cache, the video window and the video
// display in that order; the effect hosts get their events through their own slots.
TEST_F(NotificationsTest, OpenedProjectAndEffectHostEventsReachTheirOwners)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_WAVE);
    seams::DevicesServices devices = seams::Devices();
    devices.cacheReinitProjectTracks = [](ProjektInfo*) { NotifyRecord("reinit"); };
    devices.waitForProjectDrawing = [](ProjektInfo*) { NotifyRecord("wait"); };
    seams::Install(devices);
    seams::ReplaceSlot(
        &seams::FormatsServices::redrawVideoWindow, +[](ProjektInfo*) { NotifyRecord("videoWindow"); });
    seams::ReplaceSlot(
        &seams::VideoServices::refreshVideoDisplay, +[](ProjektInfo*) { NotifyRecord("videoDisplay"); });
    seams::EffectsServices effects{};
    effects.effectHostsPosition = [](int32_t event, ProjektInfo*, int64_t position)
    { NotifyRecord("fx " + std::to_string(event) + " at " + std::to_string(position)); };
    effects.effectHostsProject = [](int32_t event, ProjektInfo*)
    { NotifyRecord("fx " + std::to_string(event)); };
    effects.effectHostsGlobal = [](int32_t event) { NotifyRecord("fx global " + std::to_string(event)); };
    seams::Install(effects);

    NotifyProjectChanged(projekt, nullptr, 2, 0);
    EXPECT_EQ(g_notifyCalls,
              (std::vector<std::string>{"manager 2", "reinit", "wait", "videoWindow", "videoDisplay"}));

    g_notifyCalls.clear();
    NotifyCursorMoved(projekt, 480, 1);
    NotifyRangeChanged(projekt, 1);
    EXPECT_EQ(NotifyEffectHosts(0), 0);
    EXPECT_EQ(NotifyEffectHosts(3), 3);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"locate 480 1", "fx 5 at 480", "manager 23",
                                                       "declicker", "fx 7", "fx global 9"}));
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
    };
    const std::string all = std::to_string(~(1u << 19));
    const Case cases[] = {
        {37, {"strip " + all + " lane -1"}, 0},
        {38, {"strip " + all + " lane 7"}, 0},
        {39, {"strip 131072 lane -1"}, 0},
        {40, {"strip 131104 lane -1"}, 0},
        {44, {"strip 2 lane -1"}, 0},
        {30, {"strip 1038 lane -1", "chain"}, 1},
        {41, {"arranger 5,1", "strip 132096 lane -1", "master", "chain"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        g_notifyCalls.clear();
        fired = 0;
        NotifyTrackChanged(projekt, &track, c.type, 0);
        EXPECT_EQ(g_notifyCalls, c.calls);
        EXPECT_EQ(fired, c.fired);
    }
}

TEST_F(NotificationsTest, ObjectNotificationSkipsType60AndPassesTheLowBits)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    projekt->pi_Flags |= PI_F_XFADE_EDITOR;
    std::vector<NotifyType> seen;
    boost::signals2::scoped_connection c = ObjectChangedSignal().connect(
        [&](ProjektInfo*, PlayListEntry*, NotifyType t)
        {
            // Listeners run after the immediate updates.
            EXPECT_EQ(g_notifyCalls.back(), "xfade 1");
            seen.push_back(t);
        });
    NotifyPlayListEntryChanged(projekt, nullptr, 60);
    EXPECT_TRUE(g_notifyCalls.empty());
    NotifyPlayListEntryChanged(projekt, nullptr, 0x10000 | 15);
    EXPECT_EQ(g_notifyCalls.front(), "time -1 28 2");
    EXPECT_EQ(g_notifyCalls.size(), 7u);
    EXPECT_EQ(seen, (std::vector<NotifyType>{15}));
}

TEST_F(NotificationsTest, MarkerDisplaysFollowTheMarkersDisplayBits)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    NotifyMarkerChanged(projekt, nullptr, 1);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"time 0 0 34"}));

    MarkerListEntry marker{};
    marker.mle_Position = 4410;
    marker.mle_DisplayFlags = 0x8 | 0x2; // kinds 4 and 6
    g_notifyCalls.clear();
    NotifyMarkerChanged(projekt, &marker, 4);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"time 4410 4 0", "time 4410 6 0", "takesync"}));
    g_notifyCalls.clear();
    NotifyMarkerChanged(projekt, &marker, 5); // dragging: no take synchronisation
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"time 4410 4 0", "time 4410 6 0"}));
}

TEST_F(NotificationsTest, CursorMovesWithFlagBit0LeaveCacheAndDeclickerAlone)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    NotifyCursorMoved(projekt, 96000, 0);
    EXPECT_EQ(g_notifyCalls,
              (std::vector<std::string>{"cache", "locate 96000 0", "declicker", "manager 23"}));
    g_notifyCalls.clear();
    NotifyCursorMoved(projekt, 96000, 1);
    EXPECT_EQ(g_notifyCalls, (std::vector<std::string>{"locate 96000 1", "manager 23"}));
}

TEST_F(NotificationsTest, TransportIndicatorsAndFirstDocument)
{
    SetTransportIndicator(0, 5);
    SetTransportIndicator(1, -2);
    InvalidateTransportIndicator(70);
    InvalidateTransportIndicator(71);
    InvalidateTransportIndicator(74);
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
