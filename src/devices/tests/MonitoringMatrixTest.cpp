// Low-latency input monitoring through the simulated driver: the matrix routes an armed track's
// input to its output pair bit for bit, mixes mono, routes only forward, and the driver's direct
// monitoring gets each gain once, after the pan law.
#include "DeviceTestSupport.h"
#include "ModelProjectFixture.h"
#include "RecordTestSupport.h"

#include "devices/AsioLoadStats.h"
#include "devices/MonitoringMatrix.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/CurrentProject.h"
#include "model/records/StorePools.h"
#include "model/seams/RoutingServices.h"
#include "playback/MixerChannel.h"
#include "recording/DeviceRecordClient.h"
#include "recording/RecordInputs.h"

#include <cmath>

namespace
{
using namespace halmora;
using namespace recordtest;

constexpr int32_t kMonitorPeriod = 256;

int32_t g_monitorRouteFrom = -1, g_monitorRouteTo = -1;
int32_t MonitorTestRoutes(ProjektInfo*, SampleInfo* track, MonitoringRoute* out, int32_t capacity)
{
    if (capacity < 1 || track->si_Number != g_monitorRouteFrom)
        return 0;
    out[0] = MonitoringRoute{0, g_monitorRouteTo, 1.0f, {}, true};
    return 1;
}
float MonitorUnity() { return 1.0f; }
float MonitorUnitySolo(ProjektInfo*) { return 1.0f; }

class MonitoringMatrixTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        modelproject::StartModelStore(store, pools);
        halmora::RegisterRecordingWithDevices();
        seams::RoutingServices routing{};
        routing.monitoringRoutes = &MonitorTestRoutes;
        seams::Install(routing);
        seams::MixerServices mixer{};
        mixer.monitoringLevel = &MonitorUnity;
        mixer.monitoringSoloFactor = &MonitorUnitySolo;
        seams::Install(mixer);
        g_monitorRouteFrom = g_monitorRouteTo = -1;
        project = modelproject::NewChannelProject(3, 48000, 0, root + "/", channels);
        ASSERT_NE(project, nullptr);
        SetActiveProject(project);
        for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        {
            auto* t = static_cast<SampleInfo*>(n);
            t->si_RecInput = 0;
            t->si_MixerChannel->mc_Volume = 32767.0f;
            t->si_MixerChannel->mc_Output = 0;
            tracks.push_back(t);
        }
        SetOptionBits(4, kFlags4AsioDevice | kFlags4LowLatencyMonitor, true);
        // Monitoring through the matrix, not the driver's low-latency path (bit 20 off).
        SetOptionBits(4, 0x100000, false);
        // Without the render workers the inputs are mixed by the matrix itself.
        SetOptionBits(4, kFlags4MultiProcessor, false);
        SetOptionBits(3, 0x2, true);
    }
    void TearDown() override
    {
        FreeMonitoringMatrices();
        StopAsioDriver(1);
        SetActiveProject(nullptr);
        modelproject::DeleteChannelProject(project);
        g_ProjectStore = nullptr;
        seams::Reset<seams::RoutingServices>();
        seams::Reset<seams::MixerServices>();
        DeviceFixture::TearDown();
    }
    void StartDriver(const std::vector<uint8_t>& input)
    {
        ASSERT_TRUE(audio::WriteWavFile(root + "/in.wav", audio::WavData{2, 48000, kAsioFloat32Lsb, input}));
        control->SetSetting("inputs", "2");
        control->SetSetting("outputs", "4");
        control->SetSetting("buffer", std::to_string(kMonitorPeriod).c_str());
        control->SetSetting("sampleType", std::to_string(kAsioFloat32Lsb).c_str());
        control->SetSetting("inputFile", (root + "/in.wav").c_str());
        ASSERT_EQ(StartAsioDriver(), 1);
        RebuildRecordInputMaps();
    }
    void Arm(int32_t track, LONG mode, int32_t outputPair)
    {
        tracks[static_cast<size_t>(track)]->si_TrackFlags |= SIT_RECORD_ARMED;
        tracks[static_cast<size_t>(track)]->si_RecChannelMode = mode;
        tracks[static_cast<size_t>(track)]->si_MixerChannel->mc_Output = outputPair;
    }
    std::vector<float> Captured(int32_t channel, int64_t frames)
    {
        std::vector<float> out(static_cast<size_t>(frames));
        EXPECT_EQ(control->ReadCaptured(channel, 0, frames, out.data()), frames * 4);
        return out;
    }
    float Gain(int32_t row, int32_t column)
    {
        const MonitoringMatrixView v = GetMonitoringMatrixView();
        return v.gains ? v.gains[row * v.columns + column] : -1.0f;
    }
    static std::vector<float> Floats(int64_t frames)
    {
        std::vector<float> f(static_cast<size_t>(frames * 2));
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<float>(static_cast<int32_t>((i * 2654435761u) % 16777215u) - 8388607) / 8388608.0f;
        return f;
    }
    static std::vector<uint8_t> Bytes(const std::vector<float>& f)
    {
        std::vector<uint8_t> b(f.size() * 4);
        std::memcpy(b.data(), f.data(), b.size());
        return b;
    }

    ProjectStore store{};
    StorePools pools{};
    ProjektInfo* project = nullptr;
    std::vector<std::unique_ptr<MixerChannel>> channels;
    std::vector<SampleInfo*> tracks;
};

TEST_F(MonitoringMatrixTest, AnArmedStereoTrackIsHeardOnItsOutputPairBitForBitAndMonoMixHalves)
{
    constexpr int64_t kFrames = 16 * kMonitorPeriod;
    const std::vector<float> input = Floats(kFrames);
    control->SetSetting("captureFrames", std::to_string(kFrames).c_str());
    StartDriver(Bytes(input));
    Arm(0, SI_REC_STEREO, 1);
    UpdateMonitoringMatrix(project, 1);
    ASSERT_NE(GetMonitoringMatrixView().gains, nullptr);
    ASSERT_EQ(control->RunPeriods(kFrames / kMonitorPeriod), kFrames / kMonitorPeriod);
    const std::vector<float> left = Captured(2, kFrames), right = Captured(3, kFrames);
    for (int64_t i = 0; i < kFrames; ++i)
    {
        ASSERT_EQ(left[static_cast<size_t>(i)], input[static_cast<size_t>(2 * i)]) << "frame " << i;
        ASSERT_EQ(right[static_cast<size_t>(i)], input[static_cast<size_t>(2 * i + 1)]) << "frame " << i;
    }
    EXPECT_EQ(Captured(0, kFrames), std::vector<float>(kFrames, 0.0f)) << "pair 0 hears nothing";

    // Mono mix: both inputs at half on both sides.
    tracks[0]->si_RecChannelMode = SI_REC_MONO_MIX;
    UpdateMonitoringMatrixGains(project, true);
    for (int32_t row : {0, 1})
        for (int32_t column : {2, 3})
            EXPECT_EQ(Gain(row, column), 0.5f) << row << " " << column;
}

TEST_F(MonitoringMatrixTest, RoutesGoOnlyToLaterTracks)
{
    StartDriver(Bytes(Floats(kMonitorPeriod)));
    Arm(1, SI_REC_LEFT, 1);
    tracks[0]->si_MixerChannel->mc_Output = 0;
    tracks[2]->si_MixerChannel->mc_Output = 0;
    UpdateMonitoringMatrix(project, 1);
    const MonitoringMatrixView plain = GetMonitoringMatrixView();
    const std::vector<float> before(plain.gains, plain.gains + plain.rows * plain.columns);
    EXPECT_EQ(Gain(0, 2), 1.0f);
    EXPECT_EQ(Gain(0, 3), 1.0f) << "left only: both sides from input 0";
    g_monitorRouteFrom = 1;
    g_monitorRouteTo = 0; // back to an earlier track
    UpdateMonitoringMatrixGains(project, true);
    const MonitoringMatrixView back = GetMonitoringMatrixView();
    EXPECT_EQ(std::vector<float>(back.gains, back.gains + back.rows * back.columns), before);
    g_monitorRouteTo = 1; // to itself
    UpdateMonitoringMatrixGains(project, true);
    const MonitoringMatrixView self = GetMonitoringMatrixView();
    EXPECT_EQ(std::vector<float>(self.gains, self.gains + self.rows * self.columns), before);
    g_monitorRouteTo = 2; // forward: the later track takes the input to its pair 0
    UpdateMonitoringMatrixGains(project, true);
    EXPECT_EQ(Gain(0, 0), 1.0f);
    EXPECT_EQ(Gain(0, 2), 1.0f);
}

TEST_F(MonitoringMatrixTest, DirectMonitoringFollowsThePanLawAndIsSentOncePerChange)
{
    SetOptionBits(4, kFlags4DirectMonitoring, true);
    StartDriver(Bytes(Floats(kMonitorPeriod)));
    Arm(0, SI_REC_STEREO, 1);
    AsioInputMonitor calls[64];
    control->TakeInputMonitorCalls(calls, 64);
    UpdateMonitoringMatrix(project, 1);
    int32_t n = control->TakeInputMonitorCalls(calls, 64);
    ASSERT_EQ(n, 4) << "two inputs, two output pairs: every value once after a rebuild";
    // Input 0 to output channel 2 at unity, panned left; input 1 at unity, panned right.
    auto find = [&](int32_t input, int32_t output) -> const AsioInputMonitor* {
        for (int32_t i = 0; i < n; ++i)
            if (calls[i].input == input && calls[i].output == output)
                return &calls[i];
        return nullptr;
    };
    ASSERT_NE(find(0, 2), nullptr);
    EXPECT_EQ(find(0, 2)->gain, 1 << 29);
    EXPECT_EQ(find(0, 2)->pan, 0);
    EXPECT_EQ(find(0, 2)->state, 1);
    ASSERT_NE(find(1, 2), nullptr);
    EXPECT_EQ(find(1, 2)->pan, 2147483647);
    ASSERT_NE(find(0, 0), nullptr);
    EXPECT_EQ(find(0, 0)->state, 0) << "pair 0 hears nothing";
    UpdateMonitoringMatrixGains(project, true);
    EXPECT_EQ(control->TakeInputMonitorCalls(calls, 64), 0) << "nothing changed, nothing sent";

    // A mono mix (both inputs at half on both sides) under the three laws.
    tracks[0]->si_RecChannelMode = SI_REC_MONO_MIX;
    struct Law
    {
        int32_t law;
        double gain, pan;
    };
    const double k = 1.0 / (1.41588 + 0.58412);
    const Law laws[] = {{-6, 536870912.0, 1073741823.5},
                        {0, 268435456.0, 1073741824.0},
                        {-3, 268435456.0 / (1.0 - k * 0.58412), k * 2147483648.0}};
    for (const Law& l : laws)
    {
        SetFactorSetting(96, l.law);
        UpdateMonitoringMatrix(project, 1);
        n = control->TakeInputMonitorCalls(calls, 64);
        ASSERT_EQ(n, 4) << "law " << l.law;
        const AsioInputMonitor* m = find(0, 2);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->gain, l.gain, 1.0) << "law " << l.law;
        EXPECT_NEAR(m->pan, l.pan, 1.0) << "law " << l.law;
    }
}
} // namespace

namespace
{
HWND PingDialog() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x9196)); }

TEST_F(MonitoringMatrixTest, TheLatencyPingOverALoopbackReportsItsDelayPlusBothLatencies)
{
    // The burst comes back after the loop's own samples and the driver's input and output
    // latencies.
    constexpr int32_t kDelay = 300, kInLatency = 70, kOutLatency = 45;
    control->SetSetting("loopbackDelay", std::to_string(kDelay).c_str());
    control->SetSetting("inputLatency", std::to_string(kInLatency).c_str());
    control->SetSetting("outputLatency", std::to_string(kOutLatency).c_str());
    control->SetSetting("inputs", "2");
    control->SetSetting("outputs", "4");
    control->SetSetting("buffer", std::to_string(kMonitorPeriod).c_str());
    control->SetSetting("sampleType", std::to_string(kAsioFloat32Lsb).c_str());
    ASSERT_EQ(StartAsioDriver(), 1);
    RebuildRecordInputMaps();
    Arm(0, SI_REC_STEREO, 1);
    UpdateMonitoringMatrix(project, 1);
    ASSERT_NE(GetMonitoringMatrixView().gains, nullptr);
    StartLatencyPing(PingDialog(), 0, 0);
    int64_t reported = -1;
    for (int32_t p = 0; p < 2000 && reported < 0; ++p)
    {
        ASSERT_EQ(control->RunPeriods(1), 1);
        for (const devicetest::Post& post : TakePosts())
            if (post.window == PingDialog() && post.message == kLatencyPingMessage)
                reported = post.lParam;
    }
    int32_t latencyIn = 0, latencyOut = 0;
    ASSERT_EQ(ASIOGetLatencies(&latencyIn, &latencyOut), 0) << "the latency query answers";
    EXPECT_EQ(latencyIn, kInLatency);
    EXPECT_EQ(latencyOut, kOutLatency);
    EXPECT_EQ(reported, kDelay + kInLatency + kOutLatency) << "the loop's samples plus both latencies";
}
} // namespace
