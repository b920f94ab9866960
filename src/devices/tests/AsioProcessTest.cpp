#include "DeviceTestSupport.h"

#include "devices/EngineClient.h"
#include "playback/AudioOutUnit.h"
#include "playback/DeviceClient.h"
#include "devices/AsioHostInternal.h"
#include "devices/AsioProcess.h"
#include "devices/WaveOut.h"
#include "platform/audio/core/WavFile.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace halmora;

std::mutex g_processDoneMutex;
std::vector<std::pair<WAVEHDR*, int32_t>> g_processDone;
std::atomic<int32_t> g_wakes{0};
void ProcessWomDone(WAVEHDR* header, int32_t noWake)
{
    std::lock_guard<std::mutex> lock(g_processDoneMutex);
    g_processDone.emplace_back(header, noWake);
}
void ProcessWake() { ++g_wakes; }

class AsioProcessTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitDeviceUnits();
        DeviceEngineClient engine{};
        engine.blockDone = &ProcessWomDone;
        engine.wake = &ProcessWake;
        halmora::OverrideEngineClient(engine);
        g_processDone.clear();
        g_wakes = 0;
    }
    void TearDown() override
    {
        WaveOutUnit* u = GetWaveOutUnit(0);
        GetAudioOutUnit(u->index)->aou_State = UnitClosed;
        GetDeviceLayerState().asioPlayRunning.store(false);
        DeviceFixture::TearDown();
    }
    // Unit 0 plays pair 0: `blocks` blocks of 64 stereo 16-bit frames.
    WaveOutUnit* StartedUnit(int32_t blocks)
    {
        WaveOutUnit* u = GetWaveOutUnit(0);
        GetAudioOutUnit(u->index)->aou_Device = 0;
        GetAudioOutUnit(u->index)->aou_State = UnitStarted;
        GetAudioOutUnit(u->index)->aou_Channels = 2;
        GetAudioOutUnit(u->index)->aou_BitsPerSample = 16;
        GetAudioOutUnit(u->index)->aou_BufferCount = blocks;
        GetAudioOutUnit(u->index)->aou_BlockBytes = 64 * 4;
        u->aou_hWaveOut = AsioWaveOutHandle();
        data.assign(static_cast<size_t>(blocks), std::vector<int16_t>(128));
        headers.assign(static_cast<size_t>(blocks), WAVEHDR{});
        for (int32_t b = 0; b < blocks; ++b)
        {
            u->aou_Data[b] = reinterpret_cast<uint8_t*>(data[b].data());
            u->aou_Hdr[b] = &headers[b];
            headers[b].lpData = reinterpret_cast<LPSTR>(data[b].data());
            headers[b].dwBufferLength = 256;
        }
        return u;
    }
    std::vector<int16_t> Captured(int32_t channel, int64_t first, int64_t frames)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames));
        control->ReadCaptured(channel, first, frames, out.data());
        return out;
    }
    std::vector<std::vector<int16_t>> data;
    std::vector<WAVEHDR> headers;
};

TEST_F(AsioProcessTest, TheBlocksThePlaybackThreadRenderedReachTheDriverBitForBit)
{
    ASSERT_EQ(StartAsioDriver(), 1);
    WaveOutUnit* u = StartedUnit(3);
    for (int32_t b = 0; b < 3; ++b)
        for (int32_t f = 0; f < 64; ++f)
        {
            data[b][2 * f] = static_cast<int16_t>(b * 1000 + f);
            data[b][2 * f + 1] = static_cast<int16_t>(-(b * 1000 + f) - 1);
        }
    StartAudioOutput(nullptr, 0);
    for (WAVEHDR& h : headers)
        ASSERT_EQ(WriteWaveOutBlock(u, nullptr, &h), 0);
    ASSERT_EQ(control->RunPeriods(4), 4);
    const std::vector<int16_t> left = Captured(0, 0, 256), right = Captured(1, 0, 256);
    for (int32_t i = 0; i < 192; ++i)
    {
        EXPECT_EQ(left[i], data[i / 64][2 * (i % 64)]) << i;
        EXPECT_EQ(right[i], data[i / 64][2 * (i % 64) + 1]) << i;
    }
    for (int32_t i = 192; i < 256; ++i) // nothing queued: silence
        EXPECT_EQ(left[i], 0);
    ASSERT_EQ(g_processDone.size(), 3u);
    for (int32_t b = 0; b < 3; ++b)
    {
        EXPECT_EQ(g_processDone[b].first, &headers[b]);
        EXPECT_EQ(g_processDone[b].second, 1);
    }
    EXPECT_EQ(g_wakes.load(), 3);
    EXPECT_TRUE(AsioBlockCarriedData() == false); // the last block had nothing
}

TEST_F(AsioProcessTest, AnOutputResetFadesTheRunningBlockOutAndStops)
{
    ASSERT_EQ(StartAsioDriver(), 1);
    WaveOutUnit* u = StartedUnit(2);
    for (auto& block : data)
        std::fill(block.begin(), block.end(), 16384);
    StartAudioOutput(nullptr, 0);
    for (WAVEHDR& h : headers)
        WriteWaveOutBlock(u, nullptr, &h);
    // The reset waits for the routine, which runs a block on the driver's thread meanwhile.
    std::thread driver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        control->RunPeriods(1);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResetWaveOut(u), MMSYSERR_NOERROR);
    const auto waited = std::chrono::steady_clock::now() - start;
    driver.join();
    ASSERT_EQ(control->RunPeriods(1), 1);
    EXPECT_LT(waited, std::chrono::milliseconds(450)); // the stop event came, not the time-out
    EXPECT_FALSE(GetDeviceLayerState().asioPlayRunning.load());
    EXPECT_EQ(GetAsioRenderValues().stopCountdown.load(), 0);
    const std::vector<int16_t> left = Captured(0, 0, 128);
    EXPECT_GT(left[0], 16000);
    for (int32_t i = 1; i < 64; ++i)
        EXPECT_LE(left[i], left[i - 1]) << i;
    EXPECT_LT(left[63], 400);
    for (int32_t i = 64; i < 128; ++i)
        EXPECT_EQ(left[i], 0);
    // The second block was still queued: the reset handed it back (waking the worker).
    ASSERT_EQ(g_processDone.size(), 2u);
    EXPECT_EQ(g_processDone[1].first, &headers[1]);
    EXPECT_EQ(g_processDone[1].second, 0);
}

TEST_F(AsioProcessTest, InputPairsAsFloatsForTheLiveInputs)
{
    audio::WavData wav{4, 48000, kAsioInt16Lsb, {}};
    for (int32_t f = 0; f < 64; ++f)
        for (int16_t v : {int16_t(100), int16_t(200), int16_t(4096), int16_t(-8192)})
        {
            wav.frames.push_back(static_cast<uint8_t>(v));
            wav.frames.push_back(static_cast<uint8_t>(v >> 8));
        }
    ASSERT_TRUE(audio::WriteWavFile(root + "/in.wav", wav));
    control->SetSetting("inputs", "4");
    control->SetSetting("inputFile", (root + "/in.wav").c_str());
    ASSERT_EQ(StartAsioDriver(), 1);
    ASSERT_EQ(control->RunPeriods(1), 1);
    EXPECT_EQ(FindAsioInputBuffer(1), 2);
    EXPECT_EQ(FindAsioInputBuffer(2), -1);
    uint8_t* scratch = GetAsioSwapScratch();
    float out[128];
    struct Case
    {
        int32_t kind;
        float left, right;
    } cases[] = {{1, 0.125f, 0.125f}, {2, -0.25f, -0.25f}, {8, -0.0625f, -0.0625f}, {0, 0.125f, -0.25f}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(GetAsioInputAsFloat(out, 64, 2, c.kind, 2, 0, scratch), 1);
        EXPECT_EQ(out[0], c.left) << c.kind;
        EXPECT_EQ(out[1], c.right) << c.kind;
        EXPECT_EQ(out[126], c.left) << c.kind;
    }
}
} // namespace
