#include "AudioTestSupport.h"

#include "platform/audio/WaveApi.h"
#include "platform/audio/core/WavFile.h"
#include "platform/kernel/Sync.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using halmora::audio::WaveDeviceSpec;

WAVEFORMATEX Pcm16Stereo(DWORD rate = 48000)
{
    return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
}

WAVEFORMATEXTENSIBLE Extensible(WORD channels, DWORD mask)
{
    WAVEFORMATEXTENSIBLE x{};
    x.Format = WAVEFORMATEX{WAVE_FORMAT_EXTENSIBLE, channels, 44100, 44100u * channels * 2,
                            static_cast<WORD>(channels * 2), 16, 22};
    x.Samples.wValidBitsPerSample = 16;
    x.dwChannelMask = mask;
    x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return x;
}

WaveDeviceSpec Simulated(const char* name, int32_t channels, bool extensible = true)
{
    WaveDeviceSpec spec{name, "simulated", channels, extensible, {}};
    spec.settings.Set("buffer", "64");
    spec.settings.Set("captureFrames", "4096");
    return spec;
}

// What the callback saw, in order.
struct Seen
{
    std::mutex mutex;
    std::vector<std::pair<UINT, WAVEHDR*>> messages;
    static void Callback(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<Seen*>(instance);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->messages.emplace_back(message, reinterpret_cast<WAVEHDR*>(p1));
    }
    std::vector<std::pair<UINT, WAVEHDR*>> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(messages, {});
    }
};

class WaveDeviceTest : public audiotest::TempConfig
{
protected:
    void TearDown() override
    {
        halmora::audio::ResetWaveDevices();
        TempConfig::TearDown();
    }
};

TEST_F(WaveDeviceTest, BlocksCompleteInOrderThroughPauseRestartAndReset)
{
    halmora::audio::SetWaveOutDevices({Simulated("Sim A", 2)});
    Seen seen;
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm16Stereo();
    ASSERT_EQ(waveOutOpen(&out, 0, &format, reinterpret_cast<DWORD_PTR>(&Seen::Callback),
                          reinterpret_cast<DWORD_PTR>(&seen), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    EXPECT_EQ(seen.Take(), (std::vector<std::pair<UINT, WAVEHDR*>>{{WOM_OPEN, nullptr}}));

    // Three blocks of 100 frames; sample value = block * 1000 + frame on both channels.
    std::vector<std::vector<int16_t>> data(3, std::vector<int16_t>(200));
    WAVEHDR h[3] = {};
    for (int b = 0; b < 3; ++b)
    {
        for (int f = 0; f < 100; ++f) data[b][2 * f] = data[b][2 * f + 1] = static_cast<int16_t>((b + 1) * 1000 + f);
        h[b].lpData = reinterpret_cast<LPSTR>(data[b].data());
        h[b].dwBufferLength = 400;
    }
    EXPECT_EQ(waveOutWrite(out, &h[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    for (WAVEHDR& hdr : h)
    {
        ASSERT_EQ(waveOutPrepareHeader(out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutUnprepareHeader(out, &h[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);

    ASSERT_EQ(halmora::audio::RunWaveOutPeriods(out, 2), 2); // 128 frames: block 0 and 28 of block 1
    EXPECT_EQ(seen.Take(), (std::vector<std::pair<UINT, WAVEHDR*>>{{WOM_DONE, &h[0]}}));
    EXPECT_EQ(h[0].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    MMTIME t{TIME_SAMPLES, {}};
    waveOutGetPosition(out, &t, sizeof t);
    EXPECT_EQ(t.u.sample, 128u);

    ASSERT_EQ(waveOutPause(out), MMSYSERR_NOERROR);
    ASSERT_EQ(halmora::audio::RunWaveOutPeriods(out, 1), 1); // silence, nothing taken
    waveOutGetPosition(out, &t, sizeof t);
    EXPECT_EQ(t.u.sample, 128u);
    ASSERT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);
    ASSERT_EQ(halmora::audio::RunWaveOutPeriods(out, 2), 2); // the rest of block 1, 56 frames of block 2
    EXPECT_EQ(seen.Take(), (std::vector<std::pair<UINT, WAVEHDR*>>{{WOM_DONE, &h[1]}}));
    t.wType = TIME_BYTES;
    waveOutGetPosition(out, &t, sizeof t);
    EXPECT_EQ(t.u.cb, 256u * 4);

    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(seen.Take(), (std::vector<std::pair<UINT, WAVEHDR*>>{{WOM_DONE, &h[2]}}));
    t.wType = TIME_SAMPLES;
    waveOutGetPosition(out, &t, sizeof t);
    EXPECT_EQ(t.u.sample, 0u);

    // What the device played: block 0, 28 frames of block 1, a silent period, the rest.
    std::vector<int16_t> played(320);
    ASSERT_EQ(halmora::audio::ReadCapturedWaveOut(out, 0, 0, 320, played.data()), 640);
    std::vector<int16_t> expected;
    for (int f = 0; f < 100; ++f) expected.push_back(static_cast<int16_t>(1000 + f));
    for (int f = 0; f < 28; ++f) expected.push_back(static_cast<int16_t>(2000 + f));
    expected.insert(expected.end(), 64, 0);
    for (int f = 28; f < 100; ++f) expected.push_back(static_cast<int16_t>(2000 + f));
    for (int f = 0; f < 56; ++f) expected.push_back(static_cast<int16_t>(3000 + f));
    EXPECT_EQ(played, expected);

    for (WAVEHDR& hdr : h)
        EXPECT_EQ(waveOutUnprepareHeader(out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(seen.Take(), (std::vector<std::pair<UINT, WAVEHDR*>>{{WOM_CLOSE, nullptr}}));
    EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
}

// The device's thread takes no lock: blocks written by several threads while a paced device
// plays, with a reset in the middle, each come back exactly once, in the order each thread
// wrote them, and none is left queued.
TEST_F(WaveDeviceTest, BlocksWrittenFromSeveralThreadsWhileTheDevicePlaysComeBackOnceEach)
{
    WaveDeviceSpec spec = Simulated("Sim P", 2);
    spec.settings.Set("clock", "paced");
    halmora::audio::SetWaveOutDevices({spec});
    Seen seen;
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm16Stereo();
    ASSERT_EQ(waveOutOpen(&out, 0, &format, reinterpret_cast<DWORD_PTR>(&Seen::Callback),
                          reinterpret_cast<DWORD_PTR>(&seen), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    constexpr int kWriters = 2, kBlocks = 150;
    std::vector<int16_t> data(2 * 32, 0);
    std::vector<std::vector<WAVEHDR>> h(kWriters, std::vector<WAVEHDR>(kBlocks));
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (WAVEHDR& hdr : h[w])
            {
                hdr.lpData = reinterpret_cast<LPSTR>(data.data());
                hdr.dwBufferLength = 128;
                EXPECT_EQ(waveOutPrepareHeader(out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
                EXPECT_EQ(waveOutWrite(out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
                written.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    while (written.load() < kBlocks)
        std::this_thread::yield();
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    for (std::thread& t : writers)
        t.join();
    std::vector<std::pair<UINT, WAVEHDR*>> done = seen.Take();
    for (int i = 0; i < 500 && done.size() < 1u + kWriters * kBlocks; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& m : seen.Take())
            done.push_back(m);
    }
    ASSERT_EQ(done.size(), 1u + kWriters * kBlocks);
    std::vector<int> next(kWriters, 0);
    for (size_t i = 1; i < done.size(); ++i)
    {
        ASSERT_EQ(done[i].first, WOM_DONE);
        bool found = false;
        for (int w = 0; w < kWriters && !found; ++w)
            if (next[w] < kBlocks && done[i].second == &h[w][next[w]])
            {
                ++next[w];
                found = true;
            }
        ASSERT_TRUE(found) << "callback " << i << " out of order or twice";
    }
    for (const auto& blocks : h)
        for (const WAVEHDR& hdr : blocks)
            EXPECT_EQ(hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// A callback that resets its own device (on the device's thread, inside the period) finishes
// the queued blocks; they are called back after it, in order.
TEST_F(WaveDeviceTest, AResetFromTheDevicesOwnCallbackFinishesTheRestInOrder)
{
    halmora::audio::SetWaveOutDevices({Simulated("Sim A", 2)});
    struct Resetting
    {
        Seen seen;
        HWAVEOUT out = nullptr;
        WAVEHDR* trigger = nullptr;
        static void Callback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2)
        {
            auto* self = reinterpret_cast<Resetting*>(instance);
            Seen::Callback(device, message, reinterpret_cast<DWORD_PTR>(&self->seen), p1, p2);
            if (message == WOM_DONE && reinterpret_cast<WAVEHDR*>(p1) == self->trigger)
                EXPECT_EQ(waveOutReset(self->out), MMSYSERR_NOERROR);
        }
    } r;
    const WAVEFORMATEX format = Pcm16Stereo();
    ASSERT_EQ(waveOutOpen(&r.out, 0, &format, reinterpret_cast<DWORD_PTR>(&Resetting::Callback),
                          reinterpret_cast<DWORD_PTR>(&r), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<int16_t> data(2 * 64, 0);
    WAVEHDR h[3] = {};
    for (WAVEHDR& hdr : h)
    {
        hdr.lpData = reinterpret_cast<LPSTR>(data.data());
        hdr.dwBufferLength = 256;
        ASSERT_EQ(waveOutPrepareHeader(r.out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(r.out, &hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    r.trigger = &h[0];
    r.seen.Take();
    ASSERT_EQ(halmora::audio::RunWaveOutPeriods(r.out, 1), 1);
    EXPECT_EQ(r.seen.Take(),
              (std::vector<std::pair<UINT, WAVEHDR*>>{{WOM_DONE, &h[0]}, {WOM_DONE, &h[1]}, {WOM_DONE, &h[2]}}));
    MMTIME t{TIME_SAMPLES, {}};
    waveOutGetPosition(r.out, &t, sizeof t);
    EXPECT_EQ(t.u.sample, 0u);
    EXPECT_EQ(waveOutClose(r.out), MMSYSERR_NOERROR);
}

TEST_F(WaveDeviceTest, FormatsAreCheckedAgainstTheDevice)
{
    halmora::audio::SetWaveOutDevices({Simulated("Eight", 8), Simulated("Plain", 2, false)});
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Plain");
    EXPECT_EQ(waveOutGetDevCapsA(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    WAVEFORMATEX plain4 = Pcm16Stereo();
    plain4.nChannels = 4;
    plain4.nBlockAlign = 8;
    const WAVEFORMATEXTENSIBLE x8 = Extensible(8, 0xFF);
    const WAVEFORMATEXTENSIBLE x2 = Extensible(2, 3);
    WAVEFORMATEX badAlign = Pcm16Stereo();
    badAlign.nBlockAlign = 3;
    WAVEFORMATEX eightBit = Pcm16Stereo();
    eightBit.wBitsPerSample = 8;
    eightBit.nBlockAlign = 2;
    struct Case
    {
        UINT device;
        const WAVEFORMATEX* format;
        MMRESULT expected;
    } cases[] = {
        {0, &plain4, WAVERR_BADFORMAT},      // more than two channels need the extensible form
        {0, &x8.Format, MMSYSERR_NOERROR},
        {1, &x8.Format, WAVERR_BADFORMAT},   // too many channels
        {1, &x2.Format, WAVERR_BADFORMAT},   // the device does not take the extensible form
        {1, &badAlign, WAVERR_BADFORMAT},
        {1, &eightBit, WAVERR_BADFORMAT},
        {5, &x2.Format, MMSYSERR_BADDEVICEID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waveOutOpen(nullptr, c.device, c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected) << c.device;
}

TEST_F(WaveDeviceTest, InputBlocksFillFromTheDeviceAndStopReturnsThePartlyFilledOne)
{
    halmora::audio::WavData wav{2, 48000, kAsioInt16Lsb, {}};
    for (int f = 0; f < 300; ++f)
        for (int c = 0; c < 2; ++c)
        {
            const int16_t v = static_cast<int16_t>(c ? -f : f);
            wav.frames.push_back(static_cast<uint8_t>(v));
            wav.frames.push_back(static_cast<uint8_t>(v >> 8));
        }
    ASSERT_TRUE(halmora::audio::WriteWavFile(root + "/in.wav", wav));
    WaveDeviceSpec spec = Simulated("Input", 2);
    spec.settings.Set("inputFile", root + "/in.wav");
    halmora::audio::SetWaveInDevices({spec});

    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEIN in = nullptr;
    const WAVEFORMATEX format = Pcm16Stereo();
    ASSERT_EQ(waveInOpen(&in, 0, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0); // WIM_OPEN
    std::vector<int16_t> data(2 * 200);
    WAVEHDR h[2] = {};
    for (int b = 0; b < 2; ++b)
    {
        h[b].lpData = reinterpret_cast<LPSTR>(data.data() + 200 * b);
        h[b].dwBufferLength = 400;
        ASSERT_EQ(waveInPrepareHeader(in, &h[b], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &h[b], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(halmora::audio::RunWaveInPeriods(in, 1), 1); // not started: nothing recorded
    EXPECT_EQ(h[0].dwBytesRecorded, 0u);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    ASSERT_EQ(halmora::audio::RunWaveInPeriods(in, 2), 2);
    EXPECT_EQ(h[0].dwFlags & WHDR_DONE, WHDR_DONE);
    EXPECT_EQ(h[0].dwBytesRecorded, 400u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    EXPECT_EQ(h[1].dwFlags & WHDR_DONE, WHDR_DONE);
    EXPECT_EQ(h[1].dwBytesRecorded, 28u * 4);
    // The first period ran before the start: the file had moved on by 64 frames.
    for (int f = 0; f < 128; ++f)
    {
        EXPECT_EQ(data[2 * f], 64 + f);
        EXPECT_EQ(data[2 * f + 1], -(64 + f));
    }
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    CloseHandle(event);
}
} // namespace
