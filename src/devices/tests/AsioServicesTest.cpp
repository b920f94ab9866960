// The latency ping, the load statistics and the callback thread's scheduling.
#include "DeviceTestSupport.h"

#include "devices/EngineClient.h"
#include "devices/AsioHostInternal.h"
#include "devices/AsioLoadStats.h"
#include "devices/AsioProcess.h"
#include "devices/AsioThreads.h"
#include "platform/kernel/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace
{
using namespace halmora;

class AsioServicesTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Two float input channels of our own in the engine record, as the driver's would be.
        AsioEngine& e = GetAsioEngine();
        e.inputBuffers = 2;
        for (int32_t c = 0; c < 2; ++c)
        {
            e.bufferInfos[c] = AsioBufferInfo{kAsioTrue, c, {input[c], input[c]}};
            e.channelInfos[c] = AsioChannelInfo{c, kAsioTrue, kAsioTrue, 0, kAsioFloat32Lsb, {}};
        }
        std::fill(std::begin(input[0]), std::end(input[0]), 0.0f);
    }
    void TearDown() override
    {
        GetAsioEngine().inputBuffers = 0;
        DeviceFixture::TearDown();
    }
    HWND Dialog() const { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x77700)); }
    float input[2][64] = {};
    float mix[128] = {};
    uint8_t scratch[1024] = {};
};

TEST_F(AsioServicesTest, ThePingMeasuresTheDelayOfItsBurst)
{
    StartLatencyPing(Dialog(), 0, 0);
    // Stage -1: the noise floor over 43 blocks (44100 / 64 / 2 ... the target's 88200 / 64).
    const int32_t perStage = 88200 / 64;
    for (int32_t b = 0; b <= perStage; ++b)
    {
        input[0][5] = b == 3 ? 0.01f : 0.0f;
        ASSERT_TRUE(ProcessLatencyPing(0, mix, 64, 0, scratch));
        for (float v : mix) ASSERT_EQ(v, 0.0f); // the return is not heard
    }
    EXPECT_EQ(GetLatencyPingStage(), 0);
    EXPECT_EQ(GetLatencyPingNoiseLevel(), 0.01f);
    EXPECT_FALSE(ProcessLatencyPing(1, mix, 64, 0, scratch)); // another pair is not the ping's
    // Stage 0: the burst, then the return 10 samples into the second block.
    std::fill(std::begin(input[0]), std::end(input[0]), 0.0f);
    ASSERT_TRUE(ProcessLatencyPing(0, mix, 64, 0, scratch));
    EXPECT_EQ(mix[0], 0.25f);
    EXPECT_EQ(mix[127], 0.25f);
    input[0][10] = 0.2f;
    ASSERT_TRUE(ProcessLatencyPing(0, mix, 64, 0, scratch));
    EXPECT_EQ(GetLatencyPingThreshold(), 0.04f);
    EXPECT_FALSE(IsLatencyPingRunning());
    bool found = false;
    for (const devicetest::Post& p : TakePosts())
        found |= p.window == Dialog() && p.message == kLatencyPingMessage && p.wParam == 0 && p.lParam == 64 + 10;
    EXPECT_TRUE(found);
}

TEST_F(AsioServicesTest, WithoutATargetThePingTriesPairsZeroToTen)
{
    // Block length 0: 50 blocks a stage; a silent return is never found.
    StartLatencyPing(Dialog(), 0, -1);
    int32_t calls = 0;
    std::vector<int32_t> stages;
    while (IsLatencyPingRunning() && calls < 2000)
    {
        const int32_t stage = GetLatencyPingStage();
        if (stages.empty() || stages.back() != stage)
            stages.push_back(stage);
        ProcessLatencyPing(std::max(stage, 0), mix, 0, 0, scratch);
        ++calls;
    }
    EXPECT_EQ(stages, (std::vector<int32_t>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(calls, 12 * 51);
    // The threshold stays within 0.001 and 0.8.
    StartLatencyPing(Dialog(), 0, 0);
    std::fill(std::begin(input[0]), std::end(input[0]), 0.5f);
    for (int32_t b = 0; b <= 88200 / 64 + 3; ++b)
        ProcessLatencyPing(0, mix, 64, 0, scratch);
    EXPECT_EQ(GetLatencyPingThreshold(), 0.8f);
    StartLatencyPing(Dialog(), 0, 0);
    std::fill(std::begin(input[0]), std::end(input[0]), 0.0f);
    for (int32_t b = 0; b <= 88200 / 64 + 3; ++b)
        ProcessLatencyPing(0, mix, 64, 0, scratch);
    EXPECT_EQ(GetLatencyPingThreshold(), 0.001f);
    char text[32];
    FormatDeviceStatusValue(kStatusPing, 3, text, sizeof text);
    EXPECT_STREQ(text, "Ping: 3");
}

int32_t TwoWorkers() { return 2; }

TEST_F(AsioServicesTest, LoadStatisticsPeaksSumsAndTheOverloadHold)
{
    ResetLoadStatistics(false);
    SetBlockDuration(1000);
    AddAsioLoadSample(500, 0);
    EXPECT_EQ(GetLoadPeak(0), 50.0f);
    AddAsioLoadSample(1200, 0);
    AddAsioLoadSample(100, 0);
    EXPECT_EQ(GetLoadPeak(0), 120.0f);
    EXPECT_EQ(TakeLoadTime(0), 1800);
    EXPECT_EQ(TakeLoadTime(0), 0);
    HoldLoadPeak(120, 1000);       // the overload is held for ten seconds
    HoldLoadPeak(10, 11000);
    EXPECT_EQ(GetLoadPeak(0), 120.0f);
    HoldLoadPeak(10, 11001);       // then cleared
    EXPECT_EQ(GetLoadPeak(0), 0.0f);
    AddAsioLoadSample(300, 0);
    HoldLoadPeak(30, 12000);       // no hold: cleared at once
    EXPECT_EQ(GetLoadPeak(0), 0.0f);

    DeviceEngineClient engine{};
    engine.renderWorkers = &TwoWorkers;
    halmora::OverrideEngineClient(engine);
    EXPECT_EQ(GetWorkerLoadPercent(5000), 0); // no earlier evaluation
    AddAsioLoadSample(30000, 1);
    AddAsioLoadSample(50000, 2);
    EXPECT_EQ(GetWorkerLoadPercent(5100), 50000 / 10 / 100);
    EXPECT_EQ(TakeLoadTime(2), 0);
}

TEST_F(AsioServicesTest, TheCallbackThreadIsSetUpOnceAndNotOnTheMainThread)
{
    AsioEngineFlags& f = GetAsioFlags();
    SetAsioMainThread(GetCurrentThreadId());
    PrepareAsioBlockBuffers(64);
    GetAsioEngine().bufferSize = 64;
    // The dry pass and a driver calling back on the main thread change nothing.
    f.threadSetupPending.store(true);
    AsioBufferSwitch(0, kAsioDryPass);
    EXPECT_EQ(GetAsioEngine().driverThread.load(), 0u);
    AsioBufferSwitch(0, kAsioFalse);
    EXPECT_TRUE(f.threadSetupPending.load());
    EXPECT_EQ(GetAsioCallbackProcessor(), -1);

    // On the driver's own thread: raised, registered, pinned to the second allowed processor.
    int32_t priority = 0;
    std::thread driver([&] {
        AsioBufferSwitch(1, kAsioFalse);
        priority = GetThreadPriority(GetCurrentThread());
    });
    driver.join();
    EXPECT_FALSE(f.threadSetupPending.load());
    EXPECT_EQ(priority, THREAD_PRIORITY_TIME_CRITICAL);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int32_t second = -1;
    for (int32_t cpu = 0, seen = 0; cpu < CPU_SETSIZE && second < 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed) && seen++ == 1)
            second = cpu;
    EXPECT_EQ(GetAsioCallbackProcessor(), second); // -1 on a single processor: never pinned

    // The priority boost lowers the other threads while the driver runs.
    SetOptionBits(4, kFlags4PriorityBoost, true);
    std::thread planner([] { SetAsioPriorities(true); });
    planner.join();
    EXPECT_EQ(GetAsioThreadPriority(AsioThreadRole::Playback), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetAsioThreadPriority(AsioThreadRole::OverviewBuilder), THREAD_PRIORITY_IDLE);
    EXPECT_TRUE(f.threadSetupPending.load());
    SetAsioPriorities(false);
    EXPECT_EQ(GetAsioThreadPriority(AsioThreadRole::Playback), THREAD_PRIORITY_HIGHEST);

    // A registration can be undone.
    std::thread worker([] {
        int policy = 0;
        sched_param before{};
        pthread_getschedparam(pthread_self(), &policy, &before);
        HANDLE token = SetProAudioThreadCharacteristics();
        RevertProAudioIfSet(token);
        int after = 0;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &after, &param);
        EXPECT_EQ(after, policy);
    });
    worker.join();
}
} // namespace
