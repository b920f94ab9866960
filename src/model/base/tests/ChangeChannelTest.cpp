// The change channel: deferred, coalesced delivery on the delivery thread, and posts from
// real-time threads that neither lock nor allocate (the real-time check of this program,
// platform/testing/RealtimeCheck.h).
#include "model/base/ChangeChannel.h"

#include "platform/base/Realtime.h"
#include "platform/kernel/Threads.h"
#include "platform/testing/RealtimeCheck.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

HALMORA_REALTIME_CHECK_HOOKS()

namespace halmora::model
{
namespace
{
ProjektInfo* Project(uintptr_t n) { return reinterpret_cast<ProjektInfo*>(n * 64); }
SampleInfo* Track(uintptr_t n) { return reinterpret_cast<SampleInfo*>(n * 64); }
PlayListEntry* Object(uintptr_t n) { return reinterpret_cast<PlayListEntry*>(n * 64); }

class ChangeChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeliverChanges(); // whatever an earlier test left
        subscription_ = Subscribe(kAllChangeKinds, [this](const Change& change) {
            received_.push_back(change);
            threads_.push_back(GetCurrentThreadId());
        });
        ASSERT_NE(subscription_, 0u);
    }
    void TearDown() override { Unsubscribe(subscription_); }

    SubscriptionId subscription_ = 0;
    std::vector<Change> received_;
    std::vector<DWORD> threads_;
};

TEST_F(ChangeChannelTest, ChangesWaitForDeliveryAndCoalescePerKindAndProject)
{
    PostChange(Change::OfTrack(Project(1), Track(1), 41, 4096));
    PostChange(Change::OfObject(Project(1), Object(5), 100, 200, 3));
    PostChange(Change::OfTrack(Project(1), Track(2), 41, 4096)); // another track: widens
    PostChange(Change::OfTrack(Project(2), Track(1), 3, 0));     // another project: its own
    PostChange(Change::OfObject(Project(1), Object(5), 50, 150, 3));
    PostChange(Change::OfMixer(Project(1), Track(1), 0x2, 7));
    PostChange(Change::OfMixer(Project(1), Track(1), 0x400, 7));
    PostChange(Change::OfPosition(Project(1), 10, 17, 1));
    PostChange(Change::OfPosition(Project(1), 20, 17, 2)); // the latest position wins
    EXPECT_TRUE(received_.empty());

    EXPECT_EQ(DeliverChanges(), 5);
    ASSERT_EQ(received_.size(), 5u);
    // In the order of the first post of each.
    EXPECT_EQ(received_[0].kind, ChangeKind::Track);
    EXPECT_EQ(received_[0].project, Project(1));
    EXPECT_EQ(received_[0].track.track, nullptr);
    EXPECT_EQ(received_[0].track.detail, 41);
    EXPECT_EQ(received_[0].track.source, 4096);
    EXPECT_EQ(received_[1].kind, ChangeKind::Object);
    EXPECT_EQ(received_[1].object.object, Object(5));
    EXPECT_EQ(received_[1].object.start, 50);
    EXPECT_EQ(received_[1].object.end, 200);
    EXPECT_EQ(received_[2].kind, ChangeKind::Track);
    EXPECT_EQ(received_[2].project, Project(2));
    EXPECT_EQ(received_[2].track.track, Track(1));
    EXPECT_EQ(received_[2].track.detail, 3);
    EXPECT_EQ(received_[3].kind, ChangeKind::Mixer);
    EXPECT_EQ(received_[3].mixer.track, Track(1));
    EXPECT_EQ(received_[3].mixer.mask, 0x402u);
    EXPECT_EQ(received_[3].mixer.lane, 7);
    EXPECT_EQ(received_[4].kind, ChangeKind::Position);
    EXPECT_EQ(received_[4].position.position, 20);
    EXPECT_EQ(received_[4].position.display, 17);
    EXPECT_EQ(received_[4].position.flags, 3u);

    EXPECT_EQ(DeliverChanges(), 0); // delivered once
}

TEST_F(ChangeChannelTest, SubscribersSeeOnlyTheirKindsAndMayLeaveDuringADelivery)
{
    std::vector<ChangeKind> transportOnly;
    SubscriptionId second = 0;
    const SubscriptionId first = Subscribe(KindBit(ChangeKind::Transport), [&](const Change& change) {
        transportOnly.push_back(change.kind);
        Unsubscribe(second); // not called for this change any more
    });
    second = Subscribe(KindBit(ChangeKind::Transport), [&](const Change&) { ADD_FAILURE() << "left before"; });
    PostChange(Change::OfTransport(Project(1), 7));
    PostChange(Change::OfGlobal(76, 0));
    DeliverChanges();
    EXPECT_EQ(transportOnly, (std::vector<ChangeKind>{ChangeKind::Transport}));
    EXPECT_EQ(received_.size(), 2u);
    Unsubscribe(first);

    {
        ChangeSubscription scoped(KindBit(ChangeKind::Global), [&](const Change&) { transportOnly.clear(); });
        EXPECT_NE(scoped.Id(), 0u);
    }
    PostChange(Change::OfGlobal(54, 0));
    DeliverChanges();
    EXPECT_EQ(transportOnly.size(), 1u); // the scoped subscription ended with its scope
}

TEST_F(ChangeChannelTest, OtherThreadsPostThroughTheRingAndTheDeliveryThreadDelivers)
{
    std::thread worker([] {
        EXPECT_EQ(Subscribe(kAllChangeKinds, [](const Change&) {}), 0u); // not the delivery thread
        EXPECT_EQ(DeliverChanges(), 0);
        PostChange(Change::OfTransport(Project(3), 7));
        PostChange(Change::OfPosition(Project(3), 480, 17, 0));
    });
    worker.join();
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(DeliverChanges(), 2);
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].kind, ChangeKind::Transport);
    EXPECT_EQ(received_[0].transport.detail, 7);
    EXPECT_EQ(received_[1].position.position, 480);
    for (DWORD thread : threads_)
        EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(ChangeChannelTest, ARealtimePostNeitherAllocatesNorWaitsAndAFullRingCounts)
{
    if (!HALMORA_REALTIME_CHECK_ACTIVE)
        GTEST_SKIP() << "the thread sanitizer's allocator cannot be counted";
    const int64_t dropsBefore = GetChangeDropCount();
    rtcheck::Reset();
    std::thread audio([] {
        rt::RealtimeSection section;
        for (int32_t i = 0; i < 1100; ++i) // more than the ring holds
            PostChange(Change::OfPosition(Project(4), i, 17, 0));
        PostChange(Change::OfMixer(Project(4), Track(2), 2, -1));
    });
    audio.join();
    const rtcheck::Counts counts = rtcheck::Take();
    EXPECT_EQ(counts.Total(), 0) << counts.Describe();
    EXPECT_GT(GetChangeDropCount(), dropsBefore);

    DeliverChanges();
    ASSERT_EQ(received_.size(), 1u); // the ring's positions coalesced; the mixer post was dropped
    EXPECT_EQ(received_[0].kind, ChangeKind::Position);
    EXPECT_EQ(received_[0].position.position, 1023);
}
} // namespace
} // namespace halmora::model
