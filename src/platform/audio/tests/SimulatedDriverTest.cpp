#include "AudioTestSupport.h"

#include "platform/audio/core/WavFile.h"
#include "platform/kernel/Threads.h"

#include <chrono>
#include <thread>

namespace
{
using audiotest::TestHost;

class SimulatedDriverTest : public audiotest::TempConfig
{
};

int32_t ReadInt32(const void* p, int32_t index)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + 4 * index, 4);
    return v;
}

TEST_F(SimulatedDriverTest, RunsTheBlocksItIsAskedForOnItsOwnThreadAndKeepsWhatTheHostWrote)
{
    TestHost host(CLSID_HalmoraSimulatedAsio);
    host.Set("buffer", "64");
    host.Set("sampleType", "18");
    host.Set("captureFrames", "640");
    ASSERT_TRUE(host.Init()) << host.error;
    char name[32] = {};
    host.driver->getDriverName(name);
    EXPECT_STREQ(name, "Halmora Simulated");
    ASSERT_EQ(host.CreateAllBuffers(false), kAsioOk);
    EXPECT_EQ(host.frames, 64);

    std::vector<int32_t> halves;
    std::atomic<DWORD> thread{0};
    host.onBlock = [&](const TestHost::Block& b) {
        halves.push_back(b.half);
        thread = GetCurrentThreadId();
        for (int32_t f = 0; f < 64; ++f)
        {
            const int32_t v = static_cast<int32_t>(halves.size()) * 1000 + f;
            std::memcpy(static_cast<uint8_t*>(b.outputs[1]) + 4 * f, &v, 4);
        }
    };
    ASSERT_EQ(host.driver->start(), kAsioOk);
    EXPECT_EQ(host.classControl->RunPeriods(10), 10);
    EXPECT_EQ(host.blocks.load(), 10);
    EXPECT_NE(thread.load(), GetCurrentThreadId());
    EXPECT_EQ(halves, (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));

    AsioSamples position{};
    AsioTimeStamp stamp{};
    EXPECT_EQ(host.driver->getSamplePosition(&position, &stamp), kAsioOk);
    EXPECT_EQ(AsioToInt64(position), 640);

    ASSERT_EQ(host.classControl->CapturedFrames(), 640);
    std::vector<int32_t> out(640);
    ASSERT_EQ(host.classControl->ReadCaptured(1, 0, 640, out.data()), 640 * 4);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[63], 1063);
    EXPECT_EQ(out[639], 10063);
    EXPECT_EQ(host.driver->stop(), kAsioOk);
    EXPECT_EQ(host.classControl->RunPeriods(1), 0);
    EXPECT_EQ(host.driver->getSamplePosition(&position, &stamp), kAsioSpNotAdvancing);
}

TEST_F(SimulatedDriverTest, FeedsInputsFromAWavFileAndLoopsOutputsBack)
{
    halmora::audio::WavData wav;
    wav.channels = 2;
    wav.rate = 48000;
    wav.sampleType = kAsioInt16Lsb;
    for (int32_t f = 0; f < 200; ++f)
        for (int32_t c = 0; c < 2; ++c)
        {
            const int16_t v = static_cast<int16_t>(f * (c ? -7 : 13));
            wav.frames.push_back(static_cast<uint8_t>(v));
            wav.frames.push_back(static_cast<uint8_t>(v >> 8));
        }
    const std::string file = root + "/in.wav";
    ASSERT_TRUE(halmora::audio::WriteWavFile(file, wav));

    TestHost host(CLSID_HalmoraSimulatedAsio);
    host.Set("buffer", "64");
    host.Set("inputs", "3");
    host.Set("outputs", "3");
    host.Set("sampleType", "16");
    host.Set("inputFile", file);
    host.Set("loopbackDelay", "100");
    host.Set("inputLatency", "20");
    host.Set("outputLatency", "8");
    ASSERT_TRUE(host.Init()) << host.error;
    ASSERT_EQ(host.CreateAllBuffers(false), kAsioOk);
    std::vector<int16_t> in0, in1, in2;
    int32_t block = 0;
    host.onBlock = [&](const TestHost::Block& b) {
        for (int32_t f = 0; f < 64; ++f)
        {
            int16_t v[3];
            for (int32_t c = 0; c < 3; ++c) std::memcpy(&v[c], static_cast<uint8_t*>(b.inputs[c]) + 2 * f, 2);
            in0.push_back(v[0]);
            in1.push_back(v[1]);
            in2.push_back(v[2]);
            const int16_t out = static_cast<int16_t>(block * 64 + f + 1);
            std::memcpy(static_cast<uint8_t*>(b.outputs[2]) + 2 * f, &out, 2);
        }
        ++block;
    };
    ASSERT_EQ(host.driver->start(), kAsioOk);
    ASSERT_EQ(host.classControl->RunPeriods(5), 5);
    for (int32_t f = 0; f < 320; ++f)
    {
        EXPECT_EQ(in0[f], f < 200 ? static_cast<int16_t>(f * 13) : 0) << f;
        EXPECT_EQ(in1[f], f < 200 ? static_cast<int16_t>(f * -7) : 0) << f;
        EXPECT_EQ(in2[f], f < 128 ? 0 : static_cast<int16_t>(f - 128 + 1)) << f;
    }
}

TEST_F(SimulatedDriverTest, ReportsTimeCodeAndTheDroppedBufferAnswerItWasGiven)
{
    TestHost host(CLSID_HalmoraSimulatedAsio);
    host.Set("buffer", "32");
    host.Set("timeCode", "1000");
    host.Set("droppedBufferAnswer", std::to_string(0x12345678));
    ASSERT_TRUE(host.Init());
    ASSERT_EQ(host.CreateAllBuffers(true), kAsioOk);
    std::vector<int64_t> timeCodes, positions;
    std::vector<uint32_t> flags;
    host.onBlock = [&](const TestHost::Block& b) {
        ASSERT_NE(b.time, nullptr);
        timeCodes.push_back(AsioToInt64(b.time->timeCode.timeCodeSamples));
        positions.push_back(AsioToInt64(b.time->timeInfo.samplePosition));
        flags.push_back(b.time->timeCode.flags);
    };
    ASSERT_EQ(host.driver->start(), kAsioOk);
    ASSERT_EQ(host.classControl->RunPeriods(3), 3);
    EXPECT_EQ(timeCodes, (std::vector<int64_t>{1000, 1032, 1064}));
    EXPECT_EQ(positions, (std::vector<int64_t>{0, 32, 64}));
    EXPECT_EQ(flags[0], kAsioTcValid | kAsioTcRunning);

    uint8_t record[16] = {};
    EXPECT_EQ(host.driver->future(0x520001, record), 0x12345678);
    EXPECT_EQ(ReadInt32(record, 3), 0); // the third block ran on half 0
    EXPECT_EQ(host.driver->future(kAsioEnableTimeCodeRead, nullptr), kAsioSuccess);
    EXPECT_EQ(host.driver->future(77, nullptr), kAsioInvalidParameter);
}

TEST_F(SimulatedDriverTest, FailsAndThrowsWhereItIsTold)
{
    {
        TestHost host(CLSID_HalmoraSimulatedAsio);
        host.Set("sampleType", "99");
        EXPECT_FALSE(host.Init());
        EXPECT_NE(host.error.find("sample type"), std::string::npos);
    }
    TestHost host(CLSID_HalmoraSimulatedAsio);
    host.Set("fail.createBuffers", "-994");
    host.Set("throw.getLatencies", "1");
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(host.CreateAllBuffers(false), kAsioNoMemory);
    int32_t in = 0, out = 0;
    EXPECT_THROW(host.driver->getLatencies(&in, &out), std::exception);
    EXPECT_EQ(host.driver->start(), kAsioInvalidMode);
}

TEST_F(SimulatedDriverTest, ChangesBehindTheHostsBackAndRequestsReachTheRunningDriver)
{
    TestHost host(CLSID_HalmoraSimulatedAsio);
    host.Set("rate", "44100");
    host.Set("buffer", "128");
    ASSERT_TRUE(host.Init());
    ASSERT_EQ(host.CreateAllBuffers(false), kAsioOk);
    ASSERT_EQ(host.driver->start(), kAsioOk);
    host.classControl->SetSetting("rate.now", "96000");
    host.classControl->SetSetting("buffer.now", "512");
    double rate = 0;
    int32_t minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    host.driver->getSampleRate(&rate);
    host.driver->getBufferSize(&minSize, &maxSize, &preferred, &granularity);
    EXPECT_EQ(rate, 96000.0);
    EXPECT_EQ(preferred, 512);
    EXPECT_EQ(host.classControl->SendHostMessage(kAsioResetRequest, 0), 1);
    EXPECT_EQ(host.resetRequests.load(), 1);
}

TEST_F(SimulatedDriverTest, PacedClockRunsByItselfAndStopWaitsForTheLastBlock)
{
    TestHost host(CLSID_HalmoraSimulatedAsio);
    host.Set("clock", "paced");
    host.Set("buffer", "48");
    ASSERT_TRUE(host.Init());
    ASSERT_EQ(host.CreateAllBuffers(false), kAsioOk);
    std::atomic<bool> inside{false};
    host.onBlock = [&](const TestHost::Block&) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        inside = false;
    };
    ASSERT_EQ(host.driver->start(), kAsioOk);
    for (int i = 0; i < 200 && host.blocks.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (!inside.load())
        std::this_thread::yield();
    EXPECT_EQ(host.driver->stop(), kAsioOk);
    EXPECT_FALSE(inside.load());
    const int32_t after = host.blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(host.blocks.load(), after);
}
} // namespace
