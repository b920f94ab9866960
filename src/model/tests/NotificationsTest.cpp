#include "model/program/Notifications.h"

#include "StoreFixture.h"
#include "model/program/NotifySignals.h"
#include "model/records/MarkerListEntry.h"
#include "model/seams/TempoServices.h"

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

NotifyServices NotifyProbe()
{
    NotifyServices s{};
    s.rebuildMixer = [](ProjektInfo*) { NotifyRecord("rebuildMixer"); };
    s.managerProjectKind = [](ProjektInfo*, NotifyType t) { NotifyRecord("manager " + std::to_string(t)); };
    s.redrawArranger = [](ProjektInfo*, int32_t a, int32_t b)
    { NotifyRecord("arranger " + std::to_string(a) + "," + std::to_string(b)); };
    s.updateMixerChannel = [](ProjektInfo*, SampleInfo*, DWORD mask, int32_t lane)
    { NotifyRecord("strip " + std::to_string(mask) + " lane " + std::to_string(lane)); };
    s.updateMixerMasterControls = [](ProjektInfo*) { NotifyRecord("master"); };
    s.firstChannelFlags = [](SampleInfo*) -> DWORD { return 1u << 17; };
    s.effectChainTrack = [](ProjektInfo*, SampleInfo*, NotifyType) { NotifyRecord("chain"); };
    s.refreshCrossfadeEditor = [](ProjektInfo*, int32_t f) { NotifyRecord("xfade " + std::to_string(f)); };
    s.updateTimeDisplays = [](ProjektInfo*, int64_t pos, int32_t kind, DWORD flags) {
        NotifyRecord("time " + std::to_string(pos) + " " + std::to_string(kind) + " " +
                     std::to_string(flags));
    };
    s.diskCacheReadPosition = [](ProjektInfo*, int64_t) { NotifyRecord("cache"); };
    s.updateDeclicker = [](ProjektInfo*) { NotifyRecord("declicker"); };
    s.syncLocate = [](ProjektInfo*, int64_t pos, int32_t flag)
    { NotifyRecord("locate " + std::to_string(pos) + " " + std::to_string(flag)); };
    return s;
}

class NotificationsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        g_notifyCalls.clear();
        previous_ = InstallNotifyServices(NotifyProbe());
        seams::ReplaceSlot(
            &seams::TempoServices::takeSyncMarkers, +[](ProjektInfo*) { NotifyRecord("takesync"); });
    }
    void TearDown() override
    {
        InstallNotifyServices(previous_);
        seams::Reset<seams::TempoServices>();
        StoreFixture::TearDown();
    }
    NotifyServices previous_{};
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
