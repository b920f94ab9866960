#include "DeviceTestSupport.h"

#include "devices/EngineClient.h"
#include "playback/AudioOutUnit.h"
#include "playback/DeviceClient.h"
#include "devices/WaveOut.h"
#include "model/records/ProjectStore.h"
#include "platform/audio/WaveApi.h"
#include "platform/testing/ToolRunner.h"
#include "playback/PlayState.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <sstream>
#include <thread>

namespace
{
using namespace halmora;

// What the playback engine's completion entry was handed, in order.
std::mutex g_doneMutex;
std::vector<std::pair<WAVEHDR*, int32_t>> g_done;
void RecordWomDone(WAVEHDR* header, int32_t noWake)
{
    std::lock_guard<std::mutex> lock(g_doneMutex);
    g_done.emplace_back(header, noWake);
}
std::vector<std::pair<WAVEHDR*, int32_t>> TakeDone()
{
    std::lock_guard<std::mutex> lock(g_doneMutex);
    return std::exchange(g_done, {});
}
// Only the first two pairs of a device are used by the project.
int32_t FirstPairsUsed(ProjektInfo*, int32_t output) { return output == 1 ? 1 : 0; }

audio::WaveDeviceSpec Eight(const char* name)
{
    audio::WaveDeviceSpec spec{name, "simulated", 8, true, {}};
    spec.settings.Set("buffer", "64");
    spec.settings.Set("captureFrames", "4096");
    return spec;
}

class WaveOutTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_ProjectStore = &store;
        SetOptionBits(4, kFlags4AsioDevice, false);
        SetOptionBits(4, kFlags4ExtensibleWave, true);
        DeviceEngineClient engine{};
        engine.blockDone = &RecordWomDone;
        engine.outputUsed = &FirstPairsUsed;
        halmora::OverrideEngineClient(engine);
        TakeDone();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < 8; ++i)
            if (WaveOutUnit* u = GetWaveOutUnit(i); u && u->aou_hWaveOut && u->aou_hWaveOut != AsioWaveOutHandle())
                waveOutReset(u->aou_hWaveOut);
        for (int32_t i = 0; i < 8; ++i)
            CloseWaveOutDevice(GetWaveOutUnit(i));
        SetMultiUnitWord(0);
        audio::ResetWaveDevices();
        g_ProjectStore = nullptr;
        DeviceFixture::TearDown();
    }
    void StartDevices(const std::vector<audio::WaveDeviceSpec>& devices)
    {
        audio::SetWaveOutDevices(devices);
        CountWaveDevices(&store.sb_WaveInDevCount, &store.sb_WaveOutDevCount);
        InitDeviceUnits();
        InitMultiChannelMMEPlayback();
    }
    // The engine's half of a unit: 16-bit stereo blocks of `frames`, on a device.
    static WaveOutUnit* Unit(int32_t index, int32_t device, int32_t frames, int32_t blocks)
    {
        WaveOutUnit* u = GetWaveOutUnit(index);
        GetAudioOutUnit(u->index)->aou_Device = device;
        GetAudioOutUnit(u->index)->aou_Channels = 2;
        GetAudioOutUnit(u->index)->aou_BitsPerSample = 16;
        GetAudioOutUnit(u->index)->aou_BufferCount = blocks;
        GetAudioOutUnit(u->index)->aou_BlockBytes = frames * 4;
        return u;
    }
    ProjectStore store{};
};

TEST_F(WaveOutTest, MultichannelDevicesGiveNamedPairEntriesWithinTheListLimit)
{
    StartDevices({Eight("Sim A"), Eight("Sim B"), Eight("Sim C")});
    EXPECT_EQ(store.sb_WaveOutDevCount, 3);
    EXPECT_EQ(store.sb_WaveOutPairCount, 9);
    const char* expected[] = {"Sim A (3+4)", "Sim A (5+6)", "Sim A (7+8)", "Sim B (3+4)", "Sim B (5+6)",
                              "Sim B (7+8)", "Sim C (3+4)", "Sim C (5+6)", "Sim C (7+8)"};
    for (int32_t i = 3; i < 12; ++i)
    {
        char name[64] = {};
        WAVEOUTCAPSA caps{};
        ASSERT_EQ(GetWaveOutDeviceName(i, &caps, name), MMSYSERR_NOERROR);
        EXPECT_STREQ(name, expected[i - 3]);
        EXPECT_STREQ(caps.szPname, expected[i - 3]);
        EXPECT_EQ(GetOutputPortEntry(i)->dp_PairLink, (i - 3) / 3);
    }
    EXPECT_EQ(GetOutputPortEntry(1)->dp_PairLink, 6);

    // 126 devices: the first takes 6 channels (8 would pass 128 entries), then the list is full.
    std::vector<audio::WaveDeviceSpec> many(126, Eight("Many"));
    StartDevices(many);
    EXPECT_EQ(store.sb_WaveOutPairCount, 2);
    EXPECT_EQ(GetOutputPortEntry(0)->dp_PairCount, 2);
    halmora::model::WriteSettingsInt(nullptr, "Setup", "NoMultiChannelMME", 1);
    StartDevices({Eight("Sim A")});
    EXPECT_EQ(store.sb_WaveOutPairCount, 0);
}

TEST_F(WaveOutTest, PairsShareOneOpenAndTheMasterWritesTheMergedBlock)
{
    StartDevices({Eight("Sim A")});
    SetMultiUnitWord(1);
    const int32_t frames = 128;
    WaveOutUnit* own = Unit(0, 0, frames, 1);
    WaveOutUnit* pair34 = Unit(1, 1, frames, 1);
    Unit(2, 2, frames, 1); // the unit of 5+6 exists but plays nothing
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    HWAVEOUT handle = nullptr;
    const std::string file = root + "/merged.wav";
    {
        audio::WaveDeviceSpec spec = Eight("Sim A");
        spec.settings.Set("captureFile", file);
        audio::SetWaveOutDevices({spec});
    }
    // Pair 3+4 opens the device for 6 channels: the third pair is not used.
    ASSERT_EQ(OpenWaveOutDevice(pair34, &handle, 1, &format, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(GetOutputPortEntry(0)->dp_PairsOpen, 2);
    EXPECT_EQ(own->aou_hWaveOut, handle);
    // The device's own unit plays through the shared handle (as the engine opens it for a
    // project that routes to the pairs).
    own->aou_Flags |= kUnitSharedHandle;
    GetOutputPortEntry(0)->dp_MultiFlags |= kPortPlaysShared;
    ChooseMultiChannelMasters();
    EXPECT_TRUE(own->aou_Flags & kUnitMaster);
    EXPECT_FALSE(pair34->aou_Flags & kUnitMaster);

    std::vector<int16_t> master(frames * 6), second(frames * 2);
    for (int32_t f = 0; f < frames; ++f)
    {
        master[2 * f] = static_cast<int16_t>(1000 + f);
        master[2 * f + 1] = static_cast<int16_t>(-1000 - f);
        second[2 * f] = static_cast<int16_t>(2000 + f);
        second[2 * f + 1] = static_cast<int16_t>(-2000 - f);
    }
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(master.data());
    header.dwBufferLength = frames * 4;
    own->aou_Data[0] = reinterpret_cast<uint8_t*>(master.data());
    own->aou_Hdr[0] = &header;
    own->aou_BlockRec[0].device = handle;
    pair34->aou_Data[0] = reinterpret_cast<uint8_t*>(second.data());
    ASSERT_EQ(PrepareWaveOutHeader(own, handle, &header), MMSYSERR_NOERROR);
    ASSERT_EQ(MergeAndWriteMultiChannelBlock(own, 0), 1);
    EXPECT_EQ(header.dwBufferLength, static_cast<DWORD>(frames * 12));
    ASSERT_EQ(audio::RunWaveOutPeriods(handle, 2), 2);
    EXPECT_EQ(TakeDone().size(), 1u);
    EXPECT_EQ(own->aou_Written.load(), 1);

    // A pair unit that is not the master closes nothing; the master closes the device.
    EXPECT_EQ(CloseWaveOutDevice(pair34), MMSYSERR_NOERROR);
    EXPECT_EQ(own->aou_hWaveOut, handle);
    UnprepareWaveOutHeader(own, handle, &header);
    EXPECT_EQ(CloseWaveOutDevice(own), MMSYSERR_NOERROR);
    EXPECT_EQ(own->aou_hWaveOut, nullptr);

    // sox reads the file: six channels, the unused pair silent.
    const std::optional<std::string> info = halmora::testing::RunTool({"soxi", "-c", file});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, "6\n");
    const std::optional<std::string> dat = halmora::testing::RunTool({"sox", file, "-t", "dat", "-"});
    ASSERT_TRUE(dat.has_value());
    std::istringstream lines(*dat);
    std::string line;
    int32_t f = 0;
    while (std::getline(lines, line))
    {
        if (line.empty() || line[0] == ';')
            continue;
        std::istringstream fields(line);
        double t = 0, v[6] = {};
        fields >> t >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
        ASSERT_LT(f, frames);
        EXPECT_EQ(static_cast<int32_t>(std::lround(v[0] * 32768)), 1000 + f);
        EXPECT_EQ(static_cast<int32_t>(std::lround(v[1] * 32768)), -1000 - f);
        EXPECT_EQ(static_cast<int32_t>(std::lround(v[2] * 32768)), 2000 + f);
        EXPECT_EQ(static_cast<int32_t>(std::lround(v[3] * 32768)), -2000 - f);
        EXPECT_EQ(v[4], 0.0);
        EXPECT_EQ(v[5], 0.0);
        ++f;
    }
    EXPECT_EQ(f, frames);
}

TEST_F(WaveOutTest, TheAsioSlotRingHandsBlocksOnInOrderAndWraps)
{
    StartDevices({Eight("Sim A")});
    const int32_t frames = 16;
    WaveOutUnit* u = Unit(0, 0, frames, 10);
    u->aou_hWaveOut = AsioWaveOutHandle();
    std::vector<std::vector<int16_t>> data(10, std::vector<int16_t>(frames * 2));
    WAVEHDR headers[10] = {};
    for (int32_t b = 0; b < 10; ++b)
    {
        u->aou_Data[b] = reinterpret_cast<uint8_t*>(data[b].data());
        u->aou_Hdr[b] = &headers[b];
        headers[b].lpData = reinterpret_cast<LPSTR>(data[b].data());
    }
    SetOptionBits(4, kFlags4AsioDevice, true);
    int32_t bytes = 64;
    EXPECT_EQ(GetAsioOutputReadPointer(u, &bytes), nullptr);
    for (int32_t round = 0; round < 2; ++round)
        for (int32_t b = 0; b < 10; ++b)
        {
            ASSERT_EQ(WriteWaveOutBlock(u, nullptr, &headers[b]), 0);
            EXPECT_TRUE(headers[b].dwFlags & WHDR_INQUEUE);
            bytes = 1000;
            uint8_t* read = GetAsioOutputReadPointer(u, &bytes);
            ASSERT_EQ(read, u->aou_Data[b]);
            EXPECT_EQ(bytes, frames * 4);
            EXPECT_EQ(ConsumeAsioOutput(u, u->aou_Data[(b + 1) % 10], 4), 0); // not this block: nothing
            EXPECT_EQ(ConsumeAsioOutput(u, read, 40), 0);
            bytes = 1000;
            EXPECT_EQ(GetAsioOutputReadPointer(u, &bytes), read + 40);
            EXPECT_EQ(bytes, frames * 4 - 40);
            EXPECT_EQ(ConsumeAsioOutput(u, read + 40, bytes), 1);
            EXPECT_EQ(headers[b].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
        }
    EXPECT_EQ(u->aou_AsioRead.load(), 0);
    const auto done = TakeDone();
    ASSERT_EQ(done.size(), 20u);
    for (size_t i = 0; i < done.size(); ++i)
    {
        EXPECT_EQ(done[i].first, &headers[i % 10]);
        EXPECT_EQ(done[i].second, 1); // the "Play" worker is not woken from the driver's thread
    }
    // A block not belonging to the unit is refused; a flush hands back what is queued.
    WAVEHDR stranger{};
    int16_t elsewhere[4] = {};
    stranger.lpData = reinterpret_cast<LPSTR>(elsewhere);
    EXPECT_EQ(WriteWaveOutBlock(u, nullptr, &stranger), -1);
    WriteWaveOutBlock(u, nullptr, &headers[3]);
    FlushAsioOutputBlocks(u);
    const auto flushed = TakeDone();
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0].second, 0);
    EXPECT_EQ(u->aou_AsioRing[0].load(), -1);
}
} // namespace
